/*
 * Draws the console's small widgets: capsule badges, the labelled switch, text cut to a number of
 * lines, and rounded cards. Size and paint code work from the same font metrics and fixed
 * paddings, so a number changed in a size hint has to change in the matching paintEvent too.
 * BadgeLabel keeps a tone and asks toneColor for its colour at each paint, whereas ClampedText and
 * Surface keep the colour they were given.
 */
#include "robot/RobotParts.h"

#include "ui/SmallParts.h"
#include "ui/Theme.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QVBoxLayout>

namespace Robot {

QColor toneColor(Tone tone)
{
    switch (tone) {
    case Tone::secondary: return Ui::Theme::secondaryText();
    case Tone::tertiary: return Ui::Theme::tertiaryText();
    case Tone::brand: return Ui::Theme::brand();
    case Tone::green: return Ui::Theme::green();
    case Tone::orange: return Ui::Theme::orange();
    case Tone::red: return Ui::Theme::red();
    case Tone::blue: return Ui::Theme::blue();
    case Tone::purple: return QColor(175, 82, 222);
    }
    return Ui::Theme::secondaryText();
}

QColor magenta()
{
    return QColor::fromRgbF(0.85f, 0.25f, 0.45f);
}

QColor faded(QColor color, double opacity)
{
    // Multiplies rather than replaces: a colour at alpha 0.5 faded by 0.4 ends at 0.2.
    color.setAlphaF(color.alphaF() * opacity);
    return color;
}

QLabel *plainLabel(const QString &text, const QFont &font, const QColor &color, QWidget *parent)
{
    return Ui::plainLabel(text, font, color, parent);
}

namespace {
QFont badgeFont()
{
    return Ui::Theme::systemFont(9, QFont::DemiBold);
}
} // namespace

BadgeLabel::BadgeLabel(const Badge &badge, QWidget *parent) : QWidget(parent), m_badge(badge)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize BadgeLabel::sizeHint() const
{
    const QFontMetrics fm(badgeFont());
    // The 12 leaves 6 pixels on either side of the text, so a label 40 wide asks for 52.
    // paintEvent takes off the same 12 before it elides; a larger number there would cut the text
    // of a full-size badge.
    return QSize(fm.horizontalAdvance(m_badge.label) + 12, fm.height() + 4);
}

void BadgeLabel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor c = color();
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(Qt::NoPen);
    p.setBrush(Ui::Theme::withAlpha(c, 0.12));
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    p.setPen(c);
    p.setFont(badgeFont());
    // A row too narrow for all it holds squeezes the badge: its text then
    // ends in "…", the whole of it in the tooltip.
    const QString shown = QFontMetrics(badgeFont()).elidedText(m_badge.label, Qt::ElideRight, qMax(0, width() - 12));
    p.drawText(rect(), Qt::AlignCenter, shown);
}

void BadgeLabel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Decided anew at each resize, so the tooltip goes away once the whole label fits again.
    setToolTip(width() < sizeHint().width() ? m_badge.label : QString());
}

