#pragma once

// The bearer token's keychain item (service: the application id, account
// "mac_token").

#include "platform/SecretStore.h"

#include <QString>
#include <memory>
#include <optional>

namespace AuthTokenStore {

inline constexpr auto kAccount = "mac_token";
// Where older versions kept the token in the settings file.
inline constexpr auto kDefaultsKey = "mac_token";

// The stored token, exactly as saved. A token still found in the user
// defaults is moved into the keychain, and the defaults key is removed
// whether or not the keychain took it: a token is never left in the clear.
std::optional<QString> read();
// Replaces the item; true when the keychain accepted it.
bool save(const QString &token);
// Removes the item; a missing item or a failure is ignored.
void remove();

// The secret store behind the calls: the platform keychain unless replaced.
Platform::SecretStore &store();
void setStore(std::shared_ptr<Platform::SecretStore> store);

} // namespace AuthTokenStore
