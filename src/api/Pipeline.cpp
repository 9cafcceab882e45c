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
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <QUuid>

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
    QMetaObject::invokeMethod(
        this, [this, token] { Q_EMIT rejected(token); }, Qt::QueuedConnection);
}

namespace {
// The network thread's own manager, on that thread; null on every other.
thread_local QNetworkAccessManager *t_threadNetwork = nullptr;
} // namespace

QNetworkAccessManager *newNetworkManager()
{
    auto *m = new QNetworkAccessManager();
    m->setAutoDeleteReplies(false);
    // Redirects are followed by send() itself, within one origin.
    m->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    return m;
}

void setThreadNetwork(QNetworkAccessManager *manager)
{
    t_threadNetwork = manager;
}

QNetworkAccessManager &network()
{
    if (t_threadNetwork)
        return *t_threadNetwork;
    static QNetworkAccessManager *manager = newNetworkManager();
    return *manager;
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

QNetworkReply *start(const QByteArray &method, const QNetworkRequest &nr, const QByteArray &body,
                     QIODevice *device, QHttpMultiPart *multipart)
{
    QNetworkAccessManager &nam = network();
    if (multipart) // its parts are read once (uploads build them with readOnce)
        return nam.sendCustomRequest(nr, method, multipart);
    // Every request goes out with a body that cannot be sent twice, an empty
    // one too (see readOnce): a write is never stored twice, and a read whose
    // connection closed is never finished by Qt as if its answer were whole.
    QIODevice *once = nullptr;
    if (device) {
        once = readOnce(device, nullptr);
    } else {
        auto *buffer = new QBuffer();
        buffer->setData(body);
        buffer->open(QIODevice::ReadOnly);
        once = readOnce(buffer, nullptr);
        buffer->setParent(once);
    }
    QNetworkReply *reply = nam.sendCustomRequest(nr, method, once);
    if (reply)
        once->setParent(reply);
    else
        delete once;
    return reply;
}

constexpr int kMaxRedirects = 10;

} // namespace

QIODevice *readOnce(QIODevice *inner, QObject *parent)
{
    return new ReadOnceBody(inner, parent);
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

} // namespace

bool isTransportFailure(const QNetworkReply &reply)
{
    const QNetworkReply::NetworkError error = reply.error();
    if (error == QNetworkReply::NoError)
        return false;
    // The connection closed and Qt would have sent the request again (see
    // readOnce), wherever the answer was. Only an answer that ends at the
    // close is whole then: one with a length or chunks ends before it.
    if (error == QNetworkReply::ContentReSendError)
        return !reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid() || !endsAtClose(reply);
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

Lumera::TransportError transportFailure(const QNetworkReply &reply)
{
    QNetworkReply::NetworkError code = reply.error();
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

std::shared_ptr<const ReplyLimits> limitReply(QNetworkReply *reply, QDeadlineTimer deadline, qint64 maxBytes)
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
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, maxBytes, tooLarge] {
        bool ok = false;
        const qint64 announced = reply->rawHeader("Content-Length").trimmed().toLongLong(&ok);
        if (ok && announced > maxBytes)
            tooLarge();
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, maxBytes, tooLarge] {
        if (reply->bytesAvailable() > maxBytes)
            tooLarge();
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
        const std::shared_ptr<const ReplyLimits> limits = limitReply(reply, deadline, r.maxAnswerBytes);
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
        // A read whose connection closed before any byte of its answer is
        // sent again, once, as Qt itself would have sent it.
        if (reply->error() == QNetworkReply::ContentReSendError && !statusAttr.isValid() && !isWrite(method)
            && !r.bodyDevice && !sentAgain) {
            sentAgain = true;
            reply->deleteLater();
            continue;
        }
        // Qt answers a 307 or 308 to a body it cannot send again with that
        // error too, once the whole answer is in; a read's redirect is
        // followed below.
        const int answered = statusAttr.isValid() ? statusAttr.toInt() : -1;
        const bool readRedirect = reply->error() == QNetworkReply::ContentReSendError && !isWrite(method)
            && (answered == 307 || answered == 308);
        if (!readRedirect && isTransportFailure(*reply)) {
            const Lumera::TransportError failure = transportFailure(*reply);
            reply->deleteLater();
            throw failure;
        }

        Response resp;
        resp.status = statusAttr.isValid() ? statusAttr.toInt() : -1;
        resp.body = reply->readAll();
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
    throw ApiError(QStringLiteral("Ошибка сервера (%1)").arg(response.status));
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
            throw ApiError(message.toString());
    }
    throw ApiError(QStringLiteral("Ошибка (%1)").arg(resp.status));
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
