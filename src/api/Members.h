#pragma once

// Reads the members a mapping needs from a JSON object, each looked up once:
// a fixed key table is resolved against the object when the reader is made,
// and every later read is an index into the object.
//
//   constexpr Read::MemberKeys<3> kKeys{{"id", "price", "title"}};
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
        // Each key of the table is found once, by Qt's search over the
        // object's sorted keys, which compares the stored key text in place;
        // walking the members instead would make a QString of every key.
        const auto begin = object.constBegin();
        const auto end = object.constEnd();
        for (std::size_t i = 0; i < N; ++i) {
            const std::string_view name = keys.names[i];
            const auto it = object.constFind(QLatin1String(name.data(), static_cast<qsizetype>(name.size())));
            m_slots[i] = it == end ? -1 : qsizetype(it - begin);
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
