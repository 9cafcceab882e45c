// The student's writes whose answer never comes: the service stores the
// report, comment or message and then hangs. After the time-out the sheet,
// thread or chat says it is checking, reloads, and shows the item as sent
// once; a second press meanwhile sends nothing. When the reload does not
// find it, the failure shows and a resend goes out. A refused lesson
// comment says what failed; failed loads are not empty lists.
#include "Await.h"
#include "UnconfirmedLook.h"
#include "HangingWrite.h"
#include "SameTextWrites.h"
#include "base/Config.h"
#include "StubApiTest.h"
#include "TestSession.h"

#include "student/AssignmentSheetModel.h"
#include "student/ChatModels.h"
#include "student/ClientCoursesView.h"
#include "student/ClientMessagesView.h"
#include "student/CommentsSection.h"
#include "student/LessonPlayerModel.h"
#include "student/LessonsView.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>
#include <QTcpServer>
#include <QTimer>
#include <functional>
#include <vector>
#include <gtest/gtest.h>

using namespace TestSupport;
using namespace Student;

namespace {

// Stamps a stored item with the present moment, so a copy found by a reload looks as recent as the
// write that made it. The time is in UTC, in whole seconds.
QString nowIso()
{
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
}

// The stub lists the requests of all methods to a path. Comments and chat messages are read and
// written at the same path, so without the method a reload would count as a send.
int count(const StubServer &stub, const QByteArray &method, const QByteArray &path)
{
    int n = 0;
    for (const Httpd::Request &r : stub.requestsTo(path))
        n += r.method == method ? 1 : 0;
    return n;
}

// Each test here runs into at least one time-out or may do so, hence the shortened ones. As a
// member they hold from before SetUp until the fixture is destroyed.
class Unconfirmed : public StubApiTest {
protected:
    ShortTimeouts shortTimeouts{300};
};

} // namespace

// --- homework report -------------------------------------------------------

namespace {
class UnconfirmedReport : public Unconfirmed {
protected:
    void SetUp() override
    {
        Unconfirmed::SetUp();
        // Answered by a function and not by a fixed reply, so flipping `stored` changes what the
        // next reload sees without registering the path again.
        stub.on("GET", "/api/assignments/t1", [this](const Httpd::Request &) { return detailReply(); });
        stub.on("GET", "/api/assignments/t1/mask-config",
                StubReply::json(R"({"questions":[{"id":"q1","type":"text","order":1,"questionText":"Текст"}]})"));
    }
    StubReply detailReply() const
    {
        // A null userResponse means nothing has been handed in. Once `stored` is set, the same
        // address gives a submitted report stamped with the current time.
        if (!stored)
            return StubReply::json(R"({"id":"t1","title":"Задание","userResponse":null})");
        return StubReply::json((R"({"id":"t1","title":"Задание","userResponse":{"id":"r1","status":"submitted",)"
                                R"("submittedAt":")" + nowIso() + R"("}})").toUtf8());
    }
    bool stored = false;
    Models::AssignmentTask task{QStringLiteral("t1"), QStringLiteral("Задание"), {}, {}, {}};
};
} // namespace

TEST_F(UnconfirmedReport, StoredThenHungShowsAsSentOnce)
{
    // The flag is set when the request arrives although no answer follows, so the reload after the
    // time-out finds the report.
    hangAfterStoring(stub, "POST", "/api/assignments/t1/submit", [this](const Httpd::Request &) { stored = true; });
    AssignmentSheetModel model(task, QStringLiteral("tk"));
    ASSERT_TRUE(await(model.load()).ok());
    model.setText(QStringLiteral("q1"), QStringLiteral("Ответ"));
    // Keeps the second press's task, so that it can be awaited before the requests are counted.
    std::optional<QCoro::Task<void>> second;
    QObject::connect(&model, &AssignmentSheetModel::formChanged, &model, [&] {
        // The press is made from inside the change signal, at the moment the form first says it is
        // checking; this is when a second report could slip out.
        if (model.errorText() == Api::kUnconfirmedText && !second)
            second.emplace(model.submit()); // pressed again while checking
    });
    // The task ends after the check and not at the time-out, so the state below is final. With
    // both presses finished, one POST means the second one sent nothing.
    ASSERT_TRUE(await(model.submit()).ok());
    ASSERT_TRUE(second);
    ASSERT_TRUE(await(std::move(*second)).ok());
    EXPECT_EQ(count(stub, "POST", "/api/assignments/t1/submit"), 1);
    EXPECT_FALSE(model.errorText().has_value());
    // The hung POST gave no status, so this one can only have come through the check that
    // followed.
    EXPECT_EQ(model.status(), QStringLiteral("submitted"));
    EXPECT_FALSE(model.isSubmitting());
}

