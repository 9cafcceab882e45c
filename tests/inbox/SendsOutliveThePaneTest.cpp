// A reply or upload of a dialog outlives the dialog's pane: the user opens
// another dialog while it is on its way, and comes back. A reply not stored
// is there as a failed bubble with its text and "Повторить", and the retry
// stores it once; a reply whose answer never came is there with its
// unconfirmed marker and becomes one sent message once the check finds it;
// an upload not stored gives its caption back. Sign-out drops all of it.
#include "Await.h"
#include "FakeVoice.h"
#include "HangingWrite.h"
#include "StaffStubFixture.h"
#include "StubServer.h"
#include "api/WriteCheck.h"
#include "ui/UnconfirmedLine.h"
#include "inbox/AttachmentCache.h"
#include "inbox/ChatPane.h"
#include "inbox/ChatPaneModel.h"
#include "inbox/Composer.h"
#include "inbox/InboxView.h"
#include "inbox/MessageBubble.h"
#include "inbox/MessageList.h"
#include "shell/Session.h"

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <utility>
#include <gtest/gtest.h>

using namespace TestSupport;
using namespace Inbox;
using Models::ThreadMessage;

namespace {

// A body that is not a JSON object, or has no text, gives an empty string: Qt's JSON classes
// return empty values here and do not throw.
QString bodyText(const Httpd::Request &r)
{
    return QJsonDocument::fromJson(r.body).object().value(QStringLiteral("text")).toString();
}

// What a write's connection does.
enum class Answer {
    refused,         // the service says no
    closedUnstored,  // closed after the request was read; nothing stored
    closedStored,    // stored, then closed without an answer
    heldStored,      // stored, and no answer ever comes
};

// Runs the real inbox view against a stub that keeps its own record of writes. The write route
// adds to stored and the list route reads it back, so what the pane shows after a reload is what
// the stub stored. A case goes through begin(), scriptWrite(), a send, a change of dialog,
// finishHeld() and end(). SetUp registers the routes once, and begin() clears the record so one
// test can run several cases.
class SendsOutliveThePane : public StaffStubFixture {
protected:
    void SetUp() override
    {
        StaffStubFixture::SetUp();
        Api::holdRechecksForTests(true); // a check waiting for the server runs again only when woken
        ASSERT_TRUE(cacheDir.isValid());
        const QByteArray threads = QJsonDocument(QJsonObject{{"items", QJsonArray{threadJson("t1"), threadJson("t2")}}})
                                       .toJson(QJsonDocument::Compact);
        stub.on("GET", "/api/admin/inbox", StubReply::json(threads));
        stub.on("GET", "/api/lms/education-center/comments", StubReply::json(R"({"items":[]})"));
        for (const char *id : {"t1", "t2"}) {
            stub.on("POST", QByteArray("/api/admin/inbox/") + id + "/read", StubReply::json("{}"));
            stub.on("POST", QByteArray("/api/admin/inbox/") + id + "/unread", StubReply::json("{}"));
        }
        stub.on("GET", "/api/admin/inbox/t2/messages", StubReply::json(R"({"messages":[]})"));
        // The first `hangs` reads of the dialog get no answer (the server
        // cannot be reached), then each lists what the service stored.
        stub.onRaw("GET", base + "/messages", [this](const Httpd::Request &, Httpd::Responder *responder) {
            // Returning without an answer leaves the request open, so only the client's own
            // time-out ends that read.
            if (hangs > 0) {
                --hangs;
                return;
            }
            // The body is built at each read, so a write stored since the last read shows up in
            // the next one.
            const StubReply reply = StubReply::json(listBody());
            responder->send(reply.status, reply.body, reply.headers, reply.contentType);
        });
        // The session gets the same two dialogs directly, so the selection in open() does not
        // depend on the list route having been read.
        session->setThreads({thread("t1"), thread("t2")});
        cache = std::make_unique<AttachmentCache>(cacheDir.path() + QStringLiteral("/att"));
    }
    void TearDown() override
    {
        // A test that stopped at an ASSERT, or never called end(), is cleaned up here. This comes
        // before session.reset() because the view works on the session it was given by reference.
        end();
        session.reset();
        Api::holdRechecksForTests(false);
        StaffStubFixture::TearDown();
    }
    // The inbox section, fresh, with the dialog t1 open.
    void begin()
    {
        // Message ids come from positions in stored, so each case must start with an empty record
        // for its first stored write to be s0.
        stored.clear();
        storedFile.clear();
        hangs = 0;
        m_writes = 0;
        m_held = nullptr;
        // The view is given the session by reference and the cache as a bare pointer, so it has to
        // be destroyed before either of them.
        view = std::make_unique<InboxView>(*session, [](const Models::AdminClient &) {}, nullptr, cache.get());
        view->setVoiceFactory([] { return std::make_unique<FakeVoice>(); });
        view->resize(1100, 700);
        view->show();
        ASSERT_NO_FATAL_FAILURE(open("t1"));
    }
    void end()
    {
        // The order matters. Work on a reply goes on after the view is gone, so a held check is
        // woken and left to finish before the selection is cleared. forgetWrites() comes last, so
        // that nothing a finishing check leaves behind reaches the next case.
        view.reset();
        Api::recheckWrites(); // a check left waiting ends with its outbox
        waitUntilIdle();
        session->setSelectedThreadId(std::nullopt);
        Api::forgetWrites();
    }

