#pragma once

#include <QString>
#include <cstdint>
#include <optional>

namespace Lumera {

// Converts a whole text as a C-locale floating-point number (strtod grammar:
// optional sign, "." decimal point, exponent, inf/nan). Absent when the text
// is empty, starts with white space or has anything left after the number.
std::optional<double> parseCDouble(const QString &text);

// A double cut toward zero; 0 when not finite or outside the signed 64-bit range.
int64_t truncToInt64(double value);

// True when value is a whole number inside the signed 64-bit range.
bool isWholeInt64(double value);

// Clamps to [lo, hi] and converts; NaN gives lo. Never undefined behaviour.
int64_t clampToInt64(double value, int64_t lo, int64_t hi);

} // namespace Lumera
