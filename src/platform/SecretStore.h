#pragma once

// Small secrets (the bearer token, API keys) kept outside the settings files.
// The product uses the platform keychain; tests use the in-memory store.

#include <QHash>
#include <QString>
#include <optional>

namespace Platform {

class SecretStore {
public:
    virtual ~SecretStore() = default;

    // The stored text of `account`, or absent when there is none or it can't be read.
    virtual std::optional<QString> read(const QString &account) = 0;
    // Replaces the stored text; 0 when the store accepted it, else the
    // platform's status for the failure (never 0).
    virtual int writeStatus(const QString &account, const QString &secret) = 0;
    // Replaces the stored text; true when the store accepted it.
    bool write(const QString &account, const QString &secret) { return writeStatus(account, secret) == 0; }
    // Removes the item; a missing item is no failure. True when nothing remains.
    virtual bool remove(const QString &account) = 0;
};

// The platform keychain through QtKeychain (the Secret Service on Linux, the
// Keychain on a Mac), never its plain-text fallback. Every call waits for its
// job in a local event loop (user input excluded), at most `timeoutMs`.
class KeychainSecretStore : public SecretStore {
public:
    explicit KeychainSecretStore(QString service, int timeoutMs = 30000);

    std::optional<QString> read(const QString &account) override;
    // The status is QtKeychain's error code; -1 when the job gave no answer in time.
    int writeStatus(const QString &account, const QString &secret) override;
    bool remove(const QString &account) override;

    const QString &service() const { return m_service; }

private:
    QString m_service;
    int m_timeoutMs;
};

// Keeps secrets in memory only; `failWrites` makes every write fail with
// `failStatus`.
class MemorySecretStore : public SecretStore {
public:
    std::optional<QString> read(const QString &account) override;
    int writeStatus(const QString &account, const QString &secret) override;
    bool remove(const QString &account) override;

    bool failWrites = false;
    int failStatus = -1;
    QHash<QString, QString> items;
    int writes = 0;
};

} // namespace Platform