TEST_F(UnconfirmedReport, ACheckWithoutAnswerKeepsCheckingAndPressesSendNothing)
{
    hangAfterStoring(stub, "POST", "/api/assignments/t1/submit", [this](const Httpd::Request &) { stored = true; });
    AssignmentSheetModel model(task, QStringLiteral("tk"));
    ASSERT_TRUE(await(model.load()).ok());
    auto hangs = std::make_shared<int>(3);
    // Registered after the first load, which needs its answer. From here three reads hang and
    // count `hangs` down to 0, and the next one gets the real reply; the counter is shared with
    // the stub's handler.
    answerAfterHanging(stub, "GET", "/api/assignments/t1", hangs, [this](const Httpd::Request &) { return detailReply(); });
    model.setText(QStringLiteral("q1"), QStringLiteral("Ответ"));
    // Presses again on the changes that show the checking text, at most five times, so the test
    // stays bounded however often the form signals.
    std::vector<QCoro::Task<void>> presses;
    QObject::connect(&model, &AssignmentSheetModel::formChanged, &model, [&] {
        // Looked at on each change and not just at the end: a time-out of the check itself says
        // nothing about the report, so it must not show as a failure even for a moment.
        EXPECT_NE(model.errorText(), QStringLiteral("Сервер не отвечает")) << "no failure while unknown";
        if (model.errorText() == Api::kUnconfirmedText && presses.size() < 5)
            presses.push_back(model.submit()); // pressed again while checking
    });
    ASSERT_TRUE(await(model.submit()).ok());
    EXPECT_EQ(*hangs, 0);
    EXPECT_FALSE(presses.empty());
    // Each press is run to its end before the counting, so a POST sent late by one of them would
    // still be noticed.
    for (QCoro::Task<void> &press : presses)
        ASSERT_TRUE(await(std::move(press)).ok());
    EXPECT_EQ(count(stub, "POST", "/api/assignments/t1/submit"), 1);
    EXPECT_FALSE(model.errorText().has_value());
    EXPECT_EQ(model.status(), QStringLiteral("submitted"));
    EXPECT_FALSE(model.isSubmitting());
}

TEST_F(UnconfirmedReport, NotStoredShowsTheFailureAndAllowsAResend)
{
    // The empty handler stores nothing: `stored` stays false, the reload answers with a null
    // userResponse, and the check can settle on a failure.
    hangAfterStoring(stub, "POST", "/api/assignments/t1/submit", {});
    AssignmentSheetModel model(task, QStringLiteral("tk"));
    ASSERT_TRUE(await(model.load()).ok());
    model.setText(QStringLiteral("q1"), QStringLiteral("Ответ"));
    ASSERT_TRUE(await(model.submit()).ok());
    EXPECT_EQ(model.errorText(), QStringLiteral("Сервер не отвечает"));
    // The answer typed in is still in the form, so the resend below needs no setText.
    EXPECT_EQ(model.form().textValues.value(QStringLiteral("q1")), QStringLiteral("Ответ"));
    // The path now answers at once, and `stored` is set by hand because this fixed reply does not
    // touch it.
    stub.on("POST", "/api/assignments/t1/submit", StubReply::json("{}", 201));
    stored = true;
    ASSERT_TRUE(await(model.submit()).ok());
    // The lost report and the resend. A count of 1 would mean that the first attempt still blocked
    // the second.
    EXPECT_EQ(count(stub, "POST", "/api/assignments/t1/submit"), 2);
    EXPECT_EQ(model.status(), QStringLiteral("submitted"));
}

// The same report sent twice: the first is stored (and shown only later),
// the second's connection closes. A lost second one fails and can be sent
// again; a stored one counts.
TEST_F(UnconfirmedReport, ASecondReportIsFoundOnlyByItsOwnCopy)
{
    for (const SameTextCase &row : sameTextCases()) {
        SCOPED_TRACE(row.name);
        // The rows send the same text to the same path, so what is remembered of an earlier row's
        // writes must not be taken for this one's.
        Api::forgetWrites();
        // Shared, because both stub handlers keep it and stay registered after this turn of the
        // loop.
        auto reports = std::make_shared<QJsonArray>();
        SameTextWrites writes(stub, "POST", "/api/assignments/t1/submit", row.second, [reports](const Httpd::Request &) {
            // Each copy gets its own id and second: the first is r0 at 10:00:00, the next r1 at
            // 10:00:01. Identical answers can thus be told apart.
            reports->append(QJsonObject{{"id", QStringLiteral("r%1").arg(reports->size())}, {"status", "submitted"},
                                        {"submittedAt", QStringLiteral("2026-12-01T10:00:0%1Z").arg(reports->size())}});
        });
        stub.on("GET", "/api/assignments/t1", [reports, &writes](const Httpd::Request &) {
            QJsonArray listed = *reports;
            // While the first copy is held back, a list of r0 and r1 is served as r1 alone, and a
            // list of just r0 as empty with a null userResponse. The check then cannot lean on the
            // first report to judge the second, nor take its late appearance for the second one.
            if (writes.firstHidden() && !listed.isEmpty())
                listed.removeFirst();
            QJsonObject detail{{"id", "t1"}, {"title", "Задание"}, {"submissionHistory", listed}};
            detail.insert("userResponse", listed.isEmpty() ? QJsonValue() : listed.last());
            return StubReply::json(QJsonDocument(detail).toJson());
        });
        AssignmentSheetModel model(task, QStringLiteral("tk"));
        ASSERT_TRUE(await(model.load()).ok());
        model.setText(QStringLiteral("q1"), QStringLiteral("Ответ"));
        for (int press = 1; press <= 2; ++press) {
            // Each press has to reach the server. If the second were dropped as a repeat of the
            // first, `arrived` would stay at 1.
            ASSERT_TRUE(await(model.submit()).ok());
            EXPECT_EQ(writes.arrived(), press);
        }
        // The number of copies is the server's side of the row: a lost second report leaves one, a
        // stored one leaves two.
        EXPECT_EQ(reports->size(), row.copies);
        EXPECT_FALSE(model.isSubmitting());
        if (row.failed) {
            EXPECT_TRUE(model.errorText().has_value());
            // The check has to end in a definite failure; a form left saying that it is still
            // checking would fail here.
            EXPECT_NE(model.errorText(), Api::kUnconfirmedText);
            EXPECT_EQ(model.form().textValues.value(QStringLiteral("q1")), QStringLiteral("Ответ")) << "kept for sending again";
        } else {
            EXPECT_FALSE(model.errorText().has_value());
        }
    }
}

