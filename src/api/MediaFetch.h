#pragma once

// The one fetcher of remote images and media (avatars, pictures, files).
// Only http(s) addresses are loaded; a server path that starts with a single
// "/" is taken on the service's own host. The bearer token goes only to the
// service's own origin, and while it is sent redirects stay within that
// origin. Only a 2xx answer is returned, and the body is capped. A "data:"
// address is decoded here, under the same cap, and never leaves the machine.

#include "api/Cancel.h"

#include <QByteArray>
#include <QCoroTask>
#include <QDeadlineTimer>
#include <QImage>
#include <QString>
#include <QUrl>
#include <memory>
#include <optional>

namespace Api {

inline constexpr qint64 kMaxImageBytes = 10LL * 1024 * 1024;
inline constexpr int kMediaTimeoutMs = 20000;

// A server-given media address as the fetcher takes it: trimmed; an absolute
// http(s) address with a host stays; a path that starts with one "/" is put
// after the base URL; anything else ("//host", "@host", a bare name, other
// schemes) gives absent.
std::optional<QUrl> mediaFetchURL(const std::optional<QString> &text);

// What a fetch over its cap fails with (the server did answer with a body).
QString mediaTooLargeText();

bool isDataURL(const QString &text);
// The bytes a "data:" address carries (base64 or percent-encoded). Throws
// ApiError when it is malformed or carries more than `maxBytes`.
QByteArray decodeDataURL(const QString &text, qint64 maxBytes);

// The picture `bytes` hold, or a null image. With `coverSide` above zero, a
// larger picture is decoded smaller, its aspect kept, to the least size that
// still covers a square of `coverSide` pixels: all that a picture shown at
// most that large (an avatar) needs. A picture is never enlarged.
QImage decodePicture(const QByteArray &bytes, int coverSide = 0);

// The body of `url` (checked and resolved as mediaFetchURL does; a "data:"
// address decoded locally). Throws ApiError for a refused address, a refused
// redirect, a status outside 200..299, a broken "data:" address or a body over
// `maxBytes`; Lumera::TransportError for a network failure or a cut-off body;
// Cancelled when `cancel` fires. A transfer cut before its end (a chunked body
// without its last chunk, a length not met, a reset) is a failed transfer,
// never a shorter body.
QCoro::Task<QByteArray> fetchMedia(QUrl url, std::optional<QString> token, qint64 maxBytes,
                                   Cancellation cancel = {});
// The same for a server-given address text (see mediaFetchURL).
QCoro::Task<QByteArray> fetchMediaAddress(QString address, std::optional<QString> token, qint64 maxBytes,
                                          Cancellation cancel = {});

// The first bytes of a media address, as a look at a stream takes them.
struct MediaPeek {
    int status = 0;
    QByteArray bytes; // at most the bytes asked for
    bool whole = false; // the answer ended within them
    qint64 total = -1;  // the whole file's size as the answer tells it (its range's, or its
                        // length when sent whole and unencoded); -1 when it tells none
};
// Up to `maxBytes` of `url` from byte `from` on (a range request; a server
// that ignores the range answers from the start), all by one `deadline`.
// No token, no cookie; redirects followed within http(s), never from https
// to http. Throws as fetchMedia does (a status outside 200..299, a refused
// address or redirect, a transfer cut short of what was asked or of the
// answer's end), the deadline as the transfer's time-out. `received`, when
// given, counts the body bytes that came, also those of a transfer that failed.
QCoro::Task<MediaPeek> peekMedia(QUrl url, qint64 from, qint64 maxBytes, QDeadlineTimer deadline,
                                 Cancellation cancel, std::shared_ptr<qint64> received = nullptr);

} // namespace Api
