#include "records/JsonStream.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>
#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace Json {

namespace {

constexpr int kMaxDepth = 1024; // QJsonDocument's nesting limit

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Whether none of the eight bytes at `p` is a quote, a backslash or past ASCII.
bool plainAscii8(const char *p)
{
    constexpr uint64_t ones = 0x0101010101010101ULL;
    constexpr uint64_t highs = 0x8080808080808080ULL;
    uint64_t w;
    std::memcpy(&w, p, 8);
    // (x - ones) & ~x & highs is non-zero exactly when some byte of x is zero.
    const auto hasZero = [](uint64_t x) { return (x - ones) & ~x & highs; };
    return ((w & highs) | hasZero(w ^ (ones * '"')) | hasZero(w ^ (ones * '\\'))) == 0;
}

// The checker: a recursive descent over the bytes that fails where
// QJsonDocument's parser fails.
class Checker {
public:
    // `rootStarts`, when given, receives where each top-level value starts.
    Checker(const char *begin, const char *end, std::vector<const char *> *rootStarts = nullptr)
        : m_p(begin), m_end(end), m_rootStarts(rootStarts)
    {
    }

    // The number of values in the top-level container, once document() passed.
    qsizetype rootItems() const { return m_rootItems; }

    const char *document()
    {
        if (m_end - m_p >= 3 && std::memcmp(m_p, "\xEF\xBB\xBF", 3) == 0)
            m_p += 3;
        skipSpace();
        if (m_p == m_end || (*m_p != '[' && *m_p != '{'))
            return nullptr;
        const char *root = m_p;
        if (!value(0))
            return nullptr;
        skipSpace();
        return m_p == m_end ? root : nullptr;
    }

private:
    void skipSpace()
    {
        while (m_p != m_end && isSpace(*m_p))
            ++m_p;
    }

    bool value(int depth)
    {
        if (m_p == m_end)
            return false;
        switch (*m_p) {
        case '{':
            return container(depth + 1, '}');
        case '[':
            return container(depth + 1, ']');
        case '"':
            return string();
        case 't':
            return literal("true");
        case 'f':
            return literal("false");
        case 'n':
            return literal("null");
        default:
            return number();
        }
    }

    bool literal(std::string_view word)
    {
        if (m_end - m_p < qsizetype(word.size()) || std::memcmp(m_p, word.data(), word.size()) != 0)
            return false;
        m_p += word.size();
        return true;
    }

    // An array or an object (`close` tells which): values, each after its
    // key in an object, apart by commas.
    bool container(int depth, char close)
    {
        if (depth > kMaxDepth)
            return false;
        ++m_p; // [ or {
        skipSpace();
        if (m_p != m_end && *m_p == close) {
            ++m_p;
            return true;
        }
        for (;;) {
            skipSpace();
            if (close == '}' && !key())
                return false;
            if (depth == 1 && m_rootStarts)
                m_rootStarts->push_back(m_p);
            if (!value(depth))
                return false;
            if (depth == 1)
                ++m_rootItems;
            skipSpace();
            if (m_p == m_end)
                return false;
            if (*m_p == close) {
                ++m_p;
                return true;
            }
            if (*m_p != ',')
                return false;
            ++m_p;
        }
    }

    // A member's key and its colon.
    bool key()
    {
        if (m_p == m_end || *m_p != '"' || !string())
            return false;
        skipSpace();
        if (m_p == m_end || *m_p != ':')
            return false;
        ++m_p;
        skipSpace();
        return true;
    }

    // A string: an escape is a backslash and any one byte (a letter other
    // than b, f, n, r, t and u stands for itself), or \u and four hex digits;
    // anything else is UTF-8 as Qt decodes it strictly (no overlong forms,
    // no surrogates, nothing past U+10FFFF). Control characters pass.
    bool string()
    {
        ++m_p; // "
        for (;;) {
            // Plain ASCII runs first, eight bytes at a time while none of
            // them ends the run.
            while (m_end - m_p >= 8 && plainAscii8(m_p))
                m_p += 8;
            while (m_p != m_end && static_cast<unsigned char>(*m_p) < 0x80 && *m_p != '"' && *m_p != '\\')
                ++m_p;
            if (m_p == m_end)
                return false;
            const auto c = static_cast<unsigned char>(*m_p);
            if (c == '"') {
                ++m_p;
                return true;
            }
            // Two-byte characters (Cyrillic among them) come in runs.
            if (c >= 0xC2 && c <= 0xDF) {
                if (m_end - m_p < 2 || (static_cast<unsigned char>(m_p[1]) & 0xC0) != 0x80)
                    return false;
                m_p += 2;
                continue;
            }
            if (c == '\\') {
                if (m_end - m_p < 2)
                    return false;
                if (m_p[1] == 'u') {
                    if (m_end - m_p < 6)
                        return false;
                    for (int i = 2; i < 6; ++i)
                        if (hexValue(m_p[i]) < 0)
                            return false;
                    m_p += 6;
                } else {
                    m_p += 2;
                }
                continue;
            }
            if (!utf8Sequence())
                return false;
        }
    }