// --- lesson comment --------------------------------------------------------

namespace {
class UnconfirmedComment : public Unconfirmed {
protected:
    void SetUp() override
    {
        Unconfirmed::SetUp();
        stub.on("GET", "/api/lessons/l1", StubReply::json(R"({"title":"Урок","content":{"blocks":[]}})"));
        // The lesson has no video. The 404 is a normal answer for it and must not keep the run
        // from finishing.
        stub.on("GET", "/api/lessons/l1/video/access", StubReply::json("{}", 404));
        stub.on("GET", "/api/lessons/l1/thread", StubReply::json(R"({"id":"t1"})"));
        stub.on("POST", "/api/lesson-progress/l1/complete", StubReply::json(R"({"ok":true})"));
        stub.on("GET", "/api/threads/t1/comments", [this](const Httpd::Request &) { return commentsReply(); });
        model = std::make_unique<LessonPlayerModel>(lesson, QStringLiteral("tok"), QStringLiteral("u1"));
        // The section is built on the model before the start, so it sees the changes of the first
        // load as well.
        section = std::make_unique<CommentsSection>(model.get());
        // The spy has to exist before start(), or an early signal would be missed and the wait
        // would not end.
        QSignalSpy finished(model.get(), &LessonPlayerModel::runFinished);
        model->start();
        ASSERT_TRUE(spinUntil([&] { return finished.count() > 0; }));
        // Comments are written to the thread's own address, so without this id the tests below
        // would have nowhere to send to.
        ASSERT_EQ(model->threadId(), QStringLiteral("t1"));
    }
    StubReply commentsReply() const
    {
        // One older comment by someone else is in each reply. A list of two after a send is
        // therefore this one and a single new one.
        QByteArray body = R"([{"id":"c1","body":"Привет","authorName":"Вера","createdAt":"2024-01-01T10:00:00Z")";
        body += '}';
        // The id follows the place in `comments`, not the place in the reply: with the first copy
        // held back the second is still n1, so an item keeps its id from one read to the next.
        for (int i = 0; i < comments.size(); ++i) {
            if (i == 0 && firstHidden && firstHidden())
                continue; // a slow service lists the first copy late
            body += (R"(,{"id":"n)" + QString::number(i) + R"(","body":")" + comments[i]
                     + R"(","authorName":"Аня","createdAt":")" + nowIso() + R"("})")
                        .toUtf8();
        }
        return StubReply::json(body + ']');
    }
    // Left empty by the tests that hold nothing back. It is tested before the call, since calling
    // an empty std::function throws.
    std::function<bool()> firstHidden;
    QStringList comments;
    Models::ClientLesson lesson{QStringLiteral("l1"), QStringLiteral("Урок"), true, 1};
    std::unique_ptr<LessonPlayerModel> model;
    // Declared after the model it points to, so it is destroyed first and does not outlive it.
    std::unique_ptr<CommentsSection> section;
};
} // namespace

