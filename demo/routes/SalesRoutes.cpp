// The sales feeds: paid deals by page, unpaid items with journeys, bonus figures.
#include "Routes.h"
#include "SampleSchool.h"

#include <QTimeZone>
#include <algorithm>
#include <cmath>
#include <optional>

namespace Demo {

namespace {

// A "yyyy-MM-dd" query day: absent when missing or empty; answers 400 and
// returns false when it does not read.
bool dayParam(Call &c, const QString &name, std::optional<QDate> &out)
{
    const QString text = c.query(name);
    if (text.isEmpty())
        return true;
    const QDate day = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    if (!day.isValid()) {
        c.error(400, QStringLiteral("Неверная дата: %1").arg(name));
        return false;
    }
    out = day;
    return true;
}

bool inDays(const QDate &day, const std::optional<QDate> &from, const std::optional<QDate> &to)
{
    return day.isValid() && (!from || day >= *from) && (!to || day <= *to);
}

int intParam(const Call &c, const QString &name, int fallback, int lo, int hi)
{
    bool ok = false;
    const int v = c.query(name).toInt(&ok);
    return std::clamp(ok ? v : fallback, lo, hi);
}

// The last messages of a client's dialog, as the feeds attach them.
QJsonObject chatExcerpt(const SampleThread &t)
{
    QJsonArray messages;
    const qsizetype n = t.messages.size();
    for (qsizetype i = std::max<qsizetype>(0, n - 3); i < n; ++i) {
        const QJsonObject m = t.messages.at(i).toObject();
        const bool out = m.value("direction").toString() == QLatin1String("outbound");
        QJsonObject row{{"id", m.value("id")},
                        {"out", out},
                        {"channel", t.row.value("channel")},
                        {"type", m.value("messageType")},
                        {"text", m.value("text")},
                        {"at", m.value("createdAt")}};
        if (out) {
            row.insert("author", QStringLiteral("Отдел продаж"));
            row.insert("authorSub", m.value("instanceLabel"));
            row.insert("status", QStringLiteral("delivered"));
        }
        messages.append(row);
    }
    return QJsonObject{{"total", n}, {"messages", messages}};
}

// The Moscow day of every row of the sales feed, in feed order. Every page of
// every request scans the whole feed, so the days are made once and again
// only when the feed changed (a payment added moves its ends).
const QList<QDate> &feedDays(const SampleSchool &s)
{
    thread_local const SampleSchool *school = nullptr;
    thread_local qsizetype rows = -1;
    thread_local QString first, last;
    thread_local QList<QDate> days;
    const QList<QJsonObject> &feed = s.salesFeed;
    const QString firstId = feed.isEmpty() ? QString() : feed.constFirst().value("id").toString();
    const QString lastId = feed.isEmpty() ? QString() : feed.constLast().value("id").toString();
    if (school != &s || rows != feed.size() || first != firstId || last != lastId) {
        days.clear();
        days.reserve(feed.size());
        for (const QJsonObject &row : feed)
            days.append(businessDay(row.value("paidAt")));
        school = &s;
        rows = feed.size();
        first = firstId;
        last = lastId;
    }
    return days;
}

// The dialogs of each client (indexes into the threads, oldest first), made
// again when the dialogs changed in number or at their ends. Whether a
// dialog is hidden is read at each use, since hiding changes no index.
const QHash<QString, QList<int>> &threadsOfClients(const SampleSchool &s)
{
    thread_local const SampleSchool *school = nullptr;
    thread_local qsizetype count = -1;
    thread_local QString first, last;
    thread_local QHash<QString, QList<int>> index;
    const auto idAt = [&](qsizetype i) { return s.threads.at(i).row.value("id").toString(); };
    const QString firstId = s.threads.isEmpty() ? QString() : idAt(0);
    const QString lastId = s.threads.isEmpty() ? QString() : idAt(s.threads.size() - 1);
    if (school != &s || count != s.threads.size() || first != firstId || last != lastId) {
        index.clear();
        for (int i = 0; i < s.threads.size(); ++i)
            index[s.threads.at(i).row.value("clientId").toString()].append(i);
        school = &s;
        count = s.threads.size();
        first = firstId;
        last = lastId;
    }
    return index;
}

// The client's latest dialog that is not hidden; -1 when none.
int shownThreadOf(const SampleSchool &s, const QString &clientId)
{
    const QHash<QString, QList<int>> &index = threadsOfClients(s);
    const auto found = index.constFind(clientId);
    if (found == index.constEnd())
        return -1;
    for (auto i = found->crbegin(); i != found->crend(); ++i)
        if (!s.threads.at(*i).hidden)
            return *i;
    return -1;
}

// ---- handlers

void salesFeed(Call &c)
{
    std::optional<QDate> from, to;
    if (!dayParam(c, QStringLiteral("dateFrom"), from) || !dayParam(c, QStringLiteral("dateTo"), to))
        return;
    const QString orderBy = c.query(QStringLiteral("orderBy"));
    if (!orderBy.isEmpty() && orderBy != QLatin1String("paidAt"))
        return c.error(400, QStringLiteral("Сортировка возможна только по paidAt"));
    const bool ascending = c.query(QStringLiteral("orderDirection")) == QLatin1String("asc");
    const int page = intParam(c, QStringLiteral("page"), 1, 1, 1000000);
    const int pageSize = intParam(c, QStringLiteral("pageSize"), 50, 1, 500);

    SampleSchool &s = c.school.sample();
    QList<const QJsonObject *> rows;
    const QList<QDate> &days = feedDays(s);
    for (qsizetype i = 0; i < s.salesFeed.size(); ++i)
        if ((!from && !to) || inDays(days.at(i), from, to))
            rows.append(&s.salesFeed.at(i));
    if (ascending)
        std::reverse(rows.begin(), rows.end()); // the feed is kept newest first

    QJsonArray items;
    for (qsizetype i = qsizetype(page - 1) * pageSize; i < rows.size() && items.size() < pageSize; ++i) {
        QJsonObject row = *rows[i];
        const int thread = shownThreadOf(s, row.value("clientId").toString());
        if (thread >= 0)
            row.insert("chat", chatExcerpt(s.threads.at(thread)));
        items.append(row);
    }
    c.json(QJsonObject{{"items", items}, {"total", rows.size()}, {"page", page}, {"pageSize", pageSize}});
}

void unpaidItems(Call &c)
{
    SampleSchool &s = c.school.sample();
    QString since = c.query(QStringLiteral("since"));
    if (since.isEmpty())
        since = QStringLiteral("90d");
    bool ok = false;
    const int days = since.endsWith(QLatin1Char('d')) ? since.chopped(1).toInt(&ok) : 0;
    if (!ok || days < 1 || days > 3650)
        return c.error(400, QStringLiteral("Неверный период: %1").arg(since));
    const QString source = c.query(QStringLiteral("source"));
    const QStringList sources = source.isEmpty() || source == QLatin1String("all")
        ? QStringList()
        : source.split(QLatin1Char(','), Qt::SkipEmptyParts);
    const int limit = intParam(c, QStringLiteral("limit"), 100, 1, 1000);
    const bool journey = c.query(QStringLiteral("showFullJourney")) == QLatin1String("true");
    const QDateTime earliest = s.now.addDays(-days);

    QJsonArray items;
    for (const QJsonObject &item : std::as_const(s.unpaid)) {
        if (items.size() >= limit)
            break;
        if (instant(item.value("createdAt")) < earliest)
            continue;
        if (!sources.isEmpty() && !sources.contains(item.value("source").toString()))
            continue;
        QJsonObject row = item;
        if (!journey) {
            for (const char *key : {"recovery", "tarvel", "checkin", "chat"})
                row.remove(QLatin1String(key));
        }
        items.append(row);
    }
    c.json(QJsonObject{{"items", items}, {"total", items.size()}});
}

// Accruals: 5 % of the cash part of every paid deal, plus the points a
// client got for signing in to her cabinet; spendings: the bonus parts paid.
void bonusStats(Call &c)
{
    std::optional<QDate> from, to;
    if (!dayParam(c, QStringLiteral("dateFrom"), from) || !dayParam(c, QStringLiteral("dateTo"), to))
        return;
    SampleSchool &s = c.school.sample();
    double accrued = 0, spent = 0;
    int accruedCount = 0, spentCount = 0;
    for (const QJsonObject &row : std::as_const(s.salesFeed)) {
        if (!inDays(businessDay(row.value("paidAt")), from, to))
            continue;
        const double cash = row.value("cashAmount").toDouble();
        if (cash > 0) {
            accrued += std::round(cash * 0.05);
            ++accruedCount;
        }
        const double bonus = row.value("bonusAmount").toDouble();
        if (bonus > 0) {
            spent += bonus;
            ++spentCount;
        }
    }
    for (const QJsonObject &item : std::as_const(s.unpaid)) {
        const QJsonObject checkin = item.value("checkin").toObject();
        const double points = checkin.value("bonusPoints").toDouble();
        if (points > 0 && inDays(businessDay(checkin.value("loginAt")), from, to)) {
            accrued += points;
            ++accruedCount;
        }
    }
    c.json(QJsonObject{{"accrued", accrued}, {"spent", spent}, {"accruedCount", accruedCount}, {"spentCount", spentCount}});
}

} // namespace

void addSalesRoutes(Router &router)
{
    router.staff("GET", QStringLiteral("/api/admin/sales/deals"), salesFeed);
    router.staff("GET", QStringLiteral("/api/admin/unpaid"), unpaidItems);
    router.staff("GET", QStringLiteral("/api/admin/sales/bonus-stats"), bonusStats);
}

} // namespace Demo
