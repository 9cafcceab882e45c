/*
 * Turns one payment into a feed card: an avatar column on the left and up to four text lines
 * beside it, then hands that row to the card base together with the chat and a maker for the
 * journey part. The constructor finds the client's journey among the session's unpaid items, and
 * the row draws its key badge, points and expand control from it. Clicks go out through
 * FeedActions, which the widgets hold by reference, so it has to outlive the card. The card keeps
 * no link to later data changes; the feed rebuilds it instead.
 */
#include "payments/PaymentCard.h"

#include "base/Money.h"
#include "inbox/CachedAvatar.h"
#include "payments/CardKit.h"
#include "payments/ChatPreview.h"
#include "payments/JourneyNodes.h"
#include "ui/FlowLayout.h"
#include "ui/FlagView.h"
#include "ui/Style.h"
#include "ui/Theme.h"
#include "ui/Looks.h"

#include <QHBoxLayout>
#include <QEvent>
#include <QPainter>
#include <QVBoxLayout>

using Ui::Theme;

namespace Payments {

namespace {

// Returns null for a missing state or one other than the two known words, so the caller must test
// the result before adding it to a layout. A found client gets a filled disc with a white letter,
// a client not found an outlined disc with the letter struck out.
QWidget *tgBookBadge(const std::optional<QString> &state, QWidget *parent)
{
    if (!state || (*state != QLatin1String("found") && *state != QLatin1String("not_found")))
        return nullptr;
    const bool found = *state == QLatin1String("found");
    auto *disc = new GradientDisc(QColor(124, 58, 237), QColor(124, 58, 237), 17, parent);
    if (!found)
        disc->setPlain(Qt::transparent, withAlpha(Theme::secondaryText(), 0.4));
    auto *letter = new QLabel(QStringLiteral("t"), disc);
    QFont f = Theme::systemFont(11, QFont::Bold);
    f.setStrikeOut(!found);
    letter->setFont(f);
    letter->setAlignment(Qt::AlignCenter);
    letter->setGeometry(0, 0, 17, 17);
    // name() gives the colour as #RRGGBB, so the letter loses any alpha the secondary colour has
    // and stays opaque on the transparent disc.
    Ui::setTextColor(letter, found ? QColor(Qt::white) : QColor(Theme::secondaryText().name()));
    disc->setToolTip(found ? QStringLiteral("Найден в Telegram, добавлен в записную книжку")
                           : QStringLiteral("В Telegram по номеру не найден"));
    return disc;
}

// Keeps a badge that no layout manages above an avatar that a layout does move. It watches the
// avatar's events and is a child of the badge, so it goes away with the badge, and Qt then drops
// the filter by itself. Badge and avatar are expected to share a parent, because the avatar's
// geometry is used directly as the badge's coordinates.
class Follower : public QObject {
public:
    Follower(QWidget *badge, QWidget *avatar) : QObject(badge), m_badge(badge), m_avatar(avatar) {}

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Move || e->type() == QEvent::Resize) {
            const QRect a = m_avatar->geometry();
            // For an avatar at 12,12 sized 32 by 32, the centre x is 27; a badge 30 wide then
            // lands at x = 27 - 15 + 1 = 13. Its y would be 12 - 17 = -5 and is held at 0, since a
            // child is clipped at its parent's edge.
            m_badge->move(a.center().x() - m_badge->width() / 2 + 1, std::max(0, a.top() - 17));
            m_badge->raise();
        }
        // False lets the avatar handle the event as usual.
        return false;
    }

private:
    QWidget *m_badge;
    QWidget *m_avatar;
};

// Sets no position itself: the badge gets its place from the avatar's next move or resize, which
// the row's layout causes.
void followAvatar(QWidget *badge, QWidget *avatar)
{
    avatar->installEventFilter(new Follower(badge, avatar));
}

} // namespace

