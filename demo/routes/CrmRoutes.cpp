// The CRM's clients: the list and the card (deals, enrolments, comments,
// tasks, raw leads), payments, course summaries, timeline, messenger channels,
// learning comments, external messages, bonus balance, comments and tags.
// (The cohort's deals come from the deals list in DealRoutes.) Built over the
// sample school's clients, deals, unpaid items and dialogs and the CRM data.
#include "Routes.h"
#include "SampleCrm.h"
#include "SampleSchool.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QSet>
#include <algorithm>
#include <cmath>

namespace Demo {

namespace {

// clientLessonComments picks from here with rng.bounded(4u), so the array length and that bound
// must change together: a shorter array would be read past its end, and an extra text would never
// be picked. The texts are UTF-8 and are decoded with fromUtf8.
const char *const kLessonComments[] = {
    "Спасибо, очень понятно объяснили!",
    "А можно подробнее про дыхание на схватках?",
    "Посмотрела урок, сделала упражнения — стало легче",
    "Не открывается видео на телефоне",
};

// Picked with rng.bounded(3u) in clientLessonComments; keep the number of entries equal to that
// bound.
const char *const kStaffAnswers[] = {"Рада, что полезно! 🌸", "Да, в следующем уроке разберём подробно.",
                                     "Попробуйте обновить приложение, если не поможет — напишите куратору."};

// One sending account. Several accounts may share a dialog channel, as the two "wa" rows below do,
// so channel is not a unique key while instance is.
struct Channel {
    const char *instance;
    const char *label;
    const char *channel; // the dialog channel it writes in
};

// The order matters: clientChannels uses the position in this table to decide which form of reply
// a row takes, so inserting a row in the middle changes the form of the rows after it.
const Channel kChannels[] = {
    {"wa-main", "Основной WA", "wa"},
    {"wa-sales", "Отдел продаж", "wa"},
    {"tg-bot", "Бот школы", "tg"},
    {"max-main", "MAX", "max"},
};

// A list row: the client as the list sends it. A few rows carry their phone
// under "phone" or only in "phones", and clients without purchases only "ltv".
QJsonObject listRow(const QJsonObject &c, int index)
{
    // A copy, so the removals below leave the stored client untouched and the card can still send
    // the full fields.
    QJsonObject o = c;
    o.remove("ltv2");
    o.remove("socialNetworks");
    // The index is the client's position in s.clients, not on the page, so a client keeps the same
    // shape under any filter, sort or page. Indexes 4, 13 and 22 move the phone to "phone"; 6 and
    // 19 lose primaryPhone and keep only "phones". Index 58 fits both tests and takes this first
    // branch.
    if (index % 9 == 4) {
        o.remove("primaryPhone");
        // With no phones, at(0) gives an undefined value, and inserting that leaves the key out,
        // so such a row has no "phone" at all.
        o.insert("phone", c.value("phones").toArray().at(0));
    } else if (index % 13 == 6) {
        o.remove("primaryPhone");
    }
    // A missing purchaseSum also reads as 0. Only odd indexes drop the key, so the list contains
    // both an explicit zero and an absent sum.
    if (c.value("purchaseSum").toDouble() == 0 && index % 2 == 1)
        o.remove("purchaseSum");
    return o;
}

// Builds the whole card in one object. Comments and tasks are read with value(), which gives an
// empty list for an id that has none yet, so the caller has to run ensureClient first, as
// clientCard does.
QJsonObject bundleOf(SampleSchool &s, CrmData &d, const QJsonObject &c)
{
    const QString id = c.value("id").toString();
    QJsonObject b;
    // A field the client lacks stays absent from the card instead of being sent as null.
    for (const char *key : {"id", "firstName", "lastName", "unick", "email", "phones", "createdAt", "customerStatus",
                            "socialNetworks", "ltv", "ltv2", "tags", "avatarUrl"})
        if (c.contains(QLatin1String(key)))
            b.insert(QLatin1String(key), c.value(QLatin1String(key)));

    QJsonArray deals;
    for (const QJsonObject *deal : dealsOf(s, id)) {
        QJsonArray positions;
        int n = 0;
        for (const QJsonValue &v : deal->value("items").toArray()) {
            const QJsonObject item = v.toObject();
            QJsonObject position{{"id", item.value("id")}, {"title", item.value("title")}, {"price", item.value("price")}};
            // Only the first position of a deal can get productTitle, and only when the hash of
            // the deal id is even. The choice hangs on the id alone, so a deal looks the same on
            // each request. The n++ stands first in the condition so that it counts every item.
            if (n++ == 0 && fnv(deal->value("id").toString()) % 2 == 0)
                position.insert("productTitle", item.value("title"));
            positions.append(position);
        }
        deals.append(QJsonObject{{"id", deal->value("id")},
                                 {"dealNumber", deal->value("dealNumber")},
                                 {"status", deal->value("status")},
                                 {"createdAt", deal->value("createdAt")},
                                 {"DealItem", positions}});
    }
    b.insert("deals", deals);

    QJsonArray enrollments;
    for (const ClientEnrolment &e : enrolmentsOf(s, id)) {
        // progressPercent is whole-number division, rounded down: 7 of 9 lessons gives 700 / 9 =
        // 77. A course with no lessons reports 0 instead of dividing by zero.
        enrollments.append(QJsonObject{
            {"id", e.id},
            {"status", e.status},
            {"startedAt", iso(e.startedAt)},
            {"Course", QJsonObject{{"id", e.courseId}, {"title", e.title}}},
            {"CourseStream", QJsonObject{{"name", e.stream}}},
            {"progress", QJsonObject{{"totalLessons", e.total},
                                     {"completedLessons", e.done},
                                     {"progressPercent", e.total ? e.done * 100 / e.total : 0}}},
        });
    }
    b.insert("enrollments", enrollments);

    QJsonArray comments;
    // The const reference keeps the list returned by value() alive for the loop. addClientComment
    // appends at the end, so walking backwards puts the latest added comment first.
    const auto &own = d.comments.value(id);
    for (auto it = own.crbegin(); it != own.crend(); ++it)
        comments.append(*it);
    b.insert("comments", comments);

    QJsonArray tasks;
    for (const QJsonObject &t : d.tasks.value(id))
        tasks.append(t);
    b.insert("tasks", tasks);

    QJsonArray leads;
    for (const QJsonObject *u : leadsOf(s, id)) {
        // The slug comes from a hash of the product name, so leads for the same product share one
        // slug. Reduced modulo 1000, it may coincide for different products and cannot serve as a
        // key.
        leads.append(QJsonObject{{"id", u->value("id")},
                                 {"rawLeadNumber", u->value("number")},
                                 {"status", u->value("status")},
                                 {"landingSlug", QStringLiteral("kurs-%1").arg(fnv(u->value("product").toString()) % 1000)},
                                 {"createdAt", u->value("createdAt")}});
    }
    b.insert("rawLeads", leads);
    return b;
}

// Gathers events from deals, their payments and bonuses, leads, dialogs and comments in that
// order, then sorts them all by time. Each source has its own id prefix, so a deal and a lead with
// equal ids still give different events. Comments need ensureClient to have run first.
QJsonArray timelineOf(SampleSchool &s, CrmData &d, const QString &id)
{
    QList<QJsonObject> events;
    for (const QJsonObject *deal : dealsOf(s, id)) {
        const QString dealId = deal->value("id").toString();
        events << QJsonObject{{"id", QStringLiteral("ev-deal-") + dealId},
                              {"kind", QStringLiteral("dealCreated")},
                              {"at", deal->value("createdAt")},
                              {"title", QStringLiteral("Сделка ") + deal->value("dealNumber").toString()},
                              {"subtitle", dealProduct(*deal)},
                              {"amount", dealTotal(*deal)},
                              {"currency", QStringLiteral("RUB")},
                              {"dealId", dealId}};
        // n numbers all payments of the deal, including those that have their own id, so a
        // fallback id depends on the payment's position only.
        int n = 0;
        for (const QJsonValue &v : deal->value("payments").toArray()) {
            const QJsonObject p = v.toObject();
            // A two-way split: any status other than "paid", a missing one included, is shown as
            // paymentFailed.
            const bool paid = p.value("status").toString() == QLatin1String("paid");
            // A payment without a string id gets one from its deal: the second payment of deal
            // "d7" becomes "d7-p1". clientPayments builds the same fallback, so paymentId here
            // matches the id there; change both together.
            const QString paymentId = p.value("id").toString(dealId + QStringLiteral("-p%1").arg(n));
            QJsonObject e{{"id", QStringLiteral("ev-pay-") + paymentId},
                          {"kind", paid ? QStringLiteral("paymentSuccess") : QStringLiteral("paymentFailed")},
                          {"at", p.value("createdAt")},
                          {"title", paid ? QStringLiteral("Оплата") : QStringLiteral("Неудачная оплата")},
                          {"subtitle", dealProduct(*deal)},
                          {"amount", p.value("amount")},
                          {"currency", p.value("currency").toString(QStringLiteral("RUB"))},
                          {"dealId", dealId},
                          {"paymentId", paymentId}};
            if (p.contains("provider"))
                e.insert("provider", p.value("provider"));
            events << e;
            ++n;
        }
        // A missing bonusAmount reads as 0 and adds no event. The event takes the deal's own
        // createdAt, so it ties with dealCreated in the sort below.
        if (deal->value("bonusAmount").toDouble() > 0)
            events << QJsonObject{{"id", QStringLiteral("ev-bonus-") + dealId},
                                  {"kind", QStringLiteral("bonusSpent")}, // a kind the client does not know
                                  {"at", deal->value("createdAt")},
                                  {"title", QStringLiteral("Списаны бонусы")},
                                  {"amount", deal->value("bonusAmount")}};
    }
    for (const QJsonObject *u : leadsOf(s, id))
        events << QJsonObject{{"id", QStringLiteral("ev-lead-") + u->value("id").toString()},
                              {"kind", QStringLiteral("leadCreated")},
                              {"at", u->value("createdAt")},
                              {"title", QStringLiteral("Заявка ") + u->value("number").toString()},
                              {"subtitle", u->value("product")},
                              {"leadId", u->value("id")}};
    for (const SampleThread *t : threadsOf(s, id)) {
        const QJsonArray messages = t->messages;
        // Only the last five messages of each dialog: with 12 messages the loop starts at 7, and
        // with 3 the difference is -2 and max lifts it to 0. The size is signed, so the
        // subtraction can go below zero without wrapping.
        for (qsizetype i = std::max<qsizetype>(0, messages.size() - 5); i < messages.size(); ++i) {
            const QJsonObject m = messages.at(i).toObject();
            const bool in = m.value("direction").toString() == QLatin1String("inbound");
            events << QJsonObject{{"id", QStringLiteral("ev-msg-") + m.value("id").toString()},
                                  {"kind", in ? QStringLiteral("messageIn") : QStringLiteral("messageOut")},
                                  {"at", m.value("createdAt")},
                                  {"title", m.value("text")},
                                  {"channel", t->row.value("channel")},
                                  {"threadId", t->row.value("id")},
                                  {"messageId", m.value("id")},
                                  {"instanceLabel", m.value("instanceLabel")}};
        }
    }
    for (const QJsonObject &c : d.comments.value(id))
        events << QJsonObject{{"id", QStringLiteral("ev-") + c.value("id").toString()},
                              {"kind", QStringLiteral("activity")},
                              {"at", c.value("createdAt")},
                              {"title", QStringLiteral("Комментарий")},
                              {"subtitle", c.value("text")}};
    // Newest first. The sort must be stable: events at the same instant keep the order they were
    // gathered in, so a deal's dealCreated stays ahead of its bonusSpent.
    std::stable_sort(events.begin(), events.end(), [](const QJsonObject &a, const QJsonObject &b) {
        return instant(a.value("at")) > instant(b.value("at"));
    });
    QJsonArray out;
    for (const QJsonObject &e : std::as_const(events))
        out.append(e);
    return out;
}

// Nothing is stored: the balance is worked out from the client's deals on each call. One paid deal
// totalling 10000 with 200 points spent gives 300 + 500 = 800 earned, 200 spent and a balance of
// 600.
QJsonObject bonusOf(SampleSchool &s, const QString &id)
{
    double earned = 300; // welcome points
    double spent = 0;
    for (const QJsonObject *deal : dealsOf(s, id)) {
        // Deals in any other status neither earn points nor count as spending.
        if (deal->value("status").toString() != QLatin1String("paid"))
            continue;
        // Rounded per deal, not on the sum, so each deal adds a whole number of points.
        earned += std::round(dealTotal(*deal) * 0.05);
        spent += deal->value("bonusAmount").toDouble();
    }
    // Only the balance is held at zero. The two totals are sent as they are, so with 800 earned
    // and 1000 spent the balance is 0, not the difference.
    return QJsonObject{{"balance", std::max(0.0, earned - spent)}, {"totalEarned", earned}, {"totalSpent", spent}};
}

// A client's tags, on the client and on her dialogs.
void setTags(School &school, const QString &clientId, const QJsonArray &tags)
{
    // The client is dereferenced without a check, so the id must already be known to exist; both
    // tag handlers look it up and answer 404 before calling this.
    SampleSchool &s = school.sample();
    (*s.client(clientId))["tags"] = tags;
    // Dialog rows hold their own copy of the tags, so each dialog of the client is rewritten too;
    // otherwise the dialogs would go on showing the old set.
    for (SampleThread &t : s.threads)
        if (t.row.value("clientId").toString() == clientId)
            t.row["tags"] = tags;
}

// ---- handlers

void listClients(Call &c)
{
    SampleSchool &s = c.school.sample();
    const QString q = c.query(QStringLiteral("q"));
    const QString tag = c.query(QStringLiteral("tag"));
    // A missing or non-numeric page parses as 0 and becomes page 1, as does a negative one.
    const int page = std::max(1, c.query(QStringLiteral("page")).toInt());
    // An absent pageSize means 50, but one that is present and unreadable parses as 0 and is
    // raised to 1. Anything above 5000 is cut to 5000.
    const int pageSize = std::clamp(c.query(QStringLiteral("pageSize")).isEmpty() ? 50 : c.query(QStringLiteral("pageSize")).toInt(), 1, 5000);
    const bool asc = c.query(QStringLiteral("sortOrder")) == QLatin1String("asc");
    // Holds positions in s.clients instead of copies, because listRow needs the original position
    // to choose the row's shape.
    QList<int> order;
    for (int i = 0; i < s.clients.size(); ++i) {
        const QJsonObject &cl = s.clients[i];
        // The tag must equal one of the client's tags exactly, case included; it is not a
        // substring search. An empty tag switches the filter off.
        if (!tag.isEmpty() && !cl.value("tags").toArray().contains(tag))
            continue;
        if (!clientMatches(cl, q))
            continue;
        order << i;
    }
    // Dates are compared as text, which follows time only while the createdAt strings share one
    // format and zone. Equal dates keep their stored order in both directions, so paging does not
    // shuffle them between requests.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const QString ka = s.clients[a].value("createdAt").toString();
        const QString kb = s.clients[b].value("createdAt").toString();
        return asc ? ka < kb : ka > kb;
    });
    QJsonArray items;
    // Page 3 with 50 per page starts at 100. The cast comes before the multiplication so that a
    // huge page number is not multiplied as int. A page past the end gives an empty list, while
    // total still counts all matches.
    for (qsizetype i = qsizetype(page - 1) * pageSize; i < order.size() && items.size() < pageSize; ++i)
        items.append(listRow(s.clients[order[i]], order[i]));
    c.json(QJsonObject{{"items", items}, {"total", order.size()}, {"page", page}, {"pageSize", pageSize}});
}

