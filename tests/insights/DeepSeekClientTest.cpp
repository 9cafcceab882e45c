// The chat call against a scripted stand-in of the outside AI service, and
// the key store over an in-memory secret store.
#include "Await.h"
#include "StubServer.h"
#include "base/Config.h"
#include "insights/DeepSeek.h"
#include "platform/SecretStore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace Insights;
using namespace TestSupport;

namespace {

// Drives the chat call over real HTTP against a local scripted server, and the key store over a
// store held in memory. A second server plays the school, so tests can show that neither the
// request nor the key goes there. A test scripts a reply, calls chat() and checks the outcome
// together with the requests the servers recorded. The configuration, the key store and the
// environment variable are shared by the whole process, so SetUp puts them in a known state before
// each fixture case.
const QByteArray kPath = "/chat/completions";

// Builds a successful reply in the service's shape. Null content is still sent as null, but null
// reasoning is left out, and withModel = false drops the model name so that the caller's fallback
// can be seen.
QByteArray answer(const QJsonValue &content, const QJsonValue &reasoning = QJsonValue(), bool withModel = true)
{
    QJsonObject message{{"role", "assistant"}, {"content", content}};
    if (!reasoning.isUndefined() && !reasoning.isNull())
        message.insert("reasoning_content", reasoning);
    QJsonObject root{{"choices", QJsonArray{QJsonObject{{"message", message}}}}};
    if (withModel)
        root.insert("model", "deepseek-chat-0324");
    return QJsonDocument(root).toJson();
}

class DeepSeekChat : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_school.makeCurrent();
        // The configuration is copied, changed in one field and set back, so the other settings
        // keep their values.
        Lumera::Config c = Lumera::Config::instance();
        c.deepSeekBaseURL = m_ai.baseUrl();
        Lumera::Config::set(c);
        // The fixture keeps its own pointer to the store, which lets a test change or clear the
        // key while the client is using it.
        m_keys = std::make_shared<Platform::MemorySecretStore>();
        DeepSeekKeyStore::setStore(m_keys);
        // The environment wins over the stored key, so a value left on the developer's machine
        // would replace "sk-test".
        qunsetenv(DeepSeekKeyStore::kEnvironment);
        m_keys->items.insert("api_key", "sk-test");
    }
    void TearDown() override { DeepSeekKeyStore::setStore(nullptr); }

    // Waits for the call to finish and returns its outcome, so a failure is inspected as a value
    // and not caught as an exception.
    Outcome<DeepSeekClient::ChatAnswer> chat(AIReviewModel model = AIReviewModel::flash, bool json = true)
    {
        return await(DeepSeekClient::chat("SYS", "USER", model, json));
    }

    StubServer m_school;
    StubServer m_ai;
    std::shared_ptr<Platform::MemorySecretStore> m_keys;
};

} // namespace

TEST_F(DeepSeekChat, SendsTheRequestWithOnlyItsOwnHeaders)
{
    m_ai.on("POST", kPath, StubReply::json(answer("  {\"summary\":\"x\"}\n")));
    const auto out = chat();
    ASSERT_TRUE(out.ok()) << out.errorText.toStdString();
    // The blanks around the content are trimmed before it is returned.
    EXPECT_EQ(out.value->text, "{\"summary\":\"x\"}");
    // The name comes from the reply, not from the request, which asked for "deepseek-chat".
    EXPECT_EQ(out.value->model, "deepseek-chat-0324");

    ASSERT_EQ(m_ai.requests().size(), 1);
    const auto &req = m_ai.last();
    EXPECT_EQ(req.header("Authorization"), "Bearer sk-test");
    EXPECT_EQ(req.header("Content-Type"), "application/json");
    EXPECT_FALSE(req.hasHeader("x-school-slug"));
    EXPECT_FALSE(req.rawHead.contains("tok"));
    EXPECT_TRUE(m_school.requests().isEmpty());

    const QJsonObject body = QJsonDocument::fromJson(req.body).object();
    EXPECT_EQ(body.value("model").toString(), "deepseek-chat");
    EXPECT_EQ(body.value("temperature").toDouble(), 0.2);
    EXPECT_EQ(body.value("max_tokens").toInt(), 8000);
    EXPECT_EQ(body.value("stream"), QJsonValue(false));
    EXPECT_EQ(body.value("response_format").toObject().value("type").toString(), "json_object");
    const QJsonArray messages = body.value("messages").toArray();
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages[0].toObject(), (QJsonObject{{"role", "system"}, {"content", "SYS"}}));
    EXPECT_EQ(messages[1].toObject(), (QJsonObject{{"role", "user"}, {"content", "USER"}}));
    // Counting the fields makes an extra one fail too: model, messages, temperature, max_tokens,
    // stream and response_format.
    EXPECT_EQ(body.size(), 6);

    // Without the JSON flag the response_format field is absent altogether.
    EXPECT_FALSE(QJsonDocument::fromJson(DeepSeekClient::requestBody("s", "u", AIReviewModel::pro, false))
                     .object()
                     .contains("response_format"));
}

