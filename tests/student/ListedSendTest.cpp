// The student's chat message and answer to a lesson comment whose answer is
// late while the chat or lesson is shown again: the list read then already
// holds the send's copy. The send and that copy are one: shown once, as
// sent, from the list's arrival on, and the answer that comes later
// (stored, a failure, or none at all) changes nothing but the reload it is
// followed by. Two sends with the same text, both stored, show as two. And
// a send whose outcome is unknown stays readable when its chat or thread is
// shown again before it loads.
#include "Await.h"
#include "HeldWrite.h"
#include "StubApiTest.h"
#include "TestSession.h"

#include "api/WriteCheck.h"
#include "student/ChatModels.h"
#include "student/ClientMessagesView.h"
#include "student/CommentsSection.h"
#include "student/LessonPlayerModel.h"
#include "student/Outbox.h"
#include "ui/ElidedLabel.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace TestSupport;
using namespace Student;

namespace {

QString nowIso()
{
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
}

QString bodyText(const Httpd::Request &r, const char *key)
{
    return QJsonDocument::fromJson(r.body).object().value(QLatin1String(key)).toString();
}

// Unconfirmed marks on rows still shown (replaced rows are hidden at once
// and deleted later).
int shownMarks(QWidget *within)
{
    int n = 0;
    for (QLabel *mark : within->findChildren<QLabel *>(QStringLiteral("unconfirmed")))
        n += mark->isVisibleTo(within) ? 1 : 0;
    return n;
}

class ListedSend : public StubApiTest {
protected:
    void TearDown() override
    {
        waitUntilIdle();
        Api::forgetWrites();
        StubApiTest::TearDown();
    }
    const QString text = QStringLiteral("Вопрос");
    QStringList stored;
    QStringList school; // what the school wrote on the service
};

// --- chat message ------------------------------------------------------------

class ListedChat : public ListedSend {
protected:
    void SetUp() override
    {
        ListedSend::SetUp();
        stub.on("GET", path, [this](const Httpd::Request &) {
            if (down)
                return StubReply::json(R"({"message":"Ошибка"})", 500);
            QByteArray body = R"([{"id":"m1","senderId":"staff","content":"Здравствуйте"})";
            for (int i = 0; i < stored.size(); ++i)
                body += (R"(,{"id":"s)" + QString::number(i) + R"(","senderId":"u1","content":")" + stored[i]
                         + R"(","createdAt":")" + nowIso() + R"("})")
                            .toUtf8();
            for (int i = 0; i < school.size(); ++i)
                body += (R"(,{"id":"w)" + QString::number(i) + R"(","senderId":"staff","content":")" + school[i]
                         + R"(","createdAt":")" + nowIso() + R"("})")
                            .toUtf8();
            return StubReply::json(body + ']');
        });
    }
    // A pane on the chat, loaded.
    std::unique_ptr<ChatPaneModel> open(Outbox &outbox)
    {
        auto pane = std::make_unique<ChatPaneModel>(QStringLiteral("ch1"), QStringLiteral("tok"), QStringLiteral("u1"),
                                                    &outbox);
        pane->load();
        return pane;
    }
    int shown(const ChatPaneModel &pane, const QString &what) const
    {
        int n = 0;
        for (const Api::ClientMessage &m : pane.messages())
            n += m.content == what ? 1 : 0;
        return n;
    }
    int shown(const ChatPaneModel &pane) const { return shown(pane, text); }
    bool down = false;
    const QByteArray path = "/api/messages/chats/ch1/messages";
};