// Builds the row without touching a PaymentCard, so it can be used on its own. The click handlers
// copy the payment and refer to the actions, so they still work after the session has replaced its
// list.
QWidget *PaymentCard::paymentRow(const Models::AdminPayment &p, int number, int journeyCount, bool expanded,
                                 const QList<Models::AdminUnpaidItem> &journey, FeedActions &actions, QWidget *parent)
{
    auto *rowWidget = new QWidget(parent);
    auto *row = new QHBoxLayout(rowWidget);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(12);

    // Avatar column: the numbered green disc (NEW over it) and the key badge.
    auto *avatarCol = new QHBoxLayout;
    avatarCol->setSpacing(4);
    avatarCol->setAlignment(Qt::AlignTop);
    // The client's picture from the avatar cache; the numbered disc while there is none.
    auto *disc = new GradientDisc(QColor::fromRgbF(0.30f, 0.72f, 0.44f), QColor::fromRgbF(0.16f, 0.52f, 0.30f), 32, rowWidget);
    disc->setNumber(number);
    // PaymentsView::renumberRow finds the disc by this name to change the number in place; under
    // another name it would report failure.
    disc->setObjectName(kCardNumberName);
    auto *avatar = new Inbox::CachedAvatar(p.avatarUrl, 32, disc, rowWidget);
    avatar->setObjectName(QStringLiteral("cardAvatar"));
    avatar->setToolTip(QStringLiteral("Карточка оплаты"));
    onClick(avatar, [&actions, p] { actions.showPayment(p); });
    if (isNewPayment(p, actions.now())) {
        // Over the avatar, raised toward the card's top edge (kept inside the row).
        QWidget *badge = newBadge(rowWidget);
        // The badge is in no layout, so it has to be sized here, before Follower uses its width to
        // centre it.
        badge->adjustSize();
        followAvatar(badge, avatar);
    }
    avatarCol->addWidget(avatar, 0, Qt::AlignTop);
    // One journey item with an app check-in is enough for the key badge.
    const bool entered = std::any_of(journey.cbegin(), journey.cend(), [](const auto &i) { return i.checkinEnteredApp; });
    addKeyBadgeOrPlace(avatarCol, entered, rowWidget);
    row->addLayout(avatarCol);

    auto *text = new QVBoxLayout;
    text->setSpacing(3);
    const bool productFirst = actions.payLayout() == QLatin1String("productFirst");

    // Line A: name part, flag, currency code, amount.
    auto *a = new QHBoxLayout;
    a->setSpacing(6);
    // In the productFirst layout the course takes the title and the client the subtitle; without a
    // course title the client's name stands in the title. The email hint below belongs to a name,
    // so that layout leaves it out.
    const QString title = productFirst && p.courseTitle ? *p.courseTitle : p.clientName;
    const std::optional<QString> hint =
        !productFirst && wantsEmailHint(p.clientName) ? Ui::emailNameHint(p.clientEmail) : std::nullopt;
    a->addWidget(clientNamePart(title, hint, [&actions, p] {
        if (p.clientId && !p.clientId->isEmpty())
            actions.openClient(feedClient(*p.clientId, p.clientName, p.clientPhone, p.clientEmail, p.ltv));
    }, rowWidget));
    a->addStretch(1);
    addCurrencyMarks(a, p.currency, p.clientPhone, rowWidget);
    a->addWidget(amountLabel(p.amountFormatted(), 17, Theme::primaryText(), QStringLiteral("Карточка оплаты"),
                             [&actions, p] { actions.showPayment(p); }, rowWidget));
    text->addLayout(a);

    // Line B: subtitle, provider, bonus, deposit, price, Telegram mark, points, time.
    auto *b = new QHBoxLayout;
    b->setSpacing(6);
    const QString subtitle = productFirst ? p.clientName : p.courseTitle.value_or(QStringLiteral("—"));
    b->addWidget(textLabel(subtitle, Theme::font(Ui::TextStyle::caption), Theme::secondaryText(), rowWidget, true));
    if (p.provider && !p.provider->isEmpty())
        b->addWidget(new CapsuleLabel(p.provider->toUpper(), Theme::systemFont(9, QFont::DemiBold), Theme::secondaryText(),
                                      Theme::quaternaryFill(), {}, rowWidget));
    const QFont small = Theme::systemFont(9, QFont::Medium);
    if (p.bonusAmount > 0)
        b->addWidget(textLabel(QStringLiteral("+") + Lumera::rub(p.bonusAmount) + QStringLiteral(" бонусами"), small,
                               Theme::secondaryText(), rowWidget));
    if (p.depositAmount > 0)
        b->addWidget(textLabel(QStringLiteral("+") + Lumera::rub(p.depositAmount) + QStringLiteral(" депозитом"), small,
                               Theme::secondaryText(), rowWidget));
    // The full price appears only beside a bonus or deposit, where the amount paid does not tell
    // the whole story. With price 10000 and bonus 3000 both labels show; with neither bonus nor
    // deposit the price is left out.
    if (std::max(p.bonusAmount, p.depositAmount) > 0 && p.price > 0)
        b->addWidget(textLabel(QStringLiteral("цена ") + Lumera::rub(p.price), Theme::systemFont(9), Theme::tertiaryText(), rowWidget));
    if (QWidget *tg = tgBookBadge(p.tgBook, rowWidget))
        b->addWidget(tg);
    const auto points = bonusPointsIn(journey);
    // Unknown points and a balance below 1 both leave the gift mark out.
    if (points && *points >= 1) {
        const QColor slate = QColor::fromRgbF(0.36f, 0.39f, 0.44f);
        auto *gift = new QWidget(rowWidget);
        auto *g = new QHBoxLayout(gift);
        g->setContentsMargins(0, 0, 0, 0);
        g->setSpacing(2);
        g->addWidget(symbolLabel(QStringLiteral("gift.fill"), slate, 10, gift));
        g->addWidget(textLabel(QString::number(*points), Theme::monospacedDigits(Theme::systemFont(10, QFont::DemiBold)), slate, gift));
        gift->setToolTip(QStringLiteral("Бонусов у клиента: ") + QString::number(*points));
        b->addWidget(gift);
    }
    b->addStretch(1);
    b->addWidget(textLabel(mskTime(p.createdAt), Theme::font(Ui::TextStyle::caption2), Theme::secondaryText(), rowWidget));
    text->addLayout(b);

    // Line C: the last message.
    if (p.chat && !p.chat->messages.isEmpty())
        addLastMessageLine(text, p.chat->messages.last(), p.chat->total, rowWidget);

    // Line D: contact, expand control, LTV and LOYAL.
    const bool returning = isReturningClient(p);
    // The line is skipped when it would have neither contact, expand control nor returning marks,
    // so such a card is shorter.
    if (p.clientPhone || p.clientEmail || returning || journeyCount > 0) {
        auto *d = new QHBoxLayout;
        d->setSpacing(6);
        const auto contact = contactText(p.clientPhone, p.clientEmail);
        if (journeyCount > 0) {
            // The contact and the expand control wrap onto two lines in a
            // narrow window, leaving the LTV and the badge at the right.
            auto *lead = new QWidget(rowWidget);
            auto *leadFlow = new Ui::FlowLayout(lead, 6, 2);
            leadFlow->setContentsMargins(0, 0, 0, 0);
            if (contact)
                leadFlow->addWidget(textLabel(*contact, Theme::font(Ui::TextStyle::caption2), Theme::secondaryText(), lead));
            leadFlow->addWidget(expandToggle(expanded, journeyCount, p.id, actions, lead));
            d->addWidget(lead, 1);
        } else if (contact) {
            // Alone, at the top left of the same place.
            d->addWidget(textLabel(*contact, Theme::font(Ui::TextStyle::caption2), Theme::secondaryText(), rowWidget), 1,
                         Qt::AlignTop);
        } else {
            // Takes the free width, so the returning marks stay at the right as in the other two
            // branches.
            d->addStretch(1);
        }
        if (returning)
            addReturningMarks(d, p.ltv, rowWidget);
        text->addLayout(d);
    }
    row->addLayout(text, 1);

    onRowTap(rowWidget, journeyCount, p.id, actions, [&actions, p] { actions.showPayment(p); });
    return rowWidget;
}

// The journey is looked up once, here, and its size decides whether the row gets an expand
// control. An empty function tells build() there is no journey view to make. The lambda captures
// the local journey and the parameters by reference, so it is good only while the constructor
// runs: build() must call it at once and not keep it.
PaymentCard::PaymentCard(const Models::AdminPayment &payment, int number, bool expanded, FeedActions &actions,
                         QWidget *parent)
    : FeedCard(parent)
{
    const auto journey = journeyFor(actions.unpaid(), payment.clientId);
    QWidget *row = paymentRow(payment, number, int(journey.size()), expanded, journey, actions, this);
    build(row, expanded, payment.chat, journey.isEmpty() ? std::function<QWidget *()>() : [&] {
        return paymentJourneyView(payment, journey, actions, this);
    });
}

} // namespace Payments
