#include "ui/ElidedLabel.h"

#include <QEvent>
#include <QFontMetrics>

namespace Ui {

ElidedLabel::ElidedLabel(const QString &text, QWidget *parent) : QLabel(parent)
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
    const int line = fontMetrics().horizontalAdvance(m_full.section(QLatin1Char('\n'), 0, 0));
    return {line + m.left() + m.right() + 1, QLabel::sizeHint().height()};
}

QSize ElidedLabel::minimumSizeHint() const
{
    const QMargins m = contentsMargins();
    return {std::min(sizeHint().width(), m_minWidth + m.left() + m.right()), QLabel::minimumSizeHint().height()};
}

void ElidedLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    elide();
}

void ElidedLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        elide();
}

void ElidedLabel::elide()
{
    const QString line = m_full.section(QLatin1Char('\n'), 0, 0);
    const QString shown = fontMetrics().elidedText(line, Qt::ElideRight, std::max(0, contentsRect().width()));
    if (shown != text())
        QLabel::setText(shown);
    // The whole text as the tooltip while cut, unless the owner set one of its own.
    if (toolTip().isEmpty() || toolTip() == m_full)
        setToolTip(shown == m_full ? QString() : m_full);
}

} // namespace Ui