    static QJsonObject threadJson(const char *id)
    {
        return QJsonObject{{"id", id},
                           {"channel", "tg"},
                           {"clientName", QStringLiteral("Клиент ") + id},
                           {"lastSnippet", "Здравствуйте"},
                           {"lastAt", "2025-03-01T10:00:00Z"}};
    }
    static Models::AdminChatThread thread(const char *id)
    {
        Models::AdminChatThread t;
        t.id = QString::fromLatin1(id);
        t.clientName = QStringLiteral("Клиент ") + t.id;
        t.channel = Models::AdminChatChannel::tg;
        return t;
    }
    QByteArray listBody() const
    {
        QJsonArray list{QJsonObject{{"id", "m1"}, {"text", "Здравствуйте"}, {"direction", "inbound"},
                                    {"createdAt", "2025-03-01T10:00:00Z"}}};
        for (int i = 0; i < stored.size(); ++i) {
            // The first stored write becomes s0, the second s1. Tests wait for s0 to tell the
            // service's copy from the local one, which has the same text.
            QJsonObject m{{"id", QStringLiteral("s%1").arg(i)}, {"text", stored[i]}, {"direction", "outbound"},
                          {"createdAt", QDateTime::currentDateTimeUtc().toString(Qt::ISODate)}};
            // storedFile runs parallel to stored: entry i tells whether write i came with a file,
            // and only then does the message list an attachment.
            if (storedFile.value(i))
                m.insert("attachments", QJsonArray{QJsonObject{{"type", "file"}, {"url", "/files/a.txt"},
                                                               {"fileName", "a.txt"}}});
            list.append(m);
        }
        return QJsonDocument(QJsonObject{{"messages", list}}).toJson(QJsonDocument::Compact);
    }

