#pragma once

// A private home for each test: the user defaults, the cache folder and the
// keychain (in memory) start empty and vanish afterwards.

#include "platform/SecretStore.h"
#include "shell/AuthTokenStore.h"
#include "shell/DiskCache.h"
#include "shell/Session.h"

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

    // Marks the cached lists now on disk as written by `userId` (as the
    // cache writer of that account's session does).
    static void markCaches(const QString &userId)
    {
        for (const char *key : {"clients", "threads", "clientCourses"})
            DiskCache::setOwner(DiskCache::pathFor(QString::fromLatin1(key)), Session::cacheOwnerFor(userId));
    }
    // A start signed in as `userId` (token "tk", role admin unless set).
    void signedInAtStart(const QString &userId)
    {
        keychain->items.insert(QStringLiteral("mac_token"), QStringLiteral("tk"));
        QSettings d;
        if (!d.contains(QStringLiteral("mac_role")))
            d.setValue(QStringLiteral("mac_role"), QStringLiteral("admin"));
        d.setValue(QStringLiteral("mac_userId"), userId);
    }

    QTemporaryDir home;
    QByteArray savedHome;
    std::shared_ptr<Platform::MemorySecretStore> keychain;
};

} // namespace TestSupport
