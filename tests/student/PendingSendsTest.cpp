// A chat message or lesson comment whose answer never came, in the real
// student window: she leaves the chat (or closes the lesson) while the
// service is frozen and comes back. The chat or thread shows her send again
// with its unconfirmed marker; once the service answers the check, a stored
// send shows once as sent, and one not stored gives its text back to the
// composer with the failure, and a resend goes out.
#include "Await.h"
#include "HangingWrite.h"
#include "TestSession.h"

#include "student/ClientMessagesView.h"
#include "student/ClientView.h"
#include "student/CommentsSection.h"
#include "student/LessonPlayerView.h"
#include "student/NavStack.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPlainTextEdit>
#include <gtest/gtest.h>

using namespace TestSupport;
using namespace Student;

namespace {

// The two list bodies call this on each read, so a stored send carries the time of the read that
// lists it, not the time it was written.
QString nowIso()
{
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
}

// The method has to be checked because the chat and the thread use one path for both reading and
// writing; counting every request would add the list reads to the sends.
int posts(StubServer &stub, const QByteArray &path)
{
    int n = 0;
    for (const Httpd::Request &r : stub.requestsTo(path))
        n += r.method == "POST" ? 1 : 0;
    return n;
}

// Unconfirmed marks on rows still shown (replaced rows are hidden at once
// and deleted later).
int shownMarks(QWidget *within)
{
    int n = 0;
    // A replaced row stays a child until it is deleted, so the search by object name still finds
    // its mark. Visibility is asked relative to `within`, which leaves out hidden rows without
    // depending on whether the window itself is on screen.
    for (QLabel *mark : within->findChildren<QLabel *>(QStringLiteral("unconfirmed")))
        n += mark->isVisibleTo(within) ? 1 : 0;
    return n;
}

// A body that is not a JSON object, or has no such key, gives an empty string rather than an
// error.
QString bodyText(const Httpd::Request &r, const char *key)
{
    return QJsonDocument::fromJson(r.body).object().value(QLatin1String(key)).toString();
}

// The service that can be frozen: while `frozen`, the reads of the chat or
// thread get no answer and the first write is kept without an answer (it is
// stored only when `stores`); later writes are answered and stored.
class FrozenService {
public:
    // m_writesBefore is computed from m_writePath, not from the moved-from parameter, so
    // m_writePath must stay declared before it. The handlers capture `this`: the service has to
    // live as long as requests can reach them, and each round therefore leaves the screen and
    // waits until idle before its service goes out of scope.
    FrozenService(StubServer &stub, QByteArray readPath, QByteArray writePath, const char *textKey)
        : m_stub(stub), m_writePath(std::move(writePath)), m_writesBefore(posts(stub, m_writePath))
    {
        // Returning without using the responder leaves the read unanswered. The flag is looked at
        // when a request arrives, so a read held during the freeze gets no late answer here
        // afterwards; a new read is needed. listBody() is pure virtual and is called only from the
        // handler, once the derived object exists.
        stub.onRaw("GET", readPath, [this](const Httpd::Request &, Httpd::Responder *responder) {
            if (frozen)
                return;
            const StubReply reply = StubReply::json(listBody());
            responder->send(reply.status, reply.body, reply.headers, reply.contentType);
        });
        stub.onRaw("POST", m_writePath, [this, textKey](const Httpd::Request &r, Httpd::Responder *responder) {
            // The write is marked as seen whether or not it is held, so at most one write per
            // service goes unanswered. For the round that stores nothing, the first POST leaves
            // `stored` empty and gets no reply; the resend is the second POST, is stored and gets
            // 201.
            const bool first = !m_writeSeen;
            m_writeSeen = true;
            if (first && frozen) {
                if (stores)
                    stored << bodyText(r, textKey);
                return; // the answer never comes
            }
            stored << bodyText(r, textKey);
            const StubReply reply = StubReply::json("{}", 201);
            responder->send(reply.status, reply.body, reply.headers, reply.contentType);
        });
    }
    virtual ~FrozenService() = default;
    // The writes that reached this service.
    int writes() const { return posts(m_stub, m_writePath) - m_writesBefore; }

