/*
 * Asks the DeepSeek chat service one question and reduces its reply to an answer text and a model
 * name. chat() settles key and address before it touches the network, then checks limits,
 * transport, completeness and HTTP status in that order before readAnswer() looks at the JSON.
 * Failures leave as exceptions: AIReviewError for the key, the service and its answer, Lumera
 * errors for the address and the transport. The key is looked up through a process-wide secret
 * store that can be swapped.
 */
#include "insights/DeepSeek.h"

#include "api/Api.h"
#include "api/Transfer.h"
#include "base/Config.h"
#include "base/Graphemes.h"
#include "platform/SecretStore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QStringDecoder>
#include <QTextBoundaryFinder>
#include <QUrl>
#include <QCoroNetworkReply>

namespace Insights {

// --- Error

AIReviewError::AIReviewError(Kind kind, int status, QString payload)
    : Lumera::Error(message(kind, status, payload)), m_kind(kind), m_status(status), m_payload(std::move(payload))
{
}

// The payload's meaning depends on the kind: a status code as text here, a response body for http,
// the unreadable text for badJSON. Kinds without an HTTP status carry 0.
AIReviewError AIReviewError::keychain(const QString &code) { return {Kind::keychain, 0, code}; }
AIReviewError AIReviewError::http(int status, const QString &body) { return {Kind::http, status, body}; }
AIReviewError AIReviewError::badJSON(const QString &text) { return {Kind::badJSON, 0, text}; }
AIReviewError AIReviewError::noKey() { return {Kind::noKey, 0, QString()}; }
AIReviewError AIReviewError::emptyDossier() { return {Kind::emptyDossier, 0, QString()}; }
AIReviewError AIReviewError::emptyAnswer() { return {Kind::emptyAnswer, 0, QString()}; }

// Called while the base class is being constructed, so it must not rely on members. The base comes
// before the members, so the payload is read here before it is moved into its field.
QString AIReviewError::message(Kind kind, int status, const QString &payload)
{
    switch (kind) {
    case Kind::keychain:
        return QStringLiteral("Не удалось сохранить ключ в связке ключей (код ") + payload + QStringLiteral(").");
    case Kind::http:
        // These three statuses get advice of their own and leave the body out. Others, such as
        // 500, show the number and at most 240 graphemes of the body.
        if (status == 401)
            return QStringLiteral("DeepSeek отклонил ключ (401). Проверьте ключ.");
        if (status == 402)
            return QStringLiteral("На счету DeepSeek закончились средства (402).");
        if (status == 429)
            return QStringLiteral("Слишком много запросов к DeepSeek (429). Подождите немного.");
        return QStringLiteral("DeepSeek ответил ") + QString::number(status) + QStringLiteral(": ")
            + Lumera::firstGraphemes(payload, 240);
    case Kind::badJSON:
        return QStringLiteral("Не удалось разобрать ответ DeepSeek: ") + Lumera::firstGraphemes(payload, 200);
    case Kind::noKey:
        return QStringLiteral("Не задан ключ DeepSeek. Вставьте ключ в поле выше — он сохранится в связке ключей "
                              "этого компьютера.");
    case Kind::emptyDossier:
        return QStringLiteral("По этой клиентке нечего разбирать: нет переписки, комментариев и покупок.");
    case Kind::emptyAnswer:
        return QStringLiteral("DeepSeek вернул пустой ответ. Попробуйте ещё раз.");
    }
    // Reached only by a value outside the enumerators. With no default label, compilers can warn
    // when a new kind has no case.
    return QString();
}

// Each step to a next boundary closes one grapheme, and -1 marks the end. "ab" stops at 1 and 2
// and gives 2, a letter with a combining accent gives 1, and empty text gives 0.
int characterCount(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

// --- Key store

namespace DeepSeekKeyStore {

namespace {
// One slot for the whole process, created on first use and empty until store() or setStore() fills
// it.
std::shared_ptr<Platform::SecretStore> &current()
{
    static std::shared_ptr<Platform::SecretStore> s;
    return s;
}
// Returns the trimmed text, so callers never see surrounding whitespace.
std::optional<QString> nonBlank(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    return t;
}
} // namespace

QString service()
{
    return QStringLiteral(LUMERA_APP_ID) + QStringLiteral(".deepseek");
}

// Creates the keychain store on first need, unless setStore() put another in place before. The
// reference should not be kept across setStore(), which may release the object behind it.
Platform::SecretStore &store()
{
    auto &s = current();
    if (!s)
        s = std::make_shared<Platform::KeychainSecretStore>(service());
    return *s;
}

// Passing null empties the slot, and the next store() call creates the keychain store again.
void setStore(std::shared_ptr<Platform::SecretStore> s)
{
    current() = std::move(s);
}

std::optional<QString> env()
{
    return nonBlank(qEnvironmentVariable(kEnvironment));
}

// A missing item and a blank one both count as no key.
std::optional<QString> keychain()
{
    const auto stored = store().read(QString::fromLatin1(kAccount));
    if (!stored)
        return std::nullopt;
    return nonBlank(*stored);
}

// The environment wins, and the keychain is not read at all when it supplies a key.
std::optional<QString> key()
{
    if (auto fromEnv = env())
        return fromEnv;
    return keychain();
}

// Blank input is refused before the store is touched, and a status other than 0 becomes an
// exception carrying that code. A stored key takes effect only while the environment supplies
// none, since key() asks there first.
void save(const QString &key)
{
    const QString trimmed = key.trimmed();
    if (trimmed.isEmpty())
        throw AIReviewError::noKey();
    // The write replaces the item in place: the old key stays until the new one is stored.
    if (const int status = store().writeStatus(QString::fromLatin1(kAccount), trimmed); status != 0)
        throw AIReviewError::keychain(QString::number(status));
}

} // namespace DeepSeekKeyStore

// --- Chat client

namespace DeepSeekClient {

QString baseURL()
{
    // No fallback to the school's address: the key and the dossier go only
    // where somebody set the outside service up.
    QString url = Lumera::Config::instance().deepSeekBaseURL.trimmed();
    // chat() appends a path that begins with a slash, so a setting ending in "v1//" is cut to
    // "v1". A setting of slashes alone becomes empty and counts as not configured.
    while (url.endsWith(QLatin1Char('/')))
        url.chop(1);
    return url;
}

QString notConfiguredText()
{
    return QStringLiteral("Разбор не настроен: адрес сервиса DeepSeek не задан в настройках.");
}

// Streaming is switched off because chat() reads the reply as one complete JSON document.
QByteArray requestBody(const QString &system, const QString &user, AIReviewModel model, bool json)
{
    QJsonObject body{
        {QStringLiteral("model"), rawValue(model)},
        {QStringLiteral("messages"),
         QJsonArray{QJsonObject{{QStringLiteral("role"), QStringLiteral("system")}, {QStringLiteral("content"), system}},
                    QJsonObject{{QStringLiteral("role"), QStringLiteral("user")}, {QStringLiteral("content"), user}}}},
        {QStringLiteral("temperature"), 0.2},
        {QStringLiteral("max_tokens"), kMaxTokens},
        {QStringLiteral("stream"), false},
    };
    // The response format is sent only on request; without it the field is left out.
    if (json)
        body.insert(QStringLiteral("response_format"), QJsonObject{{QStringLiteral("type"), QStringLiteral("json_object")}});
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

// An unusable shape at any level ends as emptyAnswer, so callers need not tell a missing list from
// a missing message.
ChatAnswer readAnswer(const QByteArray &body, AIReviewModel model)
{
    const QJsonValue root = Api::parseBody(body, Api::ScalarRoot::EmptyObject);
    if (!root.isObject())
        throw AIReviewError::emptyAnswer();
    const QJsonObject o = root.toObject();
    const QJsonValue choices = o.value(QLatin1String("choices"));
    if (!choices.isArray() || choices.toArray().isEmpty())
        throw AIReviewError::emptyAnswer();
    // Only the first choice is used, yet one entry that is not an object rejects the whole answer.
    for (const QJsonValue &c : choices.toArray())
        if (!c.isObject())
            throw AIReviewError::emptyAnswer();
    const QJsonValue message = choices.toArray().first().toObject().value(QLatin1String("message"));
    if (!message.isObject())
        throw AIReviewError::emptyAnswer();
    const QJsonObject m = message.toObject();
    auto text = [&](const char *key) {
        const QJsonValue v = m.value(QLatin1String(key));
        return v.isString() ? v.toString().trimmed() : QString();
    };
    const QString content = text("content");
    const QString reasoning = text("reasoning_content");
    // The reasoning text steps in when content is missing, not a string or blank; with both
    // present, content wins.
    const QString answer = content.isEmpty() ? reasoning : content;
    if (answer.isEmpty())
        throw AIReviewError::emptyAnswer();
    // The name reported by the service is preferred; the requested model is the fallback.
    const QJsonValue name = o.value(QLatin1String("model"));
    return ChatAnswer{answer, name.isString() ? name.toString() : rawValue(model)};
}

// The strings are taken by value because the coroutine suspends, and references to a caller's
// temporaries could be dead by the time it resumes.
QCoro::Task<ChatAnswer> chat(QString system, QString user, AIReviewModel model, bool json)
{
    // Looked up on each call, so a newly saved key serves the next request without a restart.
    const auto key = DeepSeekKeyStore::key();
    if (!key)
        throw AIReviewError::noKey();
    const QString base = baseURL();
    if (base.isEmpty())
        throw Lumera::Error(notConfiguredText());
    // Strict mode refuses a malformed address instead of repairing it. The scheme and host are
    // checked as well, since a URL can be valid without naming a web server.
    const QUrl url(base + QStringLiteral("/chat/completions"), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()
        || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
        throw Lumera::Error(QStringLiteral("Адрес сервиса DeepSeek в настройках не образует URL."));

    QNetworkRequest request(url);
    // The key goes to this address only: a redirect is an answer like any other.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(kTimeoutMs);
    request.setRawHeader("Authorization", "Bearer " + key->toUtf8());
    request.setRawHeader("Content-Type", "application/json");
    const QByteArray body = requestBody(system, user, model, json);

    // Like every write, with a body Qt cannot send a second time (see readOnce).
    QPointer<QNetworkReply> reply = Api::startOnce(Api::network(), request, "POST", body);
    // The transfer timeout above guards against a stalled connection; this deadline bounds the
    // whole exchange, and the byte limit its size.
    const auto limits = Api::limitReply(reply, QDeadlineTimer(kTimeoutMs), kMaxAnswerBytes);
    co_await reply.data();
    if (!reply)
        throw Lumera::TransportError::fromNetwork(QNetworkReply::OperationCanceledError, QStringLiteral("reply destroyed"));
    // Asked first, so a passed limit takes precedence over any transport failure. Each failing
    // branch releases the reply before it throws.
    if (limits->tooLarge || limits->deadlinePassed) {
        reply->deleteLater();
        Api::throwIfLimitPassed(*limits);
    }
    // Failures of the transport (a 200 whose transfer broke off included)
    // read as the service client's.
    if (Api::isTransportFailure(*reply)) {
        const Lumera::TransportError failure = Api::transportFailure(*reply);
        reply->deleteLater();
        throw failure;
    }
    const QVariant statusAttr = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Without a status the value is -1, which is not 200 and so cannot pass as success.
    const int status = statusAttr.isValid() ? statusAttr.toInt() : -1;
    const QByteArray answer = reply->readAll();
    const bool incomplete = Api::isIncomplete(*reply, status, answer.size());
    reply->deleteLater();
    if (incomplete)
        throw Lumera::TransportError::fromNetwork(Lumera::TransportError::kIncompleteAnswer,
                                                  QStringLiteral("body shorter than its Content-Length"));
    if (status != 200) {
        QStringDecoder decode(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        // Decoding happens in this conversion, so hasError() means something only afterwards. A
        // body that is not valid UTF-8 is replaced by an empty string, leaving the status to speak
        // for itself.
        QString text = decode(answer);
        throw AIReviewError::http(status, decode.hasError() ? QString() : text);
    }
    co_return readAnswer(answer, model);
}

} // namespace DeepSeekClient

} // namespace Insights
