/*
 * Keeps the whole text in m_full and hands QLabel just the part that fits, remembered in m_shown.
 * Changes of text, width, font or line limit go through elide(), which fits the text again. When
 * text() differs from m_shown, a text was set through QLabel, and adoptPlainText takes it as the
 * new whole text. The free functions make the same one-line cut for code that paints without a
 * label.
 */
#include "ui/ElidedLabel.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>

namespace Ui {

ElidedLabel::ElidedLabel(const QString &text, QWidget *parent) : PlainLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setFullText(text);
}

void ElidedLabel::setFullText(const QString &text)
{
    m_full = text;
    updateGeometry();
    elide();
}

void ElidedLabel::setMinimumTextWidth(int width)
{
    m_minWidth = width;
    updateGeometry();
}

QSize ElidedLabel::sizeHint() const
{
    const QMargins m = contentsMargins();
    // Measures the whole text and not the cut one, so a shortened label still asks for its full
    // width.
    const int line = fontMetrics().horizontalAdvance(m_full.section(QLatin1Char('\n'), 0, 0));
    return {line + m.left() + m.right() + 1, QLabel::sizeHint().height()};
}

QSize ElidedLabel::minimumSizeHint() const
{
    const QMargins m = contentsMargins();
    // A text shorter than the minimum needs no more than itself: without margins, one 10 pixels
    // wide gives 11, not 24.
    return {std::min(sizeHint().width(), m_minWidth + m.left() + m.right()), QLabel::minimumSizeHint().height()};
}

void ElidedLabel::resizeEvent(QResizeEvent *event)
{
    // Has to come before elide(), which would overwrite a text set through QLabel with a cut of
    // the old one.
    adoptPlainText();
    QLabel::resizeEvent(event);
    elide();
}

void ElidedLabel::paintEvent(QPaintEvent *event)
{
    adoptPlainText();
    PlainLabel::paintEvent(event);
}

void ElidedLabel::adoptPlainText()
{
    if (text() == m_shown)
        return;
    m_full = text();
    updateGeometry();
    elide();
}

void ElidedLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        elide();
}

void ElidedLabel::setMaximumLines(int lines)
{
    m_lines = std::max(1, lines);
    updateGeometry();
    elide();
}

QString ElidedLabel::textFor(int width) const
{
    width = std::max(0, width);
    if (m_lines <= 1)
        return fontMetrics().elidedText(m_full.section(QLatin1Char('\n'), 0, 0), Qt::ElideRight, width);
    const QString text = QString(m_full).replace(QLatin1Char('\n'), QLatin1Char(' '));
    QTextLayout layout(text, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        // With three lines allowed, two are taken as laid out; the third starts at its textStart
        // and elides all that remains.
        if (lines.size() == m_lines - 1) {
            // The last line shown takes the rest, cut with "…" when it goes on.
            lines << fontMetrics().elidedText(text.mid(line.textStart()).trimmed(), Qt::ElideRight, width);
            break;
        }
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines.join(QLatin1Char('\n'));
}

void ElidedLabel::elide()
{
    const QString line = m_lines <= 1 ? m_full.section(QLatin1Char('\n'), 0, 0) : m_full;
    const QString shown = textFor(contentsRect().width());
    // Must match what QLabel is given, or adoptPlainText would take the cut text for the whole
    // one.
    m_shown = shown;
    if (shown != text())
        QLabel::setText(shown);
    // The whole text as the tooltip while cut, unless the owner set one of its own.
    const bool cut = m_lines <= 1 ? shown != m_full : shown.endsWith(QChar(0x2026)) && !m_full.endsWith(QChar(0x2026));
    if (toolTip().isEmpty() || toolTip() == m_full)
        setToolTip(cut ? m_full : QString());
}

ElidedLabel *elidedLabel(const QString &text, const QFont &font, const QColor &color, QWidget *parent)
{
    auto *label = new ElidedLabel(QString(), parent);
    label->setFont(font);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, color);
    pal.setColor(QPalette::Text, color);
    label->setPalette(pal);
    label->setFullText(text);
    return label;
}

QString elidedLine(const QFont &font, const QString &text, int width, Qt::TextElideMode mode)
{
    return QFontMetrics(font).elidedText(text.section(QLatin1Char('\n'), 0, 0), mode, std::max(0, width));
}

bool drawElidedText(QPainter &painter, const QRect &rect, int flags, const QString &text, Qt::TextElideMode mode)
{
    const QString line = text.section(QLatin1Char('\n'), 0, 0);
    // Measures with the painter's current font, so the caller sets its font first.
    const QString shown = elidedLine(painter.font(), line, rect.width(), mode);
    painter.drawText(rect, (flags & ~Qt::TextWordWrap) | Qt::TextSingleLine, shown);
    // Compared with the first line alone, so dropped further lines do not count as a cut.
    return shown != line;
}

} // namespace Ui