TEST_F(UnconfirmedComment, StoredThenHungShowsAsSentOnce)
{
    // Stores what actually arrived in the request's text field, so the comment read back later
    // also proves what was sent.
    hangAfterStoring(stub, "POST", "/api/threads/t1/comments", [this](const Httpd::Request &r) {
        comments << QJsonDocument::fromJson(r.body).object().value(QStringLiteral("text")).toString();
    });
    QStringList shown;
    std::optional<QCoro::Task<bool>> second;
    int readsBeforeCheck = -1;
    QObject::connect(model.get(), &LessonPlayerModel::sendNoteChanged, section.get(), [&] {
        // Acts on the first checking note alone; later changes must neither press again nor
        // overwrite the number of reads.
        if (model->sendNote() != Api::kUnconfirmedText || second)
            return;
        // Taken before the check reads anything, so that the difference at the end is the check's
        // own reading.
        readsBeforeCheck = count(stub, "GET", "/api/threads/t1/comments");
        // Takes the text from the line the student can actually see, whichever of the two it is.
        shown << (section->unconfirmedLine()->isVisibleTo(section.get()) ? section->unconfirmedLine()->text()
                                                                    : section->sendNote()->text());
        expectTheOneUnconfirmedLook(section.get(), "the lesson's comments");
        // Pressed in two ways: through the section, with the text still in its field, and straight
        // at the model, past anything the section may do to hold a press back. Neither may send.
        section->send(); // pressed again while checking
        second.emplace(model->sendComment(QStringLiteral("Вопрос"), std::nullopt));
    });
    section->composer()->setPlainText(QStringLiteral("Вопрос"));
    section->send();
    ASSERT_TRUE(spinUntil([&] { return second && !model->sending(); }));
    EXPECT_EQ(shown, QStringList{Api::kUnconfirmedText});
    // A task without a value would count as true and fail here, so this passes only on an explicit
    // "not sent".
    EXPECT_FALSE(await(std::move(*second)).value.value_or(true));
    EXPECT_EQ(count(stub, "POST", "/api/threads/t1/comments"), 1);
    ASSERT_EQ(model->comments().size(), 2);
    EXPECT_EQ(model->comments().last().body, QStringLiteral("Вопрос"));
    EXPECT_FALSE(model->sendNote().has_value());
    EXPECT_TRUE(section->sendNote()->isHidden());
    EXPECT_TRUE(section->composer()->toPlainText().isEmpty()) << "what went is cleared";
    // Lets everything started by the send come to its end; a further reload would otherwise arrive
    // after the count and go unnoticed.
    waitUntilIdle();
    // One more read than at the start of the check: its answer is used for the list, and no second
    // reload follows to fetch the same thing.
    EXPECT_EQ(count(stub, "GET", "/api/threads/t1/comments"), readsBeforeCheck + 1)
        << "the check's own read is the reload";
}

TEST_F(UnconfirmedComment, ACheckWithoutAnswerKeepsCheckingAndPressesSendNothing)
{
    hangAfterStoring(stub, "POST", "/api/threads/t1/comments", [this](const Httpd::Request &r) {
        comments << QJsonDocument::fromJson(r.body).object().value(QStringLiteral("text")).toString();
    });
    auto hangs = std::make_shared<int>(3);
    // The thread was already read in SetUp, so the first of the three hanging reads falls to the
    // check.
    answerAfterHanging(stub, "GET", "/api/threads/t1/comments", hangs,
                       [this](const Httpd::Request &) { return commentsReply(); });
    std::vector<QCoro::Task<bool>> presses;
    QObject::connect(model.get(), &LessonPlayerModel::sendNoteChanged, section.get(), [&] {
        // The bare time-out text must not turn up at any change while the outcome is open.
        EXPECT_NE(model->sendNote(), QStringLiteral("Сервер не отвечает")) << "no failure while unknown";
        if (model->sendNote() == Api::kUnconfirmedText && presses.size() < 5)
            presses.push_back(model->sendComment(QStringLiteral("Вопрос"), std::nullopt)); // pressed again
    });
    section->composer()->setPlainText(QStringLiteral("Вопрос"));
    section->send();
    // The end of sending is not enough by itself: the hangs must be used up and at least one press
    // made, or the test would have shown nothing about presses during the check.
    ASSERT_TRUE(spinUntil([&] { return *hangs == 0 && !presses.empty() && !model->sending(); }));
    // Each press must come back with an explicit false; a missing value counts as true and fails.
    for (QCoro::Task<bool> &press : presses)
        EXPECT_FALSE(await(std::move(press)).value.value_or(true)) << "nothing sent by a press";
    EXPECT_EQ(count(stub, "POST", "/api/threads/t1/comments"), 1);
    ASSERT_EQ(model->comments().size(), 2);
    EXPECT_EQ(model->comments().last().body, QStringLiteral("Вопрос"));
    EXPECT_FALSE(model->sendNote().has_value());
}

TEST_F(UnconfirmedComment, NotStoredKeepsTheTextWithTheFailure)
{
    hangAfterStoring(stub, "POST", "/api/threads/t1/comments", {});
    section->composer()->setPlainText(QStringLiteral("Вопрос"));
    section->send();
    // Two notes follow each other, first the checking text and then the failure. The wait goes
    // past the first one.
    ASSERT_TRUE(spinUntil([&] { return model->sendNote() && *model->sendNote() != Api::kUnconfirmedText; }));
    EXPECT_EQ(*model->sendNote(), QStringLiteral("Не удалось отправить комментарий: Сервер не отвечает"));
    // The text stays in the field, which is why the second send() below needs no typing.
    EXPECT_EQ(section->composer()->toPlainText(), QStringLiteral("Вопрос"));
    EXPECT_FALSE(section->sendNote()->isHidden());
    stub.on("POST", "/api/threads/t1/comments", StubReply::json("{}", 201));
    section->send();
    // Success is the end of sending with no note left; a second failure would leave a note and let
    // the wait run out.
    ASSERT_TRUE(spinUntil([&] { return !model->sending() && !model->sendNote(); }));
    EXPECT_EQ(count(stub, "POST", "/api/threads/t1/comments"), 2);
}

