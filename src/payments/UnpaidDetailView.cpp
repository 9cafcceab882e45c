/*
 * Builds the detail sheet for one unpaid item and leads on to the client's card. The constructor
 * stacks the blocks from top to bottom in the frame's column, leaving out the technical and client
 * blocks when the item has nothing for them. Contact data first becomes m_links, which feeds the
 * buttons and is what links() returns; a press goes out through the openUrl callback. A press on
 * the client block runs tapClient(), which closes the sheet and then hands over the client. No
 * method refreshes the widgets, so showing another item takes a new view.
 */
#include "payments/UnpaidDetailView.h"

#include "base/DateText.h"
#include "base/Money.h"
#include "payments/CardKit.h"
#include "payments/CardLogic.h"
#include "payments/DetailLogic.h"
#include "payments/FeedCard.h"
#include "platform/ExternalUrl.h"
#include "ui/StyledLooks.h"
#include "ui/IconRegistry.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using Ui::Theme;

namespace Payments {

// The base is initialised before the members, so it reads callbacks.close before the struct is
// moved into m_callbacks. In the body only m_callbacks may be used, since the parameter has been
// moved from by then.
UnpaidDetailView::UnpaidDetailView(const Models::AdminUnpaidItem &item, Callbacks callbacks, QWidget *parent)
    : DetailSheetFrame(item.sourceLabel(), callbacks.close, parent)
    , m_item(item)
    , m_callbacks(std::move(callbacks))
{
    // The default drops openExternal's result, so a failed open is reported only to the listener
    // set with setOpenFailedListener. Filling it in here lets the button handlers call openUrl
    // without a null check.
    if (!m_callbacks.openUrl)
        m_callbacks.openUrl = [](const QUrl &url) { Platform::openExternal(url); };
    QVBoxLayout *col = column();

    // Hero.
    auto *hero = new QHBoxLayout;
    hero->setSpacing(12);
    const auto [from, to] = unpaidSourceGradient(item.source);
    auto *disc = new GradientDisc(resolve(from), resolve(to), 44, this);
    // Sources other than these two keep the plain gradient disc without a symbol.
    if (item.source == QLatin1String("deal"))
        disc->setSymbol(QStringLiteral("doc.text"), Qt::white, 20);
    else if (item.source == QLatin1String("payment_failed"))
        disc->setSymbol(QStringLiteral("creditcard.trianglebadge.exclamationmark"), Qt::white, 20);
    hero->addWidget(disc, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    // An absent product and an empty one are treated alike: the client's name becomes the title.
    auto *title = textLabel(item.product && !item.product->isEmpty() ? *item.product : item.clientName,
                            Theme::systemFont(18, QFont::DemiBold), Theme::primaryText(), this);
    title->setWordWrap(true);
    texts->addWidget(title);
    auto *sub = new QHBoxLayout;
    sub->setSpacing(6);
    const QColor accent = resolve(unpaidSourceColor(item.source));
    auto *badge = new CapsuleLabel(item.sourceLabel(), Theme::systemFont(11, QFont::DemiBold), accent, withAlpha(accent, 0.15), {}, this);
    badge->setContentsMargins(8, 2, 8, 2);
    sub->addWidget(badge);
    sub->addWidget(textLabel(shortDateTime(item.createdAt), Theme::font(Ui::TextStyle::caption2), Theme::secondaryText(), this));
    sub->addStretch(1);
    texts->addLayout(sub);
    hero->addLayout(texts, 1);
    // An item without an amount gets no label, rather than a zero; red marks the failed payment
    // only.
    if (item.amount)
        hero->addWidget(textLabel(Lumera::rub(*item.amount), Theme::monospacedDigits(Theme::systemFont(20, QFont::Bold)),
                                  item.source == QLatin1String("payment_failed") ? Theme::red() : Theme::primaryText(), this),
                        0, Qt::AlignTop);
    col->addLayout(hero);

    // Contact.
    auto *contact = new DetailBlock(QStringLiteral("КОНТАКТ"), 14, 8, this);
    auto *nameRow = new QHBoxLayout;
    nameRow->setSpacing(6);
    nameRow->addWidget(textLabel(item.clientName, Theme::systemFont(15, QFont::DemiBold), Theme::primaryText(), contact));
    if (item.isReturning)
        nameRow->addWidget(new CapsuleLabel(QStringLiteral("Постоянный"), Theme::systemFont(10, QFont::Black), Qt::white,
                                            QColor(61, 37, 137), {}, contact));
    nameRow->addStretch(1);
    contact->content()->addLayout(nameRow);
    auto *actions = new QHBoxLayout;
    actions->setSpacing(10);
    // The order of the appends is the order of the buttons and of links(). An item with a phone
    // and an email gives three entries, one with only an email gives one, and one with neither
    // leaves the row without buttons.
    if (item.phone && !item.phone->isEmpty()) {
        m_links.append({QStringLiteral("Позвонить"), telUrl(*item.phone)});
        m_links.append({QStringLiteral("SMS"), smsUrl(*item.phone)});
    }
    if (item.email && !item.email->isEmpty())
        m_links.append({QStringLiteral("Email"), mailtoUrl(*item.email)});
    // Keyed by the same titles as the entries above, so a title changed in one place must change
    // in the other, or the lookup yields an empty symbol name.
    static const QHash<QString, QString> symbols = {{QStringLiteral("Позвонить"), QStringLiteral("phone.fill")},
                                                    {QStringLiteral("SMS"), QStringLiteral("message.fill")},
                                                    {QStringLiteral("Email"), QStringLiteral("envelope.fill")}};
    for (const auto &[title, url] : m_links) {
        auto *button = new QPushButton(Ui::Icons::icon(symbols.value(title), Theme::brand(), 14), title, contact);
        button->setFont(Theme::font(Ui::TextStyle::callout));
        Ui::setButtonRole(button, Ui::ButtonRole::bordered);
        // The address is copied into the handler, so the press does not depend on m_links. An
        // invalid address still gets its button, but pressing it does nothing.
        connect(button, &QPushButton::clicked, this, [this, url] {
            if (url.isValid())
                m_callbacks.openUrl(url);
        });
        actions->addWidget(button);
    }
    actions->addStretch(1);
    contact->content()->addLayout(actions);
    col->addWidget(contact);

    // Details.
    auto *details = new DetailBlock(QStringLiteral("ДЕТАЛИ"), 14, 8, this);
    // Skips a null row, so the calls below can pass optional values without testing each one
    // first.
    auto add = [](DetailBlock *block, QWidget *row) {
        if (row)
            block->content()->addWidget(row);
    };
    const QColor primary = Theme::primaryText();
    add(details, detailRow(QStringLiteral("Номер"), item.number, primary, false, details));
    add(details, detailRow(QStringLiteral("Продукт"), item.product, primary, false, details));
    add(details, detailRow(QStringLiteral("Статус"), unpaidStatusRu(item.source, item.status), primary, false, details));
    // Both branches have to be optionals: a present "abc" is shown as "ABC", and an absent
    // provider stays absent instead of turning into an empty string.
    add(details, detailRow(QStringLiteral("Провайдер"), item.provider ? std::optional(item.provider->toUpper()) : std::nullopt, primary, false, details));
    add(details, detailRow(QStringLiteral("Причина"), unpaidReasonRu(item.reason), Theme::red(), false, details));
    add(details, detailRow(QStringLiteral("Сообщение PSP"), item.reasonMessage, primary, false, details));
    add(details, detailRow(QStringLiteral("Лендинг"), item.channel, primary, false, details));
    add(details, detailRow(QStringLiteral("Создано"), Lumera::russianDate(item.createdAt, QStringLiteral("d MMM yyyy, HH:mm")),
                           primary, false, details));
    // Zero means there is nothing to show; the client block below applies the same test.
    if (item.ltv > 0)
        add(details, detailRow(QStringLiteral("LTV"), Lumera::rub(item.ltv), primary, false, details));
    col->addWidget(details);

    // Technical.
    if (hasTechBlock(item)) {
        auto *tech = new DetailBlock(QStringLiteral("ТЕХНИЧЕСКИ"), 14, 8, this);
        // Object names let findChild() reach the optional blocks, and a null result tells that the
        // block was left out.
        tech->setObjectName(QStringLiteral("techBlock"));
        add(tech, detailRow(QStringLiteral("IP"), item.ip, primary, false, tech));
        add(tech, detailRow(QStringLiteral("Гео"), joinPresent(item.geoCity, item.geoCountry, QStringLiteral(", ")), primary, false, tech));
        add(tech, detailRow(QStringLiteral("Устройство"), joinPresent(item.deviceOs, item.deviceType, QStringLiteral(" · ")), primary, false, tech));
        tech->content()->addWidget(textLabel(QStringLiteral("IP/гео могут быть неточными при VPN."), Theme::font(Ui::TextStyle::caption2),
                                             Theme::tertiaryText(), tech));
        col->addWidget(tech);
    }

    // Client card.
    if (item.clientId) {
        // The whole block acts as one button. It exists only with a client id, which tapClient()
        // needs to build the client.
        auto *client = new DetailBlock(QString(), 14, 0, this);
        client->setObjectName(QStringLiteral("clientButton"));
        auto *row = new QHBoxLayout;
        row->addWidget(symbolLabel(QStringLiteral("person.crop.circle"), Theme::brand(), 16, client));
        row->addWidget(textLabel(QStringLiteral("Карточка клиента"), Theme::font(Ui::TextStyle::callout), primary, client));
        row->addStretch(1);
        if (item.ltv > 0)
            row->addWidget(textLabel(QStringLiteral("LTV ") + Lumera::rub(item.ltv), Theme::font(Ui::TextStyle::callout), Theme::secondaryText(), client));
        row->addWidget(symbolLabel(QStringLiteral("chevron.right"), Theme::tertiaryText(), 10, client));
        client->content()->addLayout(row);
        onClick(client, [this] { tapClient(); });
        col->addWidget(client);
    }
    // Takes up the spare height, so the blocks stay together at the top of a tall sheet.
    col->addStretch(1);
}

// Builds the client from the item's own fields, without fetching anything, then closes the sheet
// and opens the card. Being public, it can be called without the client block, hence its own check
// of the id.
void UnpaidDetailView::tapClient()
{
    if (!m_item.clientId)
        return;
    const Models::AdminClient c = feedClient(*m_item.clientId, m_item.clientName, m_item.phone, m_item.email, m_item.ltv);
    // The client and the callback are both locals before close() runs, so the lines after it read
    // no member of the view, even if closing leads to its destruction.
    auto open = m_callbacks.openClient;
    close();
    if (open)
        open(c);
}

} // namespace Payments