    bool utf8Sequence()
    {
        const auto at = [this](int i) { return static_cast<unsigned char>(m_p[i]); };
        const auto cont = [&](int i) { return (at(i) & 0xC0) == 0x80; };
        const unsigned char c = at(0);
        const qsizetype left = m_end - m_p;
        if (c >= 0xC2 && c <= 0xDF) {
            if (left < 2 || !cont(1))
                return false;
            m_p += 2;
            return true;
        }
        if (c >= 0xE0 && c <= 0xEF) {
            if (left < 3 || !cont(1) || !cont(2))
                return false;
            if ((c == 0xE0 && at(1) < 0xA0) || (c == 0xED && at(1) > 0x9F))
                return false;
            m_p += 3;
            return true;
        }
        if (c >= 0xF0 && c <= 0xF4) {
            if (left < 4 || !cont(1) || !cont(2) || !cont(3))
                return false;
            if ((c == 0xF0 && at(1) < 0x90) || (c == 0xF4 && at(1) > 0x8F))
                return false;
            m_p += 4;
            return true;
        }
        return false;
    }

    // Qt's number: an optional minus, a lone 0 or digits, an optional
    // fraction (its digits may be missing), an optional exponent; at least
    // one digit before the exponent and one in it; finite, and not a
    // non-zero text that rounds to zero. It must not end the input.
    bool number()
    {
        const char *start = m_p;
        if (*m_p == '-')
            ++m_p;
        bool nonZero = false;
        int digits = 0;
        if (m_p != m_end && *m_p == '0') {
            ++m_p;
            ++digits;
        } else {
            for (; m_p != m_end && isDigit(*m_p); ++m_p, ++digits)
                nonZero = true; // a first digit of 1..9
        }
        if (m_p != m_end && *m_p == '.') {
            ++m_p;
            for (; m_p != m_end && isDigit(*m_p); ++m_p, ++digits)
                nonZero = nonZero || *m_p != '0';
        }
        if (digits == 0)
            return false;
        if (m_p != m_end && (*m_p == 'e' || *m_p == 'E')) {
            ++m_p;
            if (m_p != m_end && (*m_p == '+' || *m_p == '-'))
                ++m_p;
            int exponentDigits = 0;
            for (; m_p != m_end && isDigit(*m_p); ++m_p)
                ++exponentDigits;
            if (exponentDigits == 0)
                return false;
        }
        if (m_p == m_end)
            return false;
        double d = 0;
        const auto [ptr, ec] = std::from_chars(start, m_p, d);
        if (ptr != m_p || (ec != std::errc() && ec != std::errc::result_out_of_range))
            return false;
        if (ec == std::errc::result_out_of_range || !std::isfinite(d))
            return false;
        return !(d == 0 && nonZero);
    }

