#include "insights/ReviewWidgets.h"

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
    const QString rgb = QStringLiteral("rgb(%1,%2,%3)").arg(tint.red()).arg(tint.green()).arg(tint.blue());
    const QString soft = QStringLiteral("rgba(%1,%2,%3,%4)").arg(tint.red()).arg(tint.green()).arg(tint.blue());
    if (prominent)
        button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 7px;"
                                             " padding: 5px 12px; }"
                                             "QPushButton:disabled { background: %2; color: rgba(255,255,255,200); }")
                                  .arg(rgb, soft.arg(90)));
    else
        button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3;"
                                             " border-radius: 7px; padding: 4px 11px; }"
                                             "QPushButton:hover { background: %4; }"
                                             "QPushButton:disabled { color: rgba(128,128,128,160); border-color: "
                                             "rgba(128,128,128,60); background: transparent; }")
                                  .arg(soft.arg(10), rgb, soft.arg(70), soft.arg(26)));
    return button;
}

void clearReviewLayout(QLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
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