void clientCard(Call &c)
{
    CrmData &data = c.school.crm();
    SampleSchool &s = c.school.sample();
    const QJsonObject *client = s.client(c.params[0]);
    if (!client)
        return c.error(404, QStringLiteral("Клиент не найден"));
    // Must run before bundleOf, which reads the comments and tasks. The client pointer taken above
    // is used after this call, so ensureClient must not move or drop the stored clients.
    ensureClient(data, c.school, c.params[0]);
    c.json(bundleOf(s, data, *client));
}

void clientPayments(Call &c)
{
    SampleSchool &s = c.school.sample();
    if (!s.client(c.params[0]))
        return c.error(404, QStringLiteral("Клиент не найден"));
    // Payments of all the client's deals go into one flat list first, since the newest-first order
    // runs across deals.
    QList<QJsonObject> rows;
    for (const QJsonObject *deal : dealsOf(s, c.params[0])) {
        int n = 0;
        for (const QJsonValue &v : deal->value("payments").toArray()) {
            const QJsonObject p = v.toObject();
            QJsonObject row{{"id", p.value("id").toString(deal->value("id").toString() + QStringLiteral("-p%1").arg(n))},
                            {"amount", p.value("amount").toVariant().toDouble()},
                            {"currency", p.value("currency").toString(QStringLiteral("RUB"))},
                            {"status", p.value("status")},
                            {"createdAt", p.value("createdAt")},
                            {"description", dealProduct(*deal)},
                            {"dealNumber", deal->value("dealNumber")}};
            if (p.contains("provider"))
                row.insert("provider", p.value("provider"));
            rows << row;
            ++n;
        }
    }
    std::stable_sort(rows.begin(), rows.end(), [](const QJsonObject &a, const QJsonObject &b) {
        return a.value("createdAt").toString() > b.value("createdAt").toString();
    });
    QJsonArray items;
    for (const QJsonObject &r : std::as_const(rows))
        items.append(r);
    c.json(QJsonObject{{"items", items}});
}

