// One open dialog's state against the demo school and the scripted stub:
// loading, mark-read, text replies, files, voice, failures and double sends.
#include "DemoSignIn.h"
#include "../shell/ShellFixture.h"
#include "Await.h"
#include "DemoProcess.h"
#include "FakeVoice.h"
#include "StubServer.h"
#include "api/Auth.h"
#include "api/Inbox.h"
#include "inbox/ChatPaneModel.h"
#include "shell/Session.h"

#include <QFile>
#include <QJsonDocument>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <optional>

using namespace TestSupport;
using Inbox::ChatPaneModel;
using Inbox::VoiceBackend;
using Models::ThreadMessage;

namespace {

// A recorder that never reports the end of the recording.
class SilentVoice : public FakeVoice {
public:
    // Swallows the end of the recording: FakeVoice::end() would write the file and emit
    // finished(true) after its delay, while here nothing is emitted. begin() is inherited, so the
    // recorder still starts normally.
    void end() override {}
};

// Session takes no arguments, so the sign-in has to be stored before it is built: the token in the
// keychain, the role and user id in QSettings.
std::unique_ptr<Session> signedInSession(Platform::MemorySecretStore &keychain, const QString &token)
{
    keychain.items.insert(QStringLiteral("mac_token"), token);
    QSettings().setValue(QStringLiteral("mac_role"), QStringLiteral("admin"));
    QSettings().setValue(QStringLiteral("mac_userId"), QStringLiteral("u1"));
    return std::make_unique<Session>();
}

// Counts messages whose text matches exactly. Ids starting with "temp-" belong to optimistic
// bubbles and are skipped by default. With serverOnly false they count too, so a result of 1 shows
// that bubble and server copy do not stand side by side.
int countText(const QList<ThreadMessage> &messages, const QString &text, bool serverOnly = true)
{
    return int(std::count_if(messages.begin(), messages.end(), [&](const ThreadMessage &m) {
        return m.text == text && (!serverOnly || !m.id.startsWith(QLatin1String("temp-")));
    }));
}

// Runs the pane against the demo process with a real sign-in. A fatal failure in SetUp() keeps the
// test body from running, so the tests can rely on a session and a chosen thread.
class ChatDemo : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        // A fatal assertion inside a helper returns from that helper alone; the wrapper makes
        // SetUp() stop as well, before the token is used.
        ASSERT_NO_FATAL_FAILURE(startSignedIn(demo, token));
        session = signedInSession(*keychain, token);
        const auto threads = await(Api::inbox(token, false));
        ASSERT_TRUE(threads.ok());
        for (const auto &t : *threads.value)
            if (t.channel == Models::AdminChatChannel::wa) {
                // The first wa thread is enough: wa is one of the channels that canAnswer()
                // accepts, which the sending tests need.
                thread = t;
                break;
            }
        // The thread is still default-constructed if the loop matched nothing, so an empty id
        // means the demo data has no wa dialog.
        ASSERT_FALSE(thread.id.isEmpty());
    }

    // Starts a pane and runs the event loop until its first load is over. The end of loading says
    // nothing about success, so a caller that depends on the messages checks error() itself.
    std::unique_ptr<ChatPaneModel> openPane()
    {
        auto model = std::make_unique<ChatPaneModel>(*session, thread, token, std::make_unique<FakeVoice>());
        model->start();
        // EXPECT rather than ASSERT, because a fatal assertion expands to a bare return, which a
        // function returning a pointer cannot contain.
        EXPECT_TRUE(spinUntil([&] { return !model->loading(); }));
        return model;
    }

    // Tells the demo server to fail upcoming requests with the given status. The call waits for
    // the answer, so the failure is in place before the caller sends. Call it just before the send
    // that should fail.
    void failNext(int status, int count = 1)
    {
        const auto out = await(Api::postJSON(QStringLiteral("/api/demo/inbox/fail-next"),
                                             QJsonObject{{"status", status}, {"count", count}}, token));
        ASSERT_TRUE(out.ok()) << out.errorText.toStdString();
    }

    // Members are destroyed in reverse order, so the session goes before the demo process it talks
    // to.
    DemoProcess demo;
    QString token;
    std::unique_ptr<Session> session;
    Models::AdminChatThread thread;
};

} // namespace