    const char *m_p;
    const char *m_end;
    std::vector<const char *> *m_rootStarts;
    qsizetype m_rootItems = 0;
};

// The first quote or backslash at or after `p`, inside a string of a checked
// document (one comes before the bytes end). Read a word at a time from
// aligned addresses: a word never crosses a page, and its bytes past the one
// found are only looked at, never used (so the address checker is told to
// let it be).
__attribute__((no_sanitize("address"))) const char *quoteOrBackslash(const char *p)
{
    if constexpr (std::endian::native == std::endian::little) {
        for (; reinterpret_cast<std::uintptr_t>(p) % 8 != 0; ++p)
            if (*p == '"' || *p == '\\')
                return p;
        using Word = uint64_t __attribute__((may_alias));
        constexpr uint64_t ones = 0x0101010101010101ULL;
        constexpr uint64_t highs = 0x8080808080808080ULL;
        // (x - ones) & ~x & highs marks the bytes of x that are zero, and
        // perhaps bytes above a zero one: the lowest mark is a true one.
        const auto zeros = [](uint64_t x) { return (x - ones) & ~x & highs; };
        for (;; p += 8) {
            const uint64_t w = *reinterpret_cast<const Word *>(p);
            if (const uint64_t hit = zeros(w ^ (ones * '"')) | zeros(w ^ (ones * '\\')))
                return p + std::countr_zero(hit) / 8;
        }
    }
    while (*p != '"' && *p != '\\')
        ++p;
    return p;
}

// One past the string that starts at `at` (its opening quote); `escaped`
// tells whether it holds a backslash. The document is checked.
const char *stringEnd(const char *at, bool *escaped)
{
    const char *p = at + 1;
    bool any = false;
    for (;;) {
        p = quoteOrBackslash(p);
        if (*p == '"')
            break;
        any = true;
        p += 2;
    }
    if (escaped)
        *escaped = any;
    return p + 1;
}

const char *skipSpace(const char *p)
{
    while (isSpace(*p))
        ++p;
    return p;
}

// One past the value that starts at `at`.
const char *valueEnd(const char *at)
{
    switch (*at) {
    case '"':
        return stringEnd(at, nullptr);
    case '{':
    case '[': {
        int depth = 0;
        const char *p = at;
        for (;;) {
            const char c = *p;
            if (c == '"') {
                p = stringEnd(p, nullptr);
                continue;
            }
            if (c == '{' || c == '[')
                ++depth;
            else if ((c == '}' || c == ']') && --depth == 0)
                return p + 1;
            ++p;
        }
    }
    case 't':
    case 'n':
        return at + 4;
    case 'f':
        return at + 5;
    default: {
        const char *p = at;
        while (isDigit(*p) || *p == '-' || *p == '+' || *p == '.' || *p == 'e' || *p == 'E')
            ++p;
        return p;
    }
    }
}

const char *numberEnd(const char *at)
{
    return valueEnd(at);
}

// Appends UTF-8 text, keeping byte order marks (QString::fromUtf8 drops one
// at the start).
void appendUtf8(QString &out, const char *begin, const char *end)
{
    while (end - begin >= 3 && std::memcmp(begin, "\xEF\xBB\xBF", 3) == 0) {
        out.append(QChar(0xFEFF));
        begin += 3;
    }
    if (begin != end)
        out.append(QString::fromUtf8(begin, end - begin));
}

// Where the item after `current` starts, or the closing bracket: from
// `first` (just inside the container) while there is no current item, else
// past it (at `knownEnd` when its reader has found its end already).
const char *following(const char *first, Value current, const char *knownEnd)
{
    if (current.isUndefined())
        return skipSpace(first);
    const char *p = skipSpace(knownEnd ? knownEnd : valueEnd(current.position()));
    return *p == ',' ? skipSpace(p + 1) : p;
}

// The text of the string whose bytes between the quotes are [begin, end).
QString decode(const char *begin, const char *end, bool escaped)
{
    // Without escapes Qt keeps the bytes and makes the text with fromUtf8
    // (a leading byte order mark goes); with escapes it decodes character by
    // character and every mark stays.
    if (!escaped)
        return QString::fromUtf8(begin, end - begin);
    QString out;
    out.reserve(end - begin);
    const char *run = begin;
    const char *p = begin;
    while (p != end) {
        if (*p != '\\') {
            ++p;
            continue;
        }
        appendUtf8(out, run, p);
        const char e = p[1];
        p += 2;
        switch (e) {
        case 'b':
            out.append(QChar(0x08));
            break;
        case 'f':
            out.append(QChar(0x0C));
            break;
        case 'n':
            out.append(QChar(0x0A));
            break;
        case 'r':
            out.append(QChar(0x0D));
            break;
        case 't':
            out.append(QChar(0x09));
            break;
        case 'u': {
            char16_t unit = 0;
            for (int i = 0; i < 4; ++i)
                unit = char16_t(unit * 16 + hexValue(p[i]));
            out.append(QChar(unit)); // a lone surrogate stays, as in Qt
            p += 4;
            break;
        }
        default:
            out.append(QChar(static_cast<unsigned char>(e))); // the byte itself, as Latin-1
            break;
        }
        run = p;
    }
    appendUtf8(out, run, p);
    return out;
}

} // namespace

const char *check(const char *begin, const char *end)
{
    return Checker(begin, end).document();
}

double Value::toDouble() const
{
    if (!isDouble())
        return 0;
    double d = 0;
    std::from_chars(m_at, numberEnd(m_at), d);
    return d == 0 ? 0.0 : d; // Qt reads -0 as 0
}

int64_t Value::toInteger(int64_t fallback) const
{
    if (!isDouble())
        return fallback;
    const char *end = numberEnd(m_at);
    int64_t n = 0;
    const auto [ptr, ec] = std::from_chars(m_at, end, n);
    if (ec == std::errc() && ptr == end)
        return n;
    const double d = toDouble();
    // The doubles from -2^63 up to (not including) 2^63 that are whole.
    if (d >= -9223372036854775808.0 && d < 9223372036854775808.0 && std::trunc(d) == d)
        return static_cast<int64_t>(d);
    return fallback;
}