    // Set by the test between steps; the handlers read it anew for each request.
    bool frozen = false;
    // Applies only to the held write. Writes that are answered are stored whatever its value.
    bool stores = true;
    // Texts in order of arrival. The position of a text becomes part of its row id in listBody(),
    // so entries are only appended.
    QStringList stored;

protected:
    // The JSON array sent for a read, built from `stored` each time, so a read after the freeze
    // shows what the held write left behind.
    virtual QByteArray listBody() const = 0;

private:
    StubServer &m_stub;
    QByteArray m_writePath;
    // Both rounds of a test share one stub and its request log. The second round starts with 1
    // POST already logged; after its held send and its resend the log has 3, and writes() gives 3
    // - 1 = 2.
    int m_writesBefore;
    bool m_writeSeen = false;
};

// Chat "ch1" with one message from staff, followed by the stored sends as messages of "u1", the
// user id the fixture signs in with. That match is what makes the tests expect them with the "» "
// prefix.
class ChatService : public FrozenService {
public:
    explicit ChatService(StubServer &stub)
        : FrozenService(stub, "/api/messages/chats/ch1/messages", "/api/messages/chats/ch1/messages", "content")
    {
        // A raw handler instead of a fixed reply, so that the list of chats can be held back
        // together with the messages.
        stub.onRaw("GET", "/api/messages/chats", [this](const Httpd::Request &, Httpd::Responder *responder) {
            if (frozen)
                return;
            const StubReply reply = StubReply::json(R"([{"id":"ch1","name":"Школа"}])");
            responder->send(reply.status, reply.body, reply.headers, reply.contentType);
        });
    }

protected:
    QByteArray listBody() const override
    {
        // Stored texts are pasted in without JSON escaping, so a test text must hold no quotes or
        // backslashes. With one stored "Вопрос" the array has two rows, m1 and s0; with none it
        // has m1 alone.
        QByteArray body = R"([{"id":"m1","senderId":"staff","content":"Здравствуйте"})";
        for (int i = 0; i < stored.size(); ++i)
            body += (R"(,{"id":"s)" + QString::number(i) + R"(","senderId":"u1","content":")" + stored[i]
                     + R"(","createdAt":")" + nowIso() + R"("})")
                        .toUtf8();
        return body + ']';
    }
};

// Only the comments of the thread freeze. The lesson and its thread id have fixed replies and keep
// loading, so a lesson reopened during the freeze still learns which thread it belongs to.
class ThreadService : public FrozenService {
public:
    explicit ThreadService(StubServer &stub)
        : FrozenService(stub, "/api/threads/t1/comments", "/api/threads/t1/comments", "text")
    {
        stub.on("GET", "/api/lessons/l1", StubReply::json(R"({"title":"Урок","content":{"blocks":[]}})"));
        stub.on("GET", "/api/lessons/l1/video/access", StubReply::json("{}", 404));
        stub.on("GET", "/api/lessons/l1/thread", StubReply::json(R"({"id":"t1"})"));
        stub.on("POST", "/api/lesson-progress/l1/complete", StubReply::json(R"({"ok":true})"));
    }

protected:
    QByteArray listBody() const override
    {
        // Same scheme as the chat list: c1 is there from the start, stored comments follow as n0,
        // n1 and so on, also unescaped.
        QByteArray body = R"([{"id":"c1","body":"Привет","authorName":"Вера","createdAt":"2024-01-01T10:00:00Z"})";
        for (int i = 0; i < stored.size(); ++i)
            body += (R"(,{"id":"n)" + QString::number(i) + R"(","body":")" + stored[i]
                     + R"(","authorName":"Аня","createdAt":")" + nowIso() + R"("})")
                        .toUtf8();
        return body + ']';
    }
};

struct SendOutcome {
    const char *name;
    bool stored;
};
// Up to the check the window sees the same thing in both rounds, a write without an answer. Only
// the list read after the freeze tells them apart.
const SendOutcome kOutcomes[] = {{"stored before the freeze", true}, {"never stored", false}};

