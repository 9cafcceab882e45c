// The homework block, task card and answer sheet on screen against the
// scripted stub: what a lesson without tasks shows, a list that did not
// load (failure and retry, never the empty block), card labels (a failed
// detail is not "not sent"), the sheet's form, notice and retry, the send
// button while sending, and a screenshot of the sheet with its form.
#include "Await.h"
#include "base/Launch.h"
#include "StubApiTest.h"
#include "StubServer.h"
#include "student/AnswerForm.h"
#include "student/AssignmentSheet.h"
#include "student/AssignmentSheetModel.h"
#include "student/AssignmentsSection.h"
#include "student/WrappedText.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTextCursor>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <gtest/gtest.h>

using namespace Student;
using namespace TestSupport;

namespace {

// Drives the student's homework widgets with canned HTTP replies and checks what a person would
// see. A test registers replies on the stub, builds the widget, spins the event loop until the
// load has ended, then looks up labels and buttons by their visible text through two small
// helpers. Replies for a route can be registered again mid-test, which is how a failed load turns
// into a good one on retry. The same question set and the same task are shared by the sheet tests,
// so the reply for the assignment decides between form, notice and failure.
bool hasLabel(QWidget *root, const QString &text)
{
    // isVisibleTo ignores whether the root itself is on screen but respects hidden widgets between
    // it and the label, so text left in a hidden block does not count as shown.
    for (auto *label : root->findChildren<QLabel *>())
        if (label->text() == text && label->isVisibleTo(root))
            return true;
    // Longer texts such as comments are drawn by WrappedText rather than QLabel, so both kinds are
    // searched and a test need not know which one a text uses.
    for (auto *block : root->findChildren<WrappedText *>())
        if (block->text() == text && block->isVisibleTo(root))
            return true;
    return false;
}

// Finds a button by its exact caption, skipping hidden ones. Returns null when nothing matches, so
// tests assert on the result before clicking it.
QPushButton *button(QWidget *root, const QString &text)
{
    for (auto *b : root->findChildren<QPushButton *>())
        if (b->text() == text && b->isVisibleTo(root))
            return b;
    return nullptr;
}

// One question of each of four types. Only q1 and q4 are required, which fixes the order of the
// fill reminders: first the text question, then the photo. The limit of 3 files in q4 is what the
// sheet prints as "Максимум файлов: 3", and the option ids of q3 are what a stored answer refers
// to.
const QByteArray kMask = R"({"questions":[
 {"id":"q1","type":"text","order":1,"questionText":"Как прошла неделя?","required":true},
 {"id":"q2","type":"number","order":2,"questionText":"Сколько раз вы сделали упражнение?","answerTemplate":"Сделала [ ] раз"},
 {"id":"q3","type":"checkbox","order":3,"questionText":"Что получилось?","options":[{"id":"o1","text":"Дыхание"},{"id":"o2","text":"Растяжка"}]},
 {"id":"q4","type":"file","order":4,"questionText":"Фото дневника","required":true,"maxFiles":3}]})";

class HomeworkView : public StubApiTest {
protected:
    // The id t1 must match the /api/assignments/t1 routes registered in the tests. The remaining
    // fields are left empty, so the details come from the stub's replies.
    Models::AssignmentTask task{QStringLiteral("t1"), QStringLiteral("Дневник недели"), {}, {}, {}};
};

} // namespace

