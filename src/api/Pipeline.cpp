#include "api/Api.h"

#include "base/Config.h"
#include "api/ObjectAnswer.h"
#include "api/TokenRejections.h"
#include "api/Transfer.h"
#include "api/WriteCheck.h"
#include "base/PercentEncoding.h"

#include <QBuffer>
#include <QCoroNetworkReply>
#include <QHttpMultiPart>
#include <QIODevice>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSslError>
#include <QTimer>
#include <QUuid>
#include <algorithm>

namespace Api {

QString baseURL()
{
    return Lumera::Config::instance().baseURL;
}

QString schoolSlug()
{
    return Lumera::Config::instance().schoolSlug;
}

QString segment(const QString &value)
{
    // "." and ".." would be resolved away by the URL and reach another path.
    if (value == QLatin1String(".") || value == QLatin1String(".."))
        throw ApiError(QStringLiteral("Недопустимое значение в адресе запроса"));
    return Lumera::encodePathSegment(value);
}

QString withQuery(const QString &path, const QueryItems &query)
{
    if (query.isEmpty())
        return path;
    QString out = path;
    out += QLatin1Char('?');
    bool first = true;
    for (const auto &item : query) {
        if (!first)
            out += QLatin1Char('&');
        first = false;
        out += Lumera::encodeQueryComponent(item.first);
        out += QLatin1Char('=');
        out += Lumera::encodeQueryComponent(item.second);
    }
    return out;
}

QByteArray Response::header(const QByteArray &name) const
{
    for (const auto &h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    return QByteArray();
}

QUrl requestUrl(const QString &path)
{
    const QUrl url(baseURL() + path, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative() || url.host().isEmpty()
        || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
        throw ApiError(QStringLiteral("Неверный адрес сервиса"));
    return url;
}

Request request(const QString &path, const std::optional<QString> &token)
{
    requestUrl(path); // validates now, before anything is sent
    Request r;
    r.path = path;
    r.token = token;
    return r;
}

TokenRejections &TokenRejections::instance()
{
    static TokenRejections *rejections = new TokenRejections();
    return *rejections;
}

void TokenRejections::report(const QString &token)
{
    ++m_reported;
    QMetaObject::invokeMethod(
        this, [this, token] { Q_EMIT rejected(token); }, Qt::QueuedConnection);
}

namespace {
// The network thread's own manager, on that thread; null on every other.
thread_local QNetworkAccessManager *t_threadNetwork = nullptr;
} // namespace

namespace {

// The reply property that keeps why its certificate was refused (see
// transportFailure()).
constexpr char kTlsRefusal[] = "lumeraTlsRefusal";

using TlsRefusal = Lumera::TransportError::TlsRefusal;

// The one reason a user can act on, when a certificate fails for several.
TlsRefusal refusalOf(const QList<QSslError> &errors)
{
    bool expired = false, notYetValid = false, mismatch = false, untrusted = false;
    for (const QSslError &e : errors) {
        switch (e.error()) {
        case QSslError::NoError:
            break;
        case QSslError::CertificateExpired:
            expired = true;
            break;
        case QSslError::CertificateNotYetValid:
            notYetValid = true;
            break;
        case QSslError::HostNameMismatch:
            mismatch = true;
            break;
        default: // an unknown issuer, self-signed, revoked, a broken chain
            untrusted = true;
            break;
        }
    }
    if (untrusted)
        return TlsRefusal::untrusted;
    if (expired)
        return TlsRefusal::expired;
    if (notYetValid)
        return TlsRefusal::notYetValid;
    if (mismatch)
        return TlsRefusal::nameMismatch;
    return TlsRefusal::unknown;
}

// Every request of the service client goes out over HTTP/1.1, also where the
// server offers HTTP/2. Qt 6.4's HTTP/2 handler strands requests once the
// server says GOAWAY (at every reload of a web server in front of the
// service, and after its keep-alive limit of requests on a connection): it
// opens no new connection while any stream of the old one is open (the
// event stream never ends, so every later request waited for ever), and a
// request started while the old connection still finishes its streams is
// never sent at all. Over HTTP/1.1 each request has a connection of its own,
// and a closed one is simply replaced.
class ServiceNetwork final : public QNetworkAccessManager {
protected:
    QNetworkReply *createRequest(Operation op, const QNetworkRequest &request, QIODevice *outgoingData) override
    {
        QNetworkRequest http1(request);
        http1.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
        return QNetworkAccessManager::createRequest(op, http1, outgoingData);
    }
};

} // namespace

QNetworkAccessManager *newNetworkManager()
{
    auto *m = new ServiceNetwork();
    m->setAutoDeleteReplies(false);
    // Redirects are followed by send() itself, within one origin.
    m->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    // Qt tells the certificate's faults only here; the reply keeps them for
    // its failure's text. They are never ignored.
    QObject::connect(m, &QNetworkAccessManager::sslErrors, m, [](QNetworkReply *reply, const QList<QSslError> &errors) {
        reply->setProperty(kTlsRefusal, int(refusalOf(errors)));
    });
    return m;
}

void setThreadNetwork(QNetworkAccessManager *manager)
{
    t_threadNetwork = manager;
}

namespace {
QNetworkAccessManager *g_guiNetwork = nullptr;
}

QNetworkAccessManager &network()
{
    if (t_threadNetwork)
        return *t_threadNetwork;
    if (!g_guiNetwork)
        g_guiNetwork = newNetworkManager();
    return *g_guiNetwork;
}

void stopNetwork()
{
    if (!g_guiNetwork)
        return;
    // Each transfer ends now (its call resumes with the abort, and may start
    // another, which ends the same way), then the manager goes, and with it
    // the thread Qt runs its connections on: no TLS handshake is left
    // running while the process exits.
    for (int round = 0; round < 4; ++round) {
        const QList<QNetworkReply *> replies = g_guiNetwork->findChildren<QNetworkReply *>();
        if (replies.isEmpty())
            break;
        for (const QPointer<QNetworkReply> &reply : QList<QPointer<QNetworkReply>>(replies.begin(), replies.end()))
            if (reply)
                abortIfRunning(reply);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    delete std::exchange(g_guiNetwork, nullptr);
}

bool sameOrigin(const QUrl &a, const QUrl &b)
{
    return a.scheme() == b.scheme() && a.host().compare(b.host(), Qt::CaseInsensitive) == 0
        && a.port(a.scheme() == QLatin1String("https") ? 443 : 80)
        == b.port(b.scheme() == QLatin1String("https") ? 443 : 80);
}

namespace {

QNetworkRequest makeNetworkRequest(const Request &r, const QUrl &url)
{
    QNetworkRequest nr(url);
    nr.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    nr.setTransferTimeout(effectiveTimeout(r.timeoutMs));
    nr.setRawHeader("x-school-slug", schoolSlug().toUtf8());
    if (r.token)
        nr.setRawHeader("Authorization", "Bearer " + r.token->toUtf8());
    if (!r.contentType.isEmpty())
        nr.setRawHeader("Content-Type", r.contentType);
    for (const auto &h : r.headers)
        nr.setRawHeader(h.first, h.second);
    return nr;
}

// Reads are safe to repeat; everything else changes something on the server.
bool isWrite(const QByteArray &method)
{
    return method != "GET" && method != "HEAD" && method != "OPTIONS";
}

// See readOnce(): rewinding is refused, whatever was read so far.
class ReadOnceBody final : public QIODevice {
public:
    ReadOnceBody(QIODevice *inner, QObject *parent)
        : QIODevice(parent), m_inner(inner), m_size(std::max<qint64>(0, inner->size() - inner->pos()))
    {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    bool isSequential() const override { return false; }
    qint64 size() const override { return m_size; }
    bool reset() override { return false; }
    bool seek(qint64 to) override { return to == pos() && QIODevice::seek(to); }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const qint64 left = m_size - pos();
        if (left <= 0)
            return 0;
        return m_inner->read(data, std::min(maxSize, left));
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QIODevice *m_inner;
    const qint64 m_size;
};

// Sends `once` (a readOnce body) as the request's body; the reply owns it.
QNetworkReply *sendOwningBody(QNetworkAccessManager &manager, const QNetworkRequest &request, const QByteArray &method,
                              QIODevice *once)
{
    QNetworkReply *reply = manager.sendCustomRequest(request, method, once);
    if (reply)
        once->setParent(reply);
    else
        delete once;
    return reply;
}

QNetworkReply *start(const QByteArray &method, const QNetworkRequest &nr, const QByteArray &body,
                     QIODevice *device, QHttpMultiPart *multipart)
{
    QNetworkAccessManager &nam = network();
    if (multipart) // its parts are read once (uploads build them with readOnce)
        return nam.sendCustomRequest(nr, method, multipart);
    // Every request goes out with a body that cannot be sent twice, an empty
    // one too (see readOnce): a write is never stored twice, and a read whose
    // connection closed is never finished by Qt as if its answer were whole.
    if (!device)
        return startOnce(nam, nr, method, body);
    return sendOwningBody(nam, nr, method, readOnce(device, nullptr));
}

constexpr int kMaxRedirects = 10;
// The statuses a gateway in front of the service answers with (a web server,
// a proxy, a CDN: 520-524 are a CDN's, 524 meaning the service took the
// request and did not answer in time).
bool isGatewayStatus(int status)
{
    return status == 502 || status == 503 || status == 504 || (status >= 520 && status <= 524);
}

// The answer's "message", where its body is a JSON object holding one as text.
std::optional<QString> messageIn(const QByteArray &body)
{
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    if (!doc.isObject())
        return std::nullopt;
    const QJsonValue message = doc.object().value(QLatin1String("message"));
    if (!message.isString() || message.toString().trimmed().isEmpty())
        return std::nullopt;
    return message.toString();
}

// A write's status that tells nothing of the write. A gateway's status says
// only that the answer did not come through, whatever its body (some answer
// in JSON with a "message" of their own, so a body cannot tell a gateway's
// answer from the service's): the service may have the write (a time-out on
// the way back, a service that stores and then fails), so its outcome is
// unknown, as after a lost connection, and the write check settles it. The
// answer's message, where it has one, is the failure's text once the check
// finds the write not stored. A 413 from a web server's body limit says why
// in words.
void throwIfNotTheServicesAnswer(const Response &resp)
{
    if (isGatewayStatus(resp.status))
        throw Lumera::TransportError::gateway(resp.status, messageIn(resp.body));
    if (resp.status == 413 && !messageIn(resp.body))
        throw ApiError(kTooLargeText, 413);
}

} // namespace

QIODevice *readOnce(QIODevice *inner, QObject *parent)
{
    return new ReadOnceBody(inner, parent);
}

QNetworkReply *startOnce(QNetworkAccessManager &manager, const QNetworkRequest &request, const QByteArray &method,
                         const QByteArray &body)
{
    auto *buffer = new QBuffer();
    buffer->setData(body);
    buffer->open(QIODevice::ReadOnly);
    QIODevice *once = readOnce(buffer, nullptr);
    buffer->setParent(once);
    return sendOwningBody(manager, request, method, once);
}

namespace {

// The answer's end is its connection's close: no length, no chunks, and no
// compression (whose length Qt does not show).
bool endsAtClose(const QNetworkReply &reply)
{
    const QByteArray encoding = reply.rawHeader("Content-Encoding").trimmed().toLower();
    return reply.rawHeader("Content-Length").trimmed().isEmpty()
        && !reply.rawHeader("Transfer-Encoding").toLower().contains("chunked")
        && (encoding.isEmpty() || encoding == "identity");
}

bool isRead(const QNetworkReply &reply)
{
    QByteArray method;
    switch (reply.operation()) {
    case QNetworkAccessManager::GetOperation: return true;
    case QNetworkAccessManager::HeadOperation: return true;
    case QNetworkAccessManager::CustomOperation:
        method = reply.request().attribute(QNetworkRequest::CustomVerbAttribute).toByteArray();
        return !isWrite(method);
    default: return false;
    }
}

// Qt answers a 307 or 308 to a body it cannot send again with the error of a
// refused re-send too, once the whole answer is in.
bool isRedirectRefusingTheBody(const QNetworkReply &reply)
{
    const int status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    return reply.error() == QNetworkReply::ContentReSendError && (status == 307 || status == 308);
}

} // namespace

bool isReadToSendAgain(const QNetworkReply &reply)
{
    if (!isRead(reply))
        return false;
    if (reply.error() == QNetworkReply::ContentReSendError)
        return !isRedirectRefusingTheBody(reply);
    // Closed (or reset) in the middle of an answer that had begun.
    return reply.error() == QNetworkReply::RemoteHostClosedError
        && reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
}

bool isTransportFailure(const QNetworkReply &reply)
{
    const QNetworkReply::NetworkError error = reply.error();
    if (error == QNetworkReply::NoError)
        return false;
    // The connection closed and Qt would have sent the request again (see
    // readOnce), wherever the answer was (a read has been sent once more
    // before this, see isReadToSendAgain). Only an answer that ends at the
    // close is whole then: one with a length or chunks ends before it. A
    // read's 307 or 308 is whole too.
    if (error == QNetworkReply::ContentReSendError) {
        if (!reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
            return true;
        if (isRead(reply) && isRedirectRefusingTheBody(reply))
            return false;
        return !endsAtClose(reply);
    }
    // Qt also reports a complete answer's 4xx/5xx status as an error (400 as
    // an invalid operation, 407 as proxy authentication); such an answer is a
    // status, not a failure of the transport.
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid() || status.toInt() < 400)
        return true;
    const bool statusError = (error >= QNetworkReply::ContentAccessDenied && error <= QNetworkReply::UnknownContentError)
        || (error >= QNetworkReply::InternalServerError && error <= QNetworkReply::UnknownServerError)
        || error == QNetworkReply::ProtocolInvalidOperationError
        || error == QNetworkReply::ProxyAuthenticationRequiredError;
    return !statusError;
}

bool isIncomplete(const QNetworkReply &reply, int status, qsizetype bodySize)
{
    if (status == 204 || status == 304 || (status >= 100 && status < 200))
        return false;
    const QByteArray encoding = reply.rawHeader("Content-Encoding").trimmed().toLower();
    if (!encoding.isEmpty() && encoding != "identity")
        return false; // the length counts the compressed bytes
    const QByteArray length = reply.rawHeader("Content-Length").trimmed();
    if (length.isEmpty())
        return false;
    bool ok = false;
    const qint64 announced = length.toLongLong(&ok);
    return ok && bodySize < announced;
}

namespace {

TlsRefusal tlsRefusal(const QNetworkReply &reply)
{
    const QVariant certificate = reply.property(kTlsRefusal);
    if (certificate.isValid() && TlsRefusal(certificate.toInt()) != TlsRefusal::unknown)
        return TlsRefusal(certificate.toInt());
    // No certificate fault: the handshake itself failed. OpenSSL names a
    // version the other side refused so ("tlsv1 alert protocol version",
    // "unsupported protocol").
    const QString said = reply.errorString();
    if (said.contains(QLatin1String("protocol version"), Qt::CaseInsensitive)
        || said.contains(QLatin1String("unsupported protocol"), Qt::CaseInsensitive))
        return TlsRefusal::protocol;
    return TlsRefusal::unknown;
}

} // namespace

Lumera::TransportError transportFailure(const QNetworkReply &reply)
{
    QNetworkReply::NetworkError code = reply.error();
    if (code == QNetworkReply::SslHandshakeFailedError)
        return Lumera::TransportError::fromNetwork(code, reply.errorString(), tlsRefusal(reply));
    // Our own replies are aborted only through their Cancellation (handled
    // before this); any other abort is the transfer time-out's.
    if (code == QNetworkReply::OperationCanceledError)
        code = QNetworkReply::TimeoutError;
    // A write's body refused to be sent again (see readOnce): the connection
    // closed after the request went out and before any byte of the answer.
    if (code == QNetworkReply::ContentReSendError)
        code = QNetworkReply::RemoteHostClosedError;
    return Lumera::TransportError::fromNetwork(code, reply.errorString());
}

void abortIfRunning(QNetworkReply *reply)
{
    if (reply && reply->isRunning() && reply->error() == QNetworkReply::NoError)
        reply->abort();
}

namespace {

// Reads what waits in `from` straight onto the end of `body`, without a
// temporary of its own (readAll() would make one as large as what waits).
void appendWaiting(QByteArray &body, QIODevice &from)
{
    const qint64 waiting = from.bytesAvailable();
    if (waiting <= 0)
        return;
    const qsizetype at = body.size();
    body.resize(at + waiting);
    const qint64 got = from.read(body.data() + at, waiting);
    body.resize(at + std::max<qint64>(got, 0));
}

} // namespace

std::shared_ptr<const ReplyLimits> limitReply(QNetworkReply *reply, QDeadlineTimer deadline, qint64 maxBytes,
                                              bool collect)
{
    auto limits = std::make_shared<ReplyLimits>();
    if (!reply)
        return limits;
    if (!deadline.isForever()) {
        auto *timer = new QTimer(reply);
        timer->setSingleShot(true);
        QObject::connect(timer, &QTimer::timeout, reply, [reply, limits] {
            if (!reply->isRunning() || reply->error() != QNetworkReply::NoError)
                return; // finished, or finishing with its own failure
            limits->deadlinePassed = true;
            reply->abort();
        });
        timer->start(std::chrono::milliseconds(std::max<qint64>(0, deadline.remainingTime())));
    }
    auto tooLarge = [reply, limits] {
        if (limits->tooLarge)
            return;
        limits->tooLarge = true;
        abortIfRunning(reply);
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, maxBytes, tooLarge, limits, collect] {
        bool ok = false;
        const qint64 announced = reply->rawHeader("Content-Length").trimmed().toLongLong(&ok);
        if (ok && announced > maxBytes)
            tooLarge();
        else if (ok && collect && announced > limits->body.capacity())
            limits->body.reserve(announced); // a compressed answer's length is a start
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, maxBytes, tooLarge, limits, collect] {
        if (limits->tooLarge)
            return;
        // What was collected and what waits in the reply.
        if (limits->body.size() + reply->bytesAvailable() > maxBytes)
            tooLarge();
        else if (collect)
            appendWaiting(limits->body, *reply);
    });
    return limits;
}

void throwIfLimitPassed(const ReplyLimits &limits)
{
    if (limits.tooLarge)
        throw Lumera::TransportError::fromNetwork(Lumera::TransportError::kAnswerTooLarge,
                                                  QStringLiteral("answer larger than the call accepts"));
    if (limits.deadlinePassed)
        throw Lumera::TransportError::fromNetwork(QNetworkReply::TimeoutError,
                                                  QStringLiteral("the call passed its deadline"));
}

quint64 abortOnCancel(const Cancellation &cancel, QNetworkReply *reply)
{
    QPointer<QNetworkReply> guard(reply);
    return cancel.onCancel([guard] { abortIfRunning(guard); });
}

QCoro::Task<Response> send(Request r)
{
    r.cancel.check();
    QUrl url = requestUrl(r.path);
    QByteArray method = r.method;
    QByteArray body = r.body;
    const int deadlineMs = r.deadlineMs > 0 ? r.deadlineMs
        : (r.bodyDevice || r.multipart)     ? kUploadDeadlineMs
                                            : kDefaultDeadlineMs;
    const QDeadlineTimer deadline(deadlineMs);
    int redirects = 0;
    bool sentAgain = false;
    for (;;) {
        QNetworkRequest nr = makeNetworkRequest(r, url);
        QPointer<QNetworkReply> reply = start(method, nr, body, r.bodyDevice.get(), r.multipart.get());
        const quint64 hook = abortOnCancel(r.cancel, reply);
        const std::shared_ptr<const ReplyLimits> limits = limitReply(reply, deadline, r.maxAnswerBytes, true);
        co_await reply.data();
        r.cancel.removeHook(hook);
        if (r.cancel.isCancelled()) {
            if (reply)
                reply->deleteLater();
            throw Cancelled();
        }
        if (!reply)
            throw Lumera::TransportError::fromNetwork(QNetworkReply::OperationCanceledError,
                                                      QStringLiteral("reply destroyed"));
        if (limits->tooLarge || limits->deadlinePassed) {
            reply->deleteLater();
            throwIfLimitPassed(*limits);
        }

        const QVariant statusAttr = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // What may be sent again is decided here, and only here: Qt itself
        // sends nothing twice (see readOnce). A read whose connection closed
        // where Qt would have sent it again (before its answer, or in the
        // middle of an answer that raced the request) is sent once more: a
        // read is safe to repeat, and what it read is not known whole. A write
        // never is: its close is an unknown outcome for the write check.
        if (isReadToSendAgain(*reply) && !isWrite(method) && !r.bodyDevice && !sentAgain) {
            sentAgain = true;
            reply->deleteLater();
            continue;
        }
        // A read's 307 or 308 (whole, see isTransportFailure) is followed below.
        if (isTransportFailure(*reply)) {
            const Lumera::TransportError failure = transportFailure(*reply);
            reply->deleteLater();
            throw failure;
        }

        Response resp;
        resp.status = statusAttr.isValid() ? statusAttr.toInt() : -1;
        resp.body = std::move(limits->body);
        appendWaiting(resp.body, *reply);
        if (isIncomplete(*reply, resp.status, resp.body.size())) {
            reply->deleteLater();
            throw Lumera::TransportError::fromNetwork(Lumera::TransportError::kIncompleteAnswer,
                                                      QStringLiteral("body shorter than its Content-Length"));
        }
        for (const auto &pair : reply->rawHeaderPairs())
            resp.headers.append(pair);
        const QByteArray location = reply->rawHeader("Location");
        reply->deleteLater();
        if (resp.status == 401 && r.token)
            TokenRejections::instance().report(*r.token);
        if (isWrite(method) && !r.ownStatusWords)
            throwIfNotTheServicesAnswer(resp);

        const bool redirect = resp.status == 301 || resp.status == 302 || resp.status == 303
            || resp.status == 307 || resp.status == 308;
        if (!redirect || location.isEmpty() || redirects >= kMaxRedirects)
            co_return resp;
        const QUrl next = url.resolved(QUrl::fromEncoded(location));
        if (!next.isValid() || !sameOrigin(url, next))
            co_return resp; // never carry the credentials to another origin
        const bool keepsMethod = resp.status == 307 || resp.status == 308;
        if (keepsMethod && (r.bodyDevice || r.multipart))
            co_return resp; // a streamed body cannot be sent twice
        if (!keepsMethod && method != "GET" && method != "HEAD") {
            method = "GET";
            body.clear();
            r.contentType.clear();
            r.bodyDevice.reset();
            r.multipart.reset();
        }
        url = next;
        ++redirects;
    }
}

QString newRowId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

void ensureOK(const Response &response)
{
    if (isSuccess(response.status))
        return;
    throw ApiError(QStringLiteral("Ошибка сервера (%1)").arg(response.status), response.status);
}

bool refusesSignIn(const std::exception &failure)
{
    const auto *refused = dynamic_cast<const ApiError *>(&failure);
    return refused && refused->status() == 401;
}


QCoro::Task<void> postJSON(QString path, QJsonObject body, QString token)
{
    Request r = request(path, token);
    r.method = "POST";
    r.contentType = "application/json";
    r.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    const Response resp = co_await send(std::move(r));
    if (isSuccess(resp.status))
        co_return;
    const QJsonDocument doc = QJsonDocument::fromJson(resp.body);
    if (doc.isObject()) {
        const QJsonValue message = doc.object().value(QLatin1String("message"));
        if (message.isString())
            throw ApiError(message.toString(), resp.status);
    }
    throw ApiError(QStringLiteral("Ошибка (%1)").arg(resp.status), resp.status);
}

QJsonValue parseBody(const QByteArray &body, ScalarRoot scalar)
{
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &err);
    if (err.error == QJsonParseError::NoError) {
        if (doc.isObject())
            return doc.object();
        return doc.array();
    }
    if (scalar == ScalarRoot::EmptyObject) {
        // Qt rejects a top-level scalar; read it as the only element of an array.
        QJsonParseError inner;
        const QJsonDocument wrapped = QJsonDocument::fromJson("[" + body + "]", &inner);
        if (inner.error == QJsonParseError::NoError && wrapped.array().size() == 1)
            return wrapped.array().at(0);
    }
    throw Lumera::JsonError::unreadable(err.errorString());
}

QJsonObject parseObject(const QByteArray &body, ScalarRoot scalar)
{
    const QJsonValue v = parseBody(body, scalar);
    return v.isObject() ? v.toObject() : QJsonObject();
}

QCoro::Task<std::optional<QJsonObject>> objectAnswer(Request request)
{
    const Response resp = co_await send(std::move(request));
    if (!isSuccess(resp.status))
        co_return std::nullopt;
    const QJsonValue body = parseBody(resp.body);
    if (!body.isObject())
        co_return std::nullopt;
    co_return body.toObject();
}

QCoro::Task<QList<QJsonObject>> jsonItems(QString path, QueryItems query, QString token)
{
    QString full = path;
    if (!query.isEmpty()) {
        const qsizetype q = full.indexOf(QLatin1Char('?'));
        if (q >= 0)
            full.truncate(q);
        full = withQuery(full, query);
    }
    Request r = request(full, token);
    const Response resp = co_await send(std::move(r));
    ensureOK(resp);
    const QJsonObject root = parseObject(resp.body, ScalarRoot::ParseError);
    const QJsonValue items = root.value(QLatin1String("items"));
    QList<QJsonObject> out;
    if (!items.isArray())
        co_return out;
    const QJsonArray arr = items.toArray();
    out.reserve(arr.size());
    for (const QJsonValue &v : arr) {
        if (!v.isObject())
            co_return QList<QJsonObject>();
        out.append(v.toObject());
    }
    co_return out;
}

std::optional<QUrl> mediaURL(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    const QString t = text->trimmed();
    if (t.isEmpty())
        return std::nullopt;
    QString full = t;
    if (!t.startsWith(QLatin1String("http://")) && !t.startsWith(QLatin1String("https://"))
        && t.startsWith(QLatin1Char('/')))
        full = baseURL() + t;
    const QUrl url(full, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

} // namespace Api
