#pragma once

// Folding of texts for searches over lists held in memory: letter case and
// diacritics are ignored, without a locale, and "ё" counts as "е".

#include <QString>
#include <QStringView>

namespace Lumera {

// Canonical decomposition, combining marks dropped, case-folded, "ё" written
// as "е". "Ёлка" and "ЕЛКА" fold to the same text, "Café" to "cafe".
QString foldForSearch(QStringView text);

// The text without spaces and tabs at either end: the tab and the Unicode
// space separators (U+0020, U+00A0, U+2009, ...). Line breaks stay.
QString trimSpacesAndTabs(QStringView text);

} // namespace Lumera