TEST_F(UnconfirmedComment, ARefusedConnectionSaysWhatFailed)
{
    // A port nobody listens on: the connection is refused before anything goes.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    // Read while the server still listens, since a closed one no longer reports its port.
    const quint16 port = closed.serverPort();
    closed.close();
    // The settings are copied and set back as a whole, so everything but the address keeps its
    // value. The model was built before this, so the send has to read the address at the time of
    // sending.
    Lumera::Config c = Lumera::Config::instance();
    c.baseURL = QStringLiteral("http://127.0.0.1:%1").arg(port);
    Lumera::Config::set(c);
    section->composer()->setPlainText(QStringLiteral("Вопрос"));
    section->send();
    ASSERT_TRUE(spinUntil([&] { return !model->sending() && model->sendNote().has_value(); }));
    // Nothing left the machine, so the outcome is known: the note names the refusal and does not
    // speak of a missing answer.
    EXPECT_EQ(*model->sendNote(),
              QStringLiteral("Не удалось отправить комментарий: Сервер недоступен: соединение отклонено"));
    EXPECT_FALSE(section->sendNote()->isHidden());
    EXPECT_EQ(section->composer()->toPlainText(), QStringLiteral("Вопрос"));
}

// --- chat message ----------------------------------------------------------

namespace {
class UnconfirmedChat : public Unconfirmed {
protected:
    void SetUp() override
    {
        Unconfirmed::SetUp();
        stub.on("GET", "/api/messages/chats/ch1/messages", [this](const Httpd::Request &) {
            // The greeting comes from staff, and the stored messages carry u1, the id the pane is
            // built with, so these are shown as the student's own.
            QByteArray body = R"([{"id":"m1","senderId":"staff","content":"Здравствуйте"})";
            // As with the comments, the id comes from the place in `stored`: while the first copy
            // is held back, the second still appears as s1.
            for (int i = 0; i < stored.size(); ++i)
                if (i != 0 || !firstHidden || !firstHidden())
                    body += (R"(,{"id":"s)" + QString::number(i) + R"(","senderId":"u1","content":")" + stored[i]
                             + R"(","createdAt":")" + nowIso() + R"("})")
                                .toUtf8();
            return StubReply::json(body + ']');
        });
        pane = std::make_unique<ClientChatPane>(QStringLiteral("ch1"), QStringLiteral("tok"), QStringLiteral("u1"));
        pane->show();
        // The first load must be over before a test sends or replaces a reply, or its read would
        // mix with those the tests count.
        ASSERT_TRUE(spinUntil([&] { return !pane->model()->loading(); }));
    }
    std::function<bool()> firstHidden;
    QStringList stored;
    std::unique_ptr<ClientChatPane> pane;
};
} // namespace

TEST_F(UnconfirmedChat, StoredThenHungShowsAsSentOnce)
{
    // Keeps the text as it arrived, for the reload to give back.
    hangAfterStoring(stub, "POST", "/api/messages/chats/ch1/messages", [this](const Httpd::Request &r) {
        stored << QJsonDocument::fromJson(r.body).object().value(QStringLiteral("content")).toString();
    });
    QStringList notes;
    int readsBeforeCheck = -1;
    QObject::connect(pane->model(), &ChatPaneModel::noteChanged, pane.get(), [&] {
        // Takes the first note and ignores the rest, so the list compared below holds exactly one
        // entry.
        if (!pane->model()->note() || !notes.isEmpty())
            return;
        readsBeforeCheck = count(stub, "GET", "/api/messages/chats/ch1/messages");
        notes << (pane->unconfirmedLine()->isVisibleTo(pane.get()) ? pane->unconfirmedLine()->text()
                                                             : pane->errorLabel()->text());
        expectTheOneUnconfirmedLook(pane.get(), "her chat");
        // Typed in again before the press, because pressing with an empty field would send nothing
        // anyway and prove nothing.
        pane->composer()->setPlainText(QStringLiteral("Вопрос"));
        pane->send(); // pressed again while checking
    });
    pane->composer()->setPlainText(QStringLiteral("Вопрос"));
    pane->send();
    ASSERT_TRUE(spinUntil([&] { return !notes.isEmpty() && !pane->model()->sending(); }));
    EXPECT_EQ(notes, QStringList{Api::kUnconfirmedText});
    EXPECT_EQ(count(stub, "POST", "/api/messages/chats/ch1/messages"), 1);
    // The "» " marks the student's own message. There is one such bubble: the one shown while
    // sending has become the stored message and does not stand beside it.
    EXPECT_EQ(pane->bubbles(), (QStringList{QStringLiteral("Здравствуйте"), QStringLiteral("» Вопрос")}));
    EXPECT_TRUE(pane->errorLabel()->isHidden());
    waitUntilIdle();
    // As in the lesson's comments, the read that confirms the message also refreshes the list, so
    // the count grows by one and no more.
    EXPECT_EQ(count(stub, "GET", "/api/messages/chats/ch1/messages"), readsBeforeCheck + 1)
        << "the check's own read is the reload";
}

