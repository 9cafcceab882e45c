// Replies, files and voice messages of an open dialog whose answer never comes: the service
// stores the message and then hangs. After the time-out the pane says it is
// checking, reloads the dialog and shows the message as sent once; a second
// press meanwhile sends nothing. Not found: the bubble fails with a retry.
#include "Await.h"
#include "FakeVoice.h"
#include "HangingWrite.h"
#include "SameTextWrites.h"
#include "StaffStubFixture.h"
#include "StubServer.h"
#include "inbox/ChatPaneModel.h"
#include "shell/Session.h"

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QPointer>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <string>
#include <gtest/gtest.h>

using namespace TestSupport;
using Inbox::ChatPaneModel;
using Models::ThreadMessage;

namespace {

// A one-byte file to attach.
void writeOneByte(QFile &f)
{
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
    f.close();
}

class UnconfirmedReply : public StaffStubFixture {
protected:
    void SetUp() override
    {
        StaffStubFixture::SetUp();
        thread.id = QStringLiteral("t1");
        thread.channel = Models::AdminChatChannel::wa;
        stub.on("GET", base + "/messages", [this](const Httpd::Request &) { return messagesReply(); });
        pane = std::make_unique<ChatPaneModel>(*session, thread, QStringLiteral("tk"), std::make_unique<FakeVoice>());
        pane->setPollIntervalMs(3600000);
        pane->start();
        ASSERT_TRUE(spinUntil([&] { return !pane->loading(); }));
    }
    StubReply messagesReply() const
    {
        QJsonArray list{QJsonObject{{"id", "m1"}, {"text", "Здравствуйте"}, {"direction", "inbound"},
                                    {"createdAt", "2025-03-01T10:00:00Z"}}};
        for (int i = 0; i < stored.size(); ++i) {
            if (i == 0 && firstHidden && firstHidden())
                continue; // a slow service lists the first copy late
            QJsonObject m{{"id", QStringLiteral("s%1").arg(i)}, {"text", stored[i]}, {"direction", "outbound"},
                          {"createdAt", QDateTime::currentDateTimeUtc().toString(Qt::ISODate)}};
            if (storedFile[i])
                m.insert("attachments", QJsonArray{QJsonObject{{"type", "file"}, {"url", "/files/a.txt"},
                                                               {"fileName", "a.txt"}}});
            list.append(m);
        }
        return StubReply::json(QJsonDocument(QJsonObject{{"messages", list}}).toJson());
    }
    int posts(const QByteArray &path) const { return int(stub.requestsTo(base + path).size()); }
    // An upload the service stores before it hangs: busy while it is
    // checked, then shown as sent once; `again` runs while it is checked.
    // The check's first `hangingReloads` reloads hang past the time-out too:
    // it stays checking, never failed, and `again` runs after each of them.
    void expectStoredUploadShownOnce(const QString &caption, const std::function<void()> &send,
                                     const std::function<void()> &again, int hangingReloads = 0)
    {
        hangAfterStoring(stub, "POST", base + "/media", [this, caption](const Httpd::Request &) {
            stored << caption;
            storedFile << true;
        });
        auto hangs = std::make_shared<int>(hangingReloads);
        answerAfterHanging(stub, "GET", base + "/messages", hangs,
                           [this](const Httpd::Request &) { return messagesReply(); });
        QStringList failures;
        QObject::connect(pane.get(), &ChatPaneModel::sendErrorChanged, pane.get(), [&] {
            if (pane->sendError() && pane->sendError() != Api::kUnconfirmedText)
                failures << *pane->sendError();
        });
        QStringList notes;
        QObject::connect(pane.get(), &ChatPaneModel::sendErrorChanged, pane.get(), [&] {
            if (pane->sendError() != Api::kUnconfirmedText)
                return;
            notes << (pane->sending() ? QStringLiteral("busy") : QStringLiteral("idle"));
            if (again)
                again();
        });
        send();
        ASSERT_TRUE(spinUntil([&] { return !notes.isEmpty(); }));
        EXPECT_EQ(notes, QStringList{QStringLiteral("busy")}) << "the upload stays busy while it is checked";
        while (*hangs > 0) {
            const int left = *hangs;
            ASSERT_TRUE(spinUntil([&] { return *hangs < left; }));
            EXPECT_EQ(pane->sendError(), Api::kUnconfirmedText);
            EXPECT_TRUE(pane->sending()) << "still busy while the check gets no answer";
            if (again)
                again(); // pressed again while the check hangs
        }
        ASSERT_TRUE(spinUntil([&] { return !pane->sending(); }));
        EXPECT_FALSE(pane->sendError().has_value());
        EXPECT_EQ(posts("/media"), 1);
        EXPECT_EQ(pane->messages().size(), 2);
        EXPECT_TRUE(failures.isEmpty()) << failures.join(u'|').toStdString();
    }
    int shown(const QString &text) const
    {
        int n = 0;
        for (const ThreadMessage &m : pane->messages())
            n += m.text == text ? 1 : 0;
        return n;
    }