TEST_F(ListedChat, AMessageListedBeforeItsAnswerShowsOnceAsSentWhateverTheAnswer)
{
    for (const HeldFateCase &row : heldFates()) {
        SCOPED_TRACE(row.name);
        stored.clear();
        HeldWrite held(stub, "POST", path, [this](const Httpd::Request &r) { stored << bodyText(r, "content"); });
        Outbox outbox;
        auto first = open(outbox);
        ASSERT_TRUE(spinUntil([&] { return !first->loading(); }));
        auto sending = first->send(text);
        ASSERT_TRUE(spinUntil([&] { return held.waiting() == 1; }));
        EXPECT_EQ(shown(*first), 1);

        // The chat is shown again before the answer: its list has the copy.
        auto again = std::make_unique<ChatPaneModel>(QStringLiteral("ch1"), QStringLiteral("tok"), QStringLiteral("u1"),
                                                     &outbox);
        QList<int> counts;
        QStringList notes;
        QObject::connect(again.get(), &ChatPaneModel::messagesChanged, again.get(),
                         [&] { counts << shown(*again); });
        QObject::connect(again.get(), &ChatPaneModel::noteChanged, again.get(),
                         [&] { notes << again->note().value_or(QString()); });
        again->load();
        ASSERT_TRUE(spinUntil([&] { return !again->loading(); }));
        ASSERT_EQ(shown(*again), 1) << "the bubble and its copy are one";
        EXPECT_EQ(again->messages().last().id, QStringLiteral("s0"));
        EXPECT_FALSE(again->isUnconfirmed(again->messages().last().id));
        EXPECT_FALSE(again->sending()) << "sent: the composer is free";
        first->load();
        ASSERT_TRUE(spinUntil([&] { return !first->loading(); }));
        EXPECT_EQ(shown(*first), 1);
        const QList<Api::ClientMessage> before = again->messages();

        held.release(row.fate);
        const auto result = await(std::move(sending));
        ASSERT_TRUE(result.ok());
        EXPECT_TRUE(result.value.value_or(false)) << "the service listed it: sent";
        waitUntilIdle();
        ASSERT_EQ(again->messages().size(), before.size());
        EXPECT_EQ(again->messages().last().id, QStringLiteral("s0")) << "the answer changes nothing";
        for (int n : std::as_const(counts))
            EXPECT_LE(n, 1) << "never two";
        EXPECT_TRUE(notes.isEmpty()) << notes.join(u'|').toStdString();
        EXPECT_FALSE(again->takeReturnedText().has_value());
        Api::forgetWrites();
    }
}

// The chat never polls: the answer of a message listed before it came is
// still followed by the chat's reload, so what the school wrote between that
// list and the answer shows, and her message stays one bubble (also when
// that reload fails: the chat as listed stays).
TEST_F(ListedChat, TheAnswerOfAListedMessageReloadsTheChat)
{
    const QString later = QStringLiteral("Добрый день, отвечаем");
    for (const bool reloadFails : {false, true}) {
        for (const HeldFateCase &row : heldFates()) {
            SCOPED_TRACE(row.name);
            SCOPED_TRACE(reloadFails ? "the reload fails" : "the reload answers");
            stored.clear();
            school.clear();
            down = false;
            HeldWrite held(stub, "POST", path, [this](const Httpd::Request &r) { stored << bodyText(r, "content"); });
            Outbox outbox;
            auto pane = open(outbox);
            ASSERT_TRUE(spinUntil([&] { return !pane->loading(); }));
            auto sending = pane->send(text);
            ASSERT_TRUE(spinUntil([&] { return held.waiting() == 1; }));
            pane->load(); // read again before the answer: the chat has her copy
            ASSERT_TRUE(spinUntil([&] { return !pane->loading(); }));
            ASSERT_EQ(pane->messages().last().id, QStringLiteral("s0"));
            QList<int> counts;
            QObject::connect(pane.get(), &ChatPaneModel::messagesChanged, pane.get(), [&] { counts << shown(*pane); });
            school << later;
            down = reloadFails;
            const int reads = stub.count("GET", path);

            held.release(row.fate);
            EXPECT_TRUE(await(std::move(sending)).value.value_or(false));
            waitUntilIdle();
            EXPECT_EQ(stub.count("GET", path), reads + 1) << "one reload after the answer";
            EXPECT_EQ(shown(*pane, later), reloadFails ? 0 : 1) << "what the school wrote meanwhile shows";
            EXPECT_EQ(shown(*pane), 1);
            EXPECT_EQ(pane->messages().size(), reloadFails ? 2 : 3);
            for (int n : std::as_const(counts))
                EXPECT_EQ(n, 1) << "one bubble at every moment";
            Api::forgetWrites();
        }
    }
}

// The control: the same text sent twice, each listed before its answer.
TEST_F(ListedChat, TwoStoredMessagesWithTheSameTextShowAsTwo)
{
    HeldWrite held(stub, "POST", path, [this](const Httpd::Request &r) { stored << bodyText(r, "content"); });
    Outbox outbox;
    auto pane = open(outbox);
    ASSERT_TRUE(spinUntil([&] { return !pane->loading(); }));
    std::vector<QCoro::Task<bool>> sends;
    for (int press = 1; press <= 2; ++press) {
        sends.push_back(pane->send(text));
        ASSERT_TRUE(spinUntil([&] { return held.waiting() == press; }));
        pane = open(outbox); // shown again
        ASSERT_TRUE(spinUntil([&] { return !pane->loading(); }));
        EXPECT_EQ(shown(*pane), press);
    }
    held.release(HeldFate::answered);
    for (QCoro::Task<bool> &send : sends)
        EXPECT_TRUE(await(std::move(send)).value.value_or(false));
    waitUntilIdle();
    EXPECT_EQ(shown(*pane), 2);
}

