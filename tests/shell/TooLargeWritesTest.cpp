// Every write that carries what the user typed, refused by a web server's
// body limit: the server answers 413 with an empty page of its own, as
// nginx does past client_max_body_size. Each screen says "Сообщение или
// файл слишком велики для сервера" (with its own words for a failure in
// front, where it has them), and the typed text stays for her.
#include "Await.h"
#include "CardClient.h"
#include "TestSession.h"

#include "api/WriteCheck.h"
#include "clientcard/ClientCardStore.h"
#include "deals/DealPageModel.h"
#include "payments/LeadActionModel.h"
#include "student/AssignmentSheetModel.h"
#include "student/ChatModels.h"
#include "student/ClientMessagesView.h"
#include "student/CommentsSection.h"
#include "student/LessonPlayerModel.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <functional>
#include <gtest/gtest.h>

using namespace TestSupport;

namespace {

// The outcome of one row, taken while its screen or model still exists. It holds copies, so the
// test can judge it after those objects are gone.
struct Shown {
    QString note;      // what the screen says of the write
    bool kept = false; // the typed text is still there
};

// `name` becomes the suffix of the generated test name, so it must be unique and made of letters,
// digits or underscores. `write` gets a fresh TestSession, types a text, sends it and reports what
// is left on the screen.
struct Row {
    const char *name;
    std::function<Shown(TestSession &)> write;
};

// A missing note becomes an empty string, which fails the test's text check instead of
// dereferencing an empty optional.
QString orEmpty(const std::optional<QString> &text)
{
    return text.value_or(QString());
}

// Each row drives one writer through its own public interface. Those whose send returns a task are
// awaited; the two widgets start theirs with a plain send(), so their rows spin until the model is
// no longer sending and the note has appeared. A wait that runs out leaves the note empty, and the
// test then fails on it.
const Row kRows[] = {
    {"studentChatMessage",
     [](TestSession &) {
         Student::ClientChatPane pane(QStringLiteral("ch1"), QStringLiteral("tok"), QStringLiteral("u1"));
         pane.show();
         // The chat's first load is a GET, which the fallback answers with an empty list. Typing
         // starts after it has ended, so the load cannot disturb the composer or the error label.
         spinUntil([&] { return !pane.model()->loading(); });
         pane.composer()->setPlainText(QStringLiteral("Здравствуйте"));
         pane.send();
         // Both conditions are needed: sending() is also false before the send begins, and the
         // label becomes visible once there is an error to show.
         spinUntil([&] { return !pane.model()->sending() && !pane.errorLabel()->isHidden(); });
         return Shown{pane.errorLabel()->text(), pane.composer()->toPlainText() == QStringLiteral("Здравствуйте")};
     }},
    {"lessonComment",
     [](TestSession &ts) {
         // The fallback's list does not have the shape of a lesson or a thread, so these are given
         // explicitly. Completing the lesson is a POST and would get the 413 too without its own
         // reply; here just the comment is to be refused.
         ts.stub().on("GET", "/api/lessons/l1", StubReply::json(R"({"title":"Урок","content":{"blocks":[]}})"));
         ts.stub().on("GET", "/api/lessons/l1/thread", StubReply::json(R"({"id":"t1"})"));
         ts.stub().on("GET", "/api/threads/t1/comments", StubReply::json("[]"));
         ts.stub().on("POST", "/api/lesson-progress/l1/complete", StubReply::json(R"({"ok":true})"));
         Student::LessonPlayerModel model(Models::ClientLesson{QStringLiteral("l1"), QStringLiteral("Урок"), true, 1},
                                          QStringLiteral("tok"), QStringLiteral("u1"));
         Student::CommentsSection section(&model);
         section.show();
         model.start();
         // The comment is posted to the thread, whose id comes from the lesson's thread request.
         // The row waits for that id before it sends.
         spinUntil([&] { return model.threadId().has_value(); });
         section.composer()->setPlainText(QStringLiteral("Вопрос"));
         section.send();
         spinUntil([&] { return !model.sending() && model.sendNote().has_value(); });
         return Shown{orEmpty(model.sendNote()), section.composer()->toPlainText() == QStringLiteral("Вопрос")};
     }},
    {"clientCardComment",
     [](TestSession &) {
         ClientCard::ClientCardStore store{cardClient(), [] { return QStringLiteral("tok"); }};
         store.setNewComment(QStringLiteral("Перезвонить в пятницу"));
         await(store.sendComment());
         return Shown{orEmpty(store.commentNote()), store.newComment() == QStringLiteral("Перезвонить в пятницу")};
     }},
    {"clientCardChat",
     [](TestSession &) {
         ClientCard::ClientCardStore store{cardClient(), [] { return QStringLiteral("tok"); }};
         // Opening the chat is awaited before the text is set, so the message goes to a chat that
         // has finished loading and the load cannot overwrite what was typed.
         await(store.openChat(QStringLiteral("wa:1"), QStringLiteral("WhatsApp")));
         store.setChatText(QStringLiteral("Добрый день"));
         await(store.sendChat());
         return Shown{orEmpty(store.chatNote()), store.chatText() == QStringLiteral("Добрый день")};
     }},
    {"dealComment",
     [](TestSession &) {
         Deals::DealPageModel model(QStringLiteral("d1"), QStringLiteral("tok"));
         model.setNewComment(QStringLiteral("Оплатит завтра"));
         await(model.sendComment());
         return Shown{orEmpty(model.error()), model.newComment() == QStringLiteral("Оплатит завтра")};
     }},
    {"leadNote",
     [](TestSession &ts) {
         // An unpaid item that is a lead carries its source and an id with the "lead:" prefix. The
         // model keeps its text per action kind, so the same kind is used to open, type, save and
         // read back.
         Models::AdminUnpaidItem lead;
         lead.id = QStringLiteral("lead:42");
         lead.source = QStringLiteral("lead");
         Payments::LeadActionModel model(ts.session());
         model.open(lead, Payments::LeadActionKind::note);
         model.setText(Payments::LeadActionKind::note, QStringLiteral("Позвонить"));
         await(model.save(lead, Payments::LeadActionKind::note));
         return Shown{orEmpty(model.error()),
                      model.text(Payments::LeadActionKind::note) == QStringLiteral("Позвонить")};
     }},
    {"homeworkAnswer",
     [](TestSession &ts) {
         ts.stub().on("GET", "/api/assignments/t1",
                      StubReply::json(R"({"id":"t1","title":"Задание","userResponse":null})"));
         // The single question's id, "q1", is the key used by setText() below. load() must finish
         // first, so that the model knows the question being answered.
         ts.stub().on("GET", "/api/assignments/t1/mask-config",
                      StubReply::json(R"({"questions":[{"id":"q1","type":"text","order":1,"questionText":"Текст"}]})"));
         Student::AssignmentSheetModel model(Models::AssignmentTask{QStringLiteral("t1"), QStringLiteral("Задание"), {}, {}, {}},
                                             QStringLiteral("tok"));
         await(model.load());
         model.setText(QStringLiteral("q1"), QStringLiteral("Ответ"));
         await(model.submit());
         return Shown{orEmpty(model.errorText()), true};
     }},
    {"staffReplyToALessonComment",
     [](TestSession &ts) {
         // There is no composer in this row: the text is just an argument of ecReply(), and the
         // note is the error text of its result. With nothing on a screen to keep, `kept` is
         // simply true.
         const auto replied = await(ts.session().ecReply(QStringLiteral("t1"), QStringLiteral("ec1"),
                                                         QStringLiteral("Посмотрите второй урок")));
         return Shown{replied.errorText, true};
     }},
};

// Holds no state of its own. The session and its stub are created inside the test body, so rows do
// not share requests or replies.
class TooLargeWrite : public ::testing::TestWithParam<Row> {};

} // namespace