TEST_F(HomeworkView, BlockShowsNothingWithoutTasksAndCardsTellAFailedStatus)
{
    {
        // An empty list is a successful load. The inner scope destroys this host and its section
        // before the same route gets a list with tasks.
        stub.on("GET", "/api/lessons/l1/tasks", StubReply::json(R"({"items":[]})"));
        QWidget host;
        auto *section = new AssignmentsSection(QStringLiteral("l1"), QStringLiteral("tk"), &host);
        host.show();
        // isLoaded also turns true after a failure, as the retry test relies on, so hasFailed is
        // checked separately to tell the two apart.
        ASSERT_TRUE(spinUntil([&] { return section->isLoaded(); }));
        EXPECT_FALSE(section->hasFailed());
        EXPECT_FALSE(section->isVisibleTo(&host));
    }

    // Three items but two cards: e0 carries no task and is skipped, while e1 and e2 become cards
    // in list order.
    stub.on("GET", "/api/lessons/l1/tasks",
            StubReply::json(R"({"items":[{"id":"e0"},{"id":"e1","task":{"id":"t1","title":"Дневник"}},)"
                            R"({"id":"e2","task":{"id":"t2","title":"Фото"}}]})"));
    stub.on("GET", "/api/assignments/t1",
            StubReply::json(R"({"id":"t1","title":"Дневник","userResponse":{"id":"r","status":"passed"}})"));
    // The detail of t2 fails while the list itself succeeded, so the block stays and just this
    // card reports that its status did not load.
    stub.on("GET", "/api/assignments/t2", StubReply::json("down", 503));
    QWidget host;
    auto *section = new AssignmentsSection(QStringLiteral("l1"), QStringLiteral("tk"), &host);
    host.show();
    ASSERT_TRUE(spinUntil([&] { return section->isLoaded(); }));
    EXPECT_TRUE(section->isVisibleTo(&host));
    EXPECT_TRUE(hasLabel(section, QStringLiteral("Задания")));
    const auto cards = section->cards();
    ASSERT_EQ(cards.size(), 2);
    // A card takes its status from its own detail request, which may end after the list has
    // loaded, so each card's text is waited for.
    ASSERT_TRUE(spinUntil([&] { return cards[0]->statusText() == QStringLiteral("Принято"); }));
    ASSERT_TRUE(spinUntil([&] { return cards[1]->statusText() == QStringLiteral("Статус не загрузился"); }));
}

TEST_F(HomeworkView, AListThatDidNotLoadShowsTheFailureWithRetry)
{
    struct Case { QByteArray body; int status; };
    // Two ways to fail: a 200 whose body is not JSON, and a gateway error page with 502. A good
    // status code alone must not pass for a list without tasks.
    for (const Case &c : {Case{"oops", 200}, Case{"<html>Bad gateway</html>", 502}}) {
        SCOPED_TRACE(c.body.toStdString());
        stub.on("GET", "/api/lessons/l1/tasks", StubReply::json(c.body, c.status));
        QWidget host;
        auto *section = new AssignmentsSection(QStringLiteral("l1"), QStringLiteral("tk"), &host);
        host.show();
        ASSERT_TRUE(spinUntil([&] { return section->isLoaded(); }));
        EXPECT_TRUE(section->hasFailed());
        EXPECT_TRUE(section->isVisibleTo(&host)) << "a failure is not a lesson without tasks";
        EXPECT_TRUE(hasLabel(section, QStringLiteral("Задания")));
        EXPECT_TRUE(hasLabel(section, QStringLiteral("Не загрузилось")));
        auto *retry = button(section, QStringLiteral("Повторить"));
        ASSERT_NE(retry, nullptr);

        // The good replies are registered before the click, since the retry asks the same route
        // again and would otherwise meet the failure once more.
        stub.on("GET", "/api/lessons/l1/tasks",
                StubReply::json(R"({"items":[{"id":"e1","task":{"id":"t1","title":"Дневник"}}]})"));
        stub.on("GET", "/api/assignments/t1", StubReply::json(R"({"id":"t1","title":"Дневник"})"));
        retry->click();
        // isLoaded is already true from the failed attempt, so waiting for it would prove nothing.
        // The wait is for the failure to clear and the single card to appear.
        ASSERT_TRUE(spinUntil([&] { return !section->hasFailed() && section->cards().size() == 1; }));
        EXPECT_FALSE(hasLabel(section, QStringLiteral("Не загрузилось")));
        EXPECT_TRUE(section->isVisibleTo(&host));
    }
}

