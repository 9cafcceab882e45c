/*
 * Builds small parts shared by the deal screens: a running spinner, labels, a divider and orange
 * warnings. The widgets are created under the parent passed in, and warningPage wraps warningLine,
 * handing on the caller's label pointer so that the text can be set later.
 */
#include "deals/DealsWidgets.h"

#include "ui/IconRegistry.h"
#include "ui/Theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include "ui/Spinner.h"
#include "ui/SmallParts.h"

namespace Deals {

QWidget *busyIndicator(QWidget *parent, int diameter)
{
    auto *spinner = new Ui::Spinner(diameter, parent);
    spinner->setRunning(true);
    return spinner;
}

QWidget *warningLine(QLabel **text, bool centred, QWidget *parent)
{
    auto *w = new QWidget(parent);
    auto *row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    auto *icon = new QLabel(w);
    // The pixel ratio keeps the icon sharp on high-density screens.
    icon->setPixmap(Ui::Icons::pixmap(QStringLiteral("exclamationmark.triangle"), Ui::Theme::orange(), 16,
                                      w->devicePixelRatioF()));
    // The text on one line where the row has room for it, wrapped where not.
    QLabel *label = new Ui::LineFirstLabel(QString(), w);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, Ui::Theme::orange());
    label->setPalette(pal);
    if (centred)
        row->addStretch();
    row->addWidget(icon, 0, Qt::AlignVCenter);
    // Centred, the label gets no stretch of its own between the two spacers; otherwise it takes
    // all the room beside the icon.
    row->addWidget(label, centred ? 0 : 1, Qt::AlignVCenter);
    if (centred)
        row->addStretch();
    // The label belongs to w, so the caller's pointer is valid only while the returned widget
    // lives.
    if (text)
        *text = label;
    return w;
}

QLabel *plainLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // QLabel guesses the format by default, and a text with tags in it could be drawn as rich
    // text.
    label->setTextFormat(Qt::PlainText);
    return label;
}

QWidget *divider(QWidget *parent)
{
    return Ui::hairline(parent);
}

QLabel *styledLabel(QWidget *parent, Ui::TextStyle style, QFont::Weight weight, const QColor &color, const QString &text)
{
    auto *label = plainLabel(text, parent);
    label->setFont(Ui::Theme::font(style, weight));
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, color);
    label->setPalette(pal);
    return label;
}

QWidget *warningPage(QLabel **text, QWidget *parent)
{
    auto *page = new QWidget(parent);
    auto *layout = new QVBoxLayout(page);
    layout->addStretch();
    layout->addWidget(warningLine(text, true, page));
    layout->addStretch();
    return page;
}

} // namespace Deals
