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
    for (const QJsonObject &row : std::as_const(s.salesFeed))
        if ((!from && !to) || inDays(businessDay(row.value("paidAt")), from, to))
            rows.append(&row);
    if (ascending)
        std::reverse(rows.begin(), rows.end()); // the feed is kept newest first

    QHash<QString, int> threadOfClient;
    for (int i = 0; i < s.threads.size(); ++i) {
        const SampleThread &t = s.threads[i];
        if (!t.hidden)
            threadOfClient.insert(t.row.value("clientId").toString(), i);
    }
    QJsonArray items;
    for (qsizetype i = qsizetype(page - 1) * pageSize; i < rows.size() && items.size() < pageSize; ++i) {
        QJsonObject row = *rows[i];
        const auto thread = threadOfClient.constFind(row.value("clientId").toString());
        if (thread != threadOfClient.constEnd())
            row.insert("chat", chatExcerpt(s.threads[thread.value()]));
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
