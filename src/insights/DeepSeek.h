#pragma once

// The outside AI chat service: the one error type of the AI review, the key
// store (environment, then the keychain) and the chat-completions call.

#include "base/Error.h"
#include "insights/AIReviewRecords.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <memory>
#include <optional>

namespace Platform {
class SecretStore;
}

namespace Insights {

class AIReviewError : public Lumera::Error {
public:
    enum class Kind { keychain, http, badJSON, noKey, emptyDossier, emptyAnswer };

    static AIReviewError keychain(const QString &code);
    static AIReviewError http(int status, const QString &body);
    static AIReviewError badJSON(const QString &text);
    static AIReviewError noKey();
    static AIReviewError emptyDossier();
    static AIReviewError emptyAnswer();

    Kind kind() const { return m_kind; }
    int status() const { return m_status; }
    const QString &payload() const { return m_payload; }

    // The ready Russian message of a case.
    static QString message(Kind kind, int status, const QString &payload);

private:
    AIReviewError(Kind kind, int status, QString payload);
    Kind m_kind;
    int m_status = 0;
    QString m_payload;
};

// The number of user-perceived characters of `text`.
int characterCount(const QString &text);

namespace DeepSeekKeyStore {
inline constexpr auto kAccount = "api_key";
inline constexpr auto kEnvironment = "DEEPSEEK_API_KEY";

// The keychain item's service: the app id followed by ".deepseek".
QString service();
// The store the key lives in (the keychain unless a test put another).
Platform::SecretStore &store();
void setStore(std::shared_ptr<Platform::SecretStore> store);

// DEEPSEEK_API_KEY, trimmed; absent when missing or blank.
std::optional<QString> env();
// The stored key, trimmed; absent when none, unreadable or blank.
std::optional<QString> keychain();
// The key a call uses: the environment first.
std::optional<QString> key();
// Stores the trimmed key, replacing the old one in place, so a failed write
// keeps a working key. Throws noKey for a blank key, keychain on failure.
void save(const QString &key);
} // namespace DeepSeekKeyStore

namespace DeepSeekClient {
inline constexpr int kTimeoutMs = 600000;
inline constexpr int kMaxTokens = 8000;
// Far above what kMaxTokens can produce.
inline constexpr qint64 kMaxAnswerBytes = 16 * 1024 * 1024;

struct ChatAnswer {
    QString text;
    QString model;
};

// Config's outside AI URL (scheme and host, no trailing "/"); empty when
// none is set (there is no default).
QString baseURL();
// The review's failure when no outside AI address is set.
QString notConfiguredText();
// The compact JSON body of one request.
QByteArray requestBody(const QString &system, const QString &user, AIReviewModel model, bool json);
// Reads a 200 answer: throws emptyAnswer for a wrong shape or blank texts,
// Lumera::JsonError for a body that is not JSON.
ChatAnswer readAnswer(const QByteArray &body, AIReviewModel model);

// POST <baseURL>/chat/completions once. noKey before anything is built when no
// key is found, notConfiguredText() when no address is set (nothing is sent
// then); http(status, body) for any status but 200; transport failures read
// as the service client's (a whole-call deadline of kTimeoutMs and an answer
// cap of kMaxAnswerBytes included).
QCoro::Task<ChatAnswer> chat(QString system, QString user, AIReviewModel model, bool json);
} // namespace DeepSeekClient

} // namespace Insights