void clientCourses(Call &c)
{
    SampleSchool &s = c.school.sample();
    // The same route also serves ids that are not clients: studentCourses gets them first and
    // returns true when it has taken over the reply. If it returns false, the 404 below answers.
    if (!s.client(c.params[0]) && studentCourses(c))
        return;
    if (!s.client(c.params[0]))
        return c.error(404, QStringLiteral("Клиент не найден"));
    QJsonArray items;
    for (const ClientEnrolment &e : enrolmentsOf(s, c.params[0]))
        items.append(QJsonObject{{"enrollmentId", e.id}, {"courseId", e.courseId}, {"courseTitle", e.title},
                                 {"streamName", e.stream}, {"status", e.status}, {"startedAt", iso(e.startedAt)},
                                 {"lessonsTotal", e.total}, {"lessonsViewed", e.viewed}, {"lessonsDone", e.done}});
    c.json(QJsonObject{{"items", items}});
}

void clientTimeline(Call &c)
{
    CrmData &data = c.school.crm();
    SampleSchool &s = c.school.sample();
    if (!s.client(c.params[0]))
        return c.error(404, QStringLiteral("Клиент не найден"));
    // timelineOf reads the comments from the CRM data, so they have to be in place before it runs.
    ensureClient(data, c.school, c.params[0]);
    c.json(QJsonObject{{"items", timelineOf(s, data, c.params[0])}});
}

