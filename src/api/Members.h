#pragma once

// Reads the members a mapping needs in one pass over a JSON object. Every
// lookup by key costs Qt a search with text comparisons, which dominates a
// mapper that reads a dozen members of each of thousands of items; one walk
// over the object with a fixed key table does the work once.
//
//   constexpr Read::MemberKeys<3> kKeys{{"id", "price", "title"}}; // sorted is cheapest
//   const Read::Members m(object, kKeys);
//   Read::text(m[kKeys["id"]]);   // an unknown key does not compile

#include <QJsonObject>
#include <QJsonValue>
#include <QLatin1String>
#include <array>
#include <cstddef>
#include <string_view>

namespace Api::Read {

template<std::size_t N>
struct MemberKeys {
    std::array<std::string_view, N> names;

    // The slot of a key, resolved while compiling.
    consteval std::size_t operator[](std::string_view key) const
    {
        for (std::size_t i = 0; i < N; ++i)
            if (names[i] == key)
                return i;
        throw "not a key of this table";
    }
};

template<std::size_t N>
class Members {
public:
    Members(const QJsonObject &object, const MemberKeys<N> &keys) : m_object(object)
    {
        m_slots.fill(-1);
        // Qt keeps an object's keys sorted, so a table listed in that order
        // finds each key at the slot after the previous hit.
        std::size_t next = 0;
        qsizetype at = 0;
        for (auto it = object.constBegin(), end = object.constEnd(); it != end; ++it, ++at) {
            const QString key = it.key();
            for (std::size_t n = 0; n < N; ++n) {
                const std::size_t i = (next + n) % N;
                const std::string_view name = keys.names[i];
                if (key.size() == static_cast<qsizetype>(name.size())
                    && key == QLatin1String(name.data(), static_cast<qsizetype>(name.size()))) {
                    m_slots[i] = at;
                    next = i + 1;
                    break;
                }
            }
        }
    }

    // Undefined when the object has no such member.
    QJsonValue operator[](std::size_t slot) const
    {
        const qsizetype at = m_slots[slot];
        if (at < 0)
            return QJsonValue(QJsonValue::Undefined);
        return (m_object.constBegin() + at).value();
    }

private:
    QJsonObject m_object; // shares the parsed data
    std::array<qsizetype, N> m_slots;
};

} // namespace Api::Read
