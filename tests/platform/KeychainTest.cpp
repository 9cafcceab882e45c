// The keychain store through the Secret Service (gnome-keyring in the test
// session): write, read back, replace, delete.
#include "Await.h"
#include "platform/SecretStore.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QUuid>
#include <gtest/gtest.h>

namespace {
bool secretServiceRunning()
{
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return false;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    // Only a running service: activating one here could wait on an unlock
    // prompt. A keyring daemon started just before takes a moment to appear.
    return TestSupport::spinUntil(
        [&] { return bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.secrets")).value(); });
}
} // namespace

TEST(Keychain, WritesReadsReplacesAndDeletes)
{
    if (!secretServiceRunning())
        GTEST_SKIP() << "no Secret Service on the session bus";
    // A service of its own, so parallel runs never meet.
    Platform::KeychainSecretStore store(QStringLiteral("ru.lumera.admin.test.") + QUuid::createUuid().toString(QUuid::Id128));
    const QString account = QStringLiteral("mac_token");

    EXPECT_FALSE(store.read(account));
    ASSERT_TRUE(store.write(account, QStringLiteral("tk-ёж 🦔")));
    EXPECT_EQ(store.read(account), QStringLiteral("tk-ёж 🦔"));
    ASSERT_TRUE(store.write(account, QString()));
    EXPECT_EQ(store.read(account), QString()) << "an empty text is a stored text";
    ASSERT_TRUE(store.write(account, QStringLiteral("second")));
    EXPECT_EQ(store.read(account), QStringLiteral("second"));
    EXPECT_FALSE(store.read(QStringLiteral("api_key"))) << "another account";

    EXPECT_TRUE(store.remove(account));
    EXPECT_FALSE(store.read(account));
    EXPECT_TRUE(store.remove(account)) << "a missing item is no failure";
}