void clientChannels(Call &c)
{
    SampleSchool &s = c.school.sample();
    if (!s.client(c.params[0]))
        return c.error(404, QStringLiteral("Клиент не найден"));
    const auto threads = threadsOf(s, c.params[0]);
    QJsonArray channels;
    int n = 0;
    for (const Channel &ch : kChannels) {
        QJsonObject row{{"instance", QString::fromLatin1(ch.instance)}, {"label", QString::fromUtf8(ch.label)}};
        // The first dialog on the account's channel wins, so both "wa" accounts get the same
        // threadId.
        for (const SampleThread *t : threads) {
            if (t->row.value("channel").toString() == QLatin1String(ch.channel)) {
                row.insert("threadId", t->row.value("id"));
                // A found dialog is reported in two forms: odd positions add existingThread, even
                // ones send threadId alone. For a client with only a "wa" dialog, wa-main has just
                // threadId, wa-sales has threadId and true, and tg-bot and max-main have false.
                if (n % 2)
                    row.insert("existingThread", true);
                break;
            }
        }
        if (!row.contains("threadId"))
            row.insert("existingThread", false);
        channels.append(row);
        ++n;
    }
    c.json(QJsonObject{{"channels", channels}});
}

void clientLessonComments(Call &c)
{
    SampleSchool &s = c.school.sample();
    const QJsonObject *client = s.client(c.params[0]);
    // As in clientCourses, an id that is not a client is offered to the student version before the
    // 404.
    if (!client && studentLessonComments(c))
        return;
    if (!client)
        return c.error(404, QStringLiteral("Клиент не найден"));
    QJsonArray groups;
    for (const ClientEnrolment &e : enrolmentsOf(s, c.params[0])) {
        // Seeded from the school seed and the enrolment id, so the same comments come back on each
        // request. The draws run in a fixed order (count, text, whether there is a reply, reply
        // text); adding or moving one changes everything generated after it.
        QRandomGenerator rng(c.school.seed() ^ fnv(e.id));
        QJsonArray comments;
        // From 0 to 3 comments. An enrolment with none still gets its group, with an empty list.
        const int count = static_cast<int>(rng.bounded(4u));
        for (int i = 0; i < count; ++i) {
            // Comments fall on days 1, 4 and 7 after the start and belong to lessons 1, 2 and 3.
            const QDateTime at = e.startedAt.addDays(i * 3 + 1);
            const int lesson = 1 + i;
            comments.append(QJsonObject{{"id", QStringLiteral("%1-c%2").arg(e.id).arg(i)},
                                        {"text", QString::fromUtf8(kLessonComments[rng.bounded(4u)])},
                                        {"author", QJsonObject{{"firstName", client->value("firstName")},
                                                               {"lastName", client->value("lastName")},
                                                               {"email", client->value("email")}}},
                                        {"authorIsStaff", false},
                                        {"createdAt", iso(at)},
                                        {"resourceTitle", QStringLiteral("Урок %1").arg(lesson)}});
            // About half of the comments get a staff reply 90 minutes later (5400 seconds). Its id
            // uses "-a" where the comment uses "-c", so the two differ for the same i.
            if (rng.bounded(2u) == 0)
                comments.append(QJsonObject{{"id", QStringLiteral("%1-a%2").arg(e.id).arg(i)},
                                            {"text", QString::fromUtf8(kStaffAnswers[rng.bounded(3u)])},
                                            {"author", QJsonObject{{"firstName", QStringLiteral("Мария")},
                                                                   {"lastName", QStringLiteral("Белова")}}},
                                            {"authorIsStaff", true},
                                            {"createdAt", iso(at.addSecs(5400))},
                                            {"resourceTitle", QStringLiteral("Урок %1").arg(lesson)}});
        }
        groups.append(QJsonObject{{"courseId", e.courseId}, {"courseTitle", e.title}, {"comments", comments}});
    }
    c.json(QJsonObject{{"groups", groups}});
}