TEST_F(HomeworkView, SheetFormNoticeAndRetry)
{
    // The question set loads but the assignment does not. Whether a report was already accepted is
    // then unknown, so the sheet must offer a retry and no form.
    stub.on("GET", "/api/assignments/t1", StubReply::json("<html>", 500));
    stub.on("GET", "/api/assignments/t1/mask-config", StubReply::json(kMask));
    {
        AssignmentSheet sheet(task, QStringLiteral("tk"), {});
        sheet.show();
        ASSERT_TRUE(spinUntil([&] { return !sheet.model()->isLoading(); }));
        EXPECT_EQ(sheet.form(), nullptr);   // no form to re-send an accepted report from
        auto *retry = button(&sheet, QStringLiteral("Повторить"));
        ASSERT_NE(retry, nullptr);

        // The retry brings a report with status passed: still no form, but now because the notice
        // and the curator's feedback take its place.
        stub.on("GET", "/api/assignments/t1",
                StubReply::json(R"({"id":"t1","title":"Т","userResponse":{"id":"r","status":"passed","feedback":"Отлично"}})"));
        retry->click();
        ASSERT_TRUE(spinUntil([&] { return !sheet.model()->isLoading(); }));
        EXPECT_EQ(sheet.form(), nullptr);
        EXPECT_TRUE(hasLabel(&sheet, QStringLiteral("Отчёт отправлен")));
        EXPECT_TRUE(hasLabel(&sheet, QStringLiteral("Мирела приняла ваш отчёт.")));
        EXPECT_TRUE(hasLabel(&sheet, QStringLiteral("Отлично")));
    }

    // A returned report brings the form back. responseText is JSON held inside a JSON string,
    // hence the escaped quotes: q1 holds an object with a value, q3 a list of option ids. The
    // history also holds an in_progress entry beside the failed one.
    stub.on("GET", "/api/assignments/t1",
            StubReply::json(R"({"id":"t1","title":"Т","userResponse":{"id":"r","status":"failed",)"
                            R"("responseText":"{\"q1\":{\"value\":\"Хорошо\"},\"q3\":[\"o2\"]}"},)"
                            R"("submissionHistory":[{"id":"r","status":"failed","feedback":"Добавьте фото",)"
                            R"("submittedAt":"2026-12-10T09:30:00Z"},{"id":"d","status":"in_progress"}]})"));
    bool closed = false;
    AssignmentSheet sheet(task, QStringLiteral("tk"), [&] { closed = true; });
    sheet.show();
    ASSERT_TRUE(spinUntil([&] { return !sheet.model()->isLoading(); }));
    ASSERT_NE(sheet.form(), nullptr);
    EXPECT_TRUE(hasLabel(&sheet, QStringLiteral("Что вы уже присылали")));
    EXPECT_TRUE(hasLabel(&sheet, QStringLiteral("Комментарий: Добавьте фото")));
    EXPECT_TRUE(hasLabel(&sheet, QStringLiteral("Можно прислать ещё раз — посмотрите комментарий выше.")));
    EXPECT_TRUE(hasLabel(&sheet, QStringLiteral("Максимум файлов: 3")));
    int checked = 0;
    // Adds one for a ticked box labelled "Растяжка". The stored answer ["o2"] maps to that
    // option's text, so a count of 1 shows the earlier choice was restored.
    for (auto *box : sheet.findChildren<QCheckBox *>())
        checked += box->isChecked() && box->text() == QStringLiteral("Растяжка");
    EXPECT_EQ(checked, 1);
    ASSERT_NE(button(&sheet, QStringLiteral("Выбрать фото")), nullptr);
    // The path points into a folder that is not expected to exist. Picking it is accepted and
    // changes the button's caption; the unreadable file matters later, when the form is sent.
    sheet.addPicked(QStringLiteral("q4"), {QStringLiteral("/tmp/нет-такого/страница.jpg")});
    QApplication::processEvents();
    EXPECT_NE(button(&sheet, QStringLiteral("Добавить ещё")), nullptr);

    QDir dir{QStringLiteral(LUMERA_SCREENSHOT_DIR)};
    dir.mkpath(QStringLiteral("."));
    // The offsets centre a 720 by 700 sheet on the 1440 by 900 picture: (1440 - 720) / 2 = 360
    // from the left and (900 - 700) / 2 = 100 from the top.
    QPixmap shot(1440, 900);   // the sheet over a dimmed window, as it shows
    shot.fill(QColor(0xED, 0xEB, 0xF2));
    {
        // The painter lives in its own scope so that it has finished with the pixmap before the
        // picture is saved.
        QPainter p(&shot);
        p.fillRect(shot.rect(), QColor(0, 0, 0, 60));
        p.drawPixmap((1440 - 720) / 2, (900 - 700) / 2, sheet.grab());
    }
    EXPECT_TRUE(shot.save(dir.filePath(QStringLiteral("student-answer-sheet.png"))));

    // The unreadable page is named and nothing goes out.
    sheet.form()->sendButton()->click();
    // The error shows up some time after the click, so it is waited for. The check for no submit
    // request comes after it, once the attempt has been turned down.
    ASSERT_TRUE(spinUntil([&] { return sheet.model()->errorText().has_value(); }));
    EXPECT_TRUE(sheet.model()->errorText()->contains(QStringLiteral("страница.jpg")));
    EXPECT_TRUE(stub.requestsTo("/api/assignments/t1/submit").isEmpty());

    button(&sheet, QStringLiteral("Закрыть"))->click();
    EXPECT_TRUE(closed);
    // No key closes the sheet; the window's own close runs the closing action.
    closed = false;
    // The close button has already run the closing action once, so the flag is reset and the sheet
    // shown again to test Escape and the window's own close apart from it.
    sheet.show();
    QTest::keyClick(&sheet, Qt::Key_Escape);
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_FALSE(closed);
    sheet.close();
    EXPECT_FALSE(sheet.isVisible());
    EXPECT_TRUE(closed);
}