TEST_F(UnconfirmedChat, ACheckWithoutAnswerKeepsCheckingAndPressesSendNothing)
{
    hangAfterStoring(stub, "POST", "/api/messages/chats/ch1/messages", [this](const Httpd::Request &r) {
        stored << QJsonDocument::fromJson(r.body).object().value(QStringLiteral("content")).toString();
    });
    auto hangs = std::make_shared<int>(3);
    // Replaces the fixture's reply after the first load, so the three hangs fall to the check's
    // reads; the next read lists what was stored.
    answerAfterHanging(stub, "GET", "/api/messages/chats/ch1/messages", hangs, [this](const Httpd::Request &) {
        QByteArray body = R"([{"id":"m1","senderId":"staff","content":"Здравствуйте"})";
        for (int i = 0; i < stored.size(); ++i)
            body += (R"(,{"id":"s)" + QString::number(i) + R"(","senderId":"u1","content":")" + stored[i]
                     + R"(","createdAt":")" + nowIso() + R"("})")
                        .toUtf8();
        return StubReply::json(body + ']');
    });
    int presses = 0;
    // Added up over all changes of the list, so one bubble may be counted several times. That is
    // why the check below asks for at least one and not for an exact number.
    int marked = 0;
    QObject::connect(pane->model(), &ChatPaneModel::messagesChanged, pane.get(), [&] {
        for (const Api::ClientMessage &m : pane->model()->messages())
            marked += pane->model()->isUnconfirmed(m.id) ? 1 : 0;
    });
    QObject::connect(pane->model(), &ChatPaneModel::noteChanged, pane.get(), [&] {
        EXPECT_NE(pane->model()->note(), QStringLiteral("Сервер не отвечает")) << "no failure while unknown";
    });
    // The presses come from a timer, so they fall at different points of the long check and not
    // just at the moments when the note changes.
    QTimer presser;
    QObject::connect(&presser, &QTimer::timeout, pane.get(), [&] {
        // A tick outside the check does nothing; a press after the message is confirmed would be
        // an ordinary new message and a second POST.
        if (pane->model()->note() != Api::kUnconfirmedText)
            return;
        ++presses;
        pane->composer()->setPlainText(QStringLiteral("Вопрос"));
        pane->send(); // pressed again: checks, sends nothing
    });
    presser.start(50);
    pane->composer()->setPlainText(QStringLiteral("Вопрос"));
    pane->send();
    // Both conditions are needed: all three hanging reads are used up, and the send has come to
    // its result.
    ASSERT_TRUE(spinUntil([&] { return *hangs == 0 && !pane->model()->sending(); }));
    presser.stop();
    EXPECT_GE(presses, 1);
    EXPECT_GE(marked, 1) << "the bubble was shown as being checked";
    // The rows of the list before are hidden at once and deleted later: only
    // a mark on a row still shown counts.
    int shownMarks = 0;
    for (QLabel *mark : pane->findChildren<QLabel *>(QStringLiteral("unconfirmed")))
        shownMarks += mark->isVisibleTo(pane.get()) ? 1 : 0;
    EXPECT_EQ(shownMarks, 0) << "and is sent now";
    EXPECT_EQ(count(stub, "POST", "/api/messages/chats/ch1/messages"), 1);
    EXPECT_EQ(pane->bubbles(), (QStringList{QStringLiteral("Здравствуйте"), QStringLiteral("» Вопрос")}));
    EXPECT_FALSE(pane->model()->note().has_value());
}

TEST_F(UnconfirmedChat, NotStoredTakesTheBubbleBackAndAllowsAResend)
{
    // The handler stores nothing, so the reload brings the greeting alone and the message is known
    // to be lost.
    hangAfterStoring(stub, "POST", "/api/messages/chats/ch1/messages", {});
    pane->composer()->setPlainText(QStringLiteral("Вопрос"));
    pane->send();
    ASSERT_TRUE(spinUntil([&] { return !pane->model()->sending(); }));
    waitUntilIdle();
    EXPECT_EQ(pane->errorLabel()->text(), kNotSentText);
    // The text returns to the field and its bubble leaves the list, so the message stands in one
    // place and the student can send it again as it is.
    EXPECT_EQ(pane->composer()->toPlainText(), QStringLiteral("Вопрос"));
    EXPECT_EQ(pane->bubbles(), QStringList{QStringLiteral("Здравствуйте")});
    // From here the server keeps the message and answers at once. It has to be stored, since the
    // reply's empty body gives the pane nothing to show.
    stub.on("POST", "/api/messages/chats/ch1/messages", [this](const Httpd::Request &r) {
        stored << QJsonDocument::fromJson(r.body).object().value(QStringLiteral("content")).toString();
        return StubReply::json("{}");
    });
    pane->send();
    ASSERT_TRUE(spinUntil([&] { return !pane->model()->sending(); }));
    // One lost and one resent, while a single bubble is shown.
    EXPECT_EQ(count(stub, "POST", "/api/messages/chats/ch1/messages"), 2);
    EXPECT_EQ(pane->bubbles(), (QStringList{QStringLiteral("Здравствуйте"), QStringLiteral("» Вопрос")}));
}