LabelledSwitch::LabelledSwitch(const QString &label, QWidget *parent) : QAbstractButton(parent)
{
    setText(label);
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFont(Ui::Theme::systemFont(13));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize LabelledSwitch::sizeHint() const
{
    const QFontMetrics fm(font());
    // Label, gap of 8, track of 38: a label 60 wide gives 106.
    return QSize(fm.horizontalAdvance(text()) + 8 + 38, std::max(22, fm.height()));
}

void LabelledSwitch::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QFontMetrics fm(font());
    const int textWidth = fm.horizontalAdvance(text());
    p.setPen(Ui::Theme::primaryText());
    p.drawText(QRect(0, 0, textWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    const QRectF track(textWidth + 8, (height() - 22) / 2.0, 38, 22);
    p.setPen(Qt::NoPen);
    p.setBrush(isChecked() ? Ui::Theme::green() : Ui::Theme::withAlpha(Ui::Theme::secondaryText(), 0.3));
    p.drawRoundedRect(track, 11, 11);
    const qreal knob = 18;
    // QRectF::right() is left plus width, so the knob starts 18 past the track's left edge when on
    // (38 - 18 - 2) and 2 past it when off, which keeps a 2-pixel rim either way.
    const qreal x = isChecked() ? track.right() - knob - 2 : track.left() + 2;
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
}

ClampedText::ClampedText(const QString &text, const QFont &font, const QColor &color, int maxLines, QWidget *parent)
    : QWidget(parent), m_text(text), m_color(color), m_maxLines(maxLines)
{
    setFont(font);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// Breaks each paragraph with QTextLayout until the last allowed line, which is built by hand from
// what is left of its paragraph. heightForWidth and paintEvent both call this, so the measured
// height and the drawn lines agree at the same width.
QStringList ClampedText::linesAt(int width) const
{
    QStringList out;
    if (m_text.isEmpty() || width <= 0)
        return out;
    const QFontMetrics fm(font());
    const QStringList paragraphs = m_text.split(QLatin1Char('\n'));
    for (int p = 0; p < paragraphs.size(); ++p) {
        QTextLayout layout(paragraphs[p], font());
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // The width decides how many characters the line holds, so it has to be set before
            // textLength() and the next createLine().
            line.setLineWidth(width);
            if (out.size() == m_maxLines - 1) {
                // The last allowed line takes the rest of the text, elided.
                const QString rest = paragraphs[p].mid(line.textStart());
                // Text is left over when the rest is too wide or another paragraph follows. With 2
                // lines allowed, the paragraphs "a", "b", "c" give "a" and "b…": "b" fits, and
                // elidedText would leave it unchanged, so the mark is added by hand.
                const bool more = fm.horizontalAdvance(rest) > width || p + 1 < paragraphs.size();
                if (!more)
                    out << rest;
                else if (fm.horizontalAdvance(rest + QStringLiteral("…")) <= width)
                    out << rest + QStringLiteral("…");
                else
                    out << fm.elidedText(rest, Qt::ElideRight, width);
                layout.endLayout();
                return out;
            }
            out << paragraphs[p].mid(line.textStart(), line.textLength()).trimmed();
        }
        layout.endLayout();
    }
    return out;
}

int ClampedText::heightForWidth(int width) const
{
    // Empty text still takes the height of one line.
    return QFontMetrics(font()).lineSpacing() * std::max<qsizetype>(1, linesAt(width).size());
}

QSize ClampedText::sizeHint() const
{
    return QSize(200, heightForWidth(width() > 0 ? width() : 600));
}

QSize ClampedText::minimumSizeHint() const
{
    return QSize(50, QFontMetrics(font()).lineSpacing());
}

void ClampedText::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setPen(m_color);
    p.setFont(font());
    const QFontMetrics fm(font());
    // drawText takes a baseline, not a top edge, so the first line starts one ascent down.
    int y = fm.ascent();
    for (const QString &line : linesAt(width())) {
        p.drawText(0, y, line);
        y += fm.lineSpacing();
    }
}

Surface::Surface(qreal radius, QColor fill, QWidget *parent) : QFrame(parent), m_radius(radius), m_fill(fill)
{
}

Surface *Surface::card(QWidget *parent)
{
    auto *s = new Surface(12, Ui::Theme::surface(), parent);
    s->setContentsMargins(14, 14, 14, 14);
    return s;
}

// Installs a layout on pane, which therefore must not have one yet. The stretch takes the spare
// height, which keeps the card at the top. column is an output for the caller to fill; pane owns
// the card through the Qt parent chain.
Surface *Surface::paneCard(QWidget *pane, int spacing, QVBoxLayout *&column)
{
    auto *outer = new QVBoxLayout(pane);
    outer->setContentsMargins(0, 0, 0, 0);
    Surface *surface = card(pane);
    outer->addWidget(surface);
    outer->addStretch(1);
    column = new QVBoxLayout(surface);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(spacing);
    return surface;
}

void Surface::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(m_fill);
    p.drawRoundedRect(QRectF(rect()), m_radius, m_radius);
}

} // namespace Robot
