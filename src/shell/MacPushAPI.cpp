/*
 * Registers a device's push token with the service for the signed-in account. `registerToken`
 * prepares the request, adds the stored sign-in token and the JSON body, and sends it. The outcome
 * of sending is only logged, so an awaiting caller gets no result to act on.
 */
#include "shell/MacPushAPI.h"

#include "api/Api.h"
#include "base/Error.h"
#include "shell/AuthTokenStore.h"

#include <QCoreApplication>
#include <QDebug>
#include <QJsonDocument>
#include <QSysInfo>
#include <exception>

namespace MacPushAPI {

QString hexToken(const QByteArray &deviceToken)
{
    // Two lowercase digits per byte: the bytes 0A FF give "0aff".
    return QString::fromLatin1(deviceToken.toHex());
}

QString tokenForLog(const QString &hexToken)
{
    constexpr int kShown = 8;
    return hexToken.left(kShown) + QStringLiteral("…");
}

QJsonObject registrationBody(const QString &hexToken, const QString &hostName, const QString &version)
{
    return QJsonObject{
        {QStringLiteral("token"), hexToken},
        {QStringLiteral("platform"), QString::fromLatin1(kPlatform)},
        {QStringLiteral("deviceName"), hostName.isEmpty() ? QStringLiteral("Mac") : hostName},
        {QStringLiteral("appVersion"), version.isEmpty() ? QStringLiteral("0") : version},
    };
}

QCoro::Task<void> registerToken(QString hexToken)
{
    Api::Request request;
    try {
        request = Api::request(QString::fromLatin1(kRegisterPath), std::nullopt);
    } catch (const std::exception &) {
        co_return; // no service address: nothing to register with
    }
    // Without a sign-in token nothing is sent and no retry is set up here; registration has to be
    // called again after sign-in.
    const std::optional<QString> token = AuthTokenStore::read();
    if (!token || token->isEmpty()) {
        qInfo().noquote() << QStringLiteral("[MacPushAPI] нет токена авторизации — регистрация после логина");
        co_return;
    }
    request.token = token;
    request.method = "POST";
    request.contentType = "application/json";
    const QJsonObject body =
        registrationBody(hexToken, QSysInfo::machineHostName(), QCoreApplication::applicationVersion());
    request.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    try {
        const Api::Response response = co_await Api::send(std::move(request));
        // A response that arrives is logged with its status, whatever that is; only a thrown
        // exception takes the branch below.
        qInfo().noquote() << QStringLiteral("[MacPushAPI] register status=%1").arg(response.status);
    } catch (const std::exception &failure) {
        qInfo().noquote() << QStringLiteral("[MacPushAPI] register error: ") + Lumera::describe(failure);
    }
}

} // namespace MacPushAPI
