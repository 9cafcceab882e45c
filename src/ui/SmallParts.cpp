#include "ui/SmallParts.h"

#include "ui/Buttons.h"
#include "ui/Spinner.h"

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

} // namespace Ui
