/*
 * Factory functions for small widgets used across the interface, plus a label whose preferred
 * width follows its own line breaks. The factories hand back widgets already styled and parented,
 * and the larger ones are put together from the smaller: the page scroll area from the plain one,
 * the spinner page from the running spinner, the failure row from the plain label. Given a parent,
 * a widget is owned by it in the usual Qt way.
 */
#include "ui/SmallParts.h"

#include "ui/Buttons.h"
#include "ui/Looks.h"
#include "ui/Spinner.h"
#include "ui/Theme.h"
#include "ui/StyledLooks.h"

#include <QVBoxLayout>
#include <QHBoxLayout>
#include <algorithm>
#include <QPushButton>
#include <QScrollArea>

namespace Ui {

QLabel *plainLabel(const QString &text, const QFont &font, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // Stops QLabel from guessing rich text, so a text such as "<b>" is shown as typed.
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

QScrollArea *plainScrollArea(QWidget *parent, bool seeThrough)
{
    auto *scroll = new QScrollArea(parent);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    slimScrollBars(scroll);
    if (seeThrough)
        scroll->viewport()->setAutoFillBackground(false);
    return scroll;
}

// Installs a layout on the page, so the page must not have one yet: Qt refuses a second layout on
// the same widget.
QScrollArea *pageScrollArea(QWidget *page, bool seeThrough)
{
    auto *outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = plainScrollArea(page, seeThrough);
    outer->addWidget(scroll);
    return scroll;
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

namespace {

QWidget *rule(Qt::Orientation orientation, QWidget *parent)
{
    auto *rule = new QWidget(parent);
    if (orientation == Qt::Vertical)
        rule->setFixedWidth(1);
    else
        rule->setFixedHeight(1);
    // A plain QWidget paints no background by itself; without this the palette colour set below
    // would not show.
    rule->setAutoFillBackground(true);
    QPalette pal = rule->palette();
    pal.setColor(QPalette::Window, Theme::separator());
    rule->setPalette(pal);
    return rule;
}

} // namespace

QWidget *paneRule(QWidget *parent)
{
    return rule(Qt::Vertical, parent);
}

QWidget *hairline(QWidget *parent)
{
    return rule(Qt::Horizontal, parent);
}

LineFirstLabel::LineFirstLabel(const QString &text, QWidget *parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setText(text);
}

// A wrapping QLabel prefers a width of its own choosing and may break lines that would have
// fitted. This asks for the widest line between explicit breaks instead: lines of 20 and 90 with
// no margins give 90 + 2 = 92, and the height is worked out for that width.
QSize LineFirstLabel::sizeHint() const
{
    if (!wordWrap())
        return QLabel::sizeHint();
    int line = 0;
    for (const QString &part : text().split(QLatin1Char('\n')))
        line = std::max(line, fontMetrics().horizontalAdvance(part));
    const QMargins m = contentsMargins();
    // An indent that isn't set is negative in QLabel and counts as 0 here.
    const int width = line + m.left() + m.right() + 2 * std::max(0, indent()) + 2;
    return {width, heightForWidth(width)};
}

QWidget *failedText(std::function<void()> retry, QWidget *parent)
{
    auto *row = new QWidget(parent);
    row->setObjectName(QStringLiteral("loadFailed"));
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    line->addWidget(plainLabel(QStringLiteral("Не загрузилось"), Theme::font(TextStyle::caption), Theme::red(), row));
    auto *again = new QPushButton(QStringLiteral("Повторить"), row);
    again->setCursor(Qt::PointingHandCursor);
    again->setFont(Theme::font(TextStyle::caption));
    setButtonRole(again, ButtonRole::plain);
    // The row is the connection's context, so the handler goes when the row does. An empty
    // callback is allowed; the button then does nothing.
    QObject::connect(again, &QAbstractButton::clicked, row, [retry = std::move(retry)] {
        if (retry)
            retry();
    });
    line->addWidget(again);
    line->addStretch(1);
    return row;
}

} // namespace Ui
