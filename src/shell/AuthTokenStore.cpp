/*
 * Keeps one token under a fixed account name in a replaceable secret store, which is created on
 * first use. read() looks in the settings before it asks the store.
 */
#include "shell/AuthTokenStore.h"

#include <QSettings>

namespace AuthTokenStore {

namespace {
std::shared_ptr<Platform::SecretStore> &current()
{
    static std::shared_ptr<Platform::SecretStore> s;
    return s;
}
QString account()
{
    return QString::fromLatin1(kAccount);
}
} // namespace

Platform::SecretStore &store()
{
    auto &s = current();
    if (!s)
        s = std::make_shared<Platform::KeychainSecretStore>(QStringLiteral(LUMERA_APP_ID));
    return *s;
}

void setStore(std::shared_ptr<Platform::SecretStore> store)
{
    // A null pointer makes the next store() call create the keychain store again; references
    // returned earlier may dangle after a swap.
    current() = std::move(store);
}

std::optional<QString> read()
{
    QSettings defaults;
    const QString key = QString::fromLatin1(kDefaultsKey);
    const QVariant legacy = defaults.value(key);
    if (legacy.typeId() == QMetaType::QString) {
        const QString token = legacy.toString();
        save(token);
        defaults.remove(key);
        defaults.sync();
        return token;
    }
    return store().read(account());
}

bool save(const QString &token)
{
    return store().write(account(), token);
}

void remove()
{
    store().remove(account());
}

} // namespace AuthTokenStore