TEST_P(TooLargeWrite, SaysItIsTooLargeForTheServer)
{
    TestSession ts;
    // Answers whatever a row has not stubbed itself. It is installed before the row runs, so a
    // row's own replies take precedence over it. Reads succeed with an empty list, which lets
    // screens load; any other method is refused.
    ts.stub().fallback([](const Httpd::Request &req) {
        if (req.method == "GET")
            return StubReply::json(R"({"items":[]})");
        StubReply refused;
        refused.status = 413;
        // With an empty HTML page there is no JSON message to show, so the note can come from
        // nothing but the 413 status.
        refused.body = QByteArray();
        refused.contentType = "text/html";
        return refused;
    });
    const Shown shown = GetParam().write(ts);
    // Lets outstanding work end before the requests are counted, so a repeated send would be seen.
    waitUntilIdle();
    EXPECT_TRUE(shown.note.contains(Api::kTooLargeText)) << shown.note.toStdString();
    EXPECT_TRUE(shown.kept) << "the typed text stays";
    // Counts requests that are neither reads nor the lesson's completion. For the lesson row, a
    // POST ending in "/complete" adds 0 and the comment's POST adds 1, giving the expected total
    // of 1. A retry after the 413 would make it 2.
    int writes = 0;
    for (const Httpd::Request &r : ts.stub().requests())
        writes += r.method == "GET" || r.path.endsWith("/complete") ? 0 : 1;
    EXPECT_EQ(writes, 1) << "the write went out once";
}

// Naming the cases after the rows makes a failure point at the writer, where the default would be
// the row's index.
INSTANTIATE_TEST_SUITE_P(EveryTypedWrite, TooLargeWrite, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row> &info) { return std::string(info.param.name); });