void externalMessages(Call &c)
{
    SampleSchool &s = c.school.sample();
    const int limit = std::clamp(c.query(QStringLiteral("limit")).isEmpty() ? 50 : c.query(QStringLiteral("limit")).toInt(), 1, 500);
    QList<QJsonObject> rows;
    // The client id comes from the query, not the path, and is not checked: when no dialogs are
    // found the answer is an empty list, not a 404.
    for (const SampleThread *t : threadsOf(s, c.query(QStringLiteral("clientId")))) {
        for (const QJsonValue &v : t->messages) {
            const QJsonObject m = v.toObject();
            QJsonArray attachments;
            for (const QJsonValue &a : m.value("attachments").toArray()) {
                const QJsonObject att = a.toObject();
                // Without a fileName the last part of the url is used: "/files/plan.pdf" gives
                // "plan.pdf".
                attachments.append(QJsonObject{{"fileName", att.value("fileName").toString(att.value("url").toString().section('/', -1))},
                                               {"url", att.value("url")}});
            }
            rows << QJsonObject{{"id", m.value("id")},          {"threadId", t->row.value("id")},
                                {"createdAt", m.value("createdAt")}, {"direction", m.value("direction")},
                                {"channel", t->row.value("channel")}, {"content", m.value("text")},
                                {"attachments", attachments}};
        }
    }
    // All messages are sorted before the limit is applied, so the limit keeps the newest ones
    // across all dialogs rather than the first dialog's.
    std::stable_sort(rows.begin(), rows.end(), [](const QJsonObject &a, const QJsonObject &b) {
        return a.value("createdAt").toString() > b.value("createdAt").toString();
    });
    QJsonArray messages;
    for (const QJsonObject &r : std::as_const(rows)) {
        if (messages.size() >= limit)
            break;
        messages.append(r);
    }
    c.json(QJsonObject{{"messages", messages}});
}

