// A chat message or lesson comment whose answer never came, and whose check
// is then refused with 401: the session ends (the window goes to the empty
// sign-in form), and the send is neither sent nor lost. Another account
// signing in on this machine sees nothing of it, even in a chat of the same
// id; when her own account signs in again the chat or thread shows it where
// it was, with its unconfirmed marker, and the check runs again with the new
// sign-in: stored, it shows once as sent; not stored, her text comes back to
// the composer with the failure.
#include "Await.h"
#include "HangingWrite.h"
#include "TestSession.h"

#include "api/WriteCheck.h"
#include "root/LoginView.h"
#include "root/RootView.h"
#include "student/ClientMessagesView.h"
#include "student/ClientView.h"
#include "student/CommentsSection.h"
#include "student/LessonPlayerModel.h"
#include "student/LessonPlayerView.h"
#include "student/NavStack.h"
#include "student/Outbox.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPlainTextEdit>
#include <gtest/gtest.h>

using namespace TestSupport;
using namespace Student;

namespace {

QString nowIso()
{
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
}

int shownMarks(QWidget *within)
{
    int n = 0;
    for (QLabel *mark : within->findChildren<QLabel *>(QStringLiteral("unconfirmed")))
        n += mark->isVisibleTo(within) ? 1 : 0;
    return n;
}

enum class Kind { chat, comment };

// The service: two students, u1 (first "tok", then "tok2") and u2 ("tok-b"),
// each with a chat "ch1" and the lesson "l1" whose thread is "t1". The first
// write of u1 is kept without an answer (stored when `stores`); while
// `refusing`, every read with "tok" is refused with 401; while `holding`, a
// read with "tok2" gets no answer.
class Service {
public:
    Service(StubServer &stub, Kind kind) : m_kind(kind)
    {
        stub.on("POST", "/api/auth/login", [this](const Httpd::Request &r) {
            const bool other = QJsonDocument::fromJson(r.body).object().value("email").toString() == "b@x.ru";
            const QString token = other ? QStringLiteral("tok-b") : QStringLiteral("tok2");
            const QString id = other ? QStringLiteral("u2") : QStringLiteral("u1");
            return StubReply::json(QJsonDocument(QJsonObject{{"token", token},
                                                             {"user", QJsonObject{{"id", id}, {"role", "student"},
                                                                                  {"firstName", "Аня"}}}})
                                       .toJson());
        });
        stub.on("GET", "/api/messages/chats", StubReply::json(R"([{"id":"ch1","name":"Школа"}])"));
        stub.on("GET", "/api/lessons/l1", StubReply::json(R"({"title":"Урок","content":{"blocks":[]}})"));
        stub.on("GET", "/api/lessons/l1/video/access", StubReply::json("{}", 404));
        stub.on("GET", "/api/lessons/l1/thread", StubReply::json(R"({"id":"t1"})"));
        stub.on("POST", "/api/lesson-progress/l1/complete", StubReply::json(R"({"ok":true})"));
        const QByteArray list = kind == Kind::chat ? "/api/messages/chats/ch1/messages" : "/api/threads/t1/comments";
        stub.onRaw("GET", list, [this](const Httpd::Request &r, Httpd::Responder *responder) {
            const QByteArray auth = r.header("authorization");
            if (refusing && auth == "Bearer tok") {
                responder->send(401, R"({"message":"Unauthorized"})", {}, "application/json");
                return;
            }
            if (holding && auth == "Bearer tok2")
                return;
            if (auth == "Bearer tok2")
                ++checksWithNewSignIn;
            responder->send(200, listBody(auth == "Bearer tok-b"), {}, "application/json");
        });
        stub.onRaw("POST", list, [this](const Httpd::Request &r, Httpd::Responder *responder) {
            ++writes;
            const QString text =
                QJsonDocument::fromJson(r.body).object().value(m_kind == Kind::chat ? "content" : "text").toString();
            if (writes == 1 && refusesWrite) {
                refusing = true;
                responder->send(401, R"({"message":"Unauthorized"})", {}, "application/json");
                return;
            }
            if (writes == 1) {
                if (stores)
                    stored << text;
                refusing = true; // the service lost its sessions meanwhile
                return;          // the answer never comes
            }
            stored << text;
            responder->send(201, "{}", {}, "application/json");
        });
    }

