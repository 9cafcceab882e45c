#include "ui/SmallParts.h"

#include "ui/Buttons.h"
#include "ui/Spinner.h"
#include "ui/Theme.h"

#include <QVBoxLayout>

namespace Ui {

QLabel *plainLabel(const QString &text, const QFont &font, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, color);
    label->setPalette(pal);
    return label;
}

Spinner *runningSpinner(int diameter, QWidget *parent)
{
    auto *spinner = new Spinner(diameter, parent);
    spinner->setRunning(true);
    return spinner;
}

IconButton *refreshButton(QWidget *parent)
{
    auto *refresh = new IconButton(QStringLiteral("arrow.clockwise"), parent);
    refresh->setToolTip(QStringLiteral("Обновить"));
    refresh->setAccessibleName(QStringLiteral("Обновить"));
    return refresh;
}

QWidget *spinnerPage(QWidget *parent)
{
    auto *page = new QWidget(parent);
    auto *column = new QVBoxLayout(page);
    column->addStretch();
    column->addWidget(runningSpinner(20, page), 0, Qt::AlignCenter);
    column->addStretch();
    return page;
}

QWidget *paneRule(QWidget *parent)
{
    auto *rule = new QWidget(parent);
    rule->setFixedWidth(1);
    rule->setAutoFillBackground(true);
    QPalette pal = rule->palette();
    pal.setColor(QPalette::Window, Theme::separator());
    rule->setPalette(pal);
    return rule;
}

} // namespace Ui
