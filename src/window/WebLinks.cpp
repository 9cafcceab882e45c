/*
 * Builds and opens addresses on the site that Api::baseURL() names at the time of the call.
 */
#include "window/WebLinks.h"

#include "api/Api.h"
#include "platform/ExternalUrl.h"

namespace Window {

std::optional<QUrl> adminPageUrl(const QString &path)
{
    if (!path.startsWith(QLatin1Char('/')) || path.startsWith(QLatin1String("//")))
        return std::nullopt;
    const QUrl base(Api::baseURL(), QUrl::StrictMode);
    const QUrl url(Api::baseURL() + path, QUrl::StrictMode);
    if (!url.isValid() || !base.isValid())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return std::nullopt;
    // Host and port are compared after parsing, and an address with a user name or password is
    // refused. port() is -1 on both sides when neither names one.
    if (url.host().isEmpty() || url.host() != base.host() || url.port() != base.port() || !url.userInfo().isEmpty())
        return std::nullopt;
    return url;
}

bool openAdminPage(const QString &path)
{
    const std::optional<QUrl> url = adminPageUrl(path);
    return url && Platform::openExternal(*url);
}

QString siteHostName()
{
    QString text = Api::baseURL();
    const qsizetype scheme = text.indexOf(QLatin1String("://"));
    if (scheme >= 0)
        text = text.mid(scheme + 3);
    return text;
}

} // namespace Window