TEST_F(ChatDemo, OpenSendTextAndFileSeeThemInThePane)
{
    auto pane = openPane();
    // The streamed dereference is evaluated only when the assertion fails, which is when error()
    // holds a value.
    ASSERT_FALSE(pane->error()) << pane->error()->toStdString();
    ASSERT_FALSE(pane->messages().isEmpty());

    // Blanks and the line break are on both ends on purpose: a text reply is trimmed on both
    // sides, unlike the file caption further down.
    pane->setDraft(QStringLiteral("  Добрый день! Ссылка на урок  \n"));
    pane->send();
    // Nothing since send() has run the event loop, so the draft must be cleared and the bubble
    // added inside the call itself, not when the answer arrives.
    EXPECT_TRUE(pane->draft().isEmpty());
    ASSERT_EQ(pane->messages().last().status, ThreadMessage::Status::sending);
    EXPECT_EQ(pane->messages().last().text, QStringLiteral("Добрый день! Ссылка на урок"));
    ASSERT_TRUE(spinUntil([&] { return countText(pane->messages(), QStringLiteral("Добрый день! Ссылка на урок")) == 1; }));
    EXPECT_EQ(countText(pane->messages(), QStringLiteral("Добрый день! Ссылка на урок"), false), 1)
        << "the optimistic bubble gave way to the server's copy";

    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/отчёт.txt");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("итоги недели");
    file.close();
    // A caption loses its leading space but keeps the final newline, so " подпись\n" arrives as
    // "подпись\n".
    pane->setDraft(QStringLiteral(" подпись\n"));
    pane->sendFile(path);
    // The flag has to be up as soon as sendFile() returns; otherwise the wait below would end at
    // once and the checks would run before the upload.
    EXPECT_TRUE(pane->sending());
    ASSERT_TRUE(spinUntil([&] { return !pane->sending(); }));
    EXPECT_FALSE(pane->sendError());
    EXPECT_TRUE(pane->draft().isEmpty());
    const ThreadMessage &last = pane->messages().last();
    ASSERT_EQ(last.attachments.size(), 1);
    EXPECT_EQ(last.attachments.first().fileName, QStringLiteral("отчёт.txt"));
    EXPECT_EQ(last.text, QStringLiteral("подпись\n")) << "the caption keeps its line break";
}

// Takes one reply through two different failures and a success: 403 on the first send, 429 on the
// first retry, then a clean retry. Its text has to survive in a failed bubble until the server has
// it.
TEST_F(ChatDemo, FailedReplyKeepsItsTextAcrossPollsUntilSent)
{
    auto pane = openPane();
    failNext(403);
    pane->setDraft(QStringLiteral("Не потеряй меня"));
    pane->send();
    ASSERT_TRUE(spinUntil([&] { return pane->sendError().has_value(); }));
    EXPECT_EQ(*pane->sendError(), QStringLiteral("Нет прав отвечать (нужна роль оператора)."));
    // Finds the failed bubble by its text and returns its id, or an empty string when there is
    // none. It is looked up anew before each retry, so the test does not depend on the id staying
    // the same.
    auto failed = [&] {
        for (const auto &m : pane->messages())
            if (m.status == ThreadMessage::Status::failed && m.text == QStringLiteral("Не потеряй меня"))
                return m.id;
        return QString();
    };
    ASSERT_FALSE(failed().isEmpty());

    // The next poll brings the server's list: the failed bubble stays.
    ASSERT_TRUE(await(pane->load(false)).ok());
    ASSERT_FALSE(failed().isEmpty());

    failNext(429);
    pane->retry(failed());
    // This wait relies on retry() dropping the 403 error at once. A leftover error would end the
    // wait immediately, and the check for the 429 text would fail.
    ASSERT_TRUE(spinUntil([&] { return pane->sendError().has_value(); }));
    EXPECT_EQ(*pane->sendError(), QStringLiteral("Слишком часто — подожди немного и повтори."));
    ASSERT_FALSE(failed().isEmpty());

    // No failure is queued this time, so the reply goes through, and both the failed bubble and
    // the error must disappear.
    pane->retry(failed());
    ASSERT_TRUE(spinUntil([&] { return countText(pane->messages(), QStringLiteral("Не потеряй меня")) == 1; }));
    EXPECT_TRUE(failed().isEmpty());
    EXPECT_FALSE(pane->sendError());
}

