#pragma once

// Reads the members a mapping needs from a JSON object, each looked up once:
// a fixed key table is resolved against the object when the reader is made,
// and every later read is an index into the object.
//
//   constexpr Read::MemberKeys<3> kKeys{{"id", "price", "title"}};
//   const Read::Members m(object, kKeys);
//   Read::text(m[kKeys["id"]]);   // an unknown key does not compile

#include "records/JsonStream.h"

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

// The same one-pass table over an object read in place from its bytes: the
// members are walked once, each key compared as bytes against the table; a
// key repeated in the text reads as its last value, as in a QJsonObject.
//
//   const Read::Fields m(value, kKeys);
//   Read::text(m[kKeys["id"]]);
template<std::size_t N>
class Fields {
public:
    Fields(Json::Value object, const MemberKeys<N> &keys)
    {
        Json::Members member(object);
        while (member.next()) {
            std::size_t slot = N;
            if (!member.keyEscaped()) {
                slot = slotOf(keys, member.rawKey());
            } else {
                const QByteArray key = Json::keyText(member.rawKey()).toUtf8();
                slot = slotOf(keys, std::string_view(key.constData(), std::size_t(key.size())));
            }
            if (slot < N)
                m_values[slot] = member.value();
        }
        m_end = member.end();
    }

    // Undefined when the object has no such member.
    Json::Value operator[](std::size_t slot) const { return m_values[slot]; }
    // One past the object (for Json::Elements::skipTo).
    const char *end() const { return m_end; }

private:
    static std::size_t slotOf(const MemberKeys<N> &keys, std::string_view key)
    {
        for (std::size_t i = 0; i < N; ++i)
            if (keys.names[i] == key)
                return i;
        return N;
    }

    std::array<Json::Value, N> m_values{};
    const char *m_end = nullptr;
};

} // namespace Api::Read
