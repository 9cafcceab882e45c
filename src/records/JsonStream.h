#pragma once

// JSON read in place from its UTF-8 bytes, without a tree. A document is
// checked once, whole, and accepts exactly what QJsonDocument::fromJson
// accepts (an object or an array at the top, at most 1024 levels deep, valid
// UTF-8 in strings); after that its values are read straight from the bytes:
// a string becomes a QString only when asked for, keys are compared as bytes,
// and what nobody asks for is passed over without being made.
//
//   const auto doc = Json::Document::parse(bytes);
//   for (Json::Elements items(doc->root()); items.next();)
//       for (Json::Members m(items.value()); m.next();)
//           if (m.keyIs("id")) id = m.value().toString();

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace Json {

// One value of a checked document (or undefined: no value). It points into
// the document's bytes, which must outlive it. The type tests and readers
// answer like QJsonValue's.
class Value {
public:
    Value() = default;
    explicit Value(const char *at) : m_at(at) {}

    bool isUndefined() const { return m_at == nullptr; }
    bool isNull() const { return m_at && *m_at == 'n'; }
    bool isBool() const { return m_at && (*m_at == 't' || *m_at == 'f'); }
    bool isDouble() const
    {
        return m_at && (*m_at == '-' || *m_at == '.' || (*m_at >= '0' && *m_at <= '9'));
    }
    bool isString() const { return m_at && *m_at == '"'; }
    bool isObject() const { return m_at && *m_at == '{'; }
    bool isArray() const { return m_at && *m_at == '['; }

    bool toBool() const { return m_at && *m_at == 't'; }
    // The number (0 for anything else). Integers that fit 64 bits keep their
    // exact value in toInteger(); as a double they round like QJsonValue's.
    double toDouble() const;
    // The whole number of an integer literal or of a whole double in range;
    // `fallback` for anything else.
    int64_t toInteger(int64_t fallback = 0) const;
    // The text (empty for anything but a string).
    QString toString() const;
    // A string without escapes: true, with its UTF-8 bytes in `bytes`.
    bool plainText(std::string_view *bytes) const;
    // Whether a string's text equals `utf8` (false for anything else).
    bool textIs(std::string_view utf8) const;

    const char *position() const { return m_at; }

private:
    const char *m_at = nullptr;
};

// The elements of an array, in order; none when the value is not an array.
//   for (Json::Elements e(array); e.next();) use(e.value());
class Elements {
public:
    explicit Elements(Value array);
    bool next();
    Value value() const { return m_value; }
    // Tells where the current element ends when its reader has walked it
    // already (Members::end()), so that next() need not pass over it again.
    void skipTo(const char *end) { m_skipTo = end; }

private:
    const char *m_at = nullptr; // where the next element's search starts
    const char *m_skipTo = nullptr;
    Value m_value;
};

// The members of an object, in order (a repeated key comes again; a reader
// that keeps the last one reads it as QJsonObject does); none when the value
// is not an object.
class Members {
public:
    explicit Members(Value object);
    bool next();
    // The key's text as written between the quotes; escapes are left as they are.
    std::string_view rawKey() const { return m_key; }
    bool keyEscaped() const { return m_keyEscaped; }
    // Whether the key's text is `name`, escapes decoded.
    bool keyIs(std::string_view name) const;
    Value value() const { return m_value; }
    // One past the closing brace, once next() has said there is no more.
    const char *end() const { return m_end; }

private:
    const char *m_at = nullptr;
    const char *m_end = nullptr;
    std::string_view m_key;
    bool m_keyEscaped = false;
    Value m_value;
};

// A checked document; it shares the bytes it was given.
class Document {
public:
    // The document, or absent when QJsonDocument::fromJson would reject the
    // bytes (or would read no object or array from them). `rootStarts`, when
    // given, receives where each top-level value starts (the elements of an
    // array at the top, the member values of an object), found by the check
    // itself: a reader that splits the list needs no second pass for them.
    static std::optional<Document> parse(QByteArray bytes, std::vector<const char *> *rootStarts = nullptr);
    // The compact text of one object, as a document.
    static Document of(const QJsonObject &object);

    Value root() const { return Value(m_root); }
    const QByteArray &bytes() const { return m_bytes; }
    // How many elements (or members) the top-level array (or object) holds,
    // counted by the check: a list read from it is sized once.
    qsizetype rootSize() const { return m_rootSize; }

    // For a reader that goes forward once through a long document: gives the
    // memory of the bytes before `position` back to the system, in whole
    // pages and in steps of at least kLetGoStep. Nothing before `position`
    // may be read afterwards, through this document or a copy made later.
    // Only a document that holds its bytes alone lets them go: while a copy
    // of the document or of its bytes lives, they are all kept.
    void letGoBefore(const char *position);
    static constexpr qsizetype kLetGoStep = 256 * 1024;

private:
    Document(QByteArray bytes, const char *root, qsizetype rootSize)
        : m_bytes(std::move(bytes)), m_root(root), m_rootSize(rootSize) {}
    QByteArray m_bytes;
    const char *m_root = nullptr;
    qsizetype m_rootSize = 0;
    qsizetype m_letGoUpTo = 0; // offset below which the pages were let go
};

// The text of a key as written between its quotes (escapes decoded).
QString keyText(std::string_view raw);

// The value as a QJsonValue (a repeated key keeps its last value).
QJsonValue toQJsonValue(Value value);

// Where `bytes` start their top-level object or array when they are JSON
// that QJsonDocument::fromJson accepts; nullptr otherwise.
const char *check(const char *begin, const char *end);

} // namespace Json
