#pragma once

#include <QString>
#include <optional>

namespace Models {

// The case of an enumeration whose raw text equals raw exactly (case-sensitive,
// nothing trimmed); no case for any other text. Specialised beside each
// enumeration: fromRaw<AdminChatChannel>("wa"), fromRaw<ClientEventKind>("activity").
template<typename E>
std::optional<E> fromRaw(const QString &raw);

} // namespace Models
