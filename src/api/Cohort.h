#pragma once

// The deals the individual-support cohort is built from: at least 10000,
// created since the day twelve months back, newest first, at most two pages.

#include "api/Api.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

namespace Api {

// The raw deal objects, page 1's items then page 2's (read only when page 1 was full).
QCoro::Task<QList<QJsonObject>> cohortDeals(QString token);

// The "createdFrom" day: `now` moved back twelve calendar months in its own
// time zone (29 February gives 28 February), written as "yyyy-MM-dd" in
// Moscow time.
QString cohortStartDay(const QDateTime &now);

} // namespace Api
