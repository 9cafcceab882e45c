// The CRM: the client list and card (deals, enrolments, comments, tasks, raw
// leads), payments, course summaries, timeline, messenger channels, learning
// comments, external messages, bonus balance, tags, cabinet access links and
// passwords, the follow-up robot's late drafts, raw-lead tasks and notes, the
// local AI advice round trip, preferences and global search. (The cohort's
// deals come from the deals list in DealRoutes.) Built over the sample
// school's clients, deals, unpaid items and dialogs; what is generated here is
// derived from the seed per client, and writes stay in memory.
#include "Routes.h"
#include "SampleCrm.h"
#include "SampleSchool.h"

#include <QDateTime>
#include <QHash>
#include <QRandomGenerator>
#include <QSet>
#include <QTimeZone>
#include <QUrl>
#include <algorithm>
#include <cmath>
#include <memory>

namespace Demo {

namespace {

QString fold(const QString &text)
{
    QString out = text.toCaseFolded();
    out.replace(QChar(u'ё'), QChar(u'е'));
    return out;
}

QString digits(const QString &text)
{
    QString out;
    for (const QChar c : text)
        if (c.isDigit())
            out += c;
    return out;
}

QString authorOf(const Account *a)
{
    return a ? (a->firstName + QLatin1Char(' ') + a->lastName).trimmed() : QString();
}

bool blank(const QString &text)
{
    return text.trimmed().isEmpty();
}

const char *const kLessonComments[] = {
    "Спасибо, очень понятно объяснили!",
    "А можно подробнее про дыхание на схватках?",
    "Посмотрела урок, сделала упражнения — стало легче",
    "Не открывается видео на телефоне",
};
const char *const kStaffAnswers[] = {"Рада, что полезно! 🌸", "Да, в следующем уроке разберём подробно.",
                                     "Попробуйте обновить приложение, если не поможет — напишите куратору."};

struct Channel {
    const char *instance;
    const char *label;
    const char *channel; // the dialog channel it writes in
};
const Channel kChannels[] = {
    {"wa-main", "Основной WA", "wa"},
    {"wa-sales", "Отдел продаж", "wa"},
    {"tg-bot", "Бот школы", "tg"},
    {"max-main", "MAX", "max"},
};

struct Enrolment {
    QString id;
    QString courseId;
    QString title;
    QString stream;
    QString status;
    QDateTime startedAt;
    int total = 0;
    int viewed = 0;
    int done = 0;
};

QList<const QJsonObject *> dealsOf(SampleSchool &s, const QString &clientId)
{
    QList<const QJsonObject *> out;
    for (const QJsonObject &d : std::as_const(s.deals))
        if (d.value("clientId").toString() == clientId)
            out << &d;
    return out;
}

QList<const SampleThread *> threadsOf(SampleSchool &s, const QString &clientId)
{
    QList<const SampleThread *> out;
    for (const SampleThread &t : std::as_const(s.threads))
        if (t.row.value("clientId").toString() == clientId)
            out << &t;
    return out;
}

QString dealProduct(const QJsonObject &deal)
{
    return deal.value("items").toArray().at(0).toObject().value("title").toString();
}

double dealTotal(const QJsonObject &deal)
{
    return deal.value("totals").toObject().value("total").toDouble();
}

// Course enrolments follow the client's paid course deals, one per course.
QList<Enrolment> enrolmentsOf(SampleSchool &s, const QString &clientId)
{
    QList<Enrolment> out;
    QSet<QString> seen;
    for (const QJsonObject *d : dealsOf(s, clientId)) {
        if (d->value("status").toString() != QLatin1String("paid"))
            continue;
        const QJsonObject first = d->value("items").toArray().at(0).toObject();
        if (first.value("refType").toString() != QLatin1String("offer"))
            continue;
        const QString title = first.value("title").toString();
        if (seen.contains(title))
            continue;
        seen.insert(title);
        const quint32 h = fnv(d->value("id").toString());
        Enrolment e;
        e.id = QStringLiteral("en-") + d->value("id").toString();
        e.courseId = QStringLiteral("crs-%1").arg(fnv(title) % 100000);
        e.title = title;
        e.startedAt = instant(d->value("createdAt")).addDays(1);
        e.stream = QStringLiteral("Поток ") + e.startedAt.toTimeZone(moscowZone()).toString(QStringLiteral("MM.yyyy"));
        e.total = 8 + static_cast<int>(fnv(title) % 10);
        const qint64 days = e.startedAt.daysTo(s.now);
        e.viewed = static_cast<int>(std::clamp<qint64>(days / 4 + h % 3, 0, e.total));
        e.done = std::max(0, e.viewed - static_cast<int>(h % 3));
        e.status = e.done >= e.total ? QStringLiteral("completed") : QStringLiteral("active");
        out << e;
    }
    return out;
}

// A link as sent: its flags as of now, its address absolute.
QJsonObject linkState(QJsonObject link, const QDateTime &now, const QString &host)
{
    link["accessUrl"] = QStringLiteral("http://") + host + link.value("accessUrl").toString();
    const bool expired = instant(link.value("expiresAt")) <= now;
    const bool used = link.value("currentUses").toInt() >= link.value("maxUses").toInt();
    link["isExpired"] = expired;
    link["isUsed"] = used;
    if (expired || used)
        link["isActive"] = false;
    return link;
}

// A list row: the client as the list sends it. A few rows carry their phone
// under "phone" or only in "phones", and clients without purchases only "ltv".
QJsonObject listRow(const QJsonObject &c, int index)
{
    QJsonObject o = c;
    o.remove("ltv2");
    o.remove("socialNetworks");
    if (index % 9 == 4) {
        o.remove("primaryPhone");
        o.insert("phone", c.value("phones").toArray().at(0));
    } else if (index % 13 == 6) {
        o.remove("primaryPhone");
    }
    if (c.value("purchaseSum").toDouble() == 0 && index % 2 == 1)
        o.remove("purchaseSum");
    return o;
}

bool clientMatches(const QJsonObject &c, const QString &q)
{
    const QString needle = fold(q.trimmed());
    if (needle.isEmpty())
        return true;
    const QString hay = fold(c.value("firstName").toString() + QLatin1Char(' ') + c.value("lastName").toString() + QLatin1Char(' ')
                             + c.value("lastName").toString() + QLatin1Char(' ') + c.value("firstName").toString() + QLatin1Char(' ')
                             + c.value("email").toString());
    if (hay.contains(needle))
        return true;
    const QString wanted = digits(needle);
    if (wanted.size() >= 3 && wanted.size() * 2 >= needle.size()) {
        for (const QJsonValue &p : c.value("phones").toArray())
            if (digits(p.toString()).contains(wanted))
                return true;
    }
    return false;
}

QJsonObject bundleOf(SampleSchool &s, CrmData &d, const QJsonObject &c)
{
    const QString id = c.value("id").toString();
    QJsonObject b;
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
    for (const Enrolment &e : enrolmentsOf(s, id)) {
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
        leads.append(QJsonObject{{"id", u->value("id")},
                                 {"rawLeadNumber", u->value("number")},
                                 {"status", u->value("status")},
                                 {"landingSlug", QStringLiteral("kurs-%1").arg(fnv(u->value("product").toString()) % 1000)},
                                 {"createdAt", u->value("createdAt")}});
    }
    b.insert("rawLeads", leads);
    return b;
}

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
        int n = 0;
        for (const QJsonValue &v : deal->value("payments").toArray()) {
            const QJsonObject p = v.toObject();
            const bool paid = p.value("status").toString() == QLatin1String("paid");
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
    std::stable_sort(events.begin(), events.end(), [](const QJsonObject &a, const QJsonObject &b) {
        return instant(a.value("at")) > instant(b.value("at"));
    });
    QJsonArray out;
    for (const QJsonObject &e : std::as_const(events))
        out.append(e);
    return out;
}

QJsonObject bonusOf(SampleSchool &s, const QString &id)
{
    double earned = 300; // welcome points
    double spent = 0;
    for (const QJsonObject *deal : dealsOf(s, id)) {
        if (deal->value("status").toString() != QLatin1String("paid"))
            continue;
        earned += std::round(dealTotal(*deal) * 0.05);
        spent += deal->value("bonusAmount").toDouble();
    }
    return QJsonObject{{"balance", std::max(0.0, earned - spent)}, {"totalEarned", earned}, {"totalSpent", spent}};
}

QJsonObject hit(const QString &id, const QString &type, const QString &title, const QString &subtitle, const QString &href)
{
    QJsonObject o{{"id", id}, {"title", title}, {"subtitle", subtitle}, {"href", href}};
    if (!type.isEmpty())
        o.insert("type", type);
    return o;
}

QJsonObject searchAll(SampleSchool &s, CrmData &d, const QString &q, int limit)
{
    const QString needle = fold(q.trimmed());
    QHash<QString, QJsonArray> groups;
    auto add = [&](const char *group, const QJsonObject &item) {
        QJsonArray &arr = groups[QLatin1String(group)];
        if (arr.size() < limit)
            arr.append(item);
    };
    auto full = [&](const char *group) { return groups.value(QLatin1String(group)).size() >= limit; };
    if (!needle.isEmpty()) {
        for (const QJsonObject &c : std::as_const(s.clients)) {
            if (full("clients"))
                break;
            if (clientMatches(c, q))
                add("clients", hit(c.value("id").toString(), QStringLiteral("client"), personName(c),
                                   c.value("primaryPhone").toString() + QStringLiteral(" · ") + c.value("email").toString(),
                                   QStringLiteral("/admin/crm/clients/") + c.value("id").toString()));
        }
        for (const QJsonObject &deal : std::as_const(s.deals)) {
            if (full("deals"))
                break;
            const QJsonObject client = deal.value("client").toObject();
            const QString name = personName(client);
            if (fold(deal.value("dealNumber").toString() + QLatin1Char(' ') + name).contains(needle))
                add("deals", hit(deal.value("id").toString(), QString(), QStringLiteral("Сделка ") + deal.value("dealNumber").toString(),
                                 name + QStringLiteral(" · ") + dealProduct(deal), QStringLiteral("/admin/deals/") + deal.value("id").toString()));
        }
        for (const QJsonObject &u : std::as_const(s.unpaid)) {
            const QString text = fold(u.value("number").toString() + QLatin1Char(' ') + u.value("clientName").toString() + QLatin1Char(' ')
                                      + u.value("product").toString());
            if (!text.contains(needle))
                continue;
            const bool lead = u.value("source").toString() == QLatin1String("lead");
            const QString id = u.value("id").toString();
            if (lead)
                add("rawLeads", hit(id, QStringLiteral("rawLead"), QStringLiteral("Заявка ") + u.value("number").toString(),
                                    u.value("clientName").toString(), QStringLiteral("/admin/crm/raw-leads/") + id));
            else
                add("leads", hit(id, QStringLiteral("lead"), u.value("product").toString(), u.value("clientName").toString(),
                                 QStringLiteral("/admin/crm/leads/") + id));
        }
        for (const QJsonObject &p : std::as_const(s.salesFeed)) {
            if (full("payments"))
                break;
            if (fold(p.value("clientName").toString()).contains(needle))
                add("payments", hit(p.value("id").toString(), QStringLiteral("payment"),
                                    QString::number(p.value("cashAmount").toDouble(), 'f', 0) + QStringLiteral(" ₽"),
                                    p.value("clientName").toString(), QStringLiteral("/admin/deals/") + p.value("dealId").toString()));
        }
        for (auto it = d.comments.cbegin(); it != d.comments.cend(); ++it)
            for (const QJsonObject &c : it.value())
                if (fold(c.value("text").toString()).contains(needle))
                    add("comments", hit(c.value("id").toString(), QStringLiteral("comment"), c.value("text").toString(),
                                        c.value("authorName").toString(), QStringLiteral("/admin/crm/clients/") + it.key()));
        for (const SampleThread &t : std::as_const(s.threads)) {
            const QString channel = t.row.value("channel").toString();
            const char *group = channel == QLatin1String("app") ? "chatMessages"
                : channel == QLatin1String("email")            ? "emailMessages"
                                                                : "messages";
            if (full(group))
                continue;
            for (const QJsonValue &v : t.messages) {
                const QJsonObject m = v.toObject();
                if (fold(m.value("text").toString()).contains(needle)) {
                    add(group, hit(m.value("id").toString(), QStringLiteral("message"), m.value("text").toString(),
                                   t.row.value("clientName").toString(),
                                   QStringLiteral("/admin/inbox?thread=") + QString::fromUtf8(QUrl::toPercentEncoding(t.row.value("id").toString()))));
                    break;
                }
            }
        }
    }
    QJsonObject out;
    for (const char *group : {"clients", "deals", "leads", "rawLeads", "messages", "payments", "comments", "chatMessages", "emailMessages"})
        out.insert(QLatin1String(group), QJsonObject{{"items", groups.value(QLatin1String(group))}});
    return out;
}

QString advicePromptFor(SampleSchool &s, const QJsonObject &c)
{
    QStringList lines;
    lines << QStringLiteral("Клиентка: %1").arg(personName(c));
    lines << QStringLiteral("Сумма покупок: %1 ₽").arg(c.value("purchaseSum").toDouble(), 0, 'f', 0);
    for (const QJsonObject *deal : dealsOf(s, c.value("id").toString()))
        lines << QStringLiteral("Сделка %1 (%2): %3").arg(deal->value("dealNumber").toString(), deal->value("status").toString(),
                                                          dealProduct(*deal));
    for (const QJsonObject *u : leadsOf(s, c.value("id").toString()))
        lines << QStringLiteral("Заявка %1: %2").arg(u->value("number").toString(), u->value("product").toString());
    lines << QStringLiteral("Что предложить клиентке дальше? Ответь тремя короткими пунктами.");
    return lines.join(QLatin1Char('\n'));
}

// The host the request came to, for absolute link addresses.
QString hostOf(Call &c)
{
    const QByteArray host = c.req.header("host");
    return host.isEmpty() ? QStringLiteral("127.0.0.1") : QString::fromLatin1(host);
}

// A client's tags, on the client and on her dialogs.
void setTags(School &school, const QString &clientId, const QJsonArray &tags)
{
    SampleSchool &s = school.sample();
    (*s.client(clientId))["tags"] = tags;
    for (SampleThread &t : s.threads)
        if (t.row.value("clientId").toString() == clientId)
            t.row["tags"] = tags;
}

// The client of the raw lead named in the path, empty when there is none.
QString rawLeadClient(Call &c)
{
    for (const QJsonObject &u : std::as_const(c.school.sample().unpaid))
        if (u.value("id").toString() == c.params[0])
            return u.value("clientId").toString();
    return QString();
}

// Sends (with the text edited or not) or skips a pending late draft.
void decideDraft(Call &c, bool approve)
{
    CrmData &data = c.school.crm();
    for (QJsonObject &draft : data.drafts) {
        if (draft.value("id").toString() != c.params[0])
            continue;
        if (draft.value("status").toString() != QLatin1String("pending"))
            return c.error(409, QStringLiteral("Черновик уже обработан"));
        if (approve) {
            const QString text = c.body().value("text").toString();
            if (!blank(text))
                draft["draft"] = text;
            draft["status"] = QStringLiteral("sent");
        } else {
            draft["status"] = QStringLiteral("skipped");
        }
        draft["decidedAt"] = iso(QDateTime::currentDateTimeUtc());
        draft["decidedBy"] = authorOf(c.user);
        return c.json(QJsonObject{{"ok", true}, {"status", draft.value("status")}});
    }
    c.error(404, QStringLiteral("Черновик не найден"));
}

// ---- handlers

void listClients(Call &c)
{
    SampleSchool &s = c.school.sample();
    const QString q = c.query(QStringLiteral("q"));
    const QString tag = c.query(QStringLiteral("tag"));
    const int page = std::max(1, c.query(QStringLiteral("page")).toInt());
    const int pageSize = std::clamp(c.query(QStringLiteral("pageSize")).isEmpty() ? 50 : c.query(QStringLiteral("pageSize")).toInt(), 1, 5000);
    const bool asc = c.query(QStringLiteral("sortOrder")) == QLatin1String("asc");
    QList<int> order;
    for (int i = 0; i < s.clients.size(); ++i) {
        const QJsonObject &cl = s.clients[i];
        if (!tag.isEmpty() && !cl.value("tags").toArray().contains(tag))
            continue;
        if (!clientMatches(cl, q))
            continue;
        order << i;
    }
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const QString ka = s.clients[a].value("createdAt").toString();
        const QString kb = s.clients[b].value("createdAt").toString();
        return asc ? ka < kb : ka > kb;
    });
    QJsonArray items;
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
    ensureClient(data, c.school, c.params[0]);
    c.json(bundleOf(s, data, *client));
}