// --- answer to a lesson comment ----------------------------------------------

class ListedComment : public ListedSend {
protected:
    void SetUp() override
    {
        ListedSend::SetUp();
        stub.on("GET", "/api/lessons/l1", StubReply::json(R"({"title":"Урок","content":{"blocks":[]}})"));
        stub.on("GET", "/api/lessons/l1/video/access", StubReply::json("{}", 404));
        stub.on("GET", "/api/lessons/l1/thread", StubReply::json(R"({"id":"t1"})"));
        stub.on("POST", "/api/lesson-progress/l1/complete", StubReply::json(R"({"ok":true})"));
        stub.on("GET", "/api/threads/t1/comments", [this](const Httpd::Request &) {
            if (down)
                return StubReply::json(R"({"message":"Ошибка"})", 500);
            QByteArray body = R"([{"id":"c1","body":"Привет","authorName":"Вера","createdAt":"2024-01-01T10:00:00Z"})";
            for (int i = 0; i < stored.size(); ++i)
                body += (R"(,{"id":"n)" + QString::number(i) + R"(","parentId":"c1","body":")" + stored[i]
                         + R"(","authorName":"Аня","createdAt":")" + nowIso() + R"("})")
                            .toUtf8();
            for (int i = 0; i < school.size(); ++i)
                body += (R"(,{"id":"w)" + QString::number(i) + R"(","body":")" + school[i]
                         + R"(","authorName":"Вера","createdAt":")" + nowIso() + R"("})")
                            .toUtf8();
            return StubReply::json(body + ']');
        });
    }
    // The lesson screen (its thread and section), opened and loaded.
    struct Screen {
        std::unique_ptr<LessonPlayerModel> model;
        std::unique_ptr<CommentsSection> section;
    };
    Screen open(Outbox &outbox)
    {
        Screen s;
        s.model = std::make_unique<LessonPlayerModel>(lesson, QStringLiteral("tok"), QStringLiteral("u1"), &outbox);
        s.section = std::make_unique<CommentsSection>(s.model.get());
        s.section->resize(600, 800);
        s.section->show();
        QSignalSpy finished(s.model.get(), &LessonPlayerModel::runFinished);
        s.model->start();
        EXPECT_TRUE(spinUntil([&] { return finished.count() > 0; }));
        return s;
    }
    // Answers the comment c1 from the screen's composer.
    static void answer(Screen &s, const QString &text)
    {
        for (const Api::LessonComment &c : s.model->comments())
            if (c.id == QStringLiteral("c1"))
                s.section->setReplyTo(c);
        s.section->composer()->setPlainText(text);
        s.section->send();
    }
    int shown(const Screen &s) const
    {
        int n = 0;
        for (const QString &row : s.section->shownRows())
            n += row.startsWith(QStringLiteral("  ")) ? 1 : 0;
        return n;
    }
    bool down = false;
    Models::ClientLesson lesson{QStringLiteral("l1"), QStringLiteral("Урок"), true, 1};
};

TEST_F(ListedComment, AnAnswerListedBeforeItsAnswerShowsOnceAsSentWhateverTheAnswer)
{
    for (const HeldFateCase &row : heldFates()) {
        SCOPED_TRACE(row.name);
        stored.clear();
        HeldWrite held(stub, "POST", "/api/threads/t1/comments",
                       [this](const Httpd::Request &r) { stored << bodyText(r, "text"); });
        Outbox outbox;
        Screen first = open(outbox);
        answer(first, text);
        ASSERT_TRUE(spinUntil([&] { return held.waiting() == 1; }));

        // The lesson is opened again before the answer: its thread has the copy.
        auto model = std::make_unique<LessonPlayerModel>(lesson, QStringLiteral("tok"), QStringLiteral("u1"), &outbox);
        CommentsSection section(model.get());
        QList<int> counts;
        QStringList notes;
        QObject::connect(model.get(), &LessonPlayerModel::commentsChanged, &section, [&] {
            int n = 0;
            for (const Api::LessonComment &c : model->comments())
                n += c.body == text ? 1 : 0;
            counts << n;
        });
        QObject::connect(model.get(), &LessonPlayerModel::sendNoteChanged, &section,
                         [&] { notes << model->sendNote().value_or(QString()); });
        QSignalSpy finished(model.get(), &LessonPlayerModel::runFinished);
        model->start();
        ASSERT_TRUE(spinUntil([&] { return finished.count() > 0; }));
        EXPECT_EQ(section.shownRows(), (QStringList{QStringLiteral("c1"), QStringLiteral("  n0")}))
            << "once, under the comment it answers";
        EXPECT_EQ(shownMarks(&section), 0);
        EXPECT_FALSE(first.model->sending()) << "sent: the first screen's composer is free";
        EXPECT_TRUE(first.section->composer()->toPlainText().isEmpty()) << "what went left the field";
        EXPECT_FALSE(first.section->replyTo().has_value());
        first.section->composer()->setPlainText(QStringLiteral("Ещё"));

        held.release(row.fate);
        ASSERT_TRUE(spinUntil([&] { return held.waiting() == 0 && !first.model->sending(); }));
        waitUntilIdle();
        EXPECT_EQ(section.shownRows(), (QStringList{QStringLiteral("c1"), QStringLiteral("  n0")}))
            << "the answer changes nothing";
        EXPECT_EQ(first.section->composer()->toPlainText(), QStringLiteral("Ещё")) << "what she typed since stays";
        EXPECT_FALSE(first.model->sendNote().has_value());
        EXPECT_TRUE(first.section->sendNote()->isHidden());
        for (int n : std::as_const(counts))
            EXPECT_LE(n, 1) << "never two";
        EXPECT_TRUE(notes.isEmpty()) << notes.join(u'|').toStdString();
        Api::forgetWrites();
    }
}