class StudentPendingSends : public ::testing::Test {
protected:
    // The user id and role are set before the window is built on the session. The id must stay
    // "u1", because the chat list names that sender for stored sends.
    void SetUp() override
    {
        ts.session().setUserId(QStringLiteral("u1"));
        ts.session().setRole(QStringLiteral("student"));
        view = std::make_unique<ClientView>(&ts.session());
        view->resize(1100, 760);
        view->show();
    }
    // The window holds a pointer to the session, so it goes first, and what it left running is
    // waited for while `ts` still exists.
    void TearDown() override
    {
        view.reset();
        waitUntilIdle();
    }
    // Declared before the session and the window, so it is constructed before them and destroyed
    // after them.
    ShortTimeouts shortTimeouts{300};
    TestSession ts;
    std::unique_ptr<ClientView> view;
};

} // namespace

TEST_F(StudentPendingSends, AChatMessageOfUnknownOutcomeIsShownAgainUntilTheCheckResolvesIt)
{
    for (const SendOutcome &outcome : kOutcomes) {
        SCOPED_TRACE(outcome.name);
        ChatService service(ts.stub());
        service.stores = outcome.stored;
        // Page and pane are looked up on every use, since leaving the section and returning may
        // give another page. Both are null while the messages page is not the current one, which
        // is why the waits test pane() first.
        auto chats = [&] { return qobject_cast<ClientMessagesView *>(view->page()); };
        auto pane = [&] { return chats() ? chats()->pane() : nullptr; };
        view->setSection(CSection::messages);
        ASSERT_TRUE(spinUntil([&] { return pane() && !pane()->model()->loading(); }));
        ASSERT_EQ(pane()->bubbles(), QStringList{QStringLiteral("Здравствуйте")});

        // The freeze starts only after the list has loaded, so the send is made from a working
        // chat and the write is the first one this service sees.
        service.frozen = true;
        pane()->composer()->setPlainText(QStringLiteral("Вопрос"));
        pane()->send();
        // No reply comes, so this note can only stem from the client giving up the wait. She must
        // not leave earlier, or the outcome would not yet be marked unknown.
        ASSERT_TRUE(spinUntil([&] { return pane()->model()->note() == Api::kUnconfirmedText; }));

        // She leaves the chat and comes back while the service is frozen (the
        // list of chats does not load either).
        view->setSection(CSection::home);
        view->setSection(CSection::messages);
        ASSERT_TRUE(spinUntil([&] { return pane() && !pane()->model()->loading(); }));
        // Only the presence of her send is checked, because the list itself cannot be read during
        // the freeze.
        EXPECT_TRUE(pane()->bubbles().contains(QStringLiteral("» Вопрос"))) << "the send is still in sight";
        EXPECT_EQ(shownMarks(pane()), 1) << "with its unconfirmed marker";
        EXPECT_EQ(pane()->model()->note(), Api::kUnconfirmedText);
        EXPECT_TRUE(pane()->model()->sending()) << "a second press sends nothing";

        // Thawing must come before the recheck, otherwise the read made by the check would be held
        // as well.
        service.frozen = false;
        Api::recheckWrites();
        ASSERT_TRUE(spinUntil([&] { return !pane()->model()->sending(); }));
        waitUntilIdle();
        EXPECT_EQ(shownMarks(pane()), 0);
        if (outcome.stored) {
            // The whole list is compared, so a pending row left beside the stored row s0 would
            // fail as a duplicate.
            EXPECT_EQ(pane()->bubbles(), (QStringList{QStringLiteral("Здравствуйте"), QStringLiteral("» Вопрос")}))
                << "shown once, as sent";
            EXPECT_TRUE(pane()->composer()->toPlainText().isEmpty());
            EXPECT_TRUE(pane()->errorLabel()->isHidden());
            EXPECT_EQ(service.writes(), 1);
        } else {
            EXPECT_EQ(pane()->bubbles(), QStringList{QStringLiteral("Здравствуйте")});
            EXPECT_EQ(pane()->composer()->toPlainText(), QStringLiteral("Вопрос")) << "her text comes back";
            EXPECT_EQ(pane()->errorLabel()->text(), kNotSentText);
            EXPECT_FALSE(pane()->errorLabel()->isHidden());
            // The composer is not filled again: the resend uses the text that was given back.
            pane()->send(); // and goes again
            ASSERT_TRUE(spinUntil([&] { return service.writes() == 2 && !pane()->model()->sending(); }));
            waitUntilIdle();
            EXPECT_EQ(pane()->bubbles(), (QStringList{QStringLiteral("Здравствуйте"), QStringLiteral("» Вопрос")}));
        }
        view->setSection(CSection::home);
        waitUntilIdle();
    }
}