void bonusBalance(Call &c)
{
    SampleSchool &s = c.school.sample();
    // bonusOf starts from the welcome points, so without this check an id with no deals would be
    // answered with 300.
    if (!s.client(c.params[0]))
        return c.error(404, QStringLiteral("Клиент не найден"));
    c.json(bonusOf(s, c.params[0]));
}

void addClientComment(Call &c)
{
    CrmData &data = c.school.crm();
    if (!c.school.sample().client(c.params[0]))
        return c.error(404, QStringLiteral("Клиент не найден"));
    // A missing text reads as an empty string and is refused as blank. Text that passes is stored
    // as sent, with any outer spaces.
    const QString text = c.body().value("text").toString();
    if (blank(text))
        return c.error(400, QStringLiteral("Комментарий пуст"));
    // Comes before the append so that the new comment ends up last in the list, which is where
    // bundleOf starts reading.
    ensureClient(data, c.school, c.params[0]);
    const QJsonObject comment{{"id", data.newId(QStringLiteral("cc-"))},
                              {"text", text},
                              {"authorName", authorOf(c.user)},
                              {"createdAt", iso(QDateTime::currentDateTimeUtc())}};
    data.comments[c.params[0]] << comment;
    c.json(comment, 201);
}

void addClientTag(Call &c)
{
    const QJsonObject *client = c.school.sample().client(c.params[0]);
    if (!client)
        return c.error(404, QStringLiteral("Клиент не найден"));
    const QString tag = c.body().value("tag").toString();
    if (blank(tag))
        return c.error(400, QStringLiteral("Укажите тег"));
    QJsonArray tags = client->value("tags").toArray();
    // Adding a tag the client already has is not an error: the list stays as it is and is sent
    // back. setTags still runs, which also copies the client's tags to her dialogs.
    if (!tags.contains(tag))
        tags.append(tag);
    setTags(c.school, c.params[0], tags);
    c.json(QJsonObject{{"tags", tags}});
}

