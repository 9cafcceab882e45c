/*
 * Supplies the colours, labels, layout cleanup and self-sizing text field shared by the card's
 * widgets. Both label factories pass through one helper that sets font and text colour, so their
 * looks stay alike. The text field recomputes its fixed height from its line count and font
 * metrics whenever the text, font or style changes.
 */
#include "clientcard/CardWidgets.h"
#include "clientcard/FactsLogic.h"
#include "ui/SmallParts.h"
#include "ui/PlainLabel.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLayout>
#include <QPushButton>
#include <QTextBlock>

namespace ClientCard {

QColor accentColor() { return QColor::fromRgb(130, 90, 170); }
QColor brandColor() { return QColor::fromRgb(61, 37, 137); }

QColor toneColor(Tone tone)
{
    switch (tone) {
    case Tone::green:
        return Ui::Theme::green();
    case Tone::orange:
        return Ui::Theme::orange();
    case Tone::red:
        return Ui::Theme::red();
    case Tone::secondary:
        // Leaves the switch for the gray below, which also serves as the result for a value
        // outside the listed tones.
        break;
    }
    return Ui::Theme::standardGray();
}

namespace {

void setLook(QLabel *label, Ui::TextStyle style, const QColor &color, QFont::Weight weight)
{
    label->setFont(Ui::Theme::font(style, weight));
    // Starting from the label's own palette keeps its other colour roles; WindowText is the one a
    // label draws its text with.
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, color);
    label->setPalette(pal);
}

} // namespace

QLabel *textLabel(const QString &text, Ui::TextStyle style, const QColor &color, QWidget *parent, QFont::Weight weight)
{
    auto *label = new Ui::PlainLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    setLook(label, style, color, weight);
    return label;
}

QLabel *stubText(const QString &text, QWidget *parent)
{
    QLabel *label = textLabel(text, Ui::TextStyle::caption, Ui::Theme::tertiaryText(), parent);
    label->setWordWrap(true);
    return label;
}

QWidget *divider(QWidget *parent)
{
    return Ui::hairline(parent);
}

void clearLayout(QLayout *layout)
{
    // takeAt passes ownership of the item to this loop and returns null once the layout is empty.
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            // Deleted later: the widget may be the sender of the signal being handled.
            w->hide();
            // Detaching now takes the widget out of its old parent's children at once, while the
            // object itself lives until the event loop deletes it.
            w->setParent(nullptr);
            w->deleteLater();
        }
        else if (QLayout *child = item->layout())
            clearLayout(child);
        // For a nested layout the item is the layout itself, so this deletes it too and pointers
        // to it become invalid. Its widgets had to be cleared by the recursive call, because
        // deleting a layout does not delete them.
        delete item;
    }
}

Ui::ElidedLabel *elidedLabel(const QString &text, Ui::TextStyle style, const QColor &color, QWidget *parent,
                             QFont::Weight weight)
{
    auto *label = new Ui::ElidedLabel(QString(), parent);
    setLook(label, style, color, weight);
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Must follow setLook, since the width is measured in the label's final font.
    label->setMinimumTextWidth(label->fontMetrics().horizontalAdvance(QStringLiteral("Ab…")));
    label->setFullText(text);
    // Holds the whole text even when the visible line is cut.
    label->setAccessibleName(text);
    return label;
}

GrowingTextEdit::GrowingTextEdit(const QString &placeholder, int minLines, int maxLines, QWidget *parent)
    : QPlainTextEdit(parent), m_minLines(minLines), m_maxLines(maxLines)
{
    setPlaceholderText(placeholder);
    setFont(Ui::Theme::font(Ui::TextStyle::body));
    setTabChangesFocus(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::StyledPanel);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(this, &QPlainTextEdit::textChanged, this, &GrowingTextEdit::fitHeight);
    fitHeight();
}

void GrowingTextEdit::setTextIfDifferent(const QString &text)
{
    // setPlainText also drops the undo history and emits textChanged, so writing back an equal
    // text must do nothing.
    if (toPlainText() != text)
        setPlainText(text);
}

void GrowingTextEdit::keyPressEvent(QKeyEvent *event)
{
    // Key_Enter is the keypad key. Returning without the base handler keeps a line break out of
    // the text; the text itself stays, so clearing it is up to the receiver of submitted.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && !(event->modifiers() & Qt::ShiftModifier)) {
        emit submitted();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void GrowingTextEdit::changeEvent(QEvent *event)
{
    QPlainTextEdit::changeEvent(event);
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange)
        fitHeight();
}

void GrowingTextEdit::fitHeight()
{
    // With bounds 1 and 5, an empty text takes one line and eight lines take five, the rest being
    // reached by scrolling. The minimum must not exceed the maximum, as std::clamp requires.
    const int lines = std::clamp(int(document()->lineCount()), m_minLines, m_maxLines);
    const int lineHeight = fontMetrics().lineSpacing();
    // The frame's own top and bottom, whatever look draws it.
    const QMargins frame = contentsMargins();
    const int margins = int(document()->documentMargin() * 2) + frame.top() + frame.bottom() + 4;
    // For example, 3 lines of 16 pixels and margins of 14 give a height of 62.
    setFixedHeight(lines * lineHeight + margins);
}

} // namespace ClientCard