// The thread never polls: the answer of a comment listed before it came is
// still followed by the thread's reload, so a comment written between that
// thread and the answer shows, and hers stays one row.
TEST_F(ListedComment, TheAnswerOfAListedAnswerReloadsTheThread)
{
    for (const HeldFateCase &row : heldFates()) {
        SCOPED_TRACE(row.name);
        stored.clear();
        school.clear();
        HeldWrite held(stub, "POST", "/api/threads/t1/comments",
                       [this](const Httpd::Request &r) { stored << bodyText(r, "text"); });
        Outbox outbox;
        Screen screen = open(outbox);
        answer(screen, text);
        ASSERT_TRUE(spinUntil([&] { return held.waiting() == 1; }));
        screen.model->reloadComments(); // read again before the answer: the thread has her copy
        const QStringList listed{QStringLiteral("c1"), QStringLiteral("  n0")};
        ASSERT_TRUE(spinUntil([&] { return screen.section->shownRows() == listed; }));
        QList<int> counts;
        QObject::connect(screen.model.get(), &LessonPlayerModel::commentsChanged, screen.section.get(),
                         [&] {
                             int n = 0;
                             for (const Api::LessonComment &c : screen.model->comments())
                                 n += c.body == text ? 1 : 0;
                             counts << n;
                         });
        school << QStringLiteral("Хороший вопрос");
        const int reads = stub.count("GET", "/api/threads/t1/comments");

        held.release(row.fate);
        ASSERT_TRUE(spinUntil([&] { return held.waiting() == 0; }));
        waitUntilIdle();
        EXPECT_EQ(stub.count("GET", "/api/threads/t1/comments"), reads + 1) << "one reload after the answer";
        EXPECT_EQ(screen.section->shownRows().join(u'|').toStdString(), "c1|  n0|w0")
            << "the comment written meanwhile shows; hers once";
        for (int n : std::as_const(counts))
            EXPECT_EQ(n, 1) << "one row at every moment";
        EXPECT_FALSE(screen.model->sendNote().has_value());
        Api::forgetWrites();
    }
}

// The control: the same answer sent twice, each listed before its answer.
TEST_F(ListedComment, TwoStoredAnswersWithTheSameTextShowAsTwo)
{
    HeldWrite held(stub, "POST", "/api/threads/t1/comments",
                   [this](const Httpd::Request &r) { stored << bodyText(r, "text"); });
    Outbox outbox;
    Screen screen = open(outbox);
    for (int press = 1; press <= 2; ++press) {
        answer(screen, text);
        ASSERT_TRUE(spinUntil([&] { return held.waiting() == press; }));
        screen = open(outbox); // opened again
        EXPECT_EQ(shown(screen), press);
    }
    held.release(HeldFate::answered);
    ASSERT_TRUE(spinUntil([&] { return held.waiting() == 0; }));
    waitUntilIdle();
    EXPECT_EQ(shown(screen), 2);
}

