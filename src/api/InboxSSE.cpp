#include "api/InboxSSE.h"

#include "api/Api.h"
#include "api/Transfer.h"
#include "api/WriteCheck.h"
#include "base/PercentEncoding.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace Inbox {

std::optional<SseEvent> parseEventLine(const QByteArray &line)
{
    if (!line.startsWith("data:"))
        return std::nullopt;
    QByteArray payload = line.mid(5);
    qsizetype b = 0, e = payload.size();
    while (b < e && (payload[b] == ' ' || payload[b] == '\t'))
        ++b;
    while (e > b && (payload[e - 1] == ' ' || payload[e - 1] == '\t'))
        --e;
    payload = payload.mid(b, e - b);
    const QJsonDocument doc = QJsonDocument::fromJson(payload);
    if (!doc.isObject())
        return std::nullopt;
    const QJsonObject obj = doc.object();
    const QJsonValue type = obj.value(QLatin1String("type"));
    if (!type.isString())
        return std::nullopt;
    const QString t = type.toString();
    const bool accepted = t != QLatin1String("ping")
        && (t == QLatin1String("inbox.updated") || t.contains(QLatin1String("message.new"))
            || t == QLatin1String("message.created"));
    if (!accepted)
        return std::nullopt;
    SseEvent ev;
    const QJsonValue thread = obj.value(QLatin1String("threadId"));
    if (thread.isString())
        ev.threadId = thread.toString();
    const QJsonValue reason = obj.value(QLatin1String("reason"));
    if (reason.isString())
        ev.reason = reason.toString();
    return ev;
}

InboxSSE::InboxSSE(QObject *parent)
    : QObject(parent)
{
    m_retry.setSingleShot(true);
    connect(&m_retry, &QTimer::timeout, this, &InboxSSE::connectOnce);
}

InboxSSE::~InboxSSE()
{
    m_running = false;
    m_onStatus = nullptr;
    m_onEvent = nullptr;
    dropReply();
}

void InboxSSE::start(const QString &token, EventHandler onEvent, StatusHandler onStatus)
{
    stop();
    ++m_generation;
    m_running = true;
    m_token = token;
    m_onEvent = std::move(onEvent);
    m_onStatus = std::move(onStatus);
    connectOnce();
}

void InboxSSE::stop()
{
    if (!m_running && !m_reply)
        return;
    m_running = false;
    m_retry.stop();
    dropReply();
}

void InboxSSE::dropReply()
{
    if (!m_reply)
        return;
    // The reply is let go, not aborted: an error the network thread has
    // already sent for it would reach it after an abort, and Qt would report
    // the failure twice ("must only be called once"). Deleting it ends the
    // request all the same; the attempt ends here and reports false.
    QNetworkReply *reply = m_reply;
    m_reply = nullptr;
    reply->disconnect(this);
    reply->deleteLater();
    attemptEnded();
}

void InboxSSE::connectOnce()
{
    if (!m_running)
        return;
    // "+", "&" and "=" are encoded too, so a token holding them arrives intact.
    const QString encoded = Lumera::encodeQueryComponent(m_token);
    const QUrl url(Api::baseURL() + QStringLiteral("/api/messages/events?access_token=") + encoded, QUrl::StrictMode);
    if (encoded.isEmpty() && !m_token.isEmpty()) {
        attemptEnded();
        return;
    }
    if (!url.isValid() || url.isRelative()) {
        attemptEnded();
        return;
    }
    QNetworkRequest request(url);
    request.setRawHeader("x-school-slug", Api::schoolSlug().toUtf8());
    request.setRawHeader("Accept", "text/event-stream");
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(Api::effectiveTimeout(kIdleTimeoutMs));
    m_connected = false;
    m_lines.reset();
    QNetworkReply *reply = Api::network().get(request);
    m_reply = reply;
    connect(reply, &QNetworkReply::metaDataChanged, this, &InboxSSE::onMetaData);
    connect(reply, &QIODevice::readyRead, this, &InboxSSE::onReadyRead);
    connect(reply, &QNetworkReply::finished, this, &InboxSSE::onFinished);
}

void InboxSSE::onMetaData()
{
    if (!m_reply || m_connected)
        return;
    const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        return;
    if (status.toInt() != 200) {
        // The body is not read. Qt counts an error status as the reply's
        // failure and finishes the reply by itself once the (short) body is
        // in; aborting it first made Qt report a second error ("must only be
        // called once") on every attempt while the service was down. An
        // error body that never ends is still cut after a grace period.
        if (status.toInt() >= 400) {
            m_reply->setReadBufferSize(kErrorBodyBytes);
            QPointer<QNetworkReply> reply = m_reply;
            QTimer::singleShot(kErrorBodyGraceMs, reply, [reply] { Api::abortIfRunning(reply); });
        } else {
            Api::abortIfRunning(m_reply);
        }
        return;
    }
    m_connected = true;
    if (m_onStatus)
        m_onStatus(true);
}

void InboxSSE::onReadyRead()
{
    if (!m_reply)
        return;
    if (!m_connected) {
        onMetaData();
        if (!m_connected || !m_reply)
            return;
    }
    if (m_lines.overflowed())
        return; // the connection is being dropped
    const quint64 generation = m_generation;
    QPointer<QNetworkReply> reply = m_reply;
    const QByteArray chunk = reply->readAll();
    const bool fits = m_lines.feed(chunk, [this, generation](const QByteArray &line) {
        if (!m_running || generation != m_generation)
            return;
        if (auto ev = parseEventLine(line); ev && m_onEvent)
            m_onEvent(ev->threadId, ev->reason);
    });
    // A line past the cap: drop the connection and reconnect as after any
    // failure of the stream, instead of buffering without end.
    if (!fits && reply && reply == m_reply)
        Api::abortIfRunning(reply);
}

void InboxSSE::onFinished()
{
    QNetworkReply *reply = qobject_cast<QNetworkReply *>(sender());
    if (!reply)
        return;
    if (reply == m_reply) {
        if (m_connected && m_running) {
            onReadyRead();
            const quint64 generation = m_generation;
            m_lines.finish([this, generation](const QByteArray &line) {
                if (!m_running || generation != m_generation)
                    return;
                if (auto ev = parseEventLine(line); ev && m_onEvent)
                    m_onEvent(ev->threadId, ev->reason);
            });
        }
        m_reply = nullptr;
        reply->deleteLater();
        attemptEnded();
    } else {
        reply->deleteLater();
    }
}

void InboxSSE::attemptEnded()
{
    m_connected = false;
    if (m_onStatus)
        m_onStatus(false);
    if (m_running)
        m_retry.start(m_retryDelayMs);
}

} // namespace Inbox
