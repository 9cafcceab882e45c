// A reply whose answer is late while a live event reloads the dialog: the
// reloaded list already holds the reply's copy. The reply and that copy are
// one: one bubble at every moment, shown as sent from the list's arrival on,
// and the answer that comes later (stored, a failure, or none at all)
// changes nothing but the reload it is followed by. Two replies with the
// same text, both stored, show as two.
#include "Await.h"
#include "FakeVoice.h"
#include "HeldWrite.h"
#include "StaffStubFixture.h"
#include "StubServer.h"
#include "api/WriteCheck.h"
#include "inbox/ChatPaneModel.h"
#include "shell/Session.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace TestSupport;
using Inbox::ChatPaneModel;
using Models::ThreadMessage;

namespace {

class ListedReply : public StaffStubFixture {
protected:
    void SetUp() override
    {
        StaffStubFixture::SetUp();
        thread.id = QStringLiteral("t1");
        thread.channel = Models::AdminChatChannel::wa;
        stub.on("GET", base + "/messages", [this](const Httpd::Request &) { return messagesReply(); });
        stub.on("POST", base + "/read", StubReply::json("{}"));
    }
    void TearDown() override
    {
        pane.reset();
        waitUntilIdle();
        Api::forgetWrites();
        StaffStubFixture::TearDown();
    }
    StubReply messagesReply() const
    {
        QJsonArray list{QJsonObject{{"id", "m1"}, {"text", "Здравствуйте"}, {"direction", "inbound"},
                                    {"createdAt", "2025-03-01T10:00:00Z"}}};
        for (int i = 0; i < stored.size(); ++i)
            list.append(QJsonObject{{"id", QStringLiteral("s%1").arg(i)}, {"text", stored[i]}, {"direction", "outbound"},
                                    {"createdAt", QDateTime::currentDateTimeUtc().toString(Qt::ISODate)}});
        for (int i = 0; i < school.size(); ++i)
            list.append(QJsonObject{{"id", QStringLiteral("w%1").arg(i)}, {"text", school[i]}, {"direction", "inbound"},
                                    {"createdAt", QDateTime::currentDateTimeUtc().toString(Qt::ISODate)}});
        return StubReply::json(QJsonDocument(QJsonObject{{"messages", list}}).toJson());
    }
    // A fresh pane on the dialog, watched from now on.
    void open()
    {
        stored.clear();
        school.clear();
        counts.clear();
        failedShown = 0;
        errors.clear();
        pane = std::make_unique<ChatPaneModel>(*session, thread, QStringLiteral("tk"), std::make_unique<FakeVoice>());
        pane->setPollIntervalMs(3600000);
        pane->start();
        ASSERT_TRUE(spinUntil([&] { return !pane->loading(); }));
        QObject::connect(pane.get(), &ChatPaneModel::messagesChanged, pane.get(), [this] {
            counts << shown(text);
            for (const ThreadMessage &m : pane->messages())
                failedShown += m.status == ThreadMessage::Status::failed ? 1 : 0;
        });
        QObject::connect(pane.get(), &ChatPaneModel::sendErrorChanged, pane.get(), [this] {
            if (pane->sendError())
                errors << *pane->sendError();
        });
    }
    int shown(const QString &t) const
    {
        int n = 0;
        for (const ThreadMessage &m : pane->messages())
            n += m.text == t ? 1 : 0;
        return n;
    }
    // The ids and statuses shown.
    QStringList screen() const
    {
        QStringList out;
        for (const ThreadMessage &m : pane->messages())
            out << m.id + QLatin1Char(':') + QString::number(int(m.status));
        return out;
    }
    // A live event: the dialog is reloaded, and the list holds what was stored.
    void liveEvent(const QString &lastId)
    {
        session->setInboxTick(session->inboxTick() + 1);
        ASSERT_TRUE(spinUntil([&] { return pane->messages().last().id == lastId; }));
    }

    const QByteArray base = "/api/admin/inbox/t1";
    const QString text = QStringLiteral("Ответ");
    QStringList stored;
    QStringList school; // what the client wrote to the dialog on the service
    Models::AdminChatThread thread;
    std::unique_ptr<ChatPaneModel> pane;
    QList<int> counts;
    int failedShown = 0;
    QStringList errors;
};

} // namespace