    // Whether the service does not list its first stored message yet.
    std::function<bool()> firstHidden;
    bool settled() const
    {
        if (pane->sending())
            return false;
        for (const ThreadMessage &m : pane->messages())
            if (m.status == ThreadMessage::Status::sending || m.status == ThreadMessage::Status::unconfirmed)
                return false;
        return true;
    }
    int failedBubbles(const QString &text) const
    {
        int n = 0;
        for (const ThreadMessage &m : pane->messages())
            n += m.text == text && m.status == ThreadMessage::Status::failed ? 1 : 0;
        return n;
    }

    ShortTimeouts shortTimeouts{300};
    const QByteArray base = "/api/admin/inbox/t1";
    QStringList stored;
    QList<bool> storedFile;
    Models::AdminChatThread thread;
    std::unique_ptr<ChatPaneModel> pane;
};

} // namespace

TEST_F(UnconfirmedReply, AStoredReplyShowsAsSentOnce)
{
    hangAfterStoring(stub, "POST", base + "/reply", [this](const Httpd::Request &r) {
        stored << QJsonDocument::fromJson(r.body).object().value(QStringLiteral("text")).toString();
        storedFile << false;
    });
    QStringList notes;
    int readsBeforeCheck = -1;
    QObject::connect(pane.get(), &ChatPaneModel::sendErrorChanged, pane.get(), [&] {
        notes << pane->sendError().value_or(QString());
        if (pane->sendError() != Api::kUnconfirmedText)
            return;
        readsBeforeCheck = int(stub.requestsTo(base + "/messages").size());
        pane->send(); // the draft went with the first press: nothing to send
        const QList<ThreadMessage> shown = pane->messages();
        for (const ThreadMessage &m : shown)
            pane->retry(m.id); // the bubble is being checked, not failed: no retry
    });
    pane->setDraft(QStringLiteral("Ответ"));
    pane->send();
    ASSERT_TRUE(spinUntil([&] { return notes.contains(Api::kUnconfirmedText); }));
    ASSERT_TRUE(spinUntil([&] { return !pane->sendError() && shown(QStringLiteral("Ответ")) == 1
                                       && pane->messages().last().id == QStringLiteral("s0"); }));
    EXPECT_EQ(posts("/reply"), 1);
    EXPECT_EQ(pane->messages().size(), 2);
    waitUntilIdle();
    EXPECT_EQ(posts("/messages"), readsBeforeCheck + 1) << "the check's own read is the reload";
}

TEST_F(UnconfirmedReply, AReplyStaysUnconfirmedWhileItsCheckGetsNoAnswerAndPressesSendNothing)
{
    hangAfterStoring(stub, "POST", base + "/reply", [this](const Httpd::Request &r) {
        stored << QJsonDocument::fromJson(r.body).object().value(QStringLiteral("text")).toString();
        storedFile << false;
    });
    // The check's reloads hang past the time-out too, then the server is back.
    int hangingReloads = 3;
    stub.onRaw("GET", base + "/messages", [&](const Httpd::Request &, Httpd::Responder *responder) {
        if (hangingReloads > 0) {
            --hangingReloads;
            return;
        }
        const StubReply reply = messagesReply();
        responder->send(reply.status, reply.body, {}, reply.contentType);
    });
    int failedShown = 0;
    int presses = 0;
    QObject::connect(pane.get(), &ChatPaneModel::messagesChanged, pane.get(), [&] {
        for (const ThreadMessage &m : pane->messages()) {
            failedShown += m.status == ThreadMessage::Status::failed ? 1 : 0;
            if (m.status == ThreadMessage::Status::unconfirmed) {
                ++presses;
                pane->retry(m.id); // asks the server again, sends nothing
            }
        }
    });
    pane->setDraft(QStringLiteral("Ответ"));
    pane->send();
    ASSERT_TRUE(spinUntil([&] { return pane->messages().last().status == ThreadMessage::Status::unconfirmed; }));
    EXPECT_EQ(pane->sendError(), Api::kUnconfirmedText);
    ASSERT_TRUE(spinUntil([&] { return pane->messages().last().id == QStringLiteral("s0"); }));
    EXPECT_EQ(hangingReloads, 0);
    EXPECT_GE(presses, 1);
    EXPECT_EQ(failedShown, 0) << "never shown as failed while the outcome was unknown";
    EXPECT_FALSE(pane->sendError().has_value());
    EXPECT_EQ(posts("/reply"), 1);
    EXPECT_EQ(shown(QStringLiteral("Ответ")), 1);
}

