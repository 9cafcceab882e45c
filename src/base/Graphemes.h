#pragma once

// Texts cut as the user sees their characters (grapheme clusters), not by
// UTF-16 code units.

#include <QString>

namespace Lumera {

// The first `count` characters of `text` as the user sees them; the whole
// text when it has no more, nothing for a count of zero or less.
QString firstGraphemes(const QString &text, int count);

} // namespace Lumera
