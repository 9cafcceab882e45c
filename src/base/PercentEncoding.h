#pragma once

#include <QString>

namespace Lumera {

// Percent-encodes one URL path segment: everything but ASCII letters and
// digits, "-._~", the sub-delimiters "!$&'()*+,;=" and ":@" becomes %XX of
// its UTF-8 bytes (upper-case hex). "/", "?", "#", "%" and spaces are always
// encoded.
QString encodePathSegment(const QString &segment);

// Percent-encodes a query name or value: the path-segment set without "&",
// "=" and "+", with "/" allowed.
QString encodeQueryComponent(const QString &value);

} // namespace Lumera