TEST_F(ListedReply, AReplyListedBeforeItsAnswerShowsOnceAsSentWhateverTheAnswer)
{
    for (const HeldFateCase &row : heldFates()) {
        SCOPED_TRACE(row.name);
        HeldWrite held(stub, "POST", base + "/reply", [this](const Httpd::Request &r) {
            stored << QJsonDocument::fromJson(r.body).object().value(QStringLiteral("text")).toString();
        });
        ASSERT_NO_FATAL_FAILURE(open());
        pane->setDraft(text);
        pane->send();
        ASSERT_TRUE(spinUntil([&] { return held.waiting() == 1; }));
        EXPECT_EQ(shown(text), 1);
        ASSERT_NO_FATAL_FAILURE(liveEvent(QStringLiteral("s0")));
        EXPECT_EQ(shown(text), 1) << "the bubble and its copy are one";
        EXPECT_EQ(pane->messages().last().status, ThreadMessage::Status::sent);
        const QStringList before = screen();

        held.release(row.fate);
        ASSERT_TRUE(spinUntil([&] { return held.waiting() == 0; }));
        waitUntilIdle();
        EXPECT_EQ(screen(), before) << "the answer changes nothing";
        EXPECT_FALSE(pane->sendError().has_value());
        EXPECT_TRUE(errors.isEmpty()) << errors.join(u'|').toStdString();
        EXPECT_EQ(failedShown, 0);
        for (int n : std::as_const(counts))
            EXPECT_EQ(n, 1) << "one bubble at every moment";
        Api::forgetWrites();
    }
}

// The control: two replies with the same text, both stored and held, then
// listed: two copies, two bubbles, whatever the answers.
TEST_F(ListedReply, TwoStoredRepliesWithTheSameTextShowAsTwo)
{
    HeldWrite held(stub, "POST", base + "/reply", [this](const Httpd::Request &r) {
        stored << QJsonDocument::fromJson(r.body).object().value(QStringLiteral("text")).toString();
    });
    ASSERT_NO_FATAL_FAILURE(open());
    for (int press = 1; press <= 2; ++press) {
        pane->setDraft(text);
        pane->send();
        ASSERT_TRUE(spinUntil([&] { return held.waiting() == press; }));
    }
    ASSERT_NO_FATAL_FAILURE(liveEvent(QStringLiteral("s1")));
    EXPECT_EQ(shown(text), 2);
    const QStringList before = screen();
    held.release(HeldFate::answered);
    ASSERT_TRUE(spinUntil([&] { return held.waiting() == 0; }));
    waitUntilIdle();
    EXPECT_EQ(screen(), before);
    for (int n : std::as_const(counts))
        EXPECT_LE(n, 2) << "never more than the two";
}

// The answer of a reply listed before it came is still followed by the
// dialog's reload: a message the client wrote between that list and the
// answer shows, and the reply stays one bubble.
TEST_F(ListedReply, TheAnswerOfAListedReplyReloadsTheDialog)
{
    const QString later = QStringLiteral("Спасибо, получили");
    for (const HeldFateCase &row : heldFates()) {
        SCOPED_TRACE(row.name);
        HeldWrite held(stub, "POST", base + "/reply", [this](const Httpd::Request &r) {
            stored << QJsonDocument::fromJson(r.body).object().value(QStringLiteral("text")).toString();
        });
        ASSERT_NO_FATAL_FAILURE(open());
        pane->setDraft(text);
        pane->send();
        ASSERT_TRUE(spinUntil([&] { return held.waiting() == 1; }));
        ASSERT_NO_FATAL_FAILURE(liveEvent(QStringLiteral("s0")));
        ASSERT_EQ(shown(text), 1);
        school << later;
        const int reads = stub.count("GET", base + "/messages");

        held.release(row.fate);
        ASSERT_TRUE(spinUntil([&] { return held.waiting() == 0; }));
        waitUntilIdle();
        EXPECT_EQ(stub.count("GET", base + "/messages"), reads + 1) << "one reload after the answer";
        EXPECT_EQ(shown(later), 1) << "what the client wrote meanwhile shows";
        EXPECT_EQ(shown(text), 1);
        EXPECT_EQ(pane->messages().size(), 3);
        EXPECT_TRUE(errors.isEmpty()) << errors.join(u'|').toStdString();
        for (int n : std::as_const(counts))
            EXPECT_EQ(n, 1) << "one bubble at every moment";
        Api::forgetWrites();
    }
}
