/*
 * Builds the cohort's deal list from one or two requests to the deals endpoint. cohortDeals
 * computes the start day once and passes it to both page queries, so the two pages share the same
 * filter even if midnight passes between them.
 */
#include "api/Cohort.h"

#include "base/Clock.h"
#include "base/MoscowTime.h"


namespace Api {

namespace {
constexpr int kCohortPageSize = 500;

QueryItems cohortQuery(int page, const QString &from)
{
    return {
        {QStringLiteral("pageSize"), QString::number(kCohortPageSize)},
        {QStringLiteral("page"), QString::number(page)},
        {QStringLiteral("orderBy"), QStringLiteral("createdAt")},
        {QStringLiteral("orderDirection"), QStringLiteral("desc")},
        {QStringLiteral("minAmount"), QStringLiteral("10000")},
        {QStringLiteral("createdFrom"), from},
    };
}
} // namespace

QString cohortStartDay(const QDateTime &now)
{
    QDateTime start = now.addMonths(-12);
    if (!start.isValid())
        start = now;
    // The day is taken after the move to Moscow time: a start of 22:30 UTC on 9 March is 01:30 on
    // 10 March there, so it is written with day 10.
    return start.toTimeZone(Lumera::Msk::zone()).date().toString(QStringLiteral("yyyy-MM-dd"));
}

QCoro::Task<QList<QJsonObject>> cohortDeals(QString token)
{
    const QString from = cohortStartDay(Lumera::now().toLocalTime());
    QList<QJsonObject> deals = co_await jsonItems(QStringLiteral("/api/deals"), cohortQuery(1, from), token);
    // 499 deals end the read after one request, while 500 may mean that more follow, so page 2 is
    // asked for.
    if (deals.size() < kCohortPageSize)
        co_return deals;
    deals += co_await jsonItems(QStringLiteral("/api/deals"), cohortQuery(2, from), token);
    co_return deals;
}

} // namespace Api
