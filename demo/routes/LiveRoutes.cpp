// The live side of the demo school: the staff inbox's event stream, and a
// school that keeps moving once somebody listens to it (new messages in the
// dialogs every few seconds, new payments and new leads every half minute or
// so). Nothing moves before the first listener, so tests that only read the
// school see the same data every time.
#include "Routes.h"
#include "SampleSchool.h"

#include <QPointer>
#include <QRandomGenerator>
#include <QTimer>

namespace Demo {

namespace {

// Periods in milliseconds. The upper bounds are exclusive, as between() does not return its second
// argument.
constexpr int kPingMs = 15000;
constexpr int kInboundMinMs = 4000;
constexpr int kInboundMaxMs = 9000;
constexpr int kSalesMinMs = 20000;
constexpr int kSalesMaxMs = 40000;

const char *const kLiveInbound[] = {
    "Здравствуйте! Есть ли места в следующем потоке?",
    "Спасибо, урок очень помог 🙏",
    "Подскажите, как оплатить частями?",
    "Не приходит письмо с доступом",
    "А запись вебинара будет?",
    "Малыш плохо спит ночью, что посоветуете?",
    "Оплатила, жду доступ",
    "Можно перенести консультацию?",
    "Видео не открывается на телефоне",
    "Когда будет ответ куратора?",
};

// The list does not own the responders: a QPointer turns null when its object is destroyed.
// schoolMoving is never set back to false.
struct Live {
    QList<QPointer<Httpd::Responder>> listeners;
    QTimer ping;
    QTimer inbound;
    QTimer sales;
    bool schoolMoving = false;
};

// Created on first use and never deleted, so the timers are not destroyed during static cleanup at
// exit. They belong to the thread of the first call, which needs a running Qt event loop.
Live &live()
{
    static Live *instance = new Live;
    return *instance;
}

QRandomGenerator &dice()
{
    return *QRandomGenerator::global();
}

// Returns lo to hi - 1. hi must be greater than lo and neither may be negative, so callers have to
// rule out empty lists first.
int between(int lo, int hi)
{
    return static_cast<int>(dice().bounded(static_cast<quint32>(lo), static_cast<quint32>(hi)));
}

void broadcast(const QJsonObject &event)
{
    Live &l = live();
    // Must come before the loop, which dereferences every entry without a test.
    l.listeners.removeIf([](const QPointer<Httpd::Responder> &r) { return !r || !r->isOpen(); });
    // An event ends at the blank line. Compact JSON contains no line breaks, so it fits in one
    // data line.
    const QByteArray line = "data: " + QJsonDocument(event).toJson(QJsonDocument::Compact) + "\n\n";
    for (const QPointer<Httpd::Responder> &r : std::as_const(l.listeners))
        r->writeChunk(line);
}

// A new message from a client in one of the visible dialogs.
void addInboundMessage(SampleSchool &s)
{
    // Indexes are collected first so that each visible dialog is equally likely to be picked.
    QList<int> visible;
    for (int i = 0; i < s.threads.size(); ++i) {
        if (!s.threads[i].hidden)
            visible.append(i);
    }
    if (visible.isEmpty())
        return;
    SampleThread &t = s.threads[visible.at(between(0, static_cast<int>(visible.size())))];
    const auto n = static_cast<int>(std::size(kLiveInbound));
    // Stored before the broadcast, so a listener that reloads the dialog on the event finds the
    // message.
    s.addInbound(t, QString::fromUtf8(kLiveInbound[between(0, n)]), QDateTime::currentDateTimeUtc());
    broadcast(QJsonObject{{"type", "message.new"}, {"threadId", t.row.value("id")}, {"reason", "inbound"}});
}

// Needs at least one client. The reference points into s.clients, so changes made through it last,
// but it must not be kept once that list grows.
QJsonObject &randomClient(SampleSchool &s)
{
    return s.clients[between(0, static_cast<int>(s.clients.size()))];
}

// A deal paid just now, modelled on an earlier one, for a random client.
void addPayment(SampleSchool &s)
{
    if (s.salesFeed.isEmpty())
        return;
    // Picks among the first 400 rows at most. New rows are put in front, so payments added here
    // can serve as models later.
    const QJsonObject model = s.salesFeed.at(between(0, static_cast<int>(std::min<qsizetype>(s.salesFeed.size(), 400))));
    const QJsonObject *modelDeal = s.deal(model.value("dealId").toString());
    if (!modelDeal)
        return;
    QJsonObject &client = randomClient(s);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // One number ties the records together: 57 gives the deal "d-57", its number "D-57" and the
    // payment "pay-57".
    const QString number = s.newId(QString());
    const QString dealId = QStringLiteral("d-") + number;

    QJsonObject deal = *modelDeal;
    deal["id"] = dealId;
    deal["dealNumber"] = QStringLiteral("D-") + number;
    deal["createdAt"] = iso(now.addSecs(-120));
    deal["updatedAt"] = iso(now);
    deal["clientId"] = client.value("id");
    deal["client"] = QJsonObject{{"id", client.value("id")}, {"firstName", client.value("firstName")},
                                 {"lastName", client.value("lastName")}, {"email", client.value("email")},
                                 {"phones", client.value("phones")}};
    deal["comments"] = QJsonArray();
    QJsonArray payments;
    // Only the model's first payment is copied; a model without payments gives a deal without
    // them.
    if (!modelDeal->value("payments").toArray().isEmpty()) {
        QJsonObject pay = modelDeal->value("payments").toArray().at(0).toObject();
        pay["id"] = QStringLiteral("pay-") + number;
        pay["createdAt"] = iso(now);
        payments.append(pay);
    }
    deal["payments"] = payments;
    // Prepending can move the elements of s.deals, so no pointer into that list may be used from
    // here on; the last read through modelDeal is above.
    s.deals.prepend(deal);
    // The new deal at position 0 shifts every other one by one, so the whole index is rebuilt.
    s.dealIndex.clear();
    for (int i = 0; i < s.deals.size(); ++i)
        s.dealIndex.insert(s.deals[i].value("id").toString(), i);

    // Changes the client in place, before the feed row below copies its ltv. A total of 1000 on a
    // purchaseSum of 5000 gives 6000 for the sum and ltv, and 5460 for ltv2.
    const double due = deal.value("totals").toObject().value("total").toDouble();
    client["purchaseSum"] = client.value("purchaseSum").toDouble() + due;
    client["ltv"] = client.value("purchaseSum");
    client["ltv2"] = client.value("purchaseSum").toDouble() * 0.91;

    QJsonObject row = model;
    row["id"] = dealId;
    row["dealId"] = dealId;
    row["paidAt"] = iso(now);
    row["dealCreatedAt"] = deal.value("createdAt");
    row["clientId"] = client.value("id");
    row["clientName"] = personName(client);
    row["clientEmail"] = client.value("email");
    row["clientPhone"] = client.value("primaryPhone");
    row["ltv"] = client.value("ltv");
    // The copied picture belongs to the model's client, so it goes even when the new client has
    // none.
    row.remove("avatarUrl");
    if (client.contains("avatarUrl"))
        row.insert("avatarUrl", client.value("avatarUrl"));
    s.salesFeed.prepend(row);
}

// A lead that has just left its contacts without paying.
void addLead(SampleSchool &s)
{
    QList<int> leads;
    for (int i = 0; i < s.unpaid.size(); ++i) {
        if (s.unpaid[i].value("source").toString() == QLatin1String("lead"))
            leads.append(i);
    }
    if (leads.isEmpty())
        return;
    QJsonObject item = s.unpaid.at(leads.at(between(0, static_cast<int>(leads.size()))));
    const QJsonObject &client = randomClient(s);
    const QString number = s.newId(QString());
    // These values belong to the copied item and must not carry over to the new lead.
    for (const char *key : {"recovery", "tarvel", "checkin", "chat", "paid"})
        item.remove(QLatin1String(key));
    item["id"] = number;
    item["number"] = QStringLiteral("L-") + number;
    item["clientName"] = personName(client);
    item["clientId"] = client.value("id");
    item["phone"] = client.value("primaryPhone");
    item["email"] = client.value("email");
    item["ltv"] = client.value("ltv");
    item["status"] = QStringLiteral("open");
    item["createdAt"] = iso(QDateTime::currentDateTimeUtc());
    item.remove("avatarUrl");
    if (client.contains("avatarUrl"))
        item.insert("avatarUrl", client.value("avatarUrl"));
    s.unpaid.prepend(item);
}

// Sets the school in motion; called with the first listener.
void startMoving(School &school)
{
    Live &l = live();
    // Later listeners stop here. Connecting the timers again would send every ping twice.
    if (l.schoolMoving)
        return;
    l.schoolMoving = true;
    School *sp = &school; // the school lives as long as the service

    l.ping.setInterval(kPingMs);
    QObject::connect(&l.ping, &QTimer::timeout, [] { broadcast(QJsonObject{{"type", "ping"}}); });
    l.ping.start();

    // A single-shot timer that its own handler restarts, so each gap gets a new random length,
    // counted after the work is done. The timers go on when the last listener leaves.
    l.inbound.setSingleShot(true);
    QObject::connect(&l.inbound, &QTimer::timeout, [sp] {
        addInboundMessage(sp->sample());
        live().inbound.start(between(kInboundMinMs, kInboundMaxMs));
    });
    l.inbound.start(between(kInboundMinMs, kInboundMaxMs));

    l.sales.setSingleShot(true);
    // Unlike a new message, payments and leads send no event; they show up when the data is next
    // read. A lead is added on about half of the ticks.
    QObject::connect(&l.sales, &QTimer::timeout, [sp] {
        SampleSchool &s = sp->sample();
        addPayment(s);
        if (dice().bounded(2u) == 0)
            addLead(s);
        live().sales.start(between(kSalesMinMs, kSalesMaxMs));
    });
    l.sales.start(between(kSalesMinMs, kSalesMaxMs));
}

} // namespace

// Has to be called before the first listener connects: running timers do not look at this flag. It
// also keeps the pings from starting.
void holdSchoolStill()
{
    live().schoolMoving = true; // as if moving already: nothing starts
}

// Clears out closed streams itself, since they otherwise stay in the list until the next
// broadcast.
int liveListeners()
{
    Live &l = live();
    l.listeners.removeIf([](const QPointer<Httpd::Responder> &r) { return !r || !r->isOpen(); });
    return int(l.listeners.size());
}

// Works whether or not the school is moving. With an empty threadId the key is left out of the
// event.
void publishInboxEvent(const QString &threadId, const QString &reason)
{
    QJsonObject event{{"type", "inbox.updated"}, {"reason", reason}};
    if (!threadId.isEmpty())
        event.insert("threadId", threadId);
    broadcast(event);
}

namespace {

// ---- handlers

// The stream authenticates by its query parameter (an event source cannot
// send headers); the token is checked like a bearer token.
void eventStream(Call &c)
{
    // X-Accel-Buffering asks a proxy such as nginx to pass each event on at once instead of
    // collecting output.
    c.resp->beginStream(200, {{"Cache-Control", "no-cache"}, {"X-Accel-Buffering", "no"}});
    // A line that starts with a colon is a comment in an event stream, so clients ignore it.
    c.resp->writeChunk(": connected\n\n");
    // Added only after the stream has begun, so no broadcast can write ahead of the response head.
    // The handler then returns with the response still open.
    live().listeners.append(QPointer<Httpd::Responder>(c.resp));
    startMoving(c.school);
}

} // namespace

void addLiveRoutes(Router &router)
{
    // eventStream() makes no access check itself; the staff requirement and the token's place in
    // the query are set here.
    router.add("GET", QStringLiteral("/api/messages/events"), eventStream, Access::Staff, TokenIn::Query);
}

} // namespace Demo
