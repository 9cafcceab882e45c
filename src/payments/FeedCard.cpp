#include "payments/FeedCard.h"

#include "payments/CardKit.h"
#include "payments/ChatPreview.h"
#include "payments/FeedRules.h"
#include "ui/FlagView.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

using Ui::Theme;

namespace Payments {

FeedCard::FeedCard(QWidget *parent) : QFrame(parent) {}

void FeedCard::build(QWidget *row, bool expanded, const std::optional<Models::AdminChatPreview> &chat,
                     const std::function<QWidget *()> &journey)
{
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(row);
    if (expanded && chat && !chat->messages.isEmpty()) {
        auto *wrap = new QVBoxLayout;
        wrap->setContentsMargins(34, 0, 12, 8);
        wrap->addWidget(new ChatExcerpt(chat->total, chat->messages, this));
        col->addLayout(wrap);
    }
    if (expanded && journey) {
        auto *wrap = new QVBoxLayout;
        wrap->setContentsMargins(34, 0, 12, 10);
        wrap->addWidget(journey());
        col->addLayout(wrap);
    }
}

void FeedCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setBrush(Theme::surface());
    p.setPen(QPen(Theme::quaternaryText(), 0.5));
    p.drawRoundedRect(r, 12, 12);
}

Models::AdminClient feedClient(const QString &id, const QString &name, const std::optional<QString> &phone,
                               const std::optional<QString> &email, double ltv)
{
    Models::AdminClient c;
    c.id = id;
    c.firstName = name;
    c.phone = phone;
    c.email = email;
    c.ltv = ltv;
    return c;
}

QWidget *keyBadgeOrPlace(bool entered, QWidget *parent)
{
    QWidget *keyBadge = enteredKeyBadge(parent);
    if (entered)
        return keyBadge;
    auto *place = new QWidget(parent); // keeps the place, shows nothing
    place->setFixedSize(keyBadge->size());
    delete keyBadge;
    return place;
}

QWidget *clientNamePart(const QString &title, const std::optional<QString> &hint, std::function<void()> open,
                        QWidget *parent)
{
    auto *namePart = new QWidget(parent);
    auto *nameRow = new QHBoxLayout(namePart);
    nameRow->setContentsMargins(0, 0, 0, 0);
    nameRow->setSpacing(6);
    const QFont nameFont = Theme::font(Ui::TextStyle::callout, QFont::DemiBold);
    nameRow->addWidget(textLabel(title, nameFont, Theme::primaryText(), namePart));
    if (hint)
        nameRow->addWidget(textLabel(*hint, nameFont, Theme::primaryText(), namePart));
    namePart->setToolTip(QStringLiteral("Карточка клиента"));
    onClick(namePart, std::move(open));
    return namePart;
}

void addCurrencyMarks(QBoxLayout *line, const QString &currency, const std::optional<QString> &phone, QWidget *parent)
{
    if (auto flag = paymentFlag(currency.isEmpty() ? std::nullopt : std::optional(currency), phone))
        line->addWidget(new Ui::FlagView(*flag, 11, parent));
    if (currency.toUpper() != QLatin1String("RUB"))
        line->addWidget(textLabel(currency.toUpper(), Theme::systemFont(8, QFont::DemiBold), Theme::secondaryText(), parent));
}

QLabel *amountLabel(const QString &text, int pointSize, const QColor &color, const QString &tip,
                    std::function<void()> show, QWidget *parent)
{
    auto *amount = textLabel(text, Theme::monospacedDigits(Theme::systemFont(pointSize, QFont::Bold)), color, parent);
    amount->setMinimumWidth(84);
    amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    amount->setToolTip(tip);
    onClick(amount, std::move(show));
    return amount;
}

std::optional<QString> contactText(const std::optional<QString> &phone, const std::optional<QString> &email)
{
    std::optional<QString> contact = prettyPhone(phone);
    if (!contact)
        contact = email;
    return contact;
}

QWidget *expandToggle(bool expanded, int journeyCount, const QString &key, FeedActions &actions, QWidget *parent)
{
    auto *toggle = new QWidget(parent);
    auto *t = new QHBoxLayout(toggle);
    t->setContentsMargins(6, 0, 0, 0);
    t->setSpacing(3);
    t->addWidget(symbolLabel(expanded ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down"),
                             Theme::secondaryText(), 9, toggle));
    t->addWidget(textLabel(expandToggleText(expanded, journeyCount), Theme::font(Ui::TextStyle::caption2),
                           Theme::secondaryText(), toggle));
    toggle->setObjectName(QStringLiteral("expandToggle"));
    onClick(toggle, [&actions, key] { actions.toggleExpanded(key); });
    return toggle;
}

void addReturningMarks(QBoxLayout *line, double ltv, QWidget *parent)
{
    if (ltv > 0)
        line->addWidget(textLabel(ltvText(ltv), Theme::font(Ui::TextStyle::caption2, QFont::DemiBold), Theme::brand(), parent));
    auto *holder = new QWidget(parent);
    holder->setFixedWidth(84);
    auto *h = new QHBoxLayout(holder);
    h->setContentsMargins(0, 0, 0, 0);
    h->addStretch(1);
    h->addWidget(returningBadge(holder));
    line->addWidget(holder);
}

void onRowTap(QWidget *row, int journeyCount, const QString &key, FeedActions &actions, std::function<void()> show)
{
    onClick(row, [&actions, show = std::move(show), key, journeyCount] {
        if (journeyCount == 0)
            show();
        else
            actions.toggleExpanded(key);
    });
    row->setCursor(Qt::ArrowCursor);
}

} // namespace Payments
