/*
 * Encodes text byte by byte over its UTF-8 form: encode() copies the bytes its predicate accepts
 * and writes the others as %XX, and the two public functions differ only in the predicate they
 * pass.
 */
#include "base/PercentEncoding.h"

namespace Lumera {

namespace {
bool isUnreserved(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
        || c == '-' || c == '.' || c == '_' || c == '~';
}

bool segmentAllows(unsigned char c)
{
    if (isUnreserved(c))
        return true;
    switch (c) {
    case '!': case '$': case '&': case '\'': case '(': case ')': case '*': case '+':
    case ',': case ';': case '=': case ':': case '@':
        return true;
    default:
        return false;
    }
}

bool queryAllows(unsigned char c)
{
    // Inside a value these would split the pair or, for "+", be read as a space by form decoders.
    if (c == '&' || c == '=' || c == '+')
        return false;
    return c == '/' || segmentAllows(c);
}

template<typename Allow>
QString encode(const QString &text, Allow allow)
{
    static const char hex[] = "0123456789ABCDEF";
    const QByteArray utf8 = text.toUtf8();
    QByteArray out;
    out.reserve(utf8.size() * 3);
    for (char ch : utf8) {
        // A plain char may be signed, and a negative one would index hex out of bounds; "é" is C3
        // A9 and gives "%C3%A9".
        const auto c = static_cast<unsigned char>(ch);
        if (allow(c)) {
            out.append(ch);
        } else {
            out.append('%');
            out.append(hex[c >> 4]);
            out.append(hex[c & 0xF]);
        }
    }
    return QString::fromLatin1(out);
}
} // namespace

QString encodePathSegment(const QString &segment)
{
    return encode(segment, segmentAllows);
}

QString encodeQueryComponent(const QString &value)
{
    return encode(value, queryAllows);
}

} // namespace Lumera
