/*
 * Downloads media into memory under a byte limit, decodes data: URLs and pictures, and reads a
 * byte range of a remote file. Addresses given as text pass through mediaFetchURL() and URL
 * objects through checkedTarget() before fetchMedia() sends anything. fetchMedia() and peekMedia()
 * follow redirects themselves, one request per turn of a loop, so that each new address is tested
 * before it is contacted. Handlers on the running reply may abort it and leave the reason in a
 * shared flag; the coroutine reads that flag once the reply has finished, before it looks at the
 * network error the abort caused.
 */
#include "api/MediaFetch.h"

#include "api/Api.h"
#include "api/Transfer.h"

#include <QBuffer>
#include <QCoroNetworkReply>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRegularExpression>
#include <memory>

namespace Api {

namespace {

// Aborts `reply` when `cancel` fires, as abortOnCancel does, but from the
// event loop and not inside the caller's cancel(): a picture is cancelled
// while its widget goes (a window closing, a sign-out), and a request with a
// body aborted there finished inside that teardown and crashed it.
quint64 abortLaterOnCancel(const Cancellation &cancel, QNetworkReply *reply)
{
    // The reply may be deleted before the hook runs or between the hook and the queued call, so
    // the pointer is guarded at both steps. The caller must hand the returned id to removeHook()
    // once the reply has finished.
    return cancel.onCancel([guard = QPointer<QNetworkReply>(reply)] {
        if (guard)
            QMetaObject::invokeMethod(guard.data(), [guard] { abortIfRunning(guard); }, Qt::QueuedConnection);
    });
}

// Redirects followed in one fetch. The first request is hop 0, so hops 0 to 9 may redirect and a
// redirect answered at hop 10 is refused.
constexpr int kMaxMediaRedirects = 10;

bool isWeb(const QUrl &url)
{
    return url.isValid() && !url.isRelative() && !url.host().isEmpty()
        && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
}

// A URL object as the fetcher takes it (see mediaFetchURL for texts).
std::optional<QUrl> checkedTarget(const QUrl &url)
{
    if (!url.isValid())
        return std::nullopt;
    if (url.isRelative()) {
        // Only a plain server path: no authority ("//host"), no user part.
        const QString text = url.toString(QUrl::FullyEncoded);
        // "//host/x" is relative to QUrl yet names another host, so both the parsed authority and
        // the encoded text are tested. What is left, such as "/files/a.png", gets the service's
        // base address in mediaFetchURL().
        if (!url.authority().isEmpty() || !text.startsWith(QLatin1Char('/')) || text.startsWith(QLatin1String("//")))
            return std::nullopt;
        return mediaFetchURL(text);
    }
    if (!isWeb(url))
        return std::nullopt;
    return url;
}

const QString kRefused = QStringLiteral("Недопустимый адрес файла");
const QString kTooLarge = QStringLiteral("Файл слишком большой");

} // namespace

QString mediaTooLargeText()
{
    return kTooLarge;
}

bool isDataURL(const QString &text)
{
    return text.trimmed().startsWith(QLatin1String("data:"), Qt::CaseInsensitive);
}

// Decodes a data: URL, or throws ApiError when it is malformed or larger than maxBytes. For
// "data:image/png;base64,AAAA" the comma is at 21, the header is "image/png;base64", and the 4
// characters after the comma are estimated as 4 / 4 * 3 = 3 bytes. The estimate refuses a huge
// text before it is copied and decoded; the exact size is tested again at the end.
QByteArray decodeDataURL(const QString &text, qint64 maxBytes)
{
    const QString t = text.trimmed();
    const qsizetype comma = t.indexOf(QLatin1Char(','));
    if (!isDataURL(t) || comma < 0)
        throw ApiError(kRefused);
    const QString header = t.mid(5, comma - 5);
    const bool base64 = header.split(QLatin1Char(';')).contains(QLatin1String("base64"), Qt::CaseInsensitive);
    const qsizetype encoded = t.size() - comma - 1;
    // A base64 text is a third longer than its bytes; anything else is at least as long.
    if ((base64 ? encoded / 4 * 3 : encoded / 3) > maxBytes)
        throw ApiError(kTooLarge);
    // Percent escapes are undone before the base64 step, because "+", "/" and "=" may arrive as
    // "%2B", "%2F" and "%3D".
    QByteArray payload = QByteArray::fromPercentEncoding(t.mid(comma + 1).toLatin1());
    if (base64) {
        // Line breaks and spaces within the base64 text are allowed and removed first, since the
        // length test below counts characters in groups of four. An empty payload passes and gives
        // empty bytes.
        payload = payload.simplified().replace(' ', QByteArray());
        static const QRegularExpression strict(QStringLiteral("^[A-Za-z0-9+/]*={0,2}$"));
        if (payload.size() % 4 != 0 || !strict.match(QString::fromLatin1(payload)).hasMatch())
            throw ApiError(QStringLiteral("Файл повреждён"));
        const auto decoded = QByteArray::fromBase64Encoding(payload, QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            throw ApiError(QStringLiteral("Файл повреждён"));
        payload = *decoded;
    }
    if (payload.size() > maxBytes)
        throw ApiError(kTooLarge);
    return payload;
}

QImage decodePicture(const QByteArray &bytes, int coverSide)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize full = reader.size();
    // The picture is reduced while decoding so that its shorter side equals coverSide and the
    // longer one still covers the square: 4000x2000 with coverSide 100 is read as 200x100. Smaller
    // pictures are not enlarged. With coverSide 0, or when the format does not tell its size
    // beforehand, the picture is read at full size. Bytes that do not decode give a null image.
    if (coverSide > 0 && full.isValid() && std::min(full.width(), full.height()) > coverSide)
        reader.setScaledSize(full.scaled(coverSide, coverSide, Qt::KeepAspectRatioByExpanding));
    return reader.read();
}

std::optional<QUrl> mediaFetchURL(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    const QString t = text->trimmed();
    if (t.isEmpty())
        return std::nullopt;
    if (t.startsWith(QLatin1String("http://")) || t.startsWith(QLatin1String("https://"))) {
        const QUrl url(t, QUrl::StrictMode);
        return isWeb(url) ? std::optional<QUrl>(url) : std::nullopt;
    }
    // Browsers read "//host" and "/\host" as another host, so neither counts as a server path.
    // Bare names such as "a.png" are refused as well.
    if (!t.startsWith(QLatin1Char('/')) || t.startsWith(QLatin1String("//")) || t.startsWith(QLatin1String("/\\")))
        return std::nullopt;
    const QUrl url(baseURL() + t, QUrl::StrictMode);
    const QUrl base(baseURL());
    // The joined address is parsed and compared with the base once more, so a path cannot move the
    // request to another origin whatever it contains.
    if (!isWeb(url) || !sameOrigin(url, base))
        return std::nullopt;
    return url;
}

QCoro::Task<QByteArray> fetchMediaAddress(QString address, std::optional<QString> token, qint64 maxBytes,
                                          Cancellation cancel)
{
    cancel.check();
    // Data texts are decoded straight from the string, with no request made and no token used.
    if (isDataURL(address))
        co_return decodeDataURL(address, maxBytes);
    const std::optional<QUrl> url = mediaFetchURL(address);
    if (!url)
        throw ApiError(kRefused);
    co_return co_await fetchMedia(*url, std::move(token), maxBytes, std::move(cancel));
}

QCoro::Task<QByteArray> fetchMedia(QUrl url, std::optional<QString> token, qint64 maxBytes, Cancellation cancel)
{
    cancel.check();
    // FullyEncoded keeps the percent escapes in place, as decodeDataURL() undoes them itself; a
    // decoded form would be unescaped twice.
    if (url.scheme().compare(QLatin1String("data"), Qt::CaseInsensitive) == 0)
        co_return decodeDataURL(url.toString(QUrl::FullyEncoded), maxBytes);
    const std::optional<QUrl> target = checkedTarget(url);
    if (!target)
        throw ApiError(kRefused);
    QUrl current = *target;
    const QUrl service(baseURL());
    // The token is for the service alone; a fetch that carries it never leaves its origin.
    const bool withToken = token.has_value() && isWeb(service) && sameOrigin(current, service);

    bool sentAgain = false;
    for (int hop = 0;; ++hop) {
        QNetworkRequest nr(current);
        // With Qt following redirects itself, the headers set below could reach an address that
        // was not tested, so each redirect comes back to this loop.
        nr.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        nr.setTransferTimeout(kMediaTimeoutMs);
        if (withToken) {
            nr.setRawHeader("x-school-slug", schoolSlug().toUtf8());
            nr.setRawHeader("Authorization", "Bearer " + token->toUtf8());
        }
        // As every request of the service client (see readOnce): a transfer
        // cut at its connection's close then always ends with an error.
        QNetworkReply *const started = startOnce(network(), nr, "GET");
        QPointer<QNetworkReply> reply = started;
        auto tooLarge = std::make_shared<bool>(false);
        // The flag is set before the abort, because aborting ends the reply and the code after
        // co_await must find the reason already there. The limit itself is allowed: only more than
        // maxBytes stops the transfer.
        const auto overCap = [guard = QPointer<QNetworkReply>(started), tooLarge, maxBytes](qint64 bytes) {
            if (bytes > maxBytes && guard && guard->isRunning()) {
                *tooLarge = true;
                abortIfRunning(guard);
            }
        };
        // An announced length stops the transfer before the body arrives: with maxBytes 1000 and a
        // Content-Length of 5000 nothing more is waited for. The header may be missing, so the two
        // handlers below also count what really comes.
        QObject::connect(started, &QNetworkReply::metaDataChanged, started, [guard = QPointer<QNetworkReply>(started), overCap] {
            if (!guard)
                return;
            bool ok = false;
            const qint64 announced = guard->header(QNetworkRequest::ContentLengthHeader).toLongLong(&ok);
            if (ok)
                overCap(announced);
        });
        QObject::connect(started, &QNetworkReply::downloadProgress, started,
                         [overCap](qint64 received, qint64) { overCap(received); });
        QObject::connect(started, &QIODevice::readyRead, started, [guard = QPointer<QNetworkReply>(started), overCap] {
            if (guard)
                overCap(guard->bytesAvailable());
        });
        const quint64 hook = abortLaterOnCancel(cancel, started);
        // The reply can be destroyed while the coroutine waits, so from here on it is used only
        // through the QPointer. The hook is removed at once, as the request it would abort is
        // over.
        co_await reply.data();
        cancel.removeHook(hook);
        if (reply)
            reply->deleteLater();
        // Cancellation and the size limit both end in an aborted reply, so they are tested before
        // the transport error, which would otherwise hide the real reason.
        if (cancel.isCancelled())
            throw Cancelled();
        if (*tooLarge)
            throw ApiError(kTooLarge);
        if (!reply)
            throw Lumera::TransportError::fromNetwork(QNetworkReply::OperationCanceledError,
                                                      QStringLiteral("reply destroyed"));
        // Sent once more, as the pipeline does (see isReadToSendAgain).
        if (isReadToSendAgain(*reply) && !sentAgain) {
            sentAgain = true;
            // The decrement cancels the loop's ++hop, so the repeat does not use up a redirect.
            // sentAgain is not reset on a redirect: one repeat is allowed for the whole fetch.
            --hop;
            continue;
        }
        if (isTransportFailure(*reply))
            throw transportFailure(*reply);

        const QVariant statusAttr = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        const int status = statusAttr.isValid() ? statusAttr.toInt() : -1;
        const bool redirect = status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
        if (redirect) {
            const QByteArray location = reply->rawHeader("Location");
            // Location may be relative, so it is resolved against the address that answered, not
            // the first one. An empty header would resolve back to the same address and is refused
            // below.
            const QUrl next = current.resolved(QUrl::fromEncoded(location));
            if (location.isEmpty() || hop >= kMaxMediaRedirects || !isWeb(next)
                || (withToken && !sameOrigin(current, next)))
                throw ApiError(QStringLiteral("Файл недоступен: недопустимая переадресация"));
            current = next;
            continue;
        }
        if (!isSuccess(status))
            throw ApiError(QStringLiteral("Файл недоступен (%1)").arg(status));
        QByteArray body = reply->readAll();
        // The final size is tested on the bytes themselves, so the result keeps the limit even if
        // no handler stopped the transfer.
        if (body.size() > maxBytes)
            throw ApiError(kTooLarge);
        if (isIncomplete(*reply, status, body.size()))
            throw Lumera::TransportError::fromNetwork(Lumera::TransportError::kIncompleteAnswer,
                                                      QStringLiteral("body shorter than its Content-Length"));
        co_return body;
    }
}

namespace {
// The whole file's size an answer tells: "Content-Range: bytes a-b/size", or
// the length of a whole answer sent as it is stored.
qint64 toldSize(const QNetworkReply &reply, int status)
{
    bool ok = false;
    qint64 size = -1;
    if (status == 206) {
        const QByteArray range = reply.rawHeader("Content-Range").trimmed();
        const qsizetype slash = range.lastIndexOf('/');
        if (range.startsWith("bytes ") && slash > 0)
            size = range.mid(slash + 1).toLongLong(&ok);
    } else if (status == 200 && reply.rawHeader("Content-Encoding").isEmpty()) {
        size = reply.rawHeader("Content-Length").trimmed().toLongLong(&ok);
    }
    return ok && size >= 0 ? size : -1;
}
} // namespace

// Reads up to maxBytes starting at `from`, without the token and without cookies. A server may
// ignore Range and answer 200 with the file from its first byte, so the caller has to look at the
// returned status before placing the bytes at `from`.
QCoro::Task<MediaPeek> peekMedia(QUrl url, qint64 from, qint64 maxBytes, QDeadlineTimer deadline,
                                 Cancellation cancel, std::shared_ptr<qint64> received)
{
    cancel.check();
    if (!isWeb(url))
        throw ApiError(kRefused);
    QUrl current = url;
    bool sentAgain = false;
    maxBytes = std::max<qint64>(1, maxBytes);
    for (int hop = 0;; ++hop) {
        QNetworkRequest nr(current);
        nr.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        nr.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
        nr.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
        // Qt takes a timeout of 0 as no timeout at all, so a deadline that has just passed is
        // raised to 1 ms.
        nr.setTransferTimeout(int(std::clamp<qint64>(deadline.remainingTime(), 1, kMediaTimeoutMs)));
        // Both ends of a byte range are inclusive, hence the -1: from 100 with maxBytes 50 asks
        // for "bytes=100-149". A negative `from` counts as 0.
        nr.setRawHeader("Range", "bytes=" + QByteArray::number(std::max<qint64>(0, from)) + "-"
                                     + QByteArray::number(std::max<qint64>(0, from) + maxBytes - 1));
        QNetworkReply *const started = startOnce(network(), nr, "GET");
        QPointer<QNetworkReply> reply = started;
        // What came is kept as it comes; past what was asked the transfer ends.
        auto got = std::make_shared<QByteArray>();
        auto enough = std::make_shared<bool>(false);
        QObject::connect(started, &QIODevice::readyRead, started, [guard = QPointer<QNetworkReply>(started), got, enough, maxBytes] {
            if (!guard || *enough)
                return;
            const QVariant status = guard->attribute(QNetworkRequest::HttpStatusCodeAttribute);
            if (status.isValid() && !isSuccess(status.toInt()))
                return; // an error page: read at the end, not kept
            *got += guard->read(maxBytes - got->size());
            if (got->size() >= maxBytes) {
                *enough = true;
                abortIfRunning(guard);
            }
        });
        // The deadline is what matters here; the size is given as the largest qint64 because the
        // handler above already ends the transfer at maxBytes.
        const std::shared_ptr<const ReplyLimits> limits =
            limitReply(started, deadline, std::numeric_limits<qint64>::max());
        const quint64 hook = abortLaterOnCancel(cancel, started);
        co_await reply.data();
        cancel.removeHook(hook);
        if (reply)
            reply->deleteLater();
        // Takes what is still buffered after the last readyRead. After a deliberate abort there is
        // nothing more to take, and bodies of error statuses are left out as in the handler.
        if (reply && !*enough && reply->isOpen()) {
            const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
            if (!status.isValid() || isSuccess(status.toInt()))
                *got += reply->read(maxBytes - got->size());
        }
        // Added before anything below can throw and once per request, so the caller's total also
        // counts the bytes of cancelled, failed and repeated attempts.
        if (received)
            *received += got->size();
        if (cancel.isCancelled())
            throw Cancelled();
        if (!reply)
            throw Lumera::TransportError::fromNetwork(QNetworkReply::OperationCanceledError,
                                                      QStringLiteral("reply destroyed"));
        const QVariant statusAttr = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        const int status = statusAttr.isValid() ? statusAttr.toInt() : -1;
        // This has to precede the error tests: the transfer was aborted on purpose, so the reply
        // carries an error although the wanted bytes are here. The third value is false, as the
        // answer was cut at the limit; below it is true, as the body ended by itself.
        if (*enough)
            co_return MediaPeek{status, *got, false, toldSize(*reply, status)};
        throwIfLimitPassed(*limits);
        if (isReadToSendAgain(*reply) && !sentAgain) {
            sentAgain = true;
            --hop;
            continue;
        }
        if (isTransportFailure(*reply))
            throw transportFailure(*reply);
        const bool redirect = status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
        if (redirect) {
            const QByteArray location = reply->rawHeader("Location");
            const QUrl next = current.resolved(QUrl::fromEncoded(location));
            // As a browser refuses mixed content: what began on https stays there.
            if (location.isEmpty() || hop >= kMaxMediaRedirects || !isWeb(next)
                || (current.scheme() == QLatin1String("https") && next.scheme() != QLatin1String("https")))
                throw ApiError(QStringLiteral("Файл недоступен: недопустимая переадресация"));
            current = next;
            continue;
        }
        if (!isSuccess(status))
            throw ApiError(QStringLiteral("Файл недоступен (%1)").arg(status));
        // An answer that broke off early is thrown as a transport error, so that its part is not
        // returned as a body that ended by itself.
        if (isIncomplete(*reply, status, got->size()))
            throw Lumera::TransportError::fromNetwork(Lumera::TransportError::kIncompleteAnswer,
                                                      QStringLiteral("body shorter than its Content-Length"));
        co_return MediaPeek{status, *got, true, toldSize(*reply, status)};
    }
}

} // namespace Api