// The same lesson comment sent twice: the first is stored (and listed only
// later), the second's connection closes. A lost second one fails, its text
// kept for sending again; a stored one shows beside the first.
TEST_F(UnconfirmedComment, ASecondCommentWithTheSameTextIsFoundOnlyByItsOwnCopy)
{
    for (const SameTextCase &row : sameTextCases()) {
        SCOPED_TRACE(row.name);
        // The rows share one model and the same text, so both the remembered writes and the stored
        // comments have to start empty.
        Api::forgetWrites();
        comments.clear();
        SameTextWrites writes(stub, "POST", "/api/threads/t1/comments", row.second, [this](const Httpd::Request &r) {
            comments << QJsonDocument::fromJson(r.body).object().value(QStringLiteral("text")).toString();
        });
        // Ties the fixture's reply to this row's writes. It refers to a local object, so it is
        // emptied again at the end of the turn.
        firstHidden = [&writes] { return writes.firstHidden(); };
        std::vector<bool> sent;
        for (int press = 1; press <= 2; ++press) {
            // Sent through the model, which reports the result of each press directly. The task
            // itself ends well even for a lost comment; whether it went is the value it carries.
            const auto result = await(model->sendComment(QStringLiteral("Вопрос"), std::nullopt));
            ASSERT_TRUE(result.ok());
            sent.push_back(result.value.value_or(false));
            // Two presses are two requests: the same text sent again on purpose is a new comment
            // and not a repeat to be swallowed.
            EXPECT_EQ(writes.arrived(), press);
        }
        EXPECT_EQ(comments.size(), row.copies);
        // The first one counts as sent even in the rows where the list shows it late.
        EXPECT_TRUE(sent[0]);
        EXPECT_EQ(sent[1], !row.failed);
        int shown = 0;
        // The fixture's own comment has another text and is not counted, so 2 means both copies.
        // The number is checked where both were stored.
        for (const Api::LessonComment &c : model->comments())
            shown += c.body == QStringLiteral("Вопрос") ? 1 : 0;
        if (row.failed) {
            // Only the beginning is compared; after it comes the reason for the failure.
            EXPECT_TRUE(model->sendNote().value_or(QString()).startsWith(QStringLiteral("Не удалось отправить комментарий: ")));
        } else {
            EXPECT_FALSE(model->sendNote().has_value());
            EXPECT_EQ(shown, 2) << "both shown";
        }
        firstHidden = {};
    }
}

// The same chat message sent twice: as above, for the student's chat.
TEST_F(UnconfirmedChat, ASecondMessageWithTheSameTextIsFoundOnlyByItsOwnCopy)
{
    for (const SameTextCase &row : sameTextCases()) {
        SCOPED_TRACE(row.name);
        Api::forgetWrites();
        // Emptied for each row, or the copies of the row before would count as this one's.
        stored.clear();
        SameTextWrites writes(stub, "POST", "/api/messages/chats/ch1/messages", row.second,
                              [this](const Httpd::Request &r) {
                                  stored << QJsonDocument::fromJson(r.body).object().value(QStringLiteral("content")).toString();
                              });
        firstHidden = [&writes] { return writes.firstHidden(); };
        // A new model for each row and no pane around it: no messages carry over, and the results
        // of the two presses can be read directly.
        ChatPaneModel chat(QStringLiteral("ch1"), QStringLiteral("tok"), QStringLiteral("u1"));
        chat.load();
        ASSERT_TRUE(spinUntil([&] { return !chat.loading(); }));
        std::vector<bool> sent;
        for (int press = 1; press <= 2; ++press) {
            const auto result = await(chat.send(QStringLiteral("Вопрос")));
            ASSERT_TRUE(result.ok());
            sent.push_back(result.value.value_or(false));
            EXPECT_EQ(writes.arrived(), press);
        }
        // The first message may be listed late, so the reads still under way are let through
        // before the bubbles are counted.
        waitUntilIdle();
        EXPECT_EQ(stored.size(), row.copies);
        EXPECT_TRUE(sent[0]);
        EXPECT_EQ(sent[1], !row.failed) << "a lost message is not sent: the pane keeps its text";
        int shown = 0;
        for (const Api::ClientMessage &m : chat.messages())
            shown += m.content == QStringLiteral("Вопрос") ? 1 : 0;
        if (!row.failed) {
            EXPECT_EQ(shown, 2) << "both shown";
        }
        firstHidden = {};
    }
}

// --- failed loads are not empty --------------------------------------------

