#pragma once

// Registration of this device's push token with the school's service, so the
// server can push notifications to it. Log lines name the device token by a
// short prefix only: the whole token never reaches a log.

#include <QByteArray>
#include <QCoroTask>
#include <QJsonObject>
#include <QString>

namespace MacPushAPI {

inline constexpr auto kRegisterPath = "/api/push/register";
inline constexpr auto kPlatform = "macos";

// Each byte as two lower-case hexadecimal digits, in byte order, no separators.
QString hexToken(const QByteArray &deviceToken);
// What a log line shows of a device token: its first 8 characters, then "…".
QString tokenForLog(const QString &hexToken);

// The body: "token", "platform", "deviceName" ("Mac" when `hostName` is
// empty) and "appVersion" ("0" when `version` is empty).
QJsonObject registrationBody(const QString &hexToken, const QString &hostName, const QString &version);

// Posts the token with the stored sign-in token to the school's service.
// Never throws: every outcome ends in a log line or in silence. Signed out:
// the no-token line and no request.
QCoro::Task<void> registerToken(QString hexToken);

} // namespace MacPushAPI
