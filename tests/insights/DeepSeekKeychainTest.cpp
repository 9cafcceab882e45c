// The outside AI key through the real Secret Service (gnome-keyring in the
// test run's private D-Bus session).
#include "Await.h"
#include "insights/DeepSeek.h"
#include "platform/SecretStore.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <gtest/gtest.h>

using namespace Insights;

TEST(DeepSeekKeychain, StoresReplacesAndReadsTheKey)
{
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        GTEST_SKIP() << "no session bus";
    auto bus = QDBusConnection::sessionBus().interface();
    // Only a running service (activating one could wait on an unlock prompt);
    // a daemon started just before takes a moment to appear.
    if (!bus || !TestSupport::spinUntil([&] { return bus->isServiceRegistered(QStringLiteral("org.freedesktop.secrets")).value(); }))
        GTEST_SKIP() << "no Secret Service on the session bus";

    auto store = std::make_shared<Platform::KeychainSecretStore>(DeepSeekKeyStore::service() + ".test", 10000);
    DeepSeekKeyStore::setStore(store);
    qunsetenv(DeepSeekKeyStore::kEnvironment);
    store->remove(DeepSeekKeyStore::kAccount);
    EXPECT_FALSE(DeepSeekKeyStore::keychain());

    DeepSeekKeyStore::save("  sk-first\n");
    EXPECT_EQ(DeepSeekKeyStore::keychain(), "sk-first");
    DeepSeekKeyStore::save("sk-second");
    EXPECT_EQ(DeepSeekKeyStore::keychain(), "sk-second");
    EXPECT_EQ(DeepSeekKeyStore::key(), "sk-second");

    store->remove(DeepSeekKeyStore::kAccount);
    DeepSeekKeyStore::setStore(nullptr);
}