// The answer form's small signs: the required mark right after its question,
// "Заполните: …" gone once answered, and no status claimed while loading.
TEST_F(HomeworkView, RequiredMarkFillReminderAndNoStatusWhileLoading)
{
    StubReply slow = StubReply::json(R"({"id":"t1","title":"Т","userResponse":null})");
    // The delay keeps the sheet in its loading state long enough for the checks right after show()
    // to see it.
    slow.delayMs = 300;
    stub.on("GET", "/api/assignments/t1", slow);
    stub.on("GET", "/api/assignments/t1/mask-config", StubReply::json(kMask));
    AssignmentSheet sheet(task, QStringLiteral("tk"), {});
    sheet.resize(720, 700);
    sheet.show();
    ASSERT_TRUE(sheet.model()->isLoading());
    EXPECT_FALSE(hasLabel(&sheet, QStringLiteral("Не отправлено"))) << "nothing is known while loading";
    ASSERT_TRUE(spinUntil([&] { return !sheet.model()->isLoading(); }));
    ASSERT_NE(sheet.form(), nullptr);
    EXPECT_TRUE(hasLabel(&sheet, QStringLiteral("Не отправлено")));

    // The mark is part of its question's line, not a label at the card's edge.
    bool markedTitle = false;
    for (QLabel *label : sheet.findChildren<QLabel *>()) {
        EXPECT_NE(label->text(), QStringLiteral("*")) << "a lone mark at the right edge";
        // The mark must sit in the same label as the question text, as a span of rich text.
        // Looking for the closing ">*</span>" ties the star to markup instead of accepting a star
        // typed in a question.
        if (label->objectName() == QStringLiteral("questionTitle") && label->text().contains(QStringLiteral("Как прошла неделя?"))
            && label->text().contains(QStringLiteral(">*</span>")))
            markedTitle = true;
    }
    EXPECT_TRUE(markedTitle);

    // Sending with the first required answer empty names it; filling it clears it.
    Lumera::launch(sheet.model()->submit(), "test submit");
    ASSERT_TRUE(sheet.model()->errorText().has_value());
    EXPECT_TRUE(sheet.model()->errorText()->startsWith(QStringLiteral("Заполните: Как прошла неделя?")));
    // Filling q1 moves the reminder on to q4, skipping q2 and q3, which are not required. Adding a
    // file to q4 then leaves nothing to name and the error goes.
    sheet.model()->setText(QStringLiteral("q1"), QStringLiteral("Хорошо"));
    ASSERT_TRUE(sheet.model()->errorText().has_value()) << "the next unanswered one is named";
    EXPECT_EQ(*sheet.model()->errorText(), QStringLiteral("Заполните: Фото дневника"));
    sheet.model()->addFiles(QStringLiteral("q4"), {QStringLiteral("/tmp/фото.jpg")});
    EXPECT_FALSE(sheet.model()->errorText().has_value());
}