TEST_F(UnconfirmedReply, AReplyNotStoredFailsWithARetry)
{
    hangAfterStoring(stub, "POST", base + "/reply", {});
    pane->setDraft(QStringLiteral("Ответ"));
    pane->send();
    ASSERT_TRUE(spinUntil([&] { return pane->messages().last().status == ThreadMessage::Status::failed; }));
    EXPECT_EQ(pane->sendError(), QStringLiteral("Сервер не отвечает"));
    stub.on("POST", base + "/reply", [this](const Httpd::Request &r) {
        stored << QJsonDocument::fromJson(r.body).object().value(QStringLiteral("text")).toString();
        storedFile << false;
        return StubReply::json("{}");
    });
    pane->retry(pane->messages().last().id);
    ASSERT_TRUE(spinUntil([&] { return pane->messages().last().id == QStringLiteral("s0"); }));
    EXPECT_EQ(posts("/reply"), 2);
    EXPECT_EQ(shown(QStringLiteral("Ответ")), 1);
}

// The reply's answer never comes and its check's read is refused with 401:
// the outcome is unknown. The bubble is neither failed nor offered a retry
// (the service may have it): it stays with its text and its unconfirmed
// marker, and the pane says only what to look at after signing in again; a
// press on it sends nothing.
TEST_F(UnconfirmedReply, AReplyWhoseCheckIsRefusedIsNeitherFailedNorSentAgain)
{
    Api::holdRechecksForTests(true);
    bool refusing = false;
    hangAfterStoring(stub, "POST", base + "/reply", [&](const Httpd::Request &) { refusing = true; });
    stub.on("GET", base + "/messages", [&](const Httpd::Request &) {
        return refusing ? StubReply::json(R"({"message":"Unauthorized"})", 401) : messagesReply();
    });
    QStringList failedShown;
    QObject::connect(pane.get(), &ChatPaneModel::messagesChanged, pane.get(), [&] {
        for (const ThreadMessage &m : pane->messages())
            if (m.status == ThreadMessage::Status::failed)
                failedShown << m.text;
    });
    pane->setDraft(QStringLiteral("Ответ"));
    pane->send();
    ASSERT_TRUE(spinUntil([&] { return pane->sendError() == Api::kSignedOutCheckText; }));
    waitUntilIdle();
    EXPECT_TRUE(failedShown.isEmpty()) << "never shown as not sent";
    ASSERT_FALSE(pane->messages().isEmpty());
    EXPECT_EQ(pane->messages().last().text, QStringLiteral("Ответ"));
    EXPECT_EQ(pane->messages().last().status, ThreadMessage::Status::unconfirmed);
    pane->retry(pane->messages().last().id);
    waitUntilIdle();
    EXPECT_EQ(posts("/reply"), 1) << "nothing sent again";
    Api::holdRechecksForTests(false);
}

TEST_F(UnconfirmedReply, AStoredFileShowsAsSentOnce)
{
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("a.txt")));
    ASSERT_NO_FATAL_FAILURE(writeOneByte(f));
    pane->setDraft(QStringLiteral("Подпись"));
    expectStoredUploadShownOnce(QStringLiteral("Подпись"), [&] { pane->sendFile(f.fileName()); }, {});
    EXPECT_TRUE(pane->draft().isEmpty()) << "the caption went";
}

TEST_F(UnconfirmedReply, AStoredVoiceMessageShowsAsSentOnce)
{
    pane->recorder().start();
    ASSERT_TRUE(pane->recorder().isRecording());
    // Pressed again while it is checked: nothing more is sent.
    expectStoredUploadShownOnce(QString(), [&] { pane->sendVoice(); }, [&] { pane->sendVoice(); });
}

TEST_F(UnconfirmedReply, AFileStaysUnconfirmedWhileItsCheckGetsNoAnswerAndPressesSendNothing)
{
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("a.txt")));
    ASSERT_NO_FATAL_FAILURE(writeOneByte(f));
    pane->setDraft(QStringLiteral("Подпись"));
    // The attach button does nothing while the pane is busy; the check is
    // tried again on its own.
    expectStoredUploadShownOnce(QStringLiteral("Подпись"), [&] { pane->sendFile(f.fileName()); }, {}, 3);
    EXPECT_TRUE(pane->draft().isEmpty()) << "the caption went";
}

