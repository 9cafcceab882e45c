/*
 * Makes the labels and buttons of the review card in one consistent look and takes old items back
 * out of a layout before a rebuild. Both builders hand the new widget to the given parent and
 * return it, so the caller still has to lay it out and connect it. Colours are set per widget, on
 * the label's palette or the button's look.
 */
#include "insights/ReviewWidgets.h"

#include "ui/StyledLooks.h"
#include "ui/IconRegistry.h"

#include <QLayout>
#include <QWidget>

namespace Insights {

QColor reviewAccent()
{
    return QColor(130, 90, 170);
}

QColor reviewBrand()
{
    return QColor(61, 37, 137);
}

QLabel *plainLabel(const QString &text, Ui::TextStyle style, const QColor &color, QWidget *parent, bool selectable,
                   QFont::Weight weight)
{
    auto *label = new QLabel(parent);
    // Set before any text arrives: by default QLabel guesses the format, and a string that looks
    // like HTML would be rendered as markup instead of shown as typed.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setWordWrap(true);
    label->setFont(Ui::Theme::font(style, weight));
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, color);
    label->setPalette(pal);
    if (selectable)
        label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    return label;
}

QPushButton *reviewButton(const QString &text, const QString &symbol, const QColor &tint, bool prominent,
                          QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(Ui::Theme::font(Ui::TextStyle::callout));
    const QColor fg = prominent ? QColor(Qt::white) : tint;
    button->setIcon(Ui::Icons::icon(symbol, fg, 14));
    const QColor rgb(tint.red(), tint.green(), tint.blue());
    // Replaces the tint's own alpha, so soft(10) is the tint at 10 of 255, about 4% opaque,
    // whatever alpha the caller passed.
    const auto soft = [&tint](int alpha) { return QColor(tint.red(), tint.green(), tint.blue(), alpha); };
    Ui::ButtonLook look;
    if (prominent) {
        look = Ui::filledLook(rgb, Qt::white, 7, {12, 5, 12, 5});
        look.disabledFill = soft(90);
        look.disabledText = QColor(255, 255, 255, 200);
    } else {
        // The padding is one less on each side than in the filled look; with the border of 1 it
        // comes to the same 12 and 5.
        look = Ui::filledLook(soft(10), rgb, 7, {11, 4, 11, 4});
        look.border = soft(70);
        look.borderWidth = 1;
        look.hoverFill = soft(26);
        look.disabledText = QColor(128, 128, 128, 160);
        look.disabledBorder = QColor(128, 128, 128, 60);
        look.disabledFill = QColor(Qt::transparent);
    }
    Ui::setButtonLook(button, look);
    return button;
}

void clearReviewLayout(QLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        // Deleted later, not at once, because the rebuild may have been started by a signal of
        // this very widget.
        if (QWidget *w = item->widget())
            w->deleteLater();
        if (QLayout *inner = item->layout()) {
            clearReviewLayout(inner);
            delete inner;
        }
        delete item;
    }
}

} // namespace Insights