    bool stores = true;
    bool refusesWrite = false; // the first write itself is refused with 401
    bool refusing = false;
    bool holding = false;
    int writes = 0;
    int checksWithNewSignIn = 0;
    QStringList stored;

private:
    QByteArray listBody(bool otherStudent) const
    {
        QJsonArray out;
        if (m_kind == Kind::chat)
            out << QJsonObject{{"id", "m1"}, {"senderId", "staff"}, {"content", "Здравствуйте"}};
        else
            out << QJsonObject{{"id", "c1"}, {"body", "Привет"}, {"authorName", "Вера"},
                               {"createdAt", "2024-01-01T10:00:00Z"}};
        if (otherStudent)
            return QJsonDocument(out).toJson();
        for (int i = 0; i < stored.size(); ++i) {
            if (m_kind == Kind::chat)
                out << QJsonObject{{"id", QStringLiteral("s%1").arg(i)}, {"senderId", "u1"}, {"content", stored[i]},
                                   {"createdAt", nowIso()}};
            else
                out << QJsonObject{{"id", QStringLiteral("n%1").arg(i)}, {"body", stored[i]}, {"authorName", "Аня"},
                                   {"createdAt", nowIso()}};
        }
        return QJsonDocument(out).toJson();
    }
    Kind m_kind;
};

struct Case {
    const char *name;
    Kind kind;
    bool stored;
};

class SignedOutSend : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override
    {
        ts.session().setUserId(QStringLiteral("u1"));
        ts.session().setRole(QStringLiteral("student"));
        root = std::make_unique<RootView>(&ts.session());
        root->resize(1100, 760);
        root->show();
        ASSERT_TRUE(spinUntil([&] { return student() != nullptr; }));
    }
    void TearDown() override
    {
        root.reset();
        waitUntilIdle();
    }
    ClientView *student() const { return root->findChild<ClientView *>(); }
    ClientChatPane *pane() const
    {
        auto *chats = student() ? qobject_cast<ClientMessagesView *>(student()->page()) : nullptr;
        return chats ? chats->pane() : nullptr;
    }
    LessonPlayerView *lesson() const
    {
        return student() && student()->stack() ? qobject_cast<LessonPlayerView *>(student()->stack()->topPage())
                                               : nullptr;
    }
    // Opens the chat or the lesson and waits for its list.
    void open(Kind kind)
    {
        ASSERT_TRUE(spinUntil([&] { return student() != nullptr; }));
        if (kind == Kind::chat) {
            student()->setSection(CSection::messages);
            ASSERT_TRUE(spinUntil([&] { return pane() && !pane()->model()->loading(); }));
        } else {
            student()->setSection(CSection::home);
            student()->stack()->openLesson(kLesson, ts.session().token().value_or(QString()), ts.session().userId());
            ASSERT_TRUE(spinUntil([&] { return lesson() && lesson()->model()->threadId(); }));
            ASSERT_TRUE(spinUntil([&] { return !lesson()->model()->comments().isEmpty(); }));
        }
    }
    QStringList texts(Kind kind) const
    {
        if (kind == Kind::chat)
            return pane()->bubbles();
        QStringList out;
        for (const Api::LessonComment &c : lesson()->model()->comments())
            out << c.body;
        return out;
    }
    QPlainTextEdit *composer(Kind kind) const
    {
        return kind == Kind::chat ? pane()->composer() : lesson()->comments()->composer();
    }
    QWidget *thread(Kind kind) const { return kind == Kind::chat ? static_cast<QWidget *>(pane()) : lesson()->comments(); }
    std::optional<QString> note(Kind kind) const
    {
        return kind == Kind::chat ? pane()->model()->note() : lesson()->model()->sendNote();
    }
    bool sending(Kind kind) const
    {
        return kind == Kind::chat ? pane()->model()->sending() : lesson()->model()->sending();
    }
    void signIn(const QString &email)
    {
        auto signingIn = ts.session().login(email, QStringLiteral("pw"));
        ASSERT_TRUE(await(std::move(signingIn)).ok());
        ASSERT_TRUE(ts.session().isSignedIn());
        ASSERT_TRUE(spinUntil([&] { return student() != nullptr; }));
    }