TEST(StudentFailedLoads, ChatsAndLessonsSayTheyFailedWithRetry)
{
    TestSession ts;
    // The server's error is still an answer, so the loading ends; what matters is which of the two
    // screens follows.
    ts.stub().on("GET", "/api/messages/chats", StubReply::json("{}", 502));
    ClientMessagesView chats(ts.session());
    chats.show();
    ASSERT_TRUE(spinUntil([&] { return !chats.model()->loading(); }));
    EXPECT_FALSE(chats.showsEmptyList());
    EXPECT_TRUE(chats.showsFailure());
    // Changed before the press, so the retry gets a good answer and the list turns from failed to
    // truly empty.
    ts.stub().on("GET", "/api/messages/chats", StubReply::json("[]"));
    // The first button found is just a starting value. The loop looks for the one with the right
    // caption, and the assertion after it makes sure that one was found.
    auto *retry = chats.findChild<QAbstractButton *>();
    for (auto *b : chats.findChildren<QAbstractButton *>())
        if (b->text() == QStringLiteral("Повторить"))
            retry = b;
    ASSERT_TRUE(retry && retry->text() == QStringLiteral("Повторить"));
    retry->click();
    ASSERT_TRUE(spinUntil([&] { return chats.showsEmptyList(); }));

    ts.stub().on("GET", "/api/courses/c1/lessons", StubReply::json("{}", 500));
    Models::ClientCourse course;
    course.id = QStringLiteral("c1");
    course.title = QStringLiteral("Курс");
    LessonsView lessons(course, QStringLiteral("tok"), QStringLiteral("u1"));
    lessons.show();
    ASSERT_TRUE(spinUntil([&] { return !lessons.model()->loading(); }));
    EXPECT_FALSE(lessons.showsEmptyPanel());
    EXPECT_TRUE(lessons.showsFailure());
    ts.stub().on("GET", "/api/courses/c1/lessons", StubReply::json("[]"));
    // Presses the buttons that are on screen at this moment; one that exists but is hidden could
    // not be pressed by the student either.
    for (auto *b : lessons.findChildren<QAbstractButton *>())
        if (b->text() == QStringLiteral("Повторить") && b->isVisible())
            b->click();
    ASSERT_TRUE(spinUntil([&] { return lessons.showsEmptyPanel(); }));
}

TEST(StudentFailedLoads, AnEmptyCourseAnswerIsNoCoursesNotAFailure)
{
    TestSession ts;
    Session &s = ts.session();
    ts.stub().on("GET", "/api/client/available-courses", StubReply::json("[]"));
    ClientCoursesView view(s);
    // The view is not told of the load. It has to notice the session's answer by itself, here and
    // after the second load.
    ASSERT_TRUE(await(s.loadClientDashboard()).ok());
    EXPECT_EQ(view.shows(), ClientCoursesView::Shows::none);
    ts.stub().on("GET", "/api/client/available-courses", StubReply::json("{}", 500));
    // The load counts as completed even with a 500: ok() says that it ran to its end, and the
    // failure is read from what the view shows. An earlier good answer does not hide the later
    // failure.
    ASSERT_TRUE(await(s.loadClientDashboard()).ok());
    EXPECT_EQ(view.shows(), ClientCoursesView::Shows::failed);
}

TEST(StudentFailedLoads, ChatMessagesAndLessonCommentsSayTheyFailed)
{
    TestSession ts;
    ts.stub().on("GET", "/api/messages/chats/ch1/messages", StubReply::json("{}", 500));
    ClientChatPane pane(QStringLiteral("ch1"), QStringLiteral("tok"), QStringLiteral("u1"));
    pane.show();
    ASSERT_TRUE(spinUntil([&] { return !pane.model()->loading(); }));
    EXPECT_TRUE(pane.model()->failed());
    EXPECT_FALSE(pane.errorLabel()->isHidden());
    EXPECT_FALSE(pane.retryButton()->isHidden());
    // This message has no senderId, so it is not the student's own and its bubble carries no "» ".
    ts.stub().on("GET", "/api/messages/chats/ch1/messages", StubReply::json(R"([{"id":"m1","content":"Привет"}])"));
    pane.retryButton()->click();
    // Waits for the message itself and not for the end of loading, so the retry must have filled
    // the list before the error line and the button are checked.
    ASSERT_TRUE(spinUntil([&] { return pane.bubbles() == QStringList{QStringLiteral("Привет")}; }));
    EXPECT_TRUE(pane.retryButton()->isHidden());
    EXPECT_TRUE(pane.errorLabel()->isHidden());

    ts.stub().on("GET", "/api/lessons/l1", StubReply::json(R"({"title":"Урок","content":{"blocks":[]}})"));
    ts.stub().on("GET", "/api/lessons/l1/thread", StubReply::json(R"({"id":"t1"})"));
    // The lesson and its thread load well and the comments alone fail, so the run still finishes
    // and the failure belongs to this section.
    ts.stub().on("GET", "/api/threads/t1/comments", StubReply::json("{}", 503));
    LessonPlayerModel model(Models::ClientLesson{QStringLiteral("l1"), QStringLiteral("Урок"), true, 1},
                            QStringLiteral("tok"), QStringLiteral("u1"));
    CommentsSection section(&model);
    QSignalSpy finished(&model, &LessonPlayerModel::runFinished);
    model.start();
    ASSERT_TRUE(spinUntil([&] { return finished.count() > 0; }));
    EXPECT_TRUE(model.commentsFailed());
    // The invitation to be the first would be false here, as there may be comments that could not
    // be read. After the retry brings an empty list the same line does show it.
    EXPECT_NE(section.emptyNote()->text(), QStringLiteral("Комментариев пока нет. Будьте первым!"));
    EXPECT_FALSE(section.retryButton()->isHidden());
    ts.stub().on("GET", "/api/threads/t1/comments", StubReply::json("[]"));
    section.retryButton()->click();
    ASSERT_TRUE(spinUntil([&] { return !model.commentsFailed(); }));
    EXPECT_EQ(section.emptyNote()->text(), QStringLiteral("Комментариев пока нет. Будьте первым!"));
    EXPECT_TRUE(section.retryButton()->isHidden());
}