TEST_F(DeepSeekChat, EveryFailureGivesItsMessage)
{
    // Each letter takes two bytes in UTF-8, so this also shows that the limit of 240 counts
    // characters: a cut at 240 bytes would leave only 120 letters.
    const QString longBody = QString(1000, QChar(u'я'));
    struct Case {
        const char *name;
        StubReply reply;
        QString message;
    };
    // The three known statuses have fixed texts that ignore the body, and another status quotes
    // the start of it. No choices, no message and blank texts all end in the same message about an
    // empty answer.
    const QList<Case> cases{
        {"401", StubReply::json("{\"error\":\"bad\"}", 401), "DeepSeek отклонил ключ (401). Проверьте ключ."},
        {"402", StubReply::json("{}", 402), "На счету DeepSeek закончились средства (402)."},
        {"429", StubReply::json("{}", 429), "Слишком много запросов к DeepSeek (429). Подождите немного."},
        {"500 long body", StubReply::json(longBody.toUtf8(), 500), "DeepSeek ответил 500: " + longBody.left(240)},
        {"choices empty", StubReply::json("{\"choices\":[]}"), "DeepSeek вернул пустой ответ. Попробуйте ещё раз."},
        {"no message", StubReply::json("{\"choices\":[{}]}"), "DeepSeek вернул пустой ответ. Попробуйте ещё раз."},
        {"blank texts", StubReply::json(answer(" \n", " ")), "DeepSeek вернул пустой ответ. Попробуйте ещё раз."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        m_ai.on("POST", kPath, c.reply);
        const auto out = chat();
        ASSERT_TRUE(out.failedWith<AIReviewError>());
        EXPECT_EQ(out.errorText, c.message);
    }

    // A successful status with a body that is not JSON is reported as a JSON error, a different
    // type from the review's own errors above.
    m_ai.on("POST", kPath, StubReply::json("<html>oops</html>"));
    const auto notJson = chat();
    EXPECT_TRUE(notJson.failedWith<Lumera::JsonError>());
    EXPECT_FALSE(notJson.failedWith<AIReviewError>());
}

TEST_F(DeepSeekChat, ReadsReasoningFencesAndMissingModel)
{
    // With null content the reasoning is used instead, trimmed as well, and without a model in the
    // reply the requested one is named.
    m_ai.on("POST", kPath, StubReply::json(answer(QJsonValue(), "  рассуждение  ", false)));
    auto out = chat(AIReviewModel::pro);
    ASSERT_TRUE(out.ok());
    EXPECT_EQ(out.value->text, "рассуждение");
    EXPECT_EQ(out.value->model, "deepseek-v4-pro");

    StubReply late = StubReply::json(answer("```json\n{\"summary\":\"s\"}\n```"));
    // The reply comes 300 ms late, so the call has to wait for it.
    late.delayMs = 300;
    m_ai.on("POST", kPath, late);
    out = chat();
    ASSERT_TRUE(out.ok());
    // Fences are passed on untouched; removing them is left to AIReviewPrompt::parse.
    EXPECT_TRUE(out.value->text.startsWith("```json"));
}

TEST_F(DeepSeekChat, WithoutKeyNothingIsSent)
{
    m_keys->items.clear();
    const auto out = chat();
    ASSERT_TRUE(out.failedWith<AIReviewError>());
    EXPECT_EQ(out.errorText, "Не задан ключ DeepSeek. Вставьте ключ в поле выше — он сохранится в связке ключей этого компьютера.");
    // The key is checked before anything goes out, so the service sees no request at all.
    EXPECT_TRUE(m_ai.requests().isEmpty());

    // The environment wins over the keychain; blanks there count as none.
    m_keys->items.insert("api_key", "sk-stored");
    qputenv(DeepSeekKeyStore::kEnvironment, "   ");
    EXPECT_EQ(DeepSeekKeyStore::key(), "sk-stored");
    qputenv(DeepSeekKeyStore::kEnvironment, " sk-env\n");
    m_ai.on("POST", kPath, StubReply::json(answer("x")));
    ASSERT_TRUE(chat().ok());
    // The value " sk-env\n" is trimmed before use; a line break left in it would not fit in a
    // header.
    EXPECT_EQ(m_ai.last().header("Authorization"), "Bearer sk-env");
    qunsetenv(DeepSeekKeyStore::kEnvironment);
}

TEST_F(DeepSeekChat, BadBaseUrlFailsBeforeSending)
{
    Lumera::Config c = Lumera::Config::instance();
    c.deepSeekBaseURL = "not a url";
    Lumera::Config::set(c);
    const auto out = chat();
    // Only the failure itself is checked here, not its type or text.
    EXPECT_TRUE(out.finished && out.error);
    EXPECT_TRUE(m_ai.requests().isEmpty());
}

TEST_F(DeepSeekChat, WithoutAnAddressNothingIsSentAnywhere)
{
    // The school's own address is no stand-in: the key would go to the school.
    m_school.fallback([](const Httpd::Request &) { return StubReply::json(answer("x")); });
    // An address of blanks counts as unset, just like an empty one.
    for (const QString &unset : {QString(), QStringLiteral("  ")}) {
        Lumera::Config c = Lumera::Config::instance();
        c.deepSeekBaseURL = unset;
        Lumera::Config::set(c);
        const auto out = chat();
        ASSERT_TRUE(out.finished && out.error);
        EXPECT_EQ(out.errorText, "Разбор не настроен: адрес сервиса DeepSeek не задан в настройках.");
        EXPECT_TRUE(m_school.requests().isEmpty());
        EXPECT_TRUE(m_ai.requests().isEmpty());
    }
}

TEST_F(DeepSeekChat, TransportFailuresReadAsTheServiceClients)
{
    // Either text is accepted for a broken connection, both when nothing was sent and when the
    // body stops short.
    const QStringList cutOff{"Сервер закрыл соединение", "Ответ сервера получен не полностью"};
    struct Case {
        const char *name;
        StubServer::RawScript answer;
        QStringList messages; // any of them
    };
    const QList<Case> cases{
        {"hung up", [](const Httpd::Request &, Httpd::Responder *r) { r->closeWithoutAnswer(); }, cutOff},
        {"cut off",
         [](const Httpd::Request &, Httpd::Responder *r) {
             // Announces 900 bytes but sends 14 and closes. Those 14 are valid JSON, so a client
             // that ignored the length would report an empty answer and not a broken transfer.
             r->sendRaw("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 900\r\n"
                        "Connection: close\r\n\r\n{\"choices\":[]}");
         },
         cutOff},
        {"too large",
         [](const Httpd::Request &, Httpd::Responder *r) {
             // One byte over the limit with a normal status, so only the size can cause the
             // failure.
             r->send(200, QByteArray(DeepSeekClient::kMaxAnswerBytes + 1, ' '));
         },
         {"Ответ сервера слишком большой"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        m_ai.onRaw("POST", kPath, c.answer);
        const auto out = chat();
        ASSERT_TRUE(out.failedWith<Lumera::TransportError>()) << out.errorText.toStdString();
        EXPECT_TRUE(c.messages.contains(out.errorText)) << out.errorText.toStdString();
    }
}

TEST(DeepSeekKeyStore, SaveTrimsAndAFailedSaveKeepsTheOldKey)
{
    // This test does not use the fixture, so it installs its own store and removes it at the end.
    auto keys = std::make_shared<Platform::MemorySecretStore>();
    DeepSeekKeyStore::setStore(keys);
    qunsetenv(DeepSeekKeyStore::kEnvironment);

    DeepSeekKeyStore::save("  sk-new\n");
    EXPECT_EQ(keys->items.value("api_key"), "sk-new");
    EXPECT_EQ(DeepSeekKeyStore::keychain(), "sk-new");

    // A blank key is refused before the store is touched; it is not a way to delete the saved one.
    try {
        DeepSeekKeyStore::save(" \t\n");
        ADD_FAILURE();
    } catch (const AIReviewError &e) {
        EXPECT_EQ(e.kind(), AIReviewError::Kind::noKey);
    }
    EXPECT_EQ(keys->items.value("api_key"), "sk-new");

    keys->failWrites = true;
    keys->failStatus = 4; // the store's own status is what the message carries
    try {
        DeepSeekKeyStore::save("sk-other");
        ADD_FAILURE();
    } catch (const AIReviewError &e) {
        EXPECT_EQ(e.kind(), AIReviewError::Kind::keychain);
        EXPECT_EQ(e.description(), "Не удалось сохранить ключ в связке ключей (код 4).");
    }
    // Holds only as long as save() does not remove the old key before the new one is written.
    EXPECT_EQ(DeepSeekKeyStore::keychain(), "sk-new"); // the working key survives
    DeepSeekKeyStore::setStore(nullptr);
}

TEST_F(DeepSeekChat, APostClosedBeforeAnyAnswerByteIsSentOnce)
{
    // The service took the request and closed without a byte: Qt would send
    // a body it can rewind once more by itself, and the review be asked (and
    // paid) twice.
    StubReply gone;
    gone.hangUp = true;
    m_ai.on("POST", kPath, gone);
    const auto out = chat();
    ASSERT_TRUE(out.finished);
    EXPECT_TRUE(out.failedWith<Lumera::TransportError>()) << out.errorText.toStdString();
    // The count is the real check: a client that sent the request twice would end with the same
    // transport error.
    EXPECT_EQ(m_ai.requests().size(), 1) << "sent once";
}
