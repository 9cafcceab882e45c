#pragma once

// A private home for each test: the user defaults, the cache folder and the
// keychain (in memory) start empty and vanish afterwards.

#include "platform/SecretStore.h"
#include "shell/AuthTokenStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace TestSupport {

class ShellFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        savedHome = qgetenv("HOME");
        qputenv("HOME", home.path().toLocal8Bit());
        QStandardPaths::setTestModeEnabled(true);
        QCoreApplication::setOrganizationName(QStringLiteral("LumeraTests"));
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home.path() + QStringLiteral("/config"));
        keychain = std::make_shared<Platform::MemorySecretStore>();
        AuthTokenStore::setStore(keychain);
    }
    void TearDown() override
    {
        AuthTokenStore::setStore(nullptr);
        qputenv("HOME", savedHome);
    }

    // The keychain item of the bearer token.
    std::optional<QString> storedToken() const { return keychain->read(QStringLiteral("mac_token")); }

    QTemporaryDir home;
    QByteArray savedHome;
    std::shared_ptr<Platform::MemorySecretStore> keychain;
};

} // namespace TestSupport