void removeClientTag(Call &c)
{
    const QJsonObject *client = c.school.sample().client(c.params[0]);
    if (!client)
        return c.error(404, QStringLiteral("Клиент не найден"));
    // Rebuilds the list without the tag, in the same order. A tag that is not there changes
    // nothing and still gets a normal reply, so a repeated delete does no harm.
    QJsonArray tags;
    for (const QJsonValue &v : client->value("tags").toArray())
        if (v.toString() != c.params[1])
            tags.append(v);
    setTags(c.school, c.params[0], tags);
    c.json(QJsonObject{{"tags", tags}});
}

} // namespace

// The handlers sit in an unnamed namespace and are reachable only through this registration. They
// read path parts by position: :id is params[0] and :tag is params[1], so reordering the parts of
// a path means changing its handler too.
void addCrmRoutes(Router &router)
{
    router.staff("GET", QStringLiteral("/api/crm/clients"), listClients);
    router.staff("GET", QStringLiteral("/api/crm/clients/:id"), clientCard);
    router.staff("GET", QStringLiteral("/api/crm/clients/:id/payments"), clientPayments);
    router.staff("GET", QStringLiteral("/api/crm/clients/:id/courses-summary"), clientCourses);
    router.staff("GET", QStringLiteral("/api/crm/clients/:id/timeline"), clientTimeline);
    router.staff("GET", QStringLiteral("/api/crm/clients/:id/available-channels"), clientChannels);
    router.staff("GET", QStringLiteral("/api/crm/clients/:id/all-comments"), clientLessonComments);
    router.staff("GET", QStringLiteral("/api/external-messages"), externalMessages);
    router.staff("GET", QStringLiteral("/api/bonuses/admin/balance/:id"), bonusBalance);
    router.staff("POST", QStringLiteral("/api/crm/clients/:id/comments"), addClientComment);
    router.staff("POST", QStringLiteral("/api/crm/clients/:id/tags"), addClientTag);
    router.staff("DELETE", QStringLiteral("/api/crm/clients/:id/tags/:tag"), removeClientTag);
}

} // namespace Demo
