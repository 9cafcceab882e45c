// Path segments and query values: only unreserved characters stay, and the
// encoded text decodes back to the input.
#include "FuzzSupport.h"
#include "base/PercentEncoding.h"

#include <QUrl>
#include <cstring>

namespace {

bool onlyAllowed(const QString &encoded, const char *extra)
{
    for (QChar c : encoded) {
        const char16_t u = c.unicode();
        // Must come before the narrowing to char, which would turn U+0141 into an allowed 'A'.
        if (u >= 0x80)
            return false;
        const char a = char(u);
        if ((a >= 'A' && a <= 'Z') || (a >= 'a' && a <= 'z') || (a >= '0' && a <= '9') || a == '%')
            continue;
        if (!std::strchr(extra, a))
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Invalid UTF-8 becomes U+FFFD here, so the round trip is compared with the decoded text, not
    // with the raw bytes.
    const QString input = QString::fromUtf8(Fuzz::body(data, size));
    const QString segment = Lumera::encodePathSegment(input);
    FUZZ_CHECK(onlyAllowed(segment, "-._~!$&'()*+,;=:@"));
    FUZZ_CHECK(QUrl::fromPercentEncoding(segment.toLatin1()) == input);

    const QString query = Lumera::encodeQueryComponent(input);
    // Unlike in a segment, '&', '=' and '+' must be escaped, as they have a meaning in a query;
    // '/' may stay.
    FUZZ_CHECK(onlyAllowed(query, "-._~!$'()*,;:@/"));
    FUZZ_CHECK(QUrl::fromPercentEncoding(query.toLatin1()) == input);
    return 0;
}