// The same course as for the chat, with the lesson closed and reopened on the navigation stack.
// Rows are read from the model, whose comments are expected to include the pending send.
TEST_F(StudentPendingSends, ALessonCommentOfUnknownOutcomeIsShownAgainUntilTheCheckResolvesIt)
{
    const Models::ClientLesson lesson{QStringLiteral("l1"), QStringLiteral("Урок"), false, 1};
    for (const SendOutcome &outcome : kOutcomes) {
        SCOPED_TRACE(outcome.name);
        ThreadService service(ts.stub());
        service.stores = outcome.stored;
        auto screen = [&] { return qobject_cast<LessonPlayerView *>(view->stack()->topPage()); };
        // Dereferences screen() unchecked, so it may be called only while the lesson is the top
        // page.
        auto bodies = [&] {
            QStringList out;
            for (const Api::LessonComment &c : screen()->model()->comments())
                out << c.body;
            return out;
        };
        view->setSection(CSection::home);
        view->stack()->openLesson(lesson, QStringLiteral("tok"), QStringLiteral("u1"));
        ASSERT_TRUE(screen());
        ASSERT_TRUE(spinUntil([&] { return !screen()->model()->comments().isEmpty(); }));

        service.frozen = true;
        screen()->comments()->composer()->setPlainText(QStringLiteral("Вопрос"));
        screen()->comments()->send();
        ASSERT_TRUE(spinUntil([&] { return screen()->model()->sendNote() == Api::kUnconfirmedText; }));

        // She closes the lesson and opens it again while the service is frozen.
        view->stack()->pop();
        view->stack()->openLesson(lesson, QStringLiteral("tok"), QStringLiteral("u1"));
        ASSERT_TRUE(screen());
        // The thread id still arrives, but the comments read gets no answer. The wait therefore
        // ends either when that read has failed or when rows are there, the pending send included.
        ASSERT_TRUE(spinUntil([&] {
            return screen()->model()->threadId() && (screen()->model()->commentsFailed() || !bodies().isEmpty());
        }));
        EXPECT_TRUE(bodies().contains(QStringLiteral("Вопрос"))) << "the comment is still in sight";
        EXPECT_EQ(shownMarks(screen()->comments()), 1) << "with its unconfirmed marker";
        EXPECT_EQ(screen()->model()->sendNote(), Api::kUnconfirmedText);
        EXPECT_TRUE(screen()->model()->sending()) << "a second press sends nothing";

        service.frozen = false;
        Api::recheckWrites();
        ASSERT_TRUE(spinUntil([&] { return !screen()->model()->sending(); }));
        waitUntilIdle();
        EXPECT_EQ(shownMarks(screen()->comments()), 0);
        if (outcome.stored) {
            EXPECT_EQ(bodies(), (QStringList{QStringLiteral("Привет"), QStringLiteral("Вопрос")})) << "shown once, as sent";
            EXPECT_FALSE(screen()->model()->sendNote().has_value());
            EXPECT_EQ(service.writes(), 1);
        } else {
            EXPECT_EQ(bodies(), QStringList{QStringLiteral("Привет")});
            EXPECT_EQ(screen()->comments()->composer()->toPlainText(), QStringLiteral("Вопрос")) << "her text comes back";
            // Must be an ASSERT, since the next line dereferences the optional.
            ASSERT_TRUE(screen()->model()->sendNote().has_value());
            EXPECT_TRUE(screen()->model()->sendNote()->startsWith(QStringLiteral("Не удалось отправить комментарий: ")));
            EXPECT_FALSE(screen()->comments()->sendNote()->isHidden());
            screen()->comments()->send(); // and goes again
            ASSERT_TRUE(spinUntil([&] { return service.writes() == 2 && !screen()->model()->sending(); }));
            waitUntilIdle();
            EXPECT_EQ(bodies(), (QStringList{QStringLiteral("Привет"), QStringLiteral("Вопрос")}));
        }
        // Closes the lesson while this round's service still exists, so the next round opens it
        // afresh against its own service.
        view->stack()->pop();
        waitUntilIdle();
    }
}
