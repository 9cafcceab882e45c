/*
 * Builds the feed card of one unpaid item: a row with the avatar on the left and up to five text
 * lines beside it, and below it whatever the card base adds for the chat and the client's journey.
 * The constructor first looks up the journey in the feed's unpaid list, because the row needs its
 * size for the expand toggle, and then hands row, chat and journey builder to the base. Clicks go
 * out through FeedActions, so the card itself changes nothing in the feed.
 */
#include "payments/UnpaidCard.h"

#include "base/Money.h"
#include "inbox/CachedAvatar.h"
#include "payments/CardKit.h"
#include "payments/ChatPreview.h"
#include "payments/FeedRows.h"
#include "payments/JourneyNodes.h"
#include "ui/FlagView.h"
#include "ui/Style.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

using Ui::Theme;

namespace Payments {

namespace {

// Makes an icon with a caption that looks like a button but has no click handling of its own: the
// caller attaches the handler with onClick. The parent owns the widget.
QWidget *leadButton(const QString &symbol, const QString &title, const QColor &color, const QString &tip, QWidget *parent)
{
    auto *button = new QWidget(parent);
    auto *row = new QHBoxLayout(button);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(3);
    row->addWidget(symbolLabel(symbol, color, 11, button));
    row->addWidget(textLabel(title, Theme::systemFont(10), color, button));
    button->setToolTip(tip);
    return button;
}

} // namespace

// Builds the row and returns it owned by the parent. The click handlers copy the item, so the
// caller's item may go away afterwards, but they hold the actions by reference, so that object
// must outlive the row. Without a number the disc gets an empty optional.
QWidget *UnpaidCard::unpaidRow(const Models::AdminUnpaidItem &item, std::optional<int> number, int journeyCount,
                               bool expanded, FeedActions &actions, QWidget *parent)
{
    auto *rowWidget = new QWidget(parent);
    auto *row = new QHBoxLayout(rowWidget);
    row->setContentsMargins(12, 9, 12, 9);
    row->setSpacing(12);

    // Avatar column.
    auto *avatarColumn = new QWidget(rowWidget);
    auto *avatarCol = new QHBoxLayout(avatarColumn);
    avatarCol->setContentsMargins(0, 0, 0, 0);
    avatarCol->setSpacing(4);
    const auto [from, to] = unpaidSourceGradient(item.source);
    // The disc is handed to the avatar as its fallback, which is why both are created with the
    // same size of 32.
    auto *disc = new GradientDisc(resolve(from), resolve(to), 32, avatarColumn);
    disc->setNumber(number);
    disc->setObjectName(kCardNumberName);
    // The client's picture from the avatar cache; the numbered disc while there is none.
    auto *avatar = new Inbox::CachedAvatar(item.avatarUrl, 32, disc, avatarColumn);
    avatar->setObjectName(QStringLiteral("cardAvatar"));
    onClick(avatar, [&actions, item] { actions.showUnpaid(item); });
    avatarCol->addWidget(avatar, 0, Qt::AlignTop);
    addKeyBadgeOrPlace(avatarCol, item.checkinEnteredApp, avatarColumn);
    avatarColumn->setToolTip(unpaidAvatarTooltip(item.source));
    row->addWidget(avatarColumn, 0, Qt::AlignTop);

    auto *text = new QVBoxLayout;
    text->setSpacing(3);

    // Line 1: name, flag, currency, amount.
    auto *l1 = new QHBoxLayout;
    l1->setSpacing(6);
    const std::optional<QString> hint = wantsEmailHint(item.clientName) ? Ui::emailNameHint(item.email) : std::nullopt;
    // The name is built the same way with or without a client id; the check sits inside the
    // handler, so a click on an item that has no id, or an empty one, does nothing.
    l1->addWidget(clientNamePart(item.clientName, hint, [&actions, item] {
        if (item.clientId && !item.clientId->isEmpty())
            actions.openClient(feedClient(*item.clientId, item.clientName, item.phone, item.email, item.ltv));
    }, rowWidget));
    l1->addStretch(1);
    addCurrencyMarks(l1, item.currency, item.phone, rowWidget);
    // An empty currency is passed on as no currency. Only a missing amount becomes a dash; an
    // amount of 0 is still formatted as money.
    const std::optional<QString> currency = item.currency.isEmpty() ? std::nullopt : std::optional(item.currency);
    const QString amountText = item.amount ? Ui::Style::money(*item.amount, currency) : QStringLiteral("—");
    l1->addWidget(amountLabel(amountText, 15,
                              item.source == QLatin1String("payment_failed") ? Theme::red() : Theme::primaryText(),
                              QStringLiteral("Карточка этапа"), [&actions, item] { actions.showUnpaid(item); }, rowWidget));
    text->addLayout(l1);

    // Line 2: product, provider, number, intent, robots, paid marker, time.
    auto *l2 = new QHBoxLayout;
    l2->setSpacing(6);
    l2->addWidget(textLabel(item.product.value_or(QStringLiteral("—")), Theme::font(Ui::TextStyle::caption),
                            Theme::secondaryText(), rowWidget, true));
    if (item.provider && !item.provider->isEmpty())
        l2->addWidget(new CapsuleLabel(item.provider->toUpper(), Theme::systemFont(9, QFont::DemiBold), Theme::secondaryText(),
                                       {}, withAlpha(Theme::secondaryText(), 0.3), rowWidget));
    if (item.number && !item.number->isEmpty())
        l2->addWidget(textLabel(*item.number, Theme::systemFont(9, QFont::Medium), Theme::tertiaryText(), rowWidget));
    if (item.intentNumber)
        l2->addWidget(textLabel(*item.intentNumber, Theme::systemFont(9, QFont::DemiBold), withAlpha(Theme::brand(), 0.8), rowWidget));
    // A lone dash from robots() means there is nothing to show, so it is dropped here; otherwise
    // the line would read "· —".
    const QString robotText = robots(item);
    if (robotText != QStringLiteral("—"))
        l2->addWidget(textLabel(QStringLiteral("· ") + robotText, Theme::font(Ui::TextStyle::caption2), Theme::secondaryText(), rowWidget));
    // The marker needs both the time and the sum of the payment, since it shows the sum and puts
    // the time in its tooltip. A paid amount without a currency is shown in RUB, and a missing
    // deal number leaves its place in the tooltip empty.
    if (item.paidAt && item.paidAmount) {
        const QColor green = QColor::fromRgbF(0.20f, 0.62f, 0.36f);
        auto *marker = new TintFrame(withAlpha(green, 0.12), 7, {}, rowWidget);
        auto *m = new QHBoxLayout(marker);
        m->setContentsMargins(5, 1, 5, 1);
        m->setSpacing(3);
        m->addWidget(symbolLabel(QStringLiteral("checkmark.circle.fill"), green, 10, marker));
        m->addWidget(textLabel(QStringLiteral("Оплачено ") + Ui::Style::money(*item.paidAmount, item.paidCurrency.value_or(QStringLiteral("RUB"))),
                               Theme::systemFont(9, QFont::DemiBold), green, marker));
        marker->setToolTip(QStringLiteral("Запись закрыта оплатой ") + item.paidDealNumber.value_or(QString()) + QLatin1Char(' ')
                           + shortDateTime(*item.paidAt));
        l2->addWidget(marker);
    }
    l2->addStretch(1);
    l2->addWidget(textLabel(mskTime(item.createdAt), Theme::font(Ui::TextStyle::caption2), Theme::secondaryText(), rowWidget));
    text->addLayout(l2);

    // Line 3: contact line.
    const bool hasPhone = item.phone && !item.phone->isEmpty();
    // The line is made only if something can fill it. Being a returning client is not enough by
    // itself: with an ltv of 0, no phone, no email and a journey count of 0 the whole line is left
    // out, returning marks included. With a phone present the marks appear even at an ltv of 0.
    if (hasPhone || item.email || (item.isReturning && item.ltv > 0) || journeyCount >= 1) {
        auto *l3 = new QHBoxLayout;
        l3->setSpacing(6);
        if (const auto contact = contactText(item.phone, item.email))
            l3->addWidget(textLabel(*contact, Theme::font(Ui::TextStyle::caption2), Theme::secondaryText(), rowWidget));
        // The toggle is offered from a journey of one item upwards and carries the item's key, the
        // same one the row tap gets below.
        if (journeyCount > 0)
            l3->addWidget(expandToggle(expanded, journeyCount, unpaidKey(item.id), actions, rowWidget));
        l3->addStretch(1);
        if (item.isReturning)
            addReturningMarks(l3, item.ltv, rowWidget);
        text->addLayout(l3);
    }

    // Line 4: task and note buttons of a lead.
    if (item.source == QLatin1String("lead")) {
        // Only leads get these two buttons. Both open the same action with the same item and
        // differ just in the kind they pass.
        auto *l4 = new QHBoxLayout;
        l4->setSpacing(8);
        QWidget *task = leadButton(QStringLiteral("plus.circle"), QStringLiteral("задача"), Theme::brand(),
                                   QStringLiteral("Записать задачу, которую нужно сделать по этой клиентке"), rowWidget);
        task->setObjectName(QStringLiteral("taskButton"));
        onClick(task, [&actions, item] { actions.openLeadAction(item, LeadActionKind::task); });
        QWidget *note = leadButton(QStringLiteral("lightbulb"), QStringLiteral("заметка"), QColor::fromRgbF(0.85f, 0.62f, 0.10f),
                                   QStringLiteral("Оставить заметку/комментарий по клиентке"), rowWidget);
        note->setObjectName(QStringLiteral("noteButton"));
        onClick(note, [&actions, item] { actions.openLeadAction(item, LeadActionKind::note); });
        l4->addWidget(task);
        l4->addWidget(note);
        l4->addStretch(1);
        text->addLayout(l4);
    }

    // Line 5: the last message.
    if (item.chat && !item.chat->messages.isEmpty())
        addLastMessageLine(text, item.chat->messages.last(), item.chat->total, rowWidget);

    // The stretch of 1 gives the text lines all the width that the avatar column leaves free.
    row->addLayout(text, 1);
    onRowTap(rowWidget, journeyCount, unpaidKey(item.id), actions, [&actions, item] { actions.showUnpaid(item); });
    return rowWidget;
}

UnpaidCard::UnpaidCard(const Models::AdminUnpaidItem &item, int number, bool expanded, FeedActions &actions,
                       QWidget *parent)
    : FeedCard(parent)
{
    // With no journey the count is 0, so the row has no toggle, and the base receives an empty
    // function in place of a builder. With three items the count is 3 and the builder can make the
    // journey view. Whether the card is expanded comes from the caller and is only passed on.
    const auto journey = journeyFor(actions.unpaid(), item.clientId);
    QWidget *row = unpaidRow(item, number, int(journey.size()), expanded, actions, this);
    build(row, expanded, item.chat, journey.isEmpty() ? std::function<QWidget *()>() : [&] {
        return unpaidJourneyView(journey, actions, this);
    });
}

} // namespace Payments
