#pragma once

// The one fetcher of remote images and media (avatars, pictures, files).
// Only http(s) addresses are loaded; a server path that starts with a single
// "/" is taken on the service's own host. The bearer token goes only to the
// service's own origin, and while it is sent redirects stay within that
// origin. Only a 2xx answer is returned, and the body is capped.

#include "api/Cancel.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <QUrl>
#include <optional>

namespace Api {

inline constexpr qint64 kMaxImageBytes = 10LL * 1024 * 1024;
inline constexpr int kMediaTimeoutMs = 20000;

// A server-given media address as the fetcher takes it: trimmed; an absolute
// http(s) address with a host stays; a path that starts with one "/" is put
// after the base URL; anything else ("//host", "@host", a bare name, other
// schemes) gives absent.
std::optional<QUrl> mediaFetchURL(const std::optional<QString> &text);

// The body of `url` (checked and resolved as mediaFetchURL does). Throws
// ApiError for a refused address, a refused redirect, a status outside
// 200..299 or a body over `maxBytes`; Lumera::TransportError for a network
// failure or a cut-off body; Cancelled when `cancel` fires.
QCoro::Task<QByteArray> fetchMedia(QUrl url, std::optional<QString> token, qint64 maxBytes,
                                   Cancellation cancel = {});

} // namespace Api