    static inline const Models::ClientLesson kLesson{QStringLiteral("l1"), QStringLiteral("Урок"), false, 1};
    ShortTimeouts shortTimeouts{300};
    TestSession ts;
    std::unique_ptr<RootView> root;
};

} // namespace

TEST_P(SignedOutSend, ACheckRefusedWithA401KeepsTheSendForTheSameAccount)
{
    const Case c = GetParam();
    Service service(ts.stub(), c.kind);
    service.stores = c.stored;
    const QString own = c.kind == Kind::chat ? QStringLiteral("» Вопрос") : QStringLiteral("Вопрос");
    const QString first = c.kind == Kind::chat ? QStringLiteral("Здравствуйте") : QStringLiteral("Привет");
    ASSERT_NO_FATAL_FAILURE(open(c.kind));
    // Whatever the screen says of the send, it never says both that it
    // failed and that its outcome is unknown.
    QStringList notes;
    if (c.kind == Kind::chat)
        QObject::connect(pane()->model(), &ChatPaneModel::noteChanged, pane()->model(),
                         [&notes, m = pane()->model()] { notes << m->note().value_or(QString()); });
    else
        QObject::connect(lesson()->model(), &LessonPlayerModel::sendNoteChanged, lesson()->model(),
                         [&notes, m = lesson()->model()] { notes << m->sendNote().value_or(QString()); });
    composer(c.kind)->setPlainText(QStringLiteral("Вопрос"));
    if (c.kind == Kind::chat)
        pane()->send();
    else
        lesson()->comments()->send();

    // The check's read is refused: the session ends and the window shows the
    // empty sign-in form.
    ASSERT_TRUE(spinUntil([&] { return !ts.session().isSignedIn() && root->findChild<LoginView *>() && !student(); }));
    waitUntilIdle();
    EXPECT_FALSE(ts.session().error().has_value()) << "the sign-in form shows no text";
    EXPECT_EQ(service.writes, 1);
    for (const QString &shown : std::as_const(notes))
        EXPECT_FALSE(shown.startsWith(QStringLiteral("Не удалось")) && shown.contains(QStringLiteral("Неизвестно")))
            << shown.toStdString();

    // Another student signs in: nothing of it, in her chat or thread of the
    // same id.
    ASSERT_NO_FATAL_FAILURE(signIn(QStringLiteral("b@x.ru")));
    ASSERT_NO_FATAL_FAILURE(open(c.kind));
    EXPECT_EQ(texts(c.kind), QStringList{first});
    EXPECT_TRUE(composer(c.kind)->toPlainText().isEmpty());
    EXPECT_EQ(shownMarks(thread(c.kind)), 0);
    EXPECT_FALSE(note(c.kind).has_value());
    ts.session().logout();
    ASSERT_TRUE(spinUntil([&] { return student() == nullptr; }));

    // She signs in again: her send is where she left it, marked, while the
    // check (now with the new sign-in) gets no answer.
    service.holding = true;
    ASSERT_NO_FATAL_FAILURE(signIn(QStringLiteral("a@x.ru")));
    if (c.kind == Kind::chat) {
        student()->setSection(CSection::messages);
        ASSERT_TRUE(spinUntil([&] { return pane() != nullptr; }));
    } else {
        student()->setSection(CSection::home);
        student()->stack()->openLesson(kLesson, QStringLiteral("tok2"), QStringLiteral("u1"));
        ASSERT_TRUE(spinUntil([&] { return lesson() && lesson()->model()->threadId(); }));
    }
    ASSERT_TRUE(spinUntil([&] { return texts(c.kind).contains(own); }));
    EXPECT_EQ(shownMarks(thread(c.kind)), 1) << "with its unconfirmed marker";
    EXPECT_EQ(note(c.kind), Api::kUnconfirmedText);
    EXPECT_TRUE(sending(c.kind)) << "a press sends nothing while it is checked";

    service.holding = false;
    Api::recheckWrites();
    ASSERT_TRUE(spinUntil([&] { return !sending(c.kind); }));
    waitUntilIdle();
    EXPECT_GE(service.checksWithNewSignIn, 1);
    EXPECT_EQ(shownMarks(thread(c.kind)), 0);
    EXPECT_EQ(service.writes, 1) << "the check sends nothing";
    if (c.stored) {
        EXPECT_EQ(texts(c.kind), (QStringList{first, own})) << "shown once, as sent";
        EXPECT_TRUE(composer(c.kind)->toPlainText().isEmpty());
        EXPECT_FALSE(note(c.kind).has_value());
    } else {
        EXPECT_EQ(texts(c.kind), QStringList{first});
        EXPECT_EQ(composer(c.kind)->toPlainText(), QStringLiteral("Вопрос")) << "her text comes back";
        if (c.kind == Kind::chat) {
            EXPECT_EQ(pane()->errorLabel()->text(), kNotSentText);
        } else {
            ASSERT_TRUE(note(c.kind).has_value());
            EXPECT_TRUE(note(c.kind)->startsWith(QStringLiteral("Не удалось отправить комментарий: ")));
            EXPECT_FALSE(note(c.kind)->contains(QStringLiteral("Неизвестно")));
        }
    }
}

