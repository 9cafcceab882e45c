#pragma once

// A local file name made from a name the service sent.

#include <QString>

namespace Lumera {

// `serverName` as one safe file name inside a folder of ours:
// - the separators "/" and "\" become "_" ("report/2024.pdf" -> "report_2024.pdf"),
// - control characters (NUL included) and the bidirectional overrides and
//   isolates that would disguise an extension are dropped,
// - a leading "." becomes "_" (no hidden files, never "." or ".."),
// - at most 200 bytes of UTF-8, cut at a character boundary before the
//   extension so the extension stays.
// An empty name, or one of dots and spaces only, gives `fallback` (the
// caller's own name, used as given).
QString safeFileName(const QString &serverName, const QString &fallback);

} // namespace Lumera