// The curator's comment is shown whole: in the notice over an accepted report
// and on a returned report's history card it wraps to as many lines as it
// needs, a long link in it included, and nothing of it is cut off.
TEST_F(HomeworkView, ALongCommentIsShownWholeInTheNoticeAndOnTheHistoryCard)
{
    // The 120 letters at the end have no spaces, so wrapping at words alone could not fit them;
    // the link has to break inside itself.
    const QString comment = QStringLiteral("Спасибо за отчёт! Посмотрите, пожалуйста, ещё раз на режим дня: "
                                           "малышу нужно больше времени на дневной сон, а вечерний ритуал лучше "
                                           "начинать за час до укладывания. Подробнее здесь: https://example.org/")
                            + QString(120, QLatin1Char('x'));
    // Wrapping the text in an array lets Qt do the JSON escaping. Cutting off the outer brackets
    // leaves a quoted string that can be pasted into the replies below.
    const QByteArray escaped = QJsonDocument(QJsonArray{comment}).toJson(QJsonDocument::Compact).mid(1).chopped(1);
    struct Case { const char *name; QByteArray detail; QString shown; };
    const Case cases[] = {
        {"notice", R"({"id":"t1","title":"Т","userResponse":{"id":"r","status":"passed","feedback":)" + escaped + "}}",
         comment},
        {"history", R"({"id":"t1","title":"Т","userResponse":{"id":"r","status":"failed"},)"
                    R"("submissionHistory":[{"id":"r","status":"failed","submittedAt":"2026-12-10T09:30:00Z","feedback":)"
                        + escaped + "}]}",
         QStringLiteral("Комментарий: ") + comment},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        stub.on("GET", "/api/assignments/t1", StubReply::json(c.detail));
        stub.on("GET", "/api/assignments/t1/mask-config", StubReply::json(kMask));
        AssignmentSheet sheet(task, QStringLiteral("tk"), {});
        sheet.show();
        ASSERT_TRUE(spinUntil([&] { return !sheet.model()->isLoading(); }));
        QApplication::processEvents();
        WrappedText *shown = nullptr;
        // The full text is compared, so a shortened comment or one split over several widgets
        // would not be found.
        for (auto *text : sheet.findChildren<WrappedText *>())
            if (text->text() == c.shown)
                shown = text;
        ASSERT_NE(shown, nullptr) << "the whole comment is there";
        EXPECT_GT(shown->height(), 3 * shown->fontMetrics().height()) << "it wraps to several lines";
        QTextCursor end(shown->document());
        // The rectangle of the cursor at the end of the text must lie inside the viewport. If the
        // widget were too low, the last line would fall outside it and need scrolling.
        end.movePosition(QTextCursor::End);
        EXPECT_TRUE(shown->viewport()->rect().contains(shown->cursorRect(end))) << "its end is in view";
        // The widget's right edge is converted to the sheet's coordinates, so nested margins count
        // too and the long link cannot push it past the sheet.
        EXPECT_LE(shown->mapTo(&sheet, QPoint(shown->width(), 0)).x(), sheet.width());
        if (std::string(c.name) == "history") {
            EXPECT_TRUE(shown->parentWidget()->findChildren<QScrollArea *>().isEmpty())
                << "a card without photos has no blank photo band";
            QDir dir{QStringLiteral(LUMERA_SCREENSHOT_DIR)};
            dir.mkpath(QStringLiteral("."));
            EXPECT_TRUE(sheet.grab().save(dir.filePath(QStringLiteral("student-returned-report-long-comment.png"))));
        }
    }
}

// A session end replaces the student window; an answer sheet open over it
// goes with it instead of staying over the sign-in screen.
TEST_F(HomeworkView, TheSheetGoesWithTheStudentWindow)
{
    stub.on("GET", "/api/lessons/l1/tasks",
            StubReply::json(R"({"items":[{"id":"e1","task":{"id":"t1","title":"Дневник"}}]})"));
    stub.on("GET", "/api/assignments/t1", StubReply::json(R"({"id":"t1","title":"Дневник"})"));
    stub.on("GET", "/api/assignments/t1/mask-config", StubReply::json(kMask));
    QWidget top;                    // the application's window
    // Allocated on the heap because the test deletes it through deleteLater, while the outer
    // window stays alive, as it does when a session ends.
    auto *studentWindow = new QWidget(&top);
    auto *section = new AssignmentsSection(QStringLiteral("l1"), QStringLiteral("tk"), studentWindow);
    top.resize(900, 800);
    top.show();
    ASSERT_TRUE(spinUntil([&] { return section->isLoaded() && section->cards().size() == 1; }));
    AssignmentCard *card = section->cards().first();
    card->open();
    // QPointer turns null when the sheet is destroyed, which lets the end of the test observe the
    // deletion without touching a dead object.
    QPointer<AssignmentSheet> sheet = card->sheet();
    ASSERT_FALSE(sheet.isNull());
    ASSERT_TRUE(spinUntil([&] { return !sheet->model()->isLoading(); }));
    EXPECT_TRUE(sheet->isVisible());

    // As the root does when the session ends: the student window is dropped.
    studentWindow->hide();
    studentWindow->deleteLater();
    EXPECT_TRUE(spinUntil([&] {
        // Deferred deletes requested outside a running event loop are not delivered by plain event
        // processing, so they are sent explicitly on each turn of the wait.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return sheet.isNull();
    })) << "the sheet stays over the sign-in screen";
}
