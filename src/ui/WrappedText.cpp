/*
 * Shows read-only text that wraps to its width and asks the layout for the full height, so it
 * never needs scroll bars. heightForWidth() and sizeHint() measure on a clone of the document and
 * keep the results, as layouts ask often. Wheel events go on to the parent, and link clicks are
 * reported through linkActivated().
 */
#include "ui/WrappedText.h"

#include <QAbstractTextDocumentLayout>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QMouseEvent>
#include <QWheelEvent>

#include <cmath>
#include <memory>

namespace Ui {

WrappedText::WrappedText(const QString &text, const QFont &font, const QColor &color, qreal lineGap, bool selectable,
                         QWidget *parent)
    : QTextEdit(parent)
{
    setReadOnly(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setTextInteractionFlags(selectable ? Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard
                                       : Qt::NoTextInteraction);
    setFocusPolicy(selectable ? Qt::ClickFocus : Qt::NoFocus);
    setContextMenuPolicy(selectable ? Qt::DefaultContextMenu : Qt::NoContextMenu);
    setFont(font);
    document()->setDefaultFont(font);
    document()->setDocumentMargin(0);
    QPalette pal = palette();
    pal.setColor(QPalette::Text, color);
    pal.setColor(QPalette::Base, Qt::transparent);
    setPalette(pal);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    // Must come before the line gap, because it replaces the whole content and the block formats
    // with it.
    setPlainText(text);
    if (lineGap > 0) {
        QTextCursor all(document());
        all.select(QTextCursor::Document);
        QTextBlockFormat format;
        format.setLineHeight(lineGap, QTextBlockFormat::LineDistanceHeight);
        all.mergeBlockFormat(format);
        // The gap goes between lines, not under the last one.
        QTextCursor last(document()->lastBlock());
        QTextBlockFormat none;
        none.setLineHeight(0, QTextBlockFormat::LineDistanceHeight);
        last.mergeBlockFormat(none);
    }
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Without this flag layouts would not ask heightForWidth() and would use the hint's height at
    // any width.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int WrappedText::heightForWidth(int width) const
{
    // The result is kept by width alone, so it holds only while the document stays as it was
    // measured.
    if (width == m_measuredWidth)
        return m_measuredHeight;
    const int inner = std::max(1, width - frameWidth() * 2);
    // A clone is laid out, so that measuring a trial width does not reflow the text on screen.
    std::unique_ptr<QTextDocument> probe(document()->clone());
    probe->setTextWidth(inner);
    m_measuredWidth = width;
    m_measuredHeight = int(std::ceil(probe->size().height())) + frameWidth() * 2;
    return m_measuredHeight;
}

// Zero or less turns the limit off. The natural width stays valid, as it does not depend on the
// limit.
void WrappedText::setWidest(int widest)
{
    m_widest = widest;
    updateGeometry();
}

QSize WrappedText::sizeHint() const
{
    if (m_widest > 0) {
        if (m_naturalWidth < 0) {
            std::unique_ptr<QTextDocument> probe(document()->clone());
            probe->setTextWidth(-1);
            // The unwrapped width is rounded up with one pixel to spare, so rounding cannot force
            // a wrap. An ideal width of 120.4 gives 122 without a frame; with a limit of 300 the
            // hint is 122 wide, while a text of 500 gets 300.
            m_naturalWidth = int(std::ceil(probe->idealWidth())) + 1 + frameWidth() * 2;
        }
        const int width = std::min(m_widest, m_naturalWidth);
        return {width, heightForWidth(width)};
    }
    const int width = std::max(this->width(), 200);
    return {width, heightForWidth(width)};
}

QSize WrappedText::minimumSizeHint() const
{
    // Any width will do: a word wider than the line wraps inside itself.
    return {24, fontMetrics().height()};
}

void WrappedText::resizeEvent(QResizeEvent *event)
{
    QTextEdit::resizeEvent(event);
    // The layout gave the height for this width; the text only must not scroll within.
    verticalScrollBar()->setValue(0);
}

void WrappedText::wheelEvent(QWheelEvent *event)
{
    // The text never scrolls inside itself: the page around it does.
    event->ignore();
}

void WrappedText::mouseMoveEvent(QMouseEvent *event)
{
    QTextEdit::mouseMoveEvent(event);
    // The constructor does not set this flag, so link handling waits until it is added.
    if (textInteractionFlags() & Qt::LinksAccessibleByMouse)
        viewport()->setCursor(anchorAt(event->pos()).isEmpty() ? Qt::IBeamCursor : Qt::PointingHandCursor);
}

void WrappedText::mouseReleaseEvent(QMouseEvent *event)
{
    QTextEdit::mouseReleaseEvent(event);
    // The base class has handled the release by now, so the selection is current: a drag that ends
    // on a link selects text and does not open it.
    if (!(textInteractionFlags() & Qt::LinksAccessibleByMouse) || event->button() != Qt::LeftButton
        || textCursor().hasSelection())
        return;
    const QString href = anchorAt(event->pos());
    if (!href.isEmpty())
        emit linkActivated(href);
}

} // namespace Ui
