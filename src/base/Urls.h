#pragma once

#include <QString>

namespace Lumera {

// Absolute media address: empty texts and texts starting with "http", "data:"
// or "blob:" stay as they are; anything else gets a leading "/" when missing
// and the service base URL in front.
QString absoluteURL(const QString &path);

} // namespace Lumera
