/*
 * Supplies the small painted widgets, labels and layout helpers that the student pages are put
 * together from. The painted ones keep their values as members and draw them afresh on each paint
 * event, taking shared colours and shapes from the Ui kit. The helpers build or adjust widgets
 * handed to them and leave ownership to Qt's parent tree. The growing text field is the one part
 * that reacts over time: it refits its height whenever its document reports a new size.
 */
#include "student/StudentWidgets.h"

#include "student/StudentLogic.h"
#include "ui/IconRegistry.h"
#include "ui/SmallParts.h"
#include "ui/Style.h"
#include "ui/Spinner.h"
#include "ui/Theme.h"

#include <QAbstractTextDocumentLayout>
#include <QGridLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTextLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace Student {

ProgressBar::ProgressBar(double value, int height, QWidget *parent)
    : QWidget(parent), m_value(value), m_height(height)
{
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// The value is a fraction, not a percentage: 0.25 on a bar 200 wide fills 50, while 25 would fill
// it all.
double ProgressBar::filledWidth() const
{
    return width() * clampedFraction(m_value);
}

void ProgressBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF track(0, 0, width(), m_height);
    Ui::Theme::paintCapsule(p, track, QColor(226, 232, 240));
    const double filled = filledWidth();
    if (filled > 0)
        Ui::Theme::paintCapsule(p, QRectF(0, 0, filled, m_height), Ui::Style::brand());
}

GradientPage::GradientPage(QWidget *parent) : QWidget(parent) {}

void GradientPage::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0, Ui::Theme::withAlpha(Ui::Style::brand(), 0.05));
    g.setColorAt(1, QColor(0, 0, 0, 0));
    p.fillRect(rect(), g);
}

RoundedBox::RoundedBox(qreal radius, QColor fill, QColor border, QWidget *parent)
    : QWidget(parent), m_radius(radius), m_fill(std::move(fill)), m_border(std::move(border))
{
}

void RoundedBox::setFill(QColor fill)
{
    m_fill = std::move(fill);
    update();
}

void RoundedBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The border pen is 1 wide and centred on the path, so half of it falls outside. The inset of
    // 0.5 keeps it within the widget: at width 100 the path runs from 0.5 to 99.5 and the stroke
    // from 0 to 100.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), m_radius, m_radius);
    p.fillPath(path, m_fill);
    // An invalid or fully transparent colour means no border.
    if (m_border.isValid() && m_border.alpha() > 0) {
        p.setPen(QPen(m_border, 1));
        p.drawPath(path);
    }
}

SymbolLabel::SymbolLabel(const QString &symbol, int size, QColor color, QWidget *parent)
    : QWidget(parent), m_symbol(symbol), m_size(size), m_color(std::move(color))
{
    setFixedSize(size, size);
}

void SymbolLabel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    Ui::Icons::paint(p, QRectF(rect()), m_symbol, m_color);
}

QLabel *plainLabel(const QString &text, const QFont &font, const QColor &color, QWidget *parent)
{
    return Ui::plainLabel(text, font, color, parent);
}

QLabel *pageTitle(const QString &text, int pixelSize, QWidget *parent)
{
    return plainLabel(text, Ui::Theme::systemFont(pixelSize, QFont::Bold), Ui::Style::brand(), parent);
}

QWidget *divider(QWidget *parent)
{
    return Ui::hairline(parent);
}

// Installs the page's layout, so the page must not have one yet. The caller adds its content to
// the returned column, below the divider.
QVBoxLayout *titledColumn(QWidget *page, QLabel *title)
{
    auto *root = new QVBoxLayout(page);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    title->setContentsMargins(20, 16, 20, 0);
    root->addWidget(title);
    root->addSpacing(10);
    root->addWidget(divider(page));
    return root;
}

namespace {

void fitToLines(QPlainTextEdit *field, int maxLines)
{
    int lines = 0;
    // A block is a paragraph and may wrap into several lines. One that is not laid out yet reports
    // none and is counted as one.
    for (QTextBlock b = field->document()->begin(); b.isValid(); b = b.next())
        lines += std::max(1, b.layout() ? b.layout()->lineCount() : 1);
    // maxLines must be at least 1, since std::clamp needs its bounds in order. Past the limit the
    // height stays put and the field scrolls.
    lines = std::clamp(lines, 1, maxLines);
    // What the height needs besides text. With a margin of 2 and a frame of 1 this is 4 + 2 + 2 =
    // 8, so three lines of 16 make a field 56 high.
    const int chrome = int(std::ceil(2 * field->document()->documentMargin())) + 2 * field->frameWidth() + 2;
    field->setFixedHeight(lines * QFontMetrics(field->font()).lineSpacing() + chrome);
}

} // namespace

void growWithText(QPlainTextEdit *field, int maxLines)
{
    field->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    field->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // One line high when empty, as the kit's one-line fields.
    field->document()->setDocumentMargin(2);
    // The signal connected below reports later changes only, so the starting height is set here.
    fitToLines(field, maxLines);
    // The lines change with the text and, wrapped, with the field's width.
    QObject::connect(field->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, field,
                     [field, maxLines] { fitToLines(field, maxLines); });
}

QWidget *sendButtonPlace(QPushButton *send, Ui::Spinner *spinner, QWidget *parent)
{
    auto *place = new QWidget(parent);
    auto *grid = new QGridLayout(place);
    grid->setContentsMargins(0, 0, 0, 0);
    send->setParent(place);
    spinner->setParent(place);
    // Button and spinner share one cell, so either can be shown in the same spot.
    grid->addWidget(send, 0, 0);
    grid->addWidget(spinner, 0, 0, Qt::AlignCenter);
    // Fixed to the larger of the two, so swapping them does not shift the neighbours. The button's
    // minimum size is read once, here, and has to be set before this call.
    place->setFixedSize(send->minimumSize().expandedTo(spinner->sizeHint()));
    return place;
}

} // namespace Student
