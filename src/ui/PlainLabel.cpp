/*
 * Keeps the shaped glyphs of a text line and replays them at the place drawText would choose,
 * handing the text to drawText or QLabel where the result could differ. draw() checks the text and
 * font, refreshes the layout if its inputs changed, tests the line against the rect and only then
 * paints the glyph runs. PlainLabel owns one such line for itself, while drawSharedLine() looks
 * lines up in a hash used by the GUI thread alone.
 */
#include "ui/PlainLabel.h"

#include <QCoreApplication>
#include <QHash>
#include <QPainter>
#include <QStyle>
#include <QThread>
#include <QTextLayout>
#include <QTextOption>

namespace Ui {

bool KeptLine::fits(const QString &text)
{
    if (text.isRightToLeft())
        return false;
    for (const QChar c : text) {
        if (c == u'\n' || c == u'\r' || c == u'\t' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            return false;
    }
    return true;
}

void KeptLine::layOut(const QString &text, const QFont &font, const QPaintDevice *device)
{
    const int dpi = device ? device->logicalDpiY() : 0;
    // m_laidOut is needed because an empty text with a default font and no device would match the
    // initial fields before anything was laid out. The colour isn't compared: the glyphs are
    // painted in the painter's current pen, so a new pen needs no new layout.
    if (m_laidOut && m_text == text && m_dpi == dpi && m_font == font)
        return;
    m_text = text;
    m_font = font;
    m_dpi = dpi;
    // As drawText lays out a line it doesn't wrap.
    QTextLayout layout(m_text, m_font, device);
    QTextOption option;
    option.setTextDirection(Qt::LeftToRight);
    option.setFlags(QTextOption::IncludeTrailingSpaces);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    // Wide enough to keep the text on one line; the rect's real width comes in later, in origin()
    // and reachesOut().
    line.setLineWidth(0x01000000);
    // Laid out at zero, so the kept runs can be drawn at any point by passing that point to
    // drawGlyphRun.
    line.setPosition(QPointF(0, 0));
    layout.endLayout();
    m_height = line.ascent() + line.descent();
    m_width = line.naturalTextWidth();
    m_advance = line.horizontalAdvance();
    m_runs = layout.glyphRuns();
    m_laidOut = true;
}

// Where the line starts in `r`, as drawText places it.
QPointF KeptLine::origin(const QRectF &r, int align) const
{
    // Without a matching flag the line starts at the top left. Centred in a 100 × 20 rect, a line
    // with an advance of 60 and a height of 14 starts at (20, 3).
    qreal x = 0, y = 0;
    if (align & Qt::AlignBottom)
        y = r.height() - m_height;
    else if (align & Qt::AlignVCenter)
        y = (r.height() - m_height) / 2;
    if (align & Qt::AlignRight)
        x = r.width() - m_advance;
    else if (align & Qt::AlignHCenter)
        x = (r.width() - m_advance) / 2;
    return {r.x() + x, r.y() + y};
}

bool KeptLine::reachesOut(const QRectF &r, int align) const
{
    qreal x = 0;
    if (align & Qt::AlignRight)
        x = r.width() - m_width;
    else if (align & Qt::AlignHCenter)
        x = (r.width() - m_width) / 2;
    return !r.contains(QRectF(r.x() + x, origin(r, align).y(), m_width, m_height));
}

bool KeptLine::draw(QPainter &painter, const QRectF &r, int align, const QString &text, const QFont &font,
                    const QPaintDevice *device)
{
    // Checked before layOut(), so a text that can't be kept doesn't push out the line already
    // held.
    if (!fits(text) || font.underline() || font.strikeOut() || font.overline()) {
        painter.drawText(r, align, text);
        return false;
    }
    layOut(text, font, device);
    if (reachesOut(r, align)) {
        painter.drawText(r, align, text);
        return false;
    }
    const QPointF at = origin(r, align);
    for (const QGlyphRun &run : std::as_const(m_runs))
        painter.drawGlyphRun(at, run);
    return true;
}

namespace {

struct SharedKey {
    QString text;
    QFont font;
    int dpi;
    bool operator==(const SharedKey &o) const { return dpi == o.dpi && text == o.text && font == o.font; }
};

size_t qHash(const SharedKey &k, size_t seed = 0)
{
    // Fonts that differ only in, say, italics hash alike; operator== compares the whole font and
    // tells them apart.
    return qHashMulti(seed, k.text, k.font.family(), k.font.pixelSize(), k.font.pointSizeF(), int(k.font.weight()),
                      k.dpi);
}

QHash<SharedKey, KeptLine> &sharedLines()
{
    // Let go with the application, while its fonts can still be freed.
    static QHash<SharedKey, KeptLine> *lines = [] {
        // Emptied at the end but not deleted, so a later call finds an empty hash and not a
        // destroyed one.
        auto *made = new QHash<SharedKey, KeptLine>;
        qAddPostRoutine([] { sharedLines().clear(); });
        return made;
    }();
    return *lines;
}

} // namespace

bool drawSharedLine(QPainter &painter, const QRectF &rect, int align, const QString &text, const QFont &font,
                    const QPaintDevice *device)
{
    const QCoreApplication *app = QCoreApplication::instance();
    // The hash has no lock, so other threads must not reach it.
    if (!app || QThread::currentThread() != app->thread()) {
        painter.drawText(rect, align, text);
        return false;
    }
    QHash<SharedKey, KeptLine> &lines = sharedLines();
    SharedKey key{text, font, device ? device->logicalDpiY() : 0};
    auto it = lines.find(key);
    if (it == lines.end()) {
        // A 257th different line drops all 256 and starts over with itself. This comes before
        // emplace(), since clearing afterwards would leave `it` dangling.
        if (lines.size() >= 256)
            lines.clear();
        it = lines.emplace(std::move(key));
    }
    return it->draw(painter, rect, align, text, font, device);
}

bool PlainLabel::drawsItself() const
{
    // QLabel starts with Qt::AutoText, so the kept line is used only once the owner sets
    // Qt::PlainText. A negative indent passes because QLabel takes it as zero when there is no
    // frame.
    if (textFormat() != Qt::PlainText || wordWrap() || buddy() || !isEnabled() || frameWidth() != 0 || indent() > 0
        || (textInteractionFlags() & (Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard))
        || style()->inherits("QStyleSheetStyle"))
        return false;
    const QFont &f = font();
    if (f.underline() || f.strikeOut() || f.overline())
        return false;
    const QString t = text();
    return !t.isEmpty() && KeptLine::fits(t);
}

void PlainLabel::paintEvent(QPaintEvent *event)
{
    if (!drawsItself()) {
        m_paintedKept = false;
        QLabel::paintEvent(event);
        return;
    }
    // As QLabel paints a plain line (its frame, the text in its pen), but
    // from the kept line; a text cut at the edge is drawn as QLabel draws it.
    QPainter painter(this);
    drawFrame(&painter);
    painter.setPen(QPen(palette().brush(foregroundRole()), painter.pen().widthF()));
    const int m = margin();
    m_paintedKept = m_line.draw(painter, QRectF(contentsRect().adjusted(m, m, -m, -m)),
                                QStyle::visualAlignment(Qt::LeftToRight, alignment()) | Qt::TextForceLeftToRight,
                                text(), font(), this);
}

} // namespace Ui