TEST_F(UnconfirmedReply, AVoiceMessageStaysUnconfirmedWhileItsCheckGetsNoAnswerAndPressesSendNothing)
{
    pane->recorder().start();
    ASSERT_TRUE(pane->recorder().isRecording());
    expectStoredUploadShownOnce(QString(), [&] { pane->sendVoice(); }, [&] { pane->sendVoice(); }, 3);
}

// The same reply or captioned file sent twice: the first is stored (and
// listed only later), the second's connection closes. A lost second one
// fails with a way to send it again; a stored one shows, beside the first.
TEST_F(UnconfirmedReply, ASecondSendWithTheSameTextIsFoundOnlyByItsOwnCopy)
{
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("a.txt")));
    ASSERT_NO_FATAL_FAILURE(writeOneByte(f));
    const QString text = QStringLiteral("Ответ");
    struct Kind {
        const char *name;
        QByteArray path;
        bool withFile;
    };
    const Kind kinds[] = {{"reply", "/reply", false}, {"file with a caption", "/media", true}};
    for (const Kind &k : kinds) {
        for (const SameTextCase &row : sameTextCases()) {
            SCOPED_TRACE(std::string(k.name) + ": " + row.name);
            stored.clear();
            storedFile.clear();
            Api::forgetWrites();
            SameTextWrites writes(stub, "POST", base + k.path, row.second, [&](const Httpd::Request &) {
                stored << text;
                storedFile << k.withFile;
            });
            firstHidden = [&writes] { return writes.firstHidden(); };
            pane = std::make_unique<ChatPaneModel>(*session, thread, QStringLiteral("tk"), std::make_unique<FakeVoice>());
            pane->setPollIntervalMs(3600000);
            pane->start();
            ASSERT_TRUE(spinUntil([&] { return !pane->loading(); }));
            for (int press = 1; press <= 2; ++press) {
                pane->setDraft(text);
                if (k.withFile)
                    pane->sendFile(f.fileName());
                else
                    pane->send();
                ASSERT_TRUE(spinUntil([&] { return writes.arrived() == press && settled(); }));
                waitUntilIdle();
            }
            EXPECT_EQ(stored.size(), row.copies);
            if (row.failed) {
                if (k.withFile) {
                    EXPECT_TRUE(pane->sendError().has_value());
                    EXPECT_EQ(pane->draft(), text) << "the caption stays for sending again";
                } else {
                    EXPECT_EQ(failedBubbles(text), 1) << "a failed bubble with a retry";
                }
            } else {
                EXPECT_FALSE(pane->sendError().has_value());
                EXPECT_EQ(failedBubbles(text), 0);
                EXPECT_EQ(shown(text), 2) << "both copies shown";
            }
            firstHidden = {};
        }
    }
}

// Two replies with the same text in a row, the first one's answer a little
// late: the second is dropped, and the first one's copy, stored meanwhile,
// is not taken for it.
TEST_F(UnconfirmedReply, ASecondReplySentBeforeTheFirstWasAnsweredIsNotFoundByTheFirstsCopy)
{
    const QString text = QStringLiteral("Ответ");
    QPointer<Httpd::Responder> firstAnswer;
    int arrived = 0;
    stub.onRaw("POST", base + "/reply", [&](const Httpd::Request &, Httpd::Responder *responder) {
        if (++arrived == 1) {
            stored << text; // stored; the answer comes later
            storedFile << false;
            firstAnswer = responder;
        } else {
            responder->closeWithoutAnswer(); // the second never reaches the service
        }
    });
    stub.onRaw("GET", base + "/messages", [&](const Httpd::Request &, Httpd::Responder *responder) {
        const StubReply reply = messagesReply();
        responder->send(reply.status, reply.body, {}, reply.contentType);
        if (arrived == 2 && firstAnswer && !firstAnswer->answered())
            firstAnswer->send(200, "{}"); // the first one's answer, just after the check read the list
    });
    pane->setDraft(text);
    pane->send();
    ASSERT_TRUE(spinUntil([&] { return arrived == 1; }));
    pane->setDraft(text);
    pane->send();
    ASSERT_TRUE(spinUntil([&] { return arrived == 2 && settled(); }));
    waitUntilIdle();
    EXPECT_EQ(stored.size(), 1);
    EXPECT_EQ(failedBubbles(text), 1) << "the second shows as failed, with a retry";
    EXPECT_EQ(shown(text), 2) << "the first as sent, the second as failed";
}