    // The write's route: the first request does what `answer` says (at once,
    // or when the test calls finishHeld()); later ones are stored and answered.
    void scriptWrite(const QByteArray &path, Answer answer, bool hold, bool withFile)
    {
        // The choice is kept in members because finishHeld() may need it long after this call. The
        // write count is not reset here, so "first" means the first write since begin().
        m_answer = answer;
        m_hold = hold;
        stub.onRaw("POST", base + path, [this, withFile](const Httpd::Request &r, Httpd::Responder *responder) {
            const QString text = withFile ? caption(r) : bodyText(r);
            // The count goes up before anything is answered, so writes() == 1 tells a test that
            // the request has arrived. A retry is number 2 and takes the branch that stores and
            // answers.
            if (++m_writes > 1) {
                stored << text;
                storedFile << withFile;
                responder->send(200, "{}");
                return;
            }
            // Stored on arrival, even when the connection is closed later: a check that reads the
            // dialog after the lost answer must be able to find the message.
            if (m_answer == Answer::closedStored || m_answer == Answer::heldStored) {
                stored << text;
                storedFile << withFile;
            }
            // Set before finishHeld() is called, since that takes the responder from this member.
            m_held = responder;
            if (!m_hold)
                finishHeld();
        });
    }
    void finishHeld()
    {
        // Emptying the member first makes a second call do nothing, so tests may call this when
        // the write was already answered. The QPointer is also null when the responder has been
        // deleted in the meantime.
        QPointer<Httpd::Responder> held = std::exchange(m_held, nullptr);
        if (!held)
            return;
        switch (m_answer) {
        case Answer::refused:
            // The message in this JSON body is the text the tests later expect in the composer's
            // line.
            held->send(500, R"({"message":"Сервис занят"})", {}, "application/json");
            break;
        case Answer::closedUnstored:
        case Answer::closedStored:
            held->closeWithoutAnswer();
            break;
        case Answer::heldStored:
            break; // the client's time-out ends it
        }
    }
    static QString caption(const Httpd::Request &r)
    {
        // The caption part of the multipart body, when there is one.
        const QByteArray marker = "name=\"caption\"\r\n\r\n";
        const qsizetype at = r.body.indexOf(marker);
        if (at < 0)
            return QString();
        // The value starts after the blank line of the part's header and ends at the line break
        // before the next boundary. For name="caption", a blank line, Подпись and then the
        // boundary line, the result is Подпись.
        const qsizetype from = at + marker.size();
        return QString::fromUtf8(r.body.mid(from, r.body.indexOf("\r\n--", from) - from));
    }
    int writes() const { return m_writes; }

    void open(const char *id)
    {
        // The pane must change within this call, which the two ASSERTs check before any waiting.
        // Callers wrap open() in ASSERT_NO_FATAL_FAILURE, because an ASSERT in a helper leaves
        // only the helper.
        session->setSelectedThreadId(QString::fromLatin1(id));
        ASSERT_TRUE(view->pane());
        ASSERT_EQ(view->pane()->threadId(), QString::fromLatin1(id));
        // The pane is looked up anew on each turn, as events handled during the wait may replace
        // it.
        ASSERT_TRUE(spinUntil([&] {
            return view->pane() && !view->pane()->model().loading() && view->pane()->contentState() == "messages";
        }));
    }
    // This is the model of the pane shown now. After open() it has to be asked for again, because
    // a reference kept from before may belong to a pane that is gone.
    ChatPaneModel &model() const { return view->pane()->model(); }
    // Returns all matches rather than the first, so that a reply shown twice, as a local copy
    // beside the stored one, is seen as size 2.
    QList<ThreadMessage> withText(const QString &text) const
    {
        QList<ThreadMessage> out;
        for (const ThreadMessage &m : model().messages())
            if (m.text == text)
                out << m;
        return out;
    }
    // The bubble of the dialog's list that shows `text`.
    MessageBubble *bubble(const QString &text) const
    {
        for (MessageBubble *b : view->pane()->messageList()->bubbles())
            if (b->message().text == text)
                return b;
        return nullptr;
    }
    // Found by its label among the bubble's children. Null is a normal result and means that the
    // bubble offers no retry.
    static QPushButton *retryButton(MessageBubble *b)
    {
        for (QPushButton *button : b->findChildren<QPushButton *>())
            if (button->text() == QStringLiteral("Повторить"))
                return button;
        return nullptr;
    }
    // The unconfirmed line is asked first and wins over an error. isVisibleTo(composer) looks at
    // visibility inside the composer only, so the result does not depend on whether the window
    // itself is on screen. Empty means that neither line is shown.
    QString composerLine() const
    {
        Composer *composer = view->pane()->composer();
        if (Ui::UnconfirmedLine *checking = composer->unconfirmedLine(); checking->isVisibleTo(composer))
            return checking->text();
        QLabel *line = composer->errorLabel();
        return line->isVisibleTo(composer) ? line->text() : QString();
    }