// The write itself is refused with 401: not stored, and the session ends
// with her text in the composer. Another account does not get it; her own,
// signed in again, finds it in the composer of that chat or lesson.
class RefusedSend : public SignedOutSend {};

TEST_P(RefusedSend, AWriteRefusedWithA401GivesItsTextBackAfterSigningInAgain)
{
    const Case c = GetParam();
    Service service(ts.stub(), c.kind);
    service.refusesWrite = true;
    const QString first = c.kind == Kind::chat ? QStringLiteral("Здравствуйте") : QStringLiteral("Привет");
    ASSERT_NO_FATAL_FAILURE(open(c.kind));
    composer(c.kind)->setPlainText(QStringLiteral("Вопрос"));
    if (c.kind == Kind::chat)
        pane()->send();
    else
        lesson()->comments()->send();
    ASSERT_TRUE(spinUntil([&] { return !ts.session().isSignedIn() && root->findChild<LoginView *>() && !student(); }));
    waitUntilIdle();

    ASSERT_NO_FATAL_FAILURE(signIn(QStringLiteral("b@x.ru")));
    ASSERT_NO_FATAL_FAILURE(open(c.kind));
    EXPECT_TRUE(composer(c.kind)->toPlainText().isEmpty()) << "another account gets nothing of it";
    ts.session().logout();
    ASSERT_TRUE(spinUntil([&] { return student() == nullptr; }));

    ASSERT_NO_FATAL_FAILURE(signIn(QStringLiteral("a@x.ru")));
    ASSERT_NO_FATAL_FAILURE(open(c.kind));
    ASSERT_TRUE(spinUntil([&] { return composer(c.kind)->toPlainText() == QStringLiteral("Вопрос"); }))
        << composer(c.kind)->toPlainText().toStdString();
    EXPECT_EQ(texts(c.kind), QStringList{first});
    EXPECT_EQ(shownMarks(thread(c.kind)), 0);
    if (c.kind == Kind::chat) {
        EXPECT_EQ(pane()->errorLabel()->text(), kNotSentText);
    }
    EXPECT_EQ(service.writes, 1);
    EXPECT_TRUE(service.stored.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    EverySend, SignedOutSend,
    ::testing::Values(Case{"chatStored", Kind::chat, true}, Case{"chatNotStored", Kind::chat, false},
                      Case{"commentStored", Kind::comment, true}, Case{"commentNotStored", Kind::comment, false}),
    [](const ::testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(EveryKind, RefusedSend,
                         ::testing::Values(Case{"chat", Kind::chat, false}, Case{"comment", Kind::comment, false}),
                         [](const ::testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });
