#include "ui/PlainLabel.h"

#include <QPainter>
#include <QStyle>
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

void KeptLine::draw(QPainter &painter, const QRectF &r, int align, const QString &text, const QFont &font,
                    const QPaintDevice *device)
{
    const int dpi = device ? device->logicalDpiY() : 0;
    if (!m_laidOut || m_text != text || m_dpi != dpi || m_font != font) {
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
        line.setLineWidth(0x01000000);
        line.setPosition(QPointF(0, 0));
        layout.endLayout();
        m_height = line.ascent() + line.descent();
        m_width = line.naturalTextWidth();
        m_advance = line.horizontalAdvance();
        m_runs = layout.glyphRuns();
        m_laidOut = true;
    }
    const qreal height = m_height, width = m_width, advance = m_advance;
    qreal yoff = 0;
    if (align & Qt::AlignBottom)
        yoff = r.height() - height;
    else if (align & Qt::AlignVCenter)
        yoff = (r.height() - height) / 2;
    qreal boundsX = 0, xoff = 0;
    if (align & Qt::AlignRight) {
        boundsX = r.width() - width;
        xoff = r.width() - advance;
    } else if (align & Qt::AlignHCenter) {
        boundsX = (r.width() - width) / 2;
        xoff = (r.width() - advance) / 2;
    }
    // Cut at the rect only when the text reaches out of it.
    const bool cut = !r.contains(QRectF(r.x() + boundsX, r.y() + yoff, width, height));
    if (cut) {
        painter.save();
        painter.setClipRect(r, Qt::IntersectClip);
    }
    const QPointF origin(r.x() + xoff, r.y() + yoff);
    for (const QGlyphRun &run : std::as_const(m_runs))
        painter.drawGlyphRun(origin, run);
    if (cut)
        painter.restore();
}

bool PlainLabel::drawsItself() const
{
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
    m_paintedKept = true;
    QPainter painter(this);
    drawFrame(&painter);
    const int m = margin();
    painter.setPen(QPen(palette().brush(foregroundRole()), painter.pen().widthF()));
    m_line.draw(painter, QRectF(contentsRect().adjusted(m, m, -m, -m)), QStyle::visualAlignment(Qt::LeftToRight, alignment()),
                text(), font(), this);
}

} // namespace Ui
