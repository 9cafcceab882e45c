#pragma once

// Calls whose answer is one JSON object or nothing.

#include "api/Api.h"

#include <QCoroTask>
#include <QJsonObject>
#include <optional>

namespace Api {

// Sends the request and returns the answer's JSON object; nothing when the
// status is not 2xx or the body is JSON of another shape. Invalid JSON throws
// Lumera::JsonError, a failed call what send() throws.
QCoro::Task<std::optional<QJsonObject>> objectAnswer(Request request);

} // namespace Api
