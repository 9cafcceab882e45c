#pragma once

// Pages of the school's web administration: a path on the service's own site,
// appended to the base URL. Only a path that starts with "/" (and not "//")
// is appended, so text from the server can never name another host.

#include <QString>
#include <QUrl>
#include <optional>

namespace Window {

// The base URL followed by `path`; absent when the path does not start with
// a single "/", or when the result is not a valid http(s) address on the
// base URL's host.
std::optional<QUrl> adminPageUrl(const QString &path);

// Opens adminPageUrl(path) in the default browser; false when there is none.
bool openAdminPage(const QString &path);

// The base URL's host and port without the scheme ("school.ru",
// "127.0.0.1:8765"), as the atlas names the site in its tooltips.
QString siteHostName();

} // namespace Window
