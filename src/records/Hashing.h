#pragma once

// Hashing helpers for records: combine every field in declared order so that
// equal records hash alike.

#include <QHash>
#include <QHashFunctions>
#include <QDateTime>
#include <QList>
#include <optional>

namespace Records {

template<typename T>
size_t hashOptional(const std::optional<T> &v, size_t seed = 0)
{
    return v ? qHashMulti(seed, true, *v) : qHash(false, seed);
}

} // namespace Records

// Lets qHashMulti take optional fields directly.
template<typename T>
inline size_t qHash(const std::optional<T> &v, size_t seed = 0)
{
    return Records::hashOptional(v, seed);
}