TEST_F(ChatDemo, DoubleSendSendsOnce)
{
    auto pane = openPane();
    pane->setDraft(QStringLiteral("Один раз"));
    pane->send();
    // The first call has already emptied the draft, so this one finds no text to send.
    pane->send(); // Return and the shortcut in the same moment
    // At least one, not exactly one: a duplicate should fail the exact count below rather than run
    // this wait into its deadline.
    ASSERT_TRUE(spinUntil([&] { return countText(pane->messages(), QStringLiteral("Один раз")) >= 1; }));
    // Reloading fetches the server's list, so a second copy that reached the server would show up
    // in the count.
    ASSERT_TRUE(await(pane->load(false)).ok());
    EXPECT_EQ(countText(pane->messages(), QStringLiteral("Один раз"), false), 1);

    // The recording row's button pressed twice: one voice message.
    const auto voices = [&] {
        // A voice message is recognised by the "voice-" prefix of its first attachment's file
        // name. The name is optional, so a missing one is treated as empty and does not match.
        return std::count_if(pane->messages().begin(), pane->messages().end(), [](const ThreadMessage &m) {
            return !m.attachments.isEmpty() && m.attachments.first().fileName.value_or(QString()).startsWith("voice-");
        });
    };
    // The dialog may already hold voice messages, so the checks compare with this count instead of
    // with 1.
    const auto before = voices();
    pane->recorder().start();
    ASSERT_TRUE(pane->recorder().isRecording());
    pane->sendVoice();
    // FakeVoice reports the end of a recording through a 20 ms timer, and no event loop runs
    // between the two calls. The second press therefore lands while the first send is still
    // waiting for the file.
    pane->sendVoice();
    // Waiting for sending() to clear as well lets a wrongly started second upload finish before
    // the recount.
    ASSERT_TRUE(spinUntil([&] { return voices() == before + 1 && !pane->sending(); }));
    ASSERT_TRUE(await(pane->load(false)).ok());
    EXPECT_EQ(voices(), before + 1);
}

TEST_F(ChatDemo, MessageTextsOfOtherChannels)
{
    const auto threads = await(Api::inbox(token, false));
    ASSERT_TRUE(threads.ok());
    for (const auto &t : *threads.value) {
        if (t.channel != Models::AdminChatChannel::email)
            continue;
        // The pane is not started: whether it can answer follows from the thread's channel,
        // without loading a message.
        ChatPaneModel pane(*session, t, token, std::make_unique<FakeVoice>());
        EXPECT_FALSE(pane.canAnswer());
        EXPECT_FALSE(pane.sendDropped(QStringLiteral("/etc/hostname"))) << "drops are refused";
        EXPECT_EQ(pane.uploadsInFlight(), 0);
        return;
    }
    // Reached when the loop found no e-mail thread; the test is then reported as skipped instead
    // of passing without a check.
    GTEST_SKIP() << "no e-mail dialog in the sample";
}

// Against the stub: what a failed first load does, and uploads in flight.
class ChatStub : public ShellFixture {
protected:
    // The stub becomes the current server before the session exists, so requests go to it from the
    // start. The thread is filled in by hand, and its id must match the paths that the tests
    // register.
    void SetUp() override
    {
        ShellFixture::SetUp();
        stub.makeCurrent();
        session = signedInSession(*keychain, QStringLiteral("tk"));
        thread.id = QStringLiteral("ext:wa:79990001122");
        thread.channel = Models::AdminChatChannel::wa;
        thread.clientName = QStringLiteral("Мария");
    }
    StubServer stub;
    std::unique_ptr<Session> session;
    Models::AdminChatThread thread;
};