// An answer whose outcome is unknown, on a lesson opened again while the
// thread does not load: her answer shows with its marker and the name it
// answers, beside the failure of the thread.
TEST_F(ListedComment, AnUnconfirmedAnswerStaysReadableWhenTheThreadDidNotLoad)
{
    Api::holdRechecksForTests(true); // the check runs again only when woken
    stub.onRaw("POST", "/api/threads/t1/comments",
               [](const Httpd::Request &, Httpd::Responder *responder) { responder->closeWithoutAnswer(); });
    Outbox outbox;
    Screen first = open(outbox);
    down = true;
    answer(first, text);
    ASSERT_TRUE(spinUntil([&] { return first.model->sendNote() == Api::kUnconfirmedText; }));

    Screen again = open(outbox);
    EXPECT_TRUE(again.model->commentsFailed());
    ASSERT_EQ(shown(again), 1) << "her answer is in sight";
    EXPECT_EQ(shownMarks(again.section.get()), 1) << "with its marker";
    QStringList texts;
    for (auto *l : again.section->findChildren<QLabel *>())
        if (l->isVisibleTo(again.section.get()))
            texts << l->text();
    for (auto *l : again.section->findChildren<Ui::ElidedLabel *>())
        if (l->isVisibleTo(again.section.get()))
            texts << l->fullText();
    EXPECT_TRUE(texts.contains(QStringLiteral("↩ в ответ Вера"))) << texts.join(u'|').toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("Комментарии не загрузились."))) << "the thread's failure shows";
    EXPECT_FALSE(again.section->retryButton()->isHidden());
    EXPECT_EQ(again.model->sendNote(), Api::kUnconfirmedText);

    down = false;
    Api::recheckWrites();
    ASSERT_TRUE(spinUntil([&] { return !first.model->sending(); }));
    Api::holdRechecksForTests(false);
}

// --- the chats, shown again while they load -------------------------------------

// A message whose outcome is unknown: she comes back to her chats while the
// service does not answer. The chat she wrote to shows at once, named, with
// her message and its marker, while the list and the chat load.
TEST(ListedSendChats, AnUnconfirmedMessageShowsAtOnceWithItsChatWhileTheChatsLoad)
{
    TestSession ts;
    ts.session().setUserId(QStringLiteral("u1"));
    bool frozen = false;
    QList<QPointer<Httpd::Responder>> waiting;
    const auto answerOrHold = [&](QByteArray body) {
        return [&frozen, &waiting, body](const Httpd::Request &, Httpd::Responder *responder) {
            if (frozen) {
                waiting << responder;
                return;
            }
            responder->send(200, body);
        };
    };
    ts.stub().onRaw("GET", "/api/messages/chats", answerOrHold(R"([{"id":"ch1","name":"Школа"}])"));
    ts.stub().onRaw("GET", "/api/messages/chats/ch1/messages",
                    answerOrHold(R"([{"id":"m1","senderId":"staff","content":"Здравствуйте"}])"));
    ts.stub().onRaw("POST", "/api/messages/chats/ch1/messages",
                    [](const Httpd::Request &, Httpd::Responder *responder) { responder->closeWithoutAnswer(); });
    Outbox outbox;
    auto view = std::make_unique<ClientMessagesView>(ts.session(), &outbox);
    view->resize(1000, 700);
    view->show();
    ASSERT_TRUE(spinUntil([&] { return view->pane() && !view->pane()->model()->loading() && !view->model()->loading(); }));
    frozen = true;
    view->pane()->composer()->setPlainText(QStringLiteral("Вопрос"));
    view->pane()->send();
    ASSERT_TRUE(spinUntil([&] { return view->pane()->model()->note() == Api::kUnconfirmedText; }));

    view = std::make_unique<ClientMessagesView>(ts.session(), &outbox);
    view->resize(1000, 700);
    view->show();
    ASSERT_TRUE(view->pane());
    EXPECT_TRUE(view->model()->loading());
    EXPECT_FALSE(view->pane()->showsSpinner()) << "no spinner while her message waits";
    EXPECT_EQ(view->pane()->bubbles(), QStringList{QStringLiteral("» Вопрос")});
    EXPECT_EQ(shownMarks(view->pane()), 1);
    QStringList names;
    for (auto *l : view->list()->findChildren<Ui::ElidedLabel *>(QStringLiteral("chatName")))
        names << l->fullText();
    EXPECT_EQ(names, QStringList{QStringLiteral("Школа")}) << "her chat is named";
    EXPECT_TRUE(view->list()->isVisibleTo(view.get()));

    // The service is back: the check, tried again, finds nothing stored.
    frozen = false;
    for (const auto &r : std::as_const(waiting))
        if (r)
            r->closeWithoutAnswer();
    ASSERT_TRUE(spinUntil([&] { return !view->pane()->model()->sending(); }));
    view.reset();
    waitUntilIdle();
    Api::forgetWrites();
}

} // namespace