void clientPayments(Call &c)
{
    SampleSchool &s = c.school.sample();
    if (!s.client(c.params[0]))
        return c.error(404, QStringLiteral("Клиент не найден"));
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
    if (!s.client(c.params[0]))
        return c.error(404, QStringLiteral("Клиент не найден"));
    QJsonArray items;
    for (const Enrolment &e : enrolmentsOf(s, c.params[0]))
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
        for (const SampleThread *t : threads) {
            if (t->row.value("channel").toString() == QLatin1String(ch.channel)) {
                row.insert("threadId", t->row.value("id"));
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
    if (!client)
        return c.error(404, QStringLiteral("Клиент не найден"));
    QJsonArray groups;
    for (const Enrolment &e : enrolmentsOf(s, c.params[0])) {
        QRandomGenerator rng(c.school.seed() ^ fnv(e.id));
        QJsonArray comments;
        const int count = static_cast<int>(rng.bounded(4u));
        for (int i = 0; i < count; ++i) {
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
    for (const SampleThread *t : threadsOf(s, c.query(QStringLiteral("clientId")))) {
        for (const QJsonValue &v : t->messages) {
            const QJsonObject m = v.toObject();
            QJsonArray attachments;
            for (const QJsonValue &a : m.value("attachments").toArray()) {
                const QJsonObject att = a.toObject();
                attachments.append(QJsonObject{{"fileName", att.value("fileName").toString(att.value("url").toString().section('/', -1))},
                                               {"url", att.value("url")}});
            }
            rows << QJsonObject{{"id", m.value("id")},          {"threadId", t->row.value("id")},
                                {"createdAt", m.value("createdAt")}, {"direction", m.value("direction")},
                                {"channel", t->row.value("channel")}, {"content", m.value("text")},
                                {"attachments", attachments}};
        }
    }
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
    if (!s.client(c.params[0]))
        return c.error(404, QStringLiteral("Клиент не найден"));
    c.json(bonusOf(s, c.params[0]));
}

void addClientComment(Call &c)
{
    CrmData &data = c.school.crm();
    if (!c.school.sample().client(c.params[0]))
        return c.error(404, QStringLiteral("Клиент не найден"));
    const QString text = c.body().value("text").toString();
    if (blank(text))
        return c.error(400, QStringLiteral("Комментарий пуст"));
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
    QJsonArray tags;
    for (const QJsonValue &v : client->value("tags").toArray())
        if (v.toString() != c.params[1])
            tags.append(v);
    setTags(c.school, c.params[0], tags);
    c.json(QJsonObject{{"tags", tags}});
}

void listAccessLinks(Call &c)
{
    CrmData &data = c.school.crm();
    if (!c.school.sample().client(c.params[0]))
        return c.error(404, QStringLiteral("Клиент не найден"));
    ensureClient(data, c.school, c.params[0]);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QJsonArray links;
    const auto &own = data.links.value(c.params[0]);
    for (auto it = own.crbegin(); it != own.crend(); ++it)
        links.append(linkState(*it, now, hostOf(c)));
    c.json(QJsonObject{{"links", links}});
}

void createAccessLink(Call &c)
{
    CrmData &data = c.school.crm();
    if (!c.school.sample().client(c.params[0]))
        return c.error(404, QStringLiteral("Клиент не найден"));
    const QJsonObject b = c.body();
    const int hours = b.contains("expiresInHours") ? b.value("expiresInHours").toInt() : 720;
    const int uses = b.contains("maxUses") ? b.value("maxUses").toInt() : 50;
    if (hours <= 0 || hours > 24 * 365)
        return c.error(400, QStringLiteral("Срок действия — от 1 часа до года"));
    if (uses <= 0 || uses > 1000)
        return c.error(400, QStringLiteral("Число входов — от 1 до 1000"));
    ensureClient(data, c.school, c.params[0]);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QJsonObject link = newLink(data, c.params[0], now, hours, uses);
    data.links[c.params[0]] << link;
    c.json(linkState(link, now, hostOf(c)), 201);
}

void createCabinetLink(Call &c)
{
    CrmData &data = c.school.crm();
    const QJsonObject *client = c.school.sample().client(c.params[0]);
    if (!client)
        return c.error(404, QStringLiteral("Клиент не найден"));
    ensureClient(data, c.school, c.params[0]);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QJsonObject link = newLink(data, c.params[0], now, 720, 50);
    data.links[c.params[0]] << link;
    const bool telegram = !client->value("socialNetworks").toObject().value("telegram").toString().isEmpty();
    c.json(QJsonObject{{"link", linkState(link, now, hostOf(c))},
                       {"delivered", QJsonObject{{"email", !client->value("email").toString().isEmpty()},
                                                 {"wa", !client->value("phones").toArray().isEmpty()},
                                                 {"tg", telegram}}}});
}

void revokeAccessLink(Call &c)
{
    CrmData &data = c.school.crm();
    const QString owner = data.linkOwner.value(c.params[0]);
    for (QJsonObject &link : data.links[owner]) {
        if (link.value("id").toString() == c.params[0]) {
            link["isActive"] = false;
            return c.json(QJsonObject{{"ok", true}});
        }
    }
    c.error(404, QStringLiteral("Ссылка не найдена"));
}

void setUserPassword(Call &c)
{
    CrmData &data = c.school.crm();
    if (!c.school.sample().client(c.params[0]))
        return c.error(404, QStringLiteral("Пользователь не найден"));
    const QJsonObject b = c.body();
    const QString password = b.value("password").toString();
    if (password != b.value("confirm").toString())
        return c.error(400, QStringLiteral("Пароли не совпадают"));
    if (password.size() < 6)
        return c.error(400, QStringLiteral("Пароль должен быть не короче 6 символов"));
    const int version = ++data.passwordVersions[c.params[0]];
    c.json(QJsonObject{{"ok", true}, {"passwordVersion", version}});
}

void listLateDrafts(Call &c)
{
    CrmData &data = c.school.crm();
    const QString clientId = c.query(QStringLiteral("clientId"));
    if (clientId.isEmpty())
        ensureAllDrafts(data, c.school);
    else
        ensureClient(data, c.school, clientId);
    QJsonArray out;
    for (const QJsonObject &draft : std::as_const(data.drafts))
        if (clientId.isEmpty() || draft.value("clientId").toString() == clientId)
            out.append(draft);
    c.json(out);
}

void approveDraft(Call &c)
{
    decideDraft(c, true);
}

void skipDraft(Call &c)
{
    decideDraft(c, false);
}

void addRawLeadTask(Call &c)
{
    CrmData &data = c.school.crm();
    const QString clientId = rawLeadClient(c);
    if (clientId.isEmpty())
        return c.error(404, QStringLiteral("Заявка не найдена"));
    const QString title = c.body().value("title").toString();
    if (blank(title))
        return c.error(400, QStringLiteral("Укажите задачу"));
    ensureClient(data, c.school, clientId);
    const QJsonObject task{{"id", data.newId(QStringLiteral("tk-"))},
                           {"title", title},
                           {"rawLeadId", c.params[0]},
                           {"dueDate", iso(QDateTime::currentDateTimeUtc().addDays(1))},
                           {"completed", false}};
    data.tasks[clientId] << task;
    c.json(task, 201);
}

void addRawLeadComment(Call &c)
{
    CrmData &data = c.school.crm();
    const QString clientId = rawLeadClient(c);
    if (clientId.isEmpty())
        return c.error(404, QStringLiteral("Заявка не найдена"));
    const QString text = c.body().value("text").toString();
    if (blank(text))
        return c.error(400, QStringLiteral("Комментарий пуст"));
    ensureClient(data, c.school, clientId);
    const QJsonObject comment{{"id", data.newId(QStringLiteral("cc-"))},
                              {"text", text},
                              {"rawLeadId", c.params[0]},
                              {"authorName", authorOf(c.user)},
                              {"createdAt", iso(QDateTime::currentDateTimeUtc())}};
    data.comments[clientId] << comment;
    c.json(comment, 201);
}

void advicePrompt(Call &c)
{
    SampleSchool &s = c.school.sample();
    const QJsonObject *client = s.client(c.params[0]);
    if (!client)
        return c.error(404, QStringLiteral("Клиент не найден"));
    if (dealsOf(s, c.params[0]).isEmpty() && leadsOf(s, c.params[0]).isEmpty())
        return c.json(QJsonObject{{"ok", false}});
    c.json(QJsonObject{{"ok", true},
                       {"system", QStringLiteral("Ты — опытный менеджер онлайн-школы для беременных и молодых мам. "
                                                 "Пиши по-русски, коротко и бережно.")},
                       {"user", advicePromptFor(s, *client)}});
}

void saveLocalAdvice(Call &c)
{
    CrmData &data = c.school.crm();
    if (!c.school.sample().client(c.params[0]))
        return c.error(404, QStringLiteral("Клиент не найден"));
    const QJsonObject b = c.body();
    const QString answer = b.value("answer").toString();
    if (blank(answer))
        return c.json(QJsonObject{{"ok", false}, {"error", QStringLiteral("Пустой разбор")}});
    const QJsonObject saved{{"ok", true},
                            {"id", data.newId(QStringLiteral("adv-"))},
                            {"model", b.value("model").toString()},
                            {"savedAt", iso(QDateTime::currentDateTimeUtc())}};
    data.adviceAnswers[c.params[0]] << QJsonObject{{"answer", answer}, {"model", b.value("model")}, {"savedAt", saved.value("savedAt")}};
    c.json(saved, 201);
}

void preferences(Call &c)
{
    CrmData &data = c.school.crm();
    c.json(data.preferences.value(c.user->id));
}

void updatePreferences(Call &c)
{
    CrmData &data = c.school.crm();
    const QJsonObject b = c.body();
    if (!b.value("mac").isObject())
        return c.error(400, QStringLiteral("Ожидается объект mac"));
    QJsonObject &prefs = data.preferences[c.user->id];
    prefs["mac"] = b.value("mac");
    c.json(prefs);
}

void search(Call &c)
{
    CrmData &data = c.school.crm();
    const int limit = std::clamp(c.query(QStringLiteral("limit")).isEmpty() ? 8 : c.query(QStringLiteral("limit")).toInt(), 1, 50);
    c.json(searchAll(c.school.sample(), data, c.query(QStringLiteral("q")), limit));
}

} // namespace

void addCrmRoutes(Router &router)
{
    // ---- client list and card
    router.staff("GET", QStringLiteral("/api/crm/clients"), listClients);
    router.staff("GET", QStringLiteral("/api/crm/clients/:id"), clientCard);
    router.staff("GET", QStringLiteral("/api/crm/clients/:id/payments"), clientPayments);
    router.staff("GET", QStringLiteral("/api/crm/clients/:id/courses-summary"), clientCourses);
    router.staff("GET", QStringLiteral("/api/crm/clients/:id/timeline"), clientTimeline);
    router.staff("GET", QStringLiteral("/api/crm/clients/:id/available-channels"), clientChannels);
    router.staff("GET", QStringLiteral("/api/crm/clients/:id/all-comments"), clientLessonComments);
    router.staff("GET", QStringLiteral("/api/external-messages"), externalMessages);
    router.staff("GET", QStringLiteral("/api/bonuses/admin/balance/:id"), bonusBalance);

    // ---- comments and tags
    router.staff("POST", QStringLiteral("/api/crm/clients/:id/comments"), addClientComment);
    router.staff("POST", QStringLiteral("/api/crm/clients/:id/tags"), addClientTag);
    router.staff("DELETE", QStringLiteral("/api/crm/clients/:id/tags/:tag"), removeClientTag);

    // ---- cabinet access
    router.staff("GET", QStringLiteral("/api/crm/clients/:id/access-links"), listAccessLinks);
    router.staff("POST", QStringLiteral("/api/crm/clients/:id/access-links"), createAccessLink);
    router.staff("POST", QStringLiteral("/api/crm/clients/:id/cabinet-link"), createCabinetLink);
    router.staff("DELETE", QStringLiteral("/api/crm/clients/access-links/:id"), revokeAccessLink);
    router.staff("PATCH", QStringLiteral("/api/core/users/:id/password"), setUserPassword);

    // ---- follow-up robot's late drafts
    router.staff("GET", QStringLiteral("/api/crm/lead-follow-up/late-drafts"), listLateDrafts);
    router.staff("POST", QStringLiteral("/api/crm/lead-follow-up/late-drafts/:id/approve"), approveDraft);
    router.staff("POST", QStringLiteral("/api/crm/lead-follow-up/late-drafts/:id/skip"), skipDraft);

    // ---- raw leads: tasks and notes land on the client's card
    router.staff("POST", QStringLiteral("/api/crm/raw-leads/:id/tasks"), addRawLeadTask);
    router.staff("POST", QStringLiteral("/api/crm/raw-leads/:id/comments"), addRawLeadComment);

    // ---- local AI advice
    router.staff("GET", QStringLiteral("/api/crm/clients/:id/ai-advice/prompt"), advicePrompt);
    router.staff("POST", QStringLiteral("/api/crm/clients/:id/ai-advice/local"), saveLocalAdvice);

    // ---- preferences (any signed-in user) and global search
    router.user("GET", QStringLiteral("/api/preferences"), preferences);
    router.user("PATCH", QStringLiteral("/api/preferences"), updatePreferences);
    router.staff("GET", QStringLiteral("/api/admin/search"), search);
}

} // namespace Demo