QString Value::toString() const
{
    if (!isString())
        return QString();
    bool escaped = false;
    const char *end = stringEnd(m_at, &escaped);
    return decode(m_at + 1, end - 1, escaped);
}

bool Value::plainText(std::string_view *bytes) const
{
    if (!isString())
        return false;
    bool escaped = false;
    const char *end = stringEnd(m_at, &escaped);
    if (escaped)
        return false;
    *bytes = std::string_view(m_at + 1, end - 1 - (m_at + 1));
    return true;
}

bool Value::textIs(std::string_view utf8) const
{
    if (!isString())
        return false;
    bool escaped = false;
    const char *end = stringEnd(m_at, &escaped);
    if (!escaped)
        return std::string_view(m_at + 1, end - 1 - (m_at + 1)) == utf8;
    return decode(m_at + 1, end - 1, true) == QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

Elements::Elements(Value array)
{
    if (array.isArray())
        m_at = array.position() + 1;
}

bool Elements::next()
{
    if (!m_at)
        return false;
    const char *p = following(m_at, m_value, m_skipTo);
    m_skipTo = nullptr;
    if (*p == ']') {
        m_at = nullptr;
        m_value = Value();
        return false;
    }
    m_value = Value(p);
    return true;
}

Members::Members(Value object)
{
    if (object.isObject())
        m_at = object.position() + 1;
}

bool Members::next()
{
    if (!m_at)
        return false;
    const char *p = following(m_at, m_value, nullptr);
    if (*p == '}') {
        m_at = nullptr;
        m_end = p + 1;
        m_value = Value();
        m_key = {};
        return false;
    }
    const char *keyEnd = stringEnd(p, &m_keyEscaped);
    m_key = std::string_view(p + 1, keyEnd - 1 - (p + 1));
    p = skipSpace(skipSpace(keyEnd) + 1); // past the colon
    m_value = Value(p);
    return true;
}

bool Members::keyIs(std::string_view name) const
{
    if (!m_keyEscaped)
        return m_key == name;
    return keyText(m_key) == QString::fromUtf8(name.data(), qsizetype(name.size()));
}

QString keyText(std::string_view raw)
{
    return decode(raw.data(), raw.data() + raw.size(), raw.find('\\') != std::string_view::npos);
}

QJsonValue toQJsonValue(Value value)
{
    if (value.isObject()) {
        QJsonObject object;
        for (Members m(value); m.next();) {
            object.insert(keyText(m.rawKey()), toQJsonValue(m.value()));
        }
        return object;
    }
    if (value.isArray()) {
        QJsonArray array;
        for (Elements e(value); e.next();)
            array.append(toQJsonValue(e.value()));
        return array;
    }
    if (value.isString())
        return value.toString();
    if (value.isBool())
        return value.toBool();
    if (value.isNull())
        return QJsonValue(QJsonValue::Null);
    if (value.isDouble()) {
        const int64_t exact = value.toInteger(0);
        const double d = value.toDouble();
        if (double(exact) == d && (exact != 0 || d == 0))
            return qint64(exact);
        return d;
    }
    return QJsonValue(QJsonValue::Undefined);
}

std::optional<Document> Document::parse(QByteArray bytes, std::vector<const char *> *rootStarts)
{
    Checker checker(bytes.constData(), bytes.constData() + bytes.size(), rootStarts);
    const char *root = checker.document();
    if (!root)
        return std::nullopt;
    return Document(std::move(bytes), root, checker.rootItems());
}

void Document::letGoBefore(const char *position)
{
#if defined(__linux__)
    const char *begin = m_bytes.constData();
    if (position < begin || position > begin + m_bytes.size() || position - begin < m_letGoUpTo + kLetGoStep)
        return;
    // Shared bytes (or bytes this document does not own) are read elsewhere too.
    if (!m_bytes.isDetached())
        return;
    static const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
    // Whole pages of text only: the array's header lies before its first byte.
    const uintptr_t start = uintptr_t(begin);
    const uintptr_t from = std::max((start + page - 1) & ~(page - 1), start + uintptr_t(m_letGoUpTo));
    const uintptr_t to = uintptr_t(position) & ~(page - 1);
    if (to <= from)
        return;
    madvise(reinterpret_cast<void *>(from), to - from, MADV_DONTNEED);
    m_letGoUpTo = qsizetype(to - start);
#else
    Q_UNUSED(position);
#endif
}

Document Document::of(const QJsonObject &object)
{
    QByteArray bytes = QJsonDocument(object).toJson(QJsonDocument::Compact);
    Checker checker(bytes.constData(), bytes.constData() + bytes.size());
    const char *root = checker.document();
    return Document(std::move(bytes), root, checker.rootItems());
}

} // namespace Json
