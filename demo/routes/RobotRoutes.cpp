// The follow-up robot's console: its cases over the sample's unpaid leads for
// a period, the statistics and analytics counted from those cases (so the
// figures of one period agree), the action log of the last days, and the
// robot's settings, kept as saved. Its proposals (late drafts) and their
// decisions are served by FollowUpRoutes.cpp.
#include "Routes.h"
#include "SampleCrm.h"
#include "SampleSchool.h"

#include <QDateTime>
#include <QMap>
#include <algorithm>

namespace Demo {

namespace {

// "in_progress" stands twice, so two of the six remainders in caseOf (1 and 5) give it and each
// other state gets one.
const char *const kProcessing[] = {"pending", "in_progress", "responded", "escalated", "dead_contact", "in_progress"};

// [from, to) of a period key in Moscow days; false for an unknown key.
bool periodRange(const QString &key, QDateTime *from, QDateTime *to)
{
    // The day is taken in Moscow time, not UTC: at 22:30 UTC on the 1st it is already the 2nd
    // there, and "today" starts at that midnight.
    const QDate today = QDateTime::currentDateTimeUtc().toTimeZone(moscowZone()).date();
    const auto start = [](QDate d) { return QDateTime(d, QTime(0, 0), moscowZone()); };
    *to = start(today.addDays(1));
    // The day counts include today, hence the offsets one smaller than the key: on the 10th, "7d"
    // runs from the 4th 00:00 up to the 11th 00:00.
    if (key == QLatin1String("today"))
        *from = start(today);
    else if (key == QLatin1String("yesterday")) {
        *from = start(today.addDays(-1));
        *to = start(today);
    } else if (key == QLatin1String("7d"))
        *from = start(today.addDays(-6));
    else if (key == QLatin1String("30d"))
        *from = start(today.addDays(-29));
    else if (key == QLatin1String("90d"))
        *from = start(today.addDays(-89));
    else
        return false;
    // For an unknown key *to is already set but *from is not, so the bounds may be used only after
    // a true result.
    return true;
}

// One unpaid item as the robot's case: its state follows from the item's id,
// so every period shows the same case the same way.
QJsonObject caseOf(const QJsonObject &u)
{
    const QString id = u.value("id").toString();
    // One hash feeds all the made-up values below, through different remainders and shifts. With h
    // = 37: 37 % 6 = 1 gives "in_progress", (37 >> 4) % 3 = 2 gives 3 messages, and 37 >> 8 = 0
    // puts the last event 5 minutes after creation.
    const quint32 h = fnv(QStringLiteral("robot-") + id);
    const QString source = u.value("source").toString();
    const bool paid = source == QLatin1String("paid");
    // A paid item is always "paid", whatever its hash says.
    const QString processing = paid ? QStringLiteral("paid") : QString::fromLatin1(kProcessing[h % 6]);
    const QString payment = paid                                          ? QStringLiteral("paid")
        : (source == QLatin1String("payment_failed") && h % 3 == 0)       ? QStringLiteral("in_progress")
                                                                          : QStringLiteral("unpaid");
    // A pending case has had no message yet; any other has 1 to 3. robotLog relies on this, taking
    // a zero count as a case that was skipped.
    const int sent = processing == QLatin1String("pending") ? 0 : 1 + static_cast<int>((h >> 4) % 3);
    const QDateTime created = instant(u.value("createdAt"));
    // The last event falls 1 to 24 steps of five minutes after creation, so 5 minutes to 2 hours.
    // The cap at the present keeps a fresh item from showing an event in the future.
    const QDateTime last = std::min(created.addSecs(qint64(1 + (h >> 8) % 24) * 300), QDateTime::currentDateTimeUtc());

    QJsonObject c{{"id", QStringLiteral("rc-") + id},
                  {"name", u.value("clientName")},
                  {"phone", u.value("phone")},
                  {"productName", u.value("product")},
                  {"paymentStatus", payment},
                  {"processingStatus", processing},
                  {"sentCount", sent},
                  {"channel", u.value("channel")},
                  {"lastEventAt", iso(last)},
                  {"ltv", u.value("ltv")}};
    // The number lists are added only where they apply: a client must expect the key to be
    // missing, not an empty list.
    if (source == QLatin1String("lead"))
        c.insert("rawLeadNumbers", QJsonArray{u.value("number")});
    if (u.contains("intentNumber"))
        c.insert("intentNumbers", QJsonArray{u.value("intentNumber")});
    if (paid)
        c.insert("dealNumbers", QJsonArray{u.value("paid").toObject().value("dealNumber")});
    if (u.contains("avatarUrl"))
        c.insert("avatarUrl", u.value("avatarUrl"));
    return c;
}

// The cases of a period, newest first; empty for an unknown period.
QList<QJsonObject> casesOf(Call &c, const QString &key)
{
    QDateTime from, to;
    if (!periodRange(key, &from, &to))
        return {};
    QList<QJsonObject> out;
    // Nothing is sorted here: the cases keep the order of the sample's unpaid list, so newest
    // first holds only while that list is kept so.
    for (const QJsonObject &u : std::as_const(c.school.sample().unpaid)) {
        const QDateTime at = instant(u.value("createdAt"));
        // The end is exclusive, so an item created exactly at midnight counts for the new day and
        // never for both "yesterday" and "today".
        if (at >= from && at < to)
            out << caseOf(u);
    }
    return out;
}

bool responded(const QJsonObject &k)
{
    // A paid case counts as answered too, so the paid figure can never exceed the responded one.
    const QString p = k.value("processingStatus").toString();
    return p == QLatin1String("responded") || p == QLatin1String("paid");
}

// On false the 400 has already been sent, so the handler must return without answering again.
bool knownPeriod(Call &c)
{
    QDateTime from, to;
    if (periodRange(c.query(QStringLiteral("date")), &from, &to))
        return true;
    c.error(400, QStringLiteral("Неизвестный период"));
    return false;
}

QJsonObject defaultConfig()
{
    return QJsonObject{{"isActive", true},
                       {"dryRun", false},
                       {"maxAttempts", 3},
                       {"firstCheckDelay", 30},
                       {"escalationDelay", 120},
                       {"quietHoursFrom", QStringLiteral("22:00")},
                       {"quietHoursTo", QStringLiteral("09:00")},
                       {"channels", QJsonArray{QStringLiteral("wa"), QStringLiteral("tg")}}};
}

QJsonObject &configOf(Call &c)
{
    CrmData &data = c.school.crm();
    // An empty object means nothing has been saved yet, and the defaults are then stored, not just
    // returned. The result refers to the school's own state, so writing through it changes the
    // settings for later requests.
    if (data.robotConfig.isEmpty())
        data.robotConfig = defaultConfig();
    return data.robotConfig;
}

// ---- handlers

void robotStats(Call &c)
{
    if (!knownPeriod(c))
        return;
    qint64 total = 0, sent = 0, resp = 0, paid = 0, escalated = 0, failed = 0;
    for (const QJsonObject &k : casesOf(c, c.query(QStringLiteral("date")))) {
        const QString p = k.value("processingStatus").toString();
        const int n = k.value("sentCount").toInt();
        sent += n;
        resp += responded(k);
        paid += p == QLatin1String("paid");
        escalated += p == QLatin1String("escalated");
        failed += p == QLatin1String("dead_contact");
        // The total counts events, not cases: one for the case itself, one per message and one for
        // an answer. A paid case with 2 messages adds 1 + 2 + 1 = 4, an escalated one with 3 adds
        // 1 + 3 + 0 = 4.
        total += 1 + n + responded(k);
    }
    c.json(QJsonObject{{"total", total}, {"sent", sent}, {"responded", resp}, {"paid", paid},
                       {"escalated", escalated}, {"failed", failed}});
}

void robotCases(Call &c)
{
    if (!knownPeriod(c))
        return;
    QJsonArray out;
    for (const QJsonObject &k : casesOf(c, c.query(QStringLiteral("date"))))
        out.append(k);
    c.json(out);
}

void robotAnalytics(Call &c)
{
    if (!knownPeriod(c))
        return;
    qint64 sent = 0, resp = 0, paid = 0;
    QMap<QString, QJsonObject> channels;
    for (const QJsonObject &k : casesOf(c, c.query(QStringLiteral("date")))) {
        const qint64 n = k.value("sentCount").toInt();
        const bool r = responded(k);
        const bool p = k.value("processingStatus").toString() == QLatin1String("paid");
        sent += n;
        resp += r;
        paid += p;
        // The first case of a channel creates its empty object, whose missing counters read as 0.
        // Each case is added both here and to the funnel, so the channels sum up to the funnel's
        // figures.
        QJsonObject &ch = channels[k.value("channel").toString()];
        ch["sent"] = ch.value("sent").toInteger() + n;
        ch["responded"] = ch.value("responded").toInteger() + r;
        ch["paid"] = ch.value("paid").toInteger() + p;
    }
    QJsonObject byChannel;
    for (auto it = channels.cbegin(); it != channels.cend(); ++it)
        byChannel.insert(it.key(), it.value());
    c.json(QJsonObject{{"funnel", QJsonObject{{"sent", sent}, {"responded", resp}, {"paid", paid}}},
                       {"byChannel", byChannel}});
}

// The robot's actions on the cases of the last week, newest first.
void robotLog(Call &c)
{
    bool ok = false;
    int limit = c.query(QStringLiteral("limit")).toInt(&ok);
    // A missing, unreadable, zero or negative limit becomes 100, and anything above 500 is cut to
    // 500.
    if (!ok || limit <= 0)
        limit = 100;
    limit = std::min(limit, 500);
    QList<QJsonObject> entries;
    for (const QJsonObject &k : casesOf(c, QStringLiteral("7d"))) {
        const QJsonObject cluster{{"resolvedName", k.value("name")}, {"resolvedPhone", k.value("phone")}};
        const QDateTime last = instant(k.value("lastEventAt"));
        const QString p = k.value("processingStatus").toString();
        const int sent = k.value("sentCount").toInt();
        // Ids are numbered as entries are built, case by case, before the sort below, so they do
        // not run in the order shown. They can also change between requests as cases enter or
        // leave the week.
        const auto add = [&](const QDateTime &at, const char *action, const char *status) {
            entries << QJsonObject{{"id", QStringLiteral("lg-%1").arg(entries.size() + 1)},
                                   {"createdAt", iso(at)},
                                   {"action", QString::fromLatin1(action)},
                                   {"status", QString::fromLatin1(status)},
                                   {"cluster", cluster}};
        };
        // A case without messages gets this single entry and no outcome.
        if (sent == 0) {
            add(last, "skipped_quiet_hours", "skipped");
            continue;
        }
        // Messages stand half an hour apart, the last one 30 minutes before the case's last event:
        // with 3 sent they fall 90, 60 and 30 minutes before it. The outcome below is logged at
        // the event itself, so it sorts above them.
        for (int i = 0; i < sent; ++i)
            add(last.addSecs(-qint64(sent - i) * 1800), p == QLatin1String("dead_contact") ? "precheck_no_whatsapp" : "send_message",
                p == QLatin1String("dead_contact") ? "failed" : "success");
        // At most one outcome is logged per case; a dead contact has only its failed messages.
        if (p == QLatin1String("responded"))
            add(last, "response_detected", "success");
        else if (p == QLatin1String("paid"))
            add(last, "payment_confirmed_externally", "success");
        else if (p == QLatin1String("escalated"))
            add(last, "escalated", "success");
        else if (k.value("paymentStatus").toString() == QLatin1String("in_progress"))
            add(last, "payment_in_progress", "success");
    }
    // The times are compared as text, which gives time order only while iso() writes them all in
    // one fixed format and zone. Entries with equal times keep the order they were built in.
    std::stable_sort(entries.begin(), entries.end(), [](const QJsonObject &a, const QJsonObject &b) {
        return a.value("createdAt").toString() > b.value("createdAt").toString();
    });
    QJsonArray out;
    for (int i = 0; i < entries.size() && i < limit; ++i)
        out.append(entries[i]);
    // The total is taken before the limit: with 240 entries and a limit of 100, 100 logs come back
    // and the total says 240.
    c.json(QJsonObject{{"logs", out}, {"total", entries.size()}});
}

void robotConfig(Call &c)
{
    c.json(configOf(c));
}

// Saves the whole settings object; both switches must be there as booleans.
void saveRobotConfig(Call &c)
{
    const QJsonObject body = c.body();
    // A body that is not a JSON object reads as empty and fails here too. The check also means a
    // saved object is never empty, so configOf cannot put the defaults back over it.
    if (!body.value("isActive").isBool() || !body.value("dryRun").isBool())
        return c.error(400, QStringLiteral("Неверные настройки"));
    QJsonObject &config = configOf(c);
    // This replaces the settings instead of merging them: a key the client leaves out is gone,
    // without falling back to its default.
    config = body;
    // Set after the copy, so the server's time wins over any "updatedAt" in the body.
    config["updatedAt"] = iso(QDateTime::currentDateTimeUtc());
    c.json(config);
}

} // namespace

// Being staff routes, these handlers run only after dispatch has found a staff account.
void addRobotRoutes(Router &router)
{
    router.staff("GET", QStringLiteral("/api/crm/lead-follow-up/stats"), robotStats);
    router.staff("GET", QStringLiteral("/api/crm/lead-follow-up/cases"), robotCases);
    router.staff("GET", QStringLiteral("/api/crm/lead-follow-up/analytics"), robotAnalytics);
    router.staff("GET", QStringLiteral("/api/crm/lead-follow-up/log"), robotLog);
    router.staff("GET", QStringLiteral("/api/crm/lead-follow-up/config"), robotConfig);
    router.staff("PUT", QStringLiteral("/api/crm/lead-follow-up/config"), saveRobotConfig);
}

} // namespace Demo
