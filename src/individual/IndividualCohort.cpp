/*
 * Turns service, offer and deal JSON into one display-ready row per paying client, and supplies
 * the labels, filters and counts for those rows. The loader at the end first collects a map from
 * offer id to title, and buildRows keeps a deal only when one of its items refers to an offer in
 * that map, so the map has to be filled before the deals are judged. Field reads check the JSON
 * type and treat a wrong type as absent, which drops an offer or a deal instead of raising an
 * error. Only the loader waits on requests; the other functions work from what they are given.
 */
#include "individual/IndividualCohort.h"

#include "api/Api.h"
#include "api/Cohort.h"
#include "base/Clock.h"
#include "base/Config.h"
#include "base/MoscowTime.h"
#include "base/Numbers.h"

#include <QJsonArray>
#include <QLocale>
#include <algorithm>
#include <cmath>

namespace Individual {

namespace {
// Gives a value only for a JSON string: a number, null or missing key becomes nullopt, while an
// empty string is kept as a value.
std::optional<QString> text(const QJsonObject &o, const char *key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isString() ? std::optional<QString>(v.toString()) : std::nullopt;
}

bool containsVip(const QString &s)
{
    return s.contains(QLatin1String("vip"), Qt::CaseInsensitive);
}

// An array whose every element is an object; absent otherwise.
std::optional<QList<QJsonObject>> objects(const QJsonValue &v)
{
    if (!v.isArray())
        return std::nullopt;
    QList<QJsonObject> out;
    for (const QJsonValue &e : v.toArray()) {
        if (!e.isObject())
            return std::nullopt;
        out.append(e.toObject());
    }
    return out;
}

// The payment that currently stands for a client while buildRows goes through the deals: its time,
// the title of the matched offer and the deal's user object.
struct Paid {
    QDateTime at;
    QString product;
    QJsonObject user;
};
} // namespace

// With daysIn 30 and daysLeft 60 on 10 June this gives "30-й день · осталось 60 дн (до 9
// августа)"; with daysLeft -1 it gives "срок истёк 1 дн назад". The branch follows the stored
// expired flag, while the end date moves with `now`, so a row built earlier and shown on a later
// day names a later date.
QString IndividualClientRow::daysLabel(const QDateTime &now) const
{
    if (expired)
        return QStringLiteral("срок истёк %1 дн назад").arg(std::abs(static_cast<qint64>(daysLeft)));
    const int left = std::max(daysLeft, 0);
    QDateTime end = now.toLocalTime().addDays(left);
    if (!end.isValid())
        end = now;
    return QStringLiteral("%1-й день · осталось %2 дн (до %3)").arg(daysIn).arg(left).arg(individualDay(end));
}

QString title(IndividualFilter filter)
{
    switch (filter) {
    case IndividualFilter::active:
        return QStringLiteral("В работе");
    case IndividualFilter::waiting:
        return QStringLiteral("Ждут ответа");
    case IndividualFilter::all:
        return QStringLiteral("Все");
    }
    return {};
}

// The inverse of title(): it compares against the same strings, so a reworded title keeps
// matching, provided that the titles stay distinct. Unknown text gives nullopt.
std::optional<IndividualFilter> filterFromTitle(const QString &t)
{
    for (IndividualFilter f : allIndividualFilters)
        if (title(f) == t)
            return f;
    return std::nullopt;
}

QString emptyText(IndividualFilter filter)
{
    switch (filter) {
    case IndividualFilter::active:
        return QStringLiteral("Нет клиенток в работе за последние 90 дней.");
    case IndividualFilter::waiting:
        return QStringLiteral("Сейчас никто не ждёт ответа.");
    case IndividualFilter::all:
        return QStringLiteral("Клиенток индивидуального сопровождения пока нет.");
    }
    return {};
}

QList<IndividualClientRow> visibleRows(const QList<IndividualClientRow> &rows, IndividualFilter filter)
{
    QList<IndividualClientRow> out;
    for (const auto &r : rows) {
        // The waiting filter ignores the term, so an expired client who waits for an answer
        // appears there but not under active.
        const bool keep = filter == IndividualFilter::all || (filter == IndividualFilter::active && !r.expired)
            || (filter == IndividualFilter::waiting && r.waiting);
        if (keep)
            out.append(r);
    }
    return out;
}

// Active and expired add up to total. Waiting and noDialog are counted independently of them, so
// one row can add to several counters. A row without lastAt counts as having no dialog, since
// buildRows fills that field only from a matched dialog.
CohortCounts countRows(const QList<IndividualClientRow> &rows)
{
    CohortCounts c;
    c.total = int(rows.size());
    for (const auto &r : rows) {
        (r.expired ? c.expired : c.active) += 1;
        c.waiting += r.waiting ? 1 : 0;
        c.noDialog += r.lastAt ? 0 : 1;
    }
    return c;
}

QString cardInitials(const QString &name)
{
    // Skipping empty parts keeps leading or doubled spaces from using up one of the two initials:
    // " anna  maria lee" gives "am".
    const QStringList words = name.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QString out;
    for (qsizetype i = 0; i < words.size() && i < 2; ++i) {
        const QString &w = words[i];
        // one character as the user sees it: a surrogate pair stays whole
        out += (w.size() > 1 && w.at(0).isHighSurrogate()) ? w.left(2) : w.left(1);
    }
    return out.isEmpty() ? QStringLiteral("?") : out;
}

std::optional<QString> channelLabel(std::optional<Models::AdminChatChannel> channel)
{
    if (!channel)
        return std::nullopt;
    switch (*channel) {
    case Models::AdminChatChannel::wa:
        return QStringLiteral("WhatsApp");
    case Models::AdminChatChannel::tg:
        return QStringLiteral("Telegram");
    case Models::AdminChatChannel::email:
        return QStringLiteral("Почта");
    case Models::AdminChatChannel::app:
        return QStringLiteral("Чат сайта");
    case Models::AdminChatChannel::instagram:
        return QStringLiteral("Instagram");
    case Models::AdminChatChannel::max:
        return QStringLiteral("MAX");
    // `all` is listed instead of using a default branch, so the compiler can warn here when the
    // enum gains a channel.
    case Models::AdminChatChannel::all:
        break;
    }
    return std::nullopt;
}

QString individualDay(const QDateTime &moment)
{
    return QLocale(QLocale::Russian, QLocale::Russia).toString(moment.toTimeZone(Lumera::Msk::zone()), QStringLiteral("d MMMM"));
}

QString individualTime(const QDateTime &moment)
{
    return QLocale(QLocale::Russian, QLocale::Russia)
        .toString(moment.toTimeZone(Lumera::Msk::zone()), QStringLiteral("d MMM, HH:mm"));
}

namespace Cohort {

// "1500,50" is read as 1500.5. Anything unusable, including a non-finite result, becomes 0, so
// that a single bad field cannot turn a deal's sum into NaN.
double number(const QJsonValue &value)
{
    double v = 0;
    if (value.isBool())
        v = value.toBool() ? 1 : 0;
    else if (value.isDouble())
        v = value.toDouble();
    else if (value.isString()) {
        QString t = value.toString();
        t.replace(QLatin1Char(','), QLatin1Char('.'));
        v = Lumera::parseCDouble(t).value_or(0);
    }
    return std::isfinite(v) ? v : 0;
}

// Gives nullopt when "Payment" is not an array made up of objects, or when no successful payment
// has a readable time; buildRows then skips the deal.
std::optional<QDateTime> successfulPaymentDate(const QJsonObject &deal)
{
    const auto payments = objects(deal.value(QLatin1String("Payment")));
    if (!payments)
        return std::nullopt;
    std::optional<QDateTime> latest;
    for (const QJsonObject &p : *payments) {
        const auto status = text(p, "status");
        if (!status)
            continue;
        const QString s = status->toLower();
        if (s != QLatin1String("paid") && s != QLatin1String("confirmed"))
            continue;
        // The fallback is taken only when a field is missing or not a string. A "paidAt" string
        // that does not parse leaves this payment without a time, and it is passed over.
        auto when = text(p, "paidAt");
        if (!when)
            when = text(p, "createdAt");
        if (!when)
            when = text(deal, "createdAt");
        const auto at = Api::parseISO(when);
        if (at && (!latest || *at > *latest))
            latest = at;
    }
    return latest;
}

QList<QJsonObject> publishedServices(const QList<QJsonObject> &services)
{
    QList<QJsonObject> out;
    for (const QJsonObject &s : services)
        if (text(s, "status") == QStringLiteral("published"))
            out.append(s);
    return out;
}

// Offers without a text id are skipped, because the id is what deal items are matched by. The
// fallback title applies when "title" is not a string; an empty title is kept as it is.
void addOffers(QHash<QString, QString> &offers, const QList<QJsonObject> &offerItems)
{
    for (const QJsonObject &o : offerItems) {
        // a status that is not a text counts as absent
        const auto status = text(o, "status");
        if (status && !status->isEmpty() && *status != QLatin1String("published"))
            continue;
        const auto id = text(o, "id");
        if (!id)
            continue;
        offers.insert(*id, text(o, "title").value_or(QStringLiteral("Услуга")));
    }
}

void addHiddenOffers(QHash<QString, QString> &offers, const QHash<QString, QString> &hidden)
{
    for (auto it = hidden.begin(); it != hidden.end(); ++it)
        if (!offers.contains(it.key()))
            offers.insert(it.key(), it.value());
}

// Counts calendar days, then takes one back when the last day is not complete: from 1 May 18:00 to
// 3 May 09:00 the dates differ by 2, but 09:00 is before 18:00, so the result is 1. When `from`
// lies after `now`, the count is negative and is corrected towards zero in the same way.
int wholeDaysBetween(const QDateTime &from, const QDateTime &now)
{
    const QDateTime a = from.toLocalTime();
    const QDateTime b = now.toLocalTime();
    qint64 days = a.date().daysTo(b.date());
    if (days > 0 && b.time() < a.time())
        --days;
    else if (days < 0 && b.time() > a.time())
        ++days;
    // The clamp makes the narrowing to int well defined and leaves room for buildRows to subtract
    // the result from kTermDays without overflow.
    return static_cast<int>(std::clamp<qint64>(days, -1000000, 1000000));
}

// Works in three passes: pick the latest qualifying payment of each client, pick the latest dialog
// of each client, then join the two by client id and sort. A client with no dialog still gets a
// row, with the dialog fields at their defaults; a dialog without a qualifying payment gives none.
QList<IndividualClientRow> buildRows(const QList<QJsonObject> &deals, const QHash<QString, QString> &offers,
                                     const QList<Models::AdminChatThread> &threads, const QDateTime &now)
{
    QHash<QString, Paid> paid;
    // QHash has no defined iteration order, so the ids are also kept in order of first appearance.
    // Together with the stable sort this makes the order of equal rows repeatable.
    QStringList order;
    for (const QJsonObject &deal : deals) {
        const auto at = successfulPaymentDate(deal);
        if (!at)
            continue;
        const auto clientId = text(deal, "clientId");
        if (!clientId)
            continue;
        const auto items = objects(deal.value(QLatin1String("DealItem")));
        if (!items || items->isEmpty())
            continue;
        double sum = 0;
        // A quantity that is missing, zero or below one counts as one: 4000 × 2 plus 3000 with no
        // quantity gives 11000, which passes the 10000 minimum. The minimum applies to the whole
        // deal, not only to the item that matches an offer.
        for (const QJsonObject &i : *items)
            sum += number(i.value(QLatin1String("price"))) * std::max(number(i.value(QLatin1String("quantity"))), 1.0);
        // Written as a negated >= so that a NaN sum is rejected too; `sum < kMinDealAmount` would
        // let it through.
        if (!(sum >= kMinDealAmount))
            continue;
        std::optional<QString> product;
        for (const QJsonObject &i : *items) {
            const auto refId = text(i, "refId");
            // The first item that refers to a known offer names the product; later matches in the
            // same deal are ignored.
            if (text(i, "refType") == QStringLiteral("offer") && refId && offers.contains(*refId)) {
                product = offers.value(*refId);
                break;
            }
        }
        if (!product)
            continue;
        const auto it = paid.constFind(*clientId);
        // With >= an equal payment time keeps the deal met first. A strict > would let the later
        // one in the list replace it.
        if (it != paid.constEnd() && it->at >= *at)
            continue;
        // Has to come before the insert below, which may invalidate `it`. The id is appended only
        // for a new client, so a newer payment replaces her entry without producing a second row.
        if (it == paid.constEnd())
            order.append(*clientId);
        const QJsonValue user = deal.value(QLatin1String("User_Deal_clientIdToUser"));
        paid.insert(*clientId, Paid{*at, *product, user.isObject() ? user.toObject() : QJsonObject()});
    }
    if (paid.isEmpty())
        return {};

    // Holds pointers into `threads`, which is not modified during this call, so they stay valid
    // until the rows are built.
    QHash<QString, const Models::AdminChatThread *> dialogs;
    for (const auto &t : threads) {
        if (!t.clientId)
            continue;
        const auto it = dialogs.constFind(*t.clientId);
        if (it == dialogs.constEnd() || t.lastAt > (*it)->lastAt)
            dialogs.insert(*t.clientId, &t);
    }

    QList<IndividualClientRow> rows;
    rows.reserve(order.size());
    for (const QString &id : std::as_const(order)) {
        const Paid &p = paid[id];
        IndividualClientRow r;
        r.id = id;
        r.firstName = text(p.user, "firstName");
        r.lastName = text(p.user, "lastName");
        r.email = text(p.user, "email");
        QStringList parts;
        if (r.firstName && !r.firstName->isEmpty())
            parts.append(*r.firstName);
        if (r.lastName && !r.lastName->isEmpty())
            parts.append(*r.lastName);
        r.name = parts.join(QLatin1Char(' '));
        // The e-mail stands in only when both name parts are absent or empty.
        if (r.name.isEmpty())
            r.name = r.email ? *r.email : QStringLiteral("Клиентка"); // an e-mail field, even an empty one
        const QJsonValue phones = p.user.value(QLatin1String("phones"));
        if (phones.isArray()) {
            const QJsonArray list = phones.toArray();
            // A single element that is not a string leaves the phone absent, even if the first one
            // is usable.
            const bool allText = std::all_of(list.begin(), list.end(), [](const QJsonValue &v) { return v.isString(); });
            if (allText && !list.isEmpty())
                r.phone = list.first().toString();
        }
        r.product = p.product;
        r.lastPaidAt = p.at;
        r.daysIn = wholeDaysBetween(p.at, now);
        // Paid today gives 90 days left. After 90 whole days 0 are left and the row is not yet
        // expired; after 91 the value is -1 and it is.
        r.daysLeft = kTermDays - r.daysIn;
        r.expired = r.daysLeft < 0;
        bool dialogVip = false;
        // value() gives a null pointer for a client without a dialog, which skips the block.
        if (const auto *d = dialogs.value(id)) {
            // Zero or negative agingHours means that nobody is waiting, and waitingHours is then
            // held at 0.
            r.waiting = d->agingHours > 0;
            r.waitingHours = r.waiting ? d->agingHours : 0;
            r.unread = d->unread;
            r.channel = d->channel;
            r.lastSnippet = d->lastSnippet;
            r.lastAt = d->lastAt;
            for (const QString &tag : d->tags.value_or(QStringList())) {
                // A tag containing "vip" in any letter case becomes the flag and is left out of
                // the row's tags, so it is not listed twice.
                if (containsVip(tag))
                    dialogVip = true;
                else
                    r.tags.append(tag);
            }
        }
        r.vip = containsVip(r.product) || dialogVip;
        r.client.id = id;
        r.client.firstName = r.firstName;
        r.client.lastName = r.lastName;
        r.client.phone = r.phone;
        r.client.email = r.email;
        rows.append(std::move(r));
    }
    // Waiting clients come first, even expired ones; then those within the term before expired
    // ones; within each group the latest payment leads.
    std::stable_sort(rows.begin(), rows.end(), [](const IndividualClientRow &a, const IndividualClientRow &b) {
        if (a.waiting != b.waiting)
            return a.waiting;
        if (a.expired != b.expired)
            return !a.expired;
        return a.lastPaidAt > b.lastPaidAt;
    });
    return rows;
}

} // namespace Cohort

namespace {
// (Literals live outside the coroutine: GCC 12 cannot place QStringLiteral's
// static arrays in a coroutine frame.)
QString servicesPath() { return QStringLiteral("/api/admin/services"); }
Api::QueryItems servicesQuery() { return {{QStringLiteral("limit"), QStringLiteral("100")}}; }
QString offersPath() { return QStringLiteral("/api/offers"); }
Api::QueryItems offersQuery(const QString &serviceId)
{
    return {{QStringLiteral("serviceId"), serviceId},
            {QStringLiteral("pageSize"), QStringLiteral("500")},
            {QStringLiteral("ignoreDateFilter"), QStringLiteral("true")}};
}
QLatin1String idKey() { return QLatin1String("id"); }
} // namespace

// Both parameters are taken by value because the coroutine outlives the caller's expression:
// copies in its frame stay valid across each co_await, where references could dangle.
QCoro::Task<QList<IndividualClientRow>> IndividualCohortLoader::load(QString token, QList<Models::AdminChatThread> threads)
{
    QList<QJsonObject> services;
    try {
        services = co_await Api::jsonItems(servicesPath(), servicesQuery(), token);
    } catch (const std::exception &) {
        // A failed read of the services is not the end: the hidden offers added below can still
        // qualify deals.
        services.clear();
    }
    QHash<QString, QString> offers;
    for (const QJsonObject &service : Cohort::publishedServices(services)) {
        const QJsonValue id = service.value(idKey());
        if (!id.isString())
            continue;
        // The try sits inside the loop, so a failure for one service keeps the offers already
        // collected and goes on to the next.
        try {
            const QList<QJsonObject> items = co_await Api::jsonItems(offersPath(), offersQuery(id.toString()), token);
            Cohort::addOffers(offers, items);
        } catch (const std::exception &) {
            // this service adds no offers
        }
    }
    Cohort::addHiddenOffers(offers, Lumera::Config::instance().hiddenIndividualOffers);
    // With no offers no deal can match, so the deals request is saved.
    if (offers.isEmpty())
        co_return {};
    QList<QJsonObject> deals;
    try {
        deals = co_await Api::cohortDeals(token);
    } catch (const std::exception &) {
        co_return {};
    }
    co_return Cohort::buildRows(deals, offers, threads, Lumera::now());
}

} // namespace Individual
