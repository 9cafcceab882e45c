/*
 * Requests the funnel figures and holds the screen's state around that request. load() announces
 * its start and its end through changed(); setSort() uses the same signal without a request.
 * Several loads may be under way at once, and the generation number decides which of them may
 * write its result.
 */
#include "funnel/FunnelAnalytics.h"

#include "api/Api.h"
#include "base/Clock.h"
#include "base/Launch.h"
#include "base/MoscowTime.h"
#include "shell/Session.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>

#include <cmath>

namespace Funnel {

// An end of the range that is not set is left out of the query.
QCoro::Task<Data0> fetchSalesFunnel(QString token, DayRange range)
{
    Api::QueryItems query;
    if (range.from)
        query.append({QStringLiteral("dateFrom"), *range.from});
    if (range.to)
        query.append({QStringLiteral("dateTo"), *range.to});
    Api::Request request = Api::request(Api::withQuery(QStringLiteral("/api/analytics/sales-funnel"), query), token);
    request.timeoutMs = Api::kDefaultTimeoutMs;
    const Api::Response response = co_await Api::send(std::move(request));
    if (!Api::isSuccess(response.status))
        throw Lumera::Error(QStringLiteral("Ошибка сервера"));
    co_return readData(Api::parseBody(response.body, Api::ScalarRoot::ParseError));
}

FunnelAnalyticsModel::FunnelAnalyticsModel(Session &session, QObject *parent) : QObject(parent), m_session(session) {}

void FunnelAnalyticsModel::selectPeriod(SalesPeriod period)
{
    if (period == m_period)
        return;
    m_period = period;
    emit changed();
    Lumera::launch(load(), "sales funnel");
}

void FunnelAnalyticsModel::setSort(const QString &field, bool ascending)
{
    m_sortField = field;
    m_sortAsc = ascending;
    emit changed();
}

QCoro::Task<void> FunnelAnalyticsModel::load()
{
    const std::optional<QString> token = m_session.token();
    if (!token)
        co_return;
    // The model may be destroyed while the request waits. The pointer is then null, and no member
    // may be touched before it is checked.
    QPointer<FunnelAnalyticsModel> self(this);
    // If a second load takes number 2 while load 1 still waits, load 1 finds 2 in m_generation and
    // drops its answer.
    const quint64 generation = ++m_generation;
    m_loading = true;
    m_errorText.reset();
    emit changed();

    std::optional<Data0> answer;
    std::optional<QString> failure;
    // Caught here so that a failed load still reaches the end and clears m_loading.
    try {
        answer = co_await fetchSalesFunnel(*token, periodRange(m_period, Lumera::now()));
    } catch (const std::exception &e) {
        failure = QStringLiteral("Не удалось загрузить: ") + Lumera::describe(e);
    }
    // Gone, or a later load (another period) has started: this answer is stale.
    if (!self || generation != m_generation)
        co_return;
    if (answer)
        m_data = std::move(*answer);
    else
        m_errorText = failure;
    m_loading = false;
    emit changed();
}

} // namespace Funnel