    const QByteArray base = "/api/admin/inbox/t1";
    int hangs = 0;
    QStringList stored;
    QList<bool> storedFile;
    QTemporaryDir cacheDir;
    std::unique_ptr<AttachmentCache> cache;
    // Members are destroyed in reverse order, so the view goes before the cache it points to, and
    // the cache before the temporary directory it uses.
    std::unique_ptr<InboxView> view;

private:
    Answer m_answer = Answer::refused;
    bool m_hold = false;
    int m_writes = 0;
    // The responder is not owned here. The pointer turns null when it is deleted, for example
    // after its connection has ended.
    QPointer<Httpd::Responder> m_held;
};

} // namespace

TEST_F(SendsOutliveThePane, AReplyNotStoredIsThereWithItsTextAndARetryWhenTheDialogIsShownAgain)
{
    struct Case {
        const char *name;
        Answer answer;
        bool failsWhileAway; // the failure comes after the user opened another dialog
        const char *error;
    };
    const Case cases[] = {
        {"refused, then switched away", Answer::refused, false, "Сервис занят"},
        {"refused while away", Answer::refused, true, "Сервис занят"},
        {"closed unstored while away", Answer::closedUnstored, true, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(begin());
        const QString text = QStringLiteral("Не потеряй меня");
        // failsWhileAway doubles as the hold flag: a held write gets its refusal or its closed
        // connection only from finishHeld(), once t2 is open.
        scriptWrite("/reply", c.answer, c.failsWhileAway, false);
        model().setDraft(text);
        model().send();
        // Either the failure is already shown before leaving, or the request has at least reached
        // the stub. Leaving earlier in the second case would give finishHeld() nothing to answer.
        // value(0) gives a default message while the list is still empty.
        if (!c.failsWhileAway)
            ASSERT_TRUE(spinUntil([&] { return withText(text).value(0).status == ThreadMessage::Status::failed; }));
        else
            ASSERT_TRUE(spinUntil([&] { return writes() == 1; }));
        ASSERT_NO_FATAL_FAILURE(open("t2"));
        finishHeld();
        waitUntilIdle();
        ASSERT_NO_FATAL_FAILURE(open("t1"));

        ASSERT_EQ(withText(text).size(), 1) << "the reply is still there";
        EXPECT_EQ(withText(text).first().status, ThreadMessage::Status::failed);
        MessageBubble *failed = bubble(text);
        ASSERT_TRUE(failed);
        QPushButton *retry = retryButton(failed);
        ASSERT_TRUE(retry) << "the failed bubble offers to send it again";
        // The line is checked for a failure that came while the user was away. A closed connection
        // has no fixed text in the case table, so there it only has to be non-empty.
        if (c.failsWhileAway) {
            if (c.error)
                EXPECT_EQ(composerLine(), QString::fromUtf8(c.error)) << "what went wrong is said";
            else
                EXPECT_FALSE(composerLine().isEmpty()) << "what went wrong is said";
        }

        // The retry is the second write, which the stub stores and answers. The wait ends when the
        // failed copy has given way to s0; two bubbles with the text at once would not satisfy it.
        retry->click();
        ASSERT_TRUE(spinUntil([&] {
            const QList<ThreadMessage> shown = withText(text);
            return shown.size() == 1 && shown.first().id == QStringLiteral("s0");
        }));
        waitUntilIdle();
        // Two requests but one stored text: the first was turned down or dropped before storing,
        // so sending again made no duplicate.
        EXPECT_EQ(writes(), 2);
        EXPECT_EQ(stored, QStringList{text}) << "stored once";
        EXPECT_EQ(withText(text).size(), 1);
        EXPECT_TRUE(composerLine().isEmpty());
        end();
    }
}

TEST_F(SendsOutliveThePane, AReplyWhoseAnswerNeverCameIsMarkedWhenTheDialogIsShownAgainUntilTheCheckFindsIt)
{
    struct Case {
        const char *name;
        Answer answer;
    };
    const Case cases[] = {
        {"connection closed after the request was read", Answer::closedStored},
        {"the server held it", Answer::heldStored},
    };
    // A write or read without an answer ends soon.
    ShortTimeouts shortTimeouts{300};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(begin());
        const QString text = QStringLiteral("Ответ");
        scriptWrite("/reply", c.answer, false, false);
        hangs = 1; // the check's first read cannot reach the server
        model().setDraft(text);
        model().send();
        // hangs falls to 0 when the check's first read reaches the stub, so the check has begun
        // and has its failed try ahead of it.
        ASSERT_TRUE(spinUntil([&] { return hangs == 0; }));
        waitUntilIdle(); // the check waits to be tried again
        ASSERT_EQ(withText(text).value(0).status, ThreadMessage::Status::unconfirmed);
        ASSERT_NO_FATAL_FAILURE(open("t2"));

        // Shown again: the reply with its marker, before the dialog is read.
        session->setSelectedThreadId(QStringLiteral("t1"));
        // The dialog is selected directly, not with open(), which would wait for the read and let
        // the check find the copy. The checks up to the next wait run no event loop, so they see
        // what the new pane shows by itself.
        ASSERT_TRUE(view->pane());
        ASSERT_EQ(withText(text).size(), 1) << "the reply is still there";
        EXPECT_EQ(withText(text).first().status, ThreadMessage::Status::unconfirmed);
        MessageBubble *checking = bubble(text);
        ASSERT_TRUE(checking);
        EXPECT_EQ(checking->findChild<QLabel *>(QStringLiteral("status"))->toolTip(), Api::kUnconfirmedText);
        EXPECT_EQ(composerLine(), Api::kUnconfirmedText);
        EXPECT_EQ(view->pane()->contentState(), "messages") << "not behind the spinner";

        // The dialog is read, the check runs again and finds the service's copy.
        ASSERT_TRUE(spinUntil([&] {
            const QList<ThreadMessage> shown = withText(text);
            return shown.size() == 1 && shown.first().id == QStringLiteral("s0");
        }));
        waitUntilIdle();
        // One write in all: the doubt is settled by reading the dialog, and the reply is not sent
        // a second time.
        EXPECT_EQ(writes(), 1);
        EXPECT_EQ(withText(text).size(), 1) << "one sent message";
        EXPECT_TRUE(composerLine().isEmpty());
        end();
    }
}

