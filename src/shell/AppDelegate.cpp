/*
 * Runs push registration as a chain of signals from the token source: a permission request, its
 * answer, the registration, then a token to post or an error to log. Launch and activation both
 * enter it at requestMacPush(), so it can run many times in one session. The constructor only
 * connects, and it needs the application object to exist already.
 */
#include "shell/AppDelegate.h"

#include "base/Launch.h"
#include "shell/MacPushAPI.h"
#include "shell/UpdateController.h"

#include <QDebug>
#include <QGuiApplication>
#include <QTimer>

AppDelegate::AppDelegate(std::unique_ptr<Platform::PushTokenSource> pushSource, QObject *parent)
    : QObject(parent), m_push(std::move(pushSource))
{
    using Source = Platform::PushTokenSource;
    connect(m_push.get(), &Source::authorizationAnswered, this, &AppDelegate::onAuthorization);
    connect(m_push.get(), &Source::tokenReceived, this, &AppDelegate::didRegisterForRemoteNotifications);
    connect(m_push.get(), &Source::registrationFailed, this, &AppDelegate::didFailToRegisterForRemoteNotifications);
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            applicationDidBecomeActive();
    });
}

AppDelegate::~AppDelegate() = default;

void AppDelegate::applicationDidFinishLaunching()
{
    QTimer::singleShot(0, qApp, [] { UpdateController::shared(); });
    requestMacPush();
}

void AppDelegate::applicationDidBecomeActive()
{
    requestMacPush();
    // An empty std::function throws when called, hence the test.
    if (onBecomeActive)
        onBecomeActive();
}

void AppDelegate::requestMacPush()
{
    m_push->requestAuthorization();
}

void AppDelegate::onAuthorization(bool granted, const std::optional<QString> &error)
{
    // Both values go through one arg() call, so a "%1" inside the error text is not taken for a
    // placeholder.
    qInfo().noquote() << QStringLiteral("[APNs-linux] auth granted=%1 err=%2")
                             .arg(granted ? QStringLiteral("true") : QStringLiteral("false"),
                                  error ? *error : QStringLiteral("nil"));
    // A refusal ends the chain here; the next activation asks again.
    if (!granted)
        return;
    // Runs after this handler has returned to the source; with this as context, the call is
    // dropped if the delegate is destroyed first.
    QTimer::singleShot(0, this, [this] { m_push->registerForRemoteNotifications(); });
}

void AppDelegate::didRegisterForRemoteNotifications(const QByteArray &deviceToken)
{
    const QString hex = MacPushAPI::hexToken(deviceToken);
    qInfo().noquote() << QStringLiteral("[APNs-linux] token=") + MacPushAPI::tokenForLog(hex);
    Lumera::launch(MacPushAPI::registerToken(hex), "push registration");
}

void AppDelegate::didFailToRegisterForRemoteNotifications(const QString &description)
{
    qInfo().noquote() << QStringLiteral("[APNs-linux] register error: ") + description;
}
