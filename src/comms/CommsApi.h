#pragma once

// The two reads of the communications centre. Transport errors, the status
// check's ApiError and decoding errors reach the caller unchanged; nothing is
// retried or cached.

#include "comms/CommsRecords.h"

#include <QCoroTask>
#include <QString>
#include <optional>

namespace Api {

// GET /api/admin/robots/comms?period=<key>
QCoro::Task<Comms::CommsData> comms(QString period, QString token);
// GET /api/admin/robots/comms/channel/<channel>[/<number>]?period=<key>
// (the number's segment only when the id is present and not empty)
QCoro::Task<Comms::CommsDetailData> commsDetail(QString channel, std::optional<QString> numberId, QString period,
                                               QString token);
// The path of that read (tests and the log read it).
QString commsDetailPath(const QString &channel, const std::optional<QString> &numberId, const QString &period);

} // namespace Api