// Opening a dialog marks it read once the first load is over, even if that load failed. Each case
// swaps the reply to the messages request and keeps the one to the read request.
TEST_F(ChatStub, MarkedReadOnceTheFirstLoadEndedWhetherItSucceededOrNot)
{
    const QByteArray messages = "/api/admin/inbox/ext:wa:79990001122/messages";
    const QByteArray read = "/api/admin/inbox/ext:wa:79990001122/read";
    stub.on("POST", read, StubReply::json("{}"));
    struct Case {
        const char *name;
        StubReply answer;
        bool ok;
    };
    const Case cases[] = {
        {"failed", StubReply::json(R"({"message":"boom"})", 500), false},
        {"not JSON", StubReply::json("<html>", 200), false},
        {"loaded", StubReply::json(R"({"messages":[{"id":"m1","text":"hi","createdAt":"2025-03-01T10:00:00Z"}]})"), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        stub.on("GET", messages, c.answer);
        // The stub keeps recording across the cases, so each round looks for one request more than
        // before.
        const qsizetype readsBefore = stub.requestsTo(read).size();
        ChatPaneModel pane(*session, thread, QStringLiteral("tk"), std::make_unique<FakeVoice>());
        // Empty means the load has not ended; false means it ended with a failure. The signal is
        // connected before start() so that it cannot be missed.
        std::optional<bool> ended;
        QObject::connect(&pane, &ChatPaneModel::firstLoadEnded, [&](bool ok) { ended = ok; });
        pane.start();
        ASSERT_TRUE(spinUntil([&] { return ended.has_value(); }));
        EXPECT_EQ(*ended, c.ok);
        // An error is expected exactly when the load failed, and a body that is not JSON counts as
        // a failure even with status 200.
        EXPECT_EQ(pane.error().has_value(), !c.ok);
        EXPECT_TRUE(spinUntil([&] { return stub.requestsTo(read).size() == readsBefore + 1; }));
    }
}

TEST_F(ChatStub, SendingStaysOnUntilTheLastUploadEnds)
{
    const QByteArray base = "/api/admin/inbox/ext:wa:79990001122";
    stub.on("GET", base + "/messages", StubReply::json(R"({"messages":[]})"));
    int uploads = 0;
    stub.on("POST", base + "/media", [&](const Httpd::Request &) {
        StubReply r = StubReply::json("{}");
        // The first upload is answered after 50 ms and the second after 700 ms, which leaves a
        // long stretch with exactly one in flight for the checks below to observe.
        r.delayMs = ++uploads == 1 ? 50 : 700;
        return r;
    });
    QTemporaryDir dir;
    for (const char *name : {"a.txt", "b.txt"}) {
        // The file object is destroyed at the end of each pass, which closes the file and flushes
        // its byte before the pane reads it.
        QFile f(dir.path() + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    ChatPaneModel pane(*session, thread, QStringLiteral("tk"), std::make_unique<FakeVoice>());
    pane.start();
    ASSERT_TRUE(spinUntil([&] { return !pane.loading(); }));
    pane.setDraft(QStringLiteral("черновик"));
    EXPECT_TRUE(pane.sendDropped(dir.path() + "/a.txt"));
    EXPECT_TRUE(pane.sendDropped(dir.path() + "/b.txt"));
    // Both drops are counted before the event loop runs, so the uploads overlap instead of
    // queueing behind each other.
    EXPECT_EQ(pane.uploadsInFlight(), 2);
    ASSERT_TRUE(spinUntil([&] { return pane.uploadsInFlight() == 1; }));
    EXPECT_TRUE(pane.sending()) << "the first upload to end does not clear the flag";
    ASSERT_TRUE(spinUntil([&] { return pane.uploadsInFlight() == 0; }));
    EXPECT_FALSE(pane.sending());
    EXPECT_EQ(pane.draft(), QStringLiteral("черновик")) << "drops leave the draft";
}

TEST_F(ChatStub, AVoiceMessageWaitingForASilentRecorderEndsWithTheChat)
{
    // Nothing of the waiting send outlives the chat (the leak check of the
    // sanitizer build sees the task, its busy ticket and its timer otherwise).
    stub.on("GET", "/api/admin/inbox/ext:wa:79990001122/messages", StubReply::json(R"({"messages":[]})"));
    auto pane = std::make_unique<ChatPaneModel>(*session, thread, QStringLiteral("tk"), std::make_unique<SilentVoice>());
    pane->recorder().start();
    ASSERT_TRUE(pane->recorder().isRecording());
    pane->sendVoice();
    // Gives the waiting send time to settle before the pane is destroyed; SilentVoice will not
    // report the end, whatever happens here.
    waitUntilIdle();
    EXPECT_TRUE(pane->sending() || !pane->recorder().isRecording());
    // The recorder belongs to the pane, so its path is copied before the pane is destroyed.
    const QString path = pane->recorder().filePath().value_or(QString());
    pane.reset();
    // Runs whatever is still pending after the pane is gone; a send that had outlived it would now
    // reach the media path checked below.
    waitUntilIdle();
    EXPECT_TRUE(stub.requestsTo("/api/admin/inbox/ext:wa:79990001122/media").isEmpty());
    if (!path.isEmpty())
        QFile::remove(path);
}
