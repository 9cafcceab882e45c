/*
 * Performs the two reads of the communications centre. Each builds its path and query, sends the
 * request, and lets ensureOK look at the status before the body goes to a decoder, so an error
 * reply is not parsed as data.
 */
#include "comms/CommsApi.h"

#include "api/Api.h"

namespace Api {

QString commsDetailPath(const QString &channel, const std::optional<QString> &numberId, const QString &period)
{
    QString path = QStringLiteral("/api/admin/robots/comms/channel/") + segment(channel);
    // An absent id and an empty one give the same path, the whole channel's; an id "7" on channel
    // "max" gives ".../channel/max/7" before the query.
    if (numberId && !numberId->isEmpty())
        path += QLatin1Char('/') + segment(*numberId);
    return withQuery(path, {{QStringLiteral("period"), period}});
}

QCoro::Task<Comms::CommsData> comms(QString period, QString token)
{
    const QueryItems query{{QStringLiteral("period"), period}};
    Request r = request(withQuery(QStringLiteral("/api/admin/robots/comms"), query), token);
    const Response resp = co_await send(std::move(r));
    ensureOK(resp);
    co_return Comms::decodeCommsData(resp.body);
}

QCoro::Task<Comms::CommsDetailData> commsDetail(QString channel, std::optional<QString> numberId, QString period,
                                               QString token)
{
    Request r = request(commsDetailPath(channel, numberId, period), token);
    const Response resp = co_await send(std::move(r));
    ensureOK(resp);
    co_return Comms::decodeCommsDetail(resp.body);
}

} // namespace Api
