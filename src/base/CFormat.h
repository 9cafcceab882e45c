#pragma once

// printf-style number texts in the C locale ("%+.0f%%", "%.1f%%", "%.2f"),
// whatever LC_NUMERIC the application runs with: a point as the decimal
// separator, the sign as C writes it ("-0%" stays).

#include <QString>

namespace Lumera {

QString cFormat(const char *format, double value);

} // namespace Lumera
