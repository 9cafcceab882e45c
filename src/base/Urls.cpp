/*
 * Completes service paths with the configured base URL; "a/b.png" and "/a/b.png" give the same
 * address, since the slash is added when missing.
 */
#include "base/Urls.h"

#include "base/Config.h"

namespace Lumera {

QString absoluteURL(const QString &path)
{
    if (path.isEmpty() || path.startsWith(QLatin1String("http")) || path.startsWith(QLatin1String("data:"))
        || path.startsWith(QLatin1String("blob:")))
        return path;
    const QString rooted = path.startsWith(QLatin1Char('/')) ? path : QLatin1Char('/') + path;
    return Config::instance().baseURL + rooted;
}

} // namespace Lumera
