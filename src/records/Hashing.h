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

namespace detail {
template<typename T>
size_t fieldHash(const T &v)
{
    return qHash(v, 0);
}
// Absent and present differ; a present value adds its own hash.
template<typename T>
size_t fieldHash(const std::optional<T> &v)
{
    return v ? qHashMulti(1, fieldHash(*v)) : size_t(0);
}
} // namespace detail

// qHashMulti over record fields, optional ones of any type included
// (qHashMulti alone cannot find qHash for std::optional<double> and the like,
// as argument-dependent lookup only looks in namespace std for those).
template<typename... T>
size_t hashFields(size_t seed, const T &...fields)
{
    return qHashMulti(seed, detail::fieldHash(fields)...);
}

} // namespace Records

// Lets qHashMulti take optional fields directly.
template<typename T>
inline size_t qHash(const std::optional<T> &v, size_t seed = 0)
{
    return Records::hashOptional(v, seed);
}