TEST_F(SendsOutliveThePane, AnUploadOutlivesThePane)
{
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("a.txt")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
    f.close();
    struct Case {
        const char *name;
        Answer answer;
        bool sent;
    };
    const Case cases[] = {
        {"refused while away: the caption comes back", Answer::refused, false},
        {"stored, answer lost while away: shown once", Answer::closedStored, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(begin());
        const QString caption = QStringLiteral("Подпись");
        // The write is held in both cases, so the dialog can be left and shown again while the
        // upload is on its way.
        scriptWrite("/media", c.answer, true, true);
        model().setDraft(caption);
        // The draft goes along as the caption. The stub reads it back from the multipart body,
        // which is how the stored message gets its text.
        model().sendFile(f.fileName());
        ASSERT_TRUE(spinUntil([&] { return writes() == 1; }));
        ASSERT_NO_FATAL_FAILURE(open("t2"));
        // Shown again while it is on its way: it is uploading.
        session->setSelectedThreadId(QStringLiteral("t1"));
        ASSERT_TRUE(view->pane());
        // This pane was made after the upload began, so the sending state has to come from
        // something that outlives the pane. The disabled button keeps a second send from starting
        // meanwhile.
        EXPECT_TRUE(model().sending());
        EXPECT_FALSE(view->pane()->composer()->roundButton()->isEnabled());
        // Leave again before the answer, so that the upload ends while t1 has no pane.
        ASSERT_NO_FATAL_FAILURE(open("t2"));
        finishHeld();
        waitUntilIdle();
        ASSERT_NO_FATAL_FAILURE(open("t1"));
        // Opening t1 can start further requests, so the result is read only once those have
        // finished too.
        waitUntilIdle();
        EXPECT_FALSE(model().sending());
        // A lost answer to a stored upload ends as one message with its attachment. A refused
        // upload leaves no bubble, unlike a failed reply: its caption returns to the draft and the
        // error appears in the composer.
        if (c.sent) {
            EXPECT_TRUE(model().draft().isEmpty());
            EXPECT_TRUE(composerLine().isEmpty());
            EXPECT_EQ(withText(caption).size(), 1);
            EXPECT_FALSE(withText(caption).value(0).attachments.isEmpty());
        } else {
            EXPECT_EQ(model().draft(), caption) << "the caption is not lost";
            EXPECT_EQ(composerLine(), QStringLiteral("Сервис занят"));
            EXPECT_TRUE(withText(caption).isEmpty());
        }
        EXPECT_EQ(writes(), 1);
        end();
    }
}

TEST_F(SendsOutliveThePane, SignOutDropsTheRepliesOnTheirWay)
{
    ASSERT_NO_FATAL_FAILURE(begin());
    const QString failed = QStringLiteral("Не ушло");
    const QString held = QStringLiteral("В пути");
    scriptWrite("/reply", Answer::refused, false, false);
    model().setDraft(failed);
    model().send();
    ASSERT_TRUE(spinUntil([&] { return withText(failed).value(0).status == ThreadMessage::Status::failed; }));
    // The next one waits for its answer (and is stored only when answered).
    QPointer<Httpd::Responder> answer;
    // This handler takes over the same route and only keeps the responder. Nothing is added to
    // stored, so the second reply exists only on the client's side.
    stub.onRaw("POST", base + "/reply", [&](const Httpd::Request &, Httpd::Responder *responder) { answer = responder; });
    model().setDraft(held);
    model().send();
    ASSERT_TRUE(spinUntil([&] { return bool(answer); }));
    // Leaving and coming back first proves that both replies outlive the pane. Otherwise their
    // absence after sign-out would prove nothing.
    ASSERT_NO_FATAL_FAILURE(open("t2"));
    ASSERT_NO_FATAL_FAILURE(open("t1"));
    ASSERT_EQ(withText(failed).size(), 1);
    ASSERT_EQ(withText(held).size(), 1);

    session->logout();
    EXPECT_FALSE(view->pane());
    // Another account signs in; the held reply's answer arrives meanwhile.
    session->setToken(QStringLiteral("tk2"));
    session->setRole(QStringLiteral("admin"));
    session->setUserId(QStringLiteral("u2"));
    // The new account gets the same dialog ids on purpose: a reply kept under its dialog's id
    // alone would show up again in t1.
    session->setThreads({thread("t1"), thread("t2")});
    // Signing out may already have ended this request, so it is answered only if its responder
    // still exists and is open. An answer that does arrive belongs to the old account and must
    // change nothing.
    if (answer && answer->isOpen())
        answer->send(200, "{}");
    waitUntilIdle();
    ASSERT_NO_FATAL_FAILURE(open("t1"));
    waitUntilIdle();
    // The stub stored neither text, so its list cannot bring them back. A match here could only be
    // a reply left over from the first account.
    EXPECT_TRUE(withText(failed).isEmpty()) << "the other account's failed reply is gone";
    EXPECT_TRUE(withText(held).isEmpty()) << "and the one that was on its way";
    EXPECT_TRUE(composerLine().isEmpty());
    EXPECT_FALSE(model().sending());
}
