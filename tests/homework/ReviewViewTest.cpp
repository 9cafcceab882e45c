// The review list and detail on a real Session over the stub: the first load,
// the placeholders, a refused queue, grading that fails and then succeeds and
// keeps the report open with its new status.
#include "Await.h"
#include "TestSession.h"

#include "homework/AssignmentReviewDetail.h"
#include "homework/AssignmentsView.h"
#include "homework/PhotoCell.h"
#include "ui/EmptyState.h"
#include "ui/IconRegistry.h"
#include "ui/StyledLooks.h"
#include "ui/Theme.h"

#include <QCheckBox>
#include <QImage>
#include <QJsonDocument>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace TestSupport;
using namespace Homework;

namespace {

// Used both to register answers and to count loads. The grade path begins with the same text but
// is not counted with it: the count stays at 1 after a PATCH.
const QByteArray kQueue = "/api/lms/education-center/submissions";

// The status is spliced in between two raw literals; the quote just before the first one's end and
// the quote that starts the second belong to the JSON. Only s1 changes: s2 is always "passed" and
// has no student. The feedback of s1 is always "Хорошо", whatever was graded, which lets a test
// tell typed text from reloaded text.
QByteArray queue(const char *status)
{
    return QByteArray(R"({"items":[
      {"id":"s1","assignmentId":"a1","assignmentTitle":"Режим сна","status":")") + status + R"(",
       "student":{"id":"u1","firstName":"Анна","lastName":"Петрова"},"feedback":"Хорошо",
       "textAnswer":"{\"q1\":{\"value\":\"8 часов\"}}",
       "maskConfig":{"questions":[{"id":"q1","type":"text","questionText":"Сколько?"}]}},
      {"id":"s2","assignmentId":"a1","assignmentTitle":"Режим сна","status":"passed"}]})";
}


// Looks through all descendants for a label with exactly this text. Hidden labels count too, so a
// false result means that the label is gone or reworded, not merely out of sight.
bool hasLabel(QWidget *root, const QString &text)
{
    for (QLabel *l : root->findChildren<QLabel *>())
        if (l->text() == text)
            return true;
    return false;
}

} // namespace

TEST(ReviewView, LoadsFiltersAndFails)
{
    TestSession ts;
    ts.stub().on("GET", kQueue, StubReply::json(queue("submitted")));
    AdminAssignmentsReviewView view(ts.session());
    // Loading is already true before the view is shown, so the wait below cannot end before the
    // first load has run.
    EXPECT_TRUE(view.loading());
    view.show();
    ASSERT_TRUE(spinUntil([&] { return !view.loading(); }));
    EXPECT_EQ(ts.stub().requestsTo(kQueue).first().header("authorization"), "Bearer tok");
    // The toggle starts switched on: only s1 is pending, so one row shows. Switched off, s2 joins
    // it and there are two.
    EXPECT_EQ(view.list()->count(), 1);
    view.pendingToggle()->setChecked(false);
    EXPECT_EQ(view.list()->count(), 2);
    EXPECT_EQ(ts.callsNow(kQueue), 1); // re-filtering never loads

    // Registering the same path again replaces its answer for later requests.
    ts.stub().on("GET", kQueue, StubReply::json("{}", 401));
    // ok() here means only that the load ran to its end. A refusal by the server shows in
    // errorText() and in the placeholder.
    ASSERT_TRUE(await(view.load()).ok());
    EXPECT_EQ(view.errorText(), QStringLiteral("Не удалось загрузить задания (401)"));
    EXPECT_TRUE(hasLabel(view.listPlaceholder(), QStringLiteral("Не загрузилось")));

    ts.stub().on("GET", kQueue, StubReply::json(R"({"items":[]})"));
    // The toggle was switched off above and must be on again, as this placeholder is checked for
    // an empty pending list.
    view.pendingToggle()->setChecked(true);
    ASSERT_TRUE(await(view.load()).ok());
    EXPECT_TRUE(hasLabel(view.listPlaceholder(), QStringLiteral("Всё проверено")));
}

TEST(ReviewView, GradingFailsThenSucceedsAndTheReportStaysOpen)
{
    TestSession ts;
    ts.stub().on("GET", kQueue, StubReply::json(queue("submitted")));
    AdminAssignmentsReviewView view(ts.session());
    view.resize(1440, 900);
    view.show();
    ASSERT_TRUE(spinUntil([&] { return !view.loading(); }));
    view.select(QStringLiteral("s1"));
    AssignmentReviewDetail *detail = view.detail();
    ASSERT_NE(detail, nullptr);
    // Opening a report fills the editor with the feedback it already has.
    EXPECT_EQ(detail->feedbackEdit()->toPlainText(), QStringLiteral("Хорошо"));
    // The answer is unwrapped from the nested JSON and shown as plain text, and the question gets
    // its number in front.
    EXPECT_TRUE(hasLabel(detail, QStringLiteral("8 часов")));
    EXPECT_TRUE(hasLabel(detail, QStringLiteral("1. Сколько?")));

    ts.stub().on("PATCH", "/api/lms/education-center/submissions/s1/grade", StubReply::json("{}", 422));
    detail->feedbackEdit()->setPlainText(QStringLiteral("Молодец"));
    // As with load(), the task ends well even when the server refuses, so the failure is read from
    // errorText().
    ASSERT_TRUE(await(detail->grade(QStringLiteral("passed"))).ok());
    EXPECT_EQ(detail->errorText(), QStringLiteral("Не удалось сохранить оценку (422)"));
    // After a refusal the curator can try again at once, and the queue is not loaded anew because
    // nothing has changed.
    EXPECT_TRUE(detail->acceptButton()->isEnabled());
    EXPECT_EQ(ts.callsNow(kQueue), 1);

    // Both answers must be in place before the click: a saved grade starts a reload by itself, and
    // that reload has to bring the new status.
    ts.stub().on("PATCH", "/api/lms/education-center/submissions/s1/grade", StubReply::json("{}", 204));
    ts.stub().on("GET", kQueue, StubReply::json(queue("passed")));
    detail->acceptButton()->click();
    // Both conditions are needed. Right after the click loading() is still false because the PATCH
    // is under way, and the count reaches 2 when the request arrives, before its answer is shown.
    ASSERT_TRUE(spinUntil([&] { return ts.callsNow(kQueue) == 2 && !view.loading(); }));
    // last() skips the earlier request that was answered with 422.
    const auto sent = QJsonDocument::fromJson(
                          ts.stub().requestsTo("/api/lms/education-center/submissions/s1/grade").last().body)
                          .object();
    EXPECT_EQ(sent, (QJsonObject{{"status", "passed"}, {"feedback", "Молодец"}}));
    EXPECT_EQ(view.detail(), detail);                 // the same pane, a fresh record
    EXPECT_EQ(view.selected()->status, QStringLiteral("passed"));
    // The selection does not depend on the filter: both reports are "passed" now and the pending
    // list is empty, yet s1 stays open.
    EXPECT_EQ(view.list()->count(), 0);                // left the pending list
    // The reload brought "Хорошо" again, so this also shows that a fresh record does not overwrite
    // the editor.
    EXPECT_EQ(detail->feedbackEdit()->toPlainText(), QStringLiteral("Молодец")) << "the pane clears nothing";
    EXPECT_FALSE(detail->errorText());
    EXPECT_TRUE(hasLabel(detail, QStringLiteral("Принято"))); // the header's new status

    // Returned: the comment stays as typed, also what was typed while it was
    // sent, and the header shows the status the reload brought.
    ts.stub().on("GET", kQueue, StubReply::json(queue("failed")));
    detail->feedbackEdit()->setPlainText(QStringLiteral("Доделай"));
    // The click takes the text as it is at that moment. No events are processed before the next
    // line, so the longer text is typed while the grade is still being sent: the request carries
    // "Доделай" and the editor keeps the rest.
    detail->returnButton()->click();
    detail->feedbackEdit()->setPlainText(QStringLiteral("Доделай, пожалуйста"));
    ASSERT_TRUE(spinUntil([&] { return ts.callsNow(kQueue) == 3 && !view.loading(); }));
    EXPECT_EQ(QJsonDocument::fromJson(
                  ts.stub().requestsTo("/api/lms/education-center/submissions/s1/grade").last().body)
                  .object(),
              (QJsonObject{{"status", "failed"}, {"feedback", "Доделай"}}));
    EXPECT_EQ(detail->feedbackEdit()->toPlainText(), QStringLiteral("Доделай, пожалуйста"));
    EXPECT_EQ(view.selected()->status, QStringLiteral("failed"));
    // The label of the former status must be gone from the pane, as hasLabel would find a hidden
    // one too.
    EXPECT_FALSE(hasLabel(detail, QStringLiteral("Принято")));
    // The only texts of the grading block are its heading and its buttons:
    // no line of its own repeats the result beside them.
    for (QLabel *l : detail->findChildren<QLabel *>())
        for (const char *mark : {"✓", "↩", "Возвращено"})
            EXPECT_FALSE(l->text().contains(QString::fromUtf8(mark))) << l->text().toStdString();
}

// The two grading buttons: their titles and the kit's symbols beside them,
// never text marks.
TEST(ReviewView, TheGradingButtonsCarryTheKitsSymbols)
{
    TestSession ts;
    ts.stub().on("GET", kQueue, StubReply::json(queue("submitted")));
    AdminAssignmentsReviewView view(ts.session());
    view.resize(1440, 900);
    view.show();
    ASSERT_TRUE(spinUntil([&] { return !view.loading(); }));
    view.select(QStringLiteral("s1"));
    AssignmentReviewDetail *detail = view.detail();
    ASSERT_NE(detail, nullptr);
    // QIcon has no comparison of its own, so both icons are drawn at 14 pixels and compared as
    // images.
    const auto drawn = [](const QIcon &icon) { return icon.pixmap(14).toImage(); };
    struct Case {
        QPushButton *button;
        const char *text;
        const char *symbol;
        // The colour is part of the match: the right symbol drawn in another colour gives a
        // different image.
        QColor color;
    } cases[] = {
        {detail->acceptButton(), "Принять", "checkmark.circle", Qt::white},
        {detail->returnButton(), "Вернуть на доработку", "arrow.uturn.left", Ui::Theme::primaryText()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.symbol);
        EXPECT_EQ(c.button->text(), QString::fromUtf8(c.text));
        EXPECT_EQ(c.button->property("symbol").toString(), QString::fromUtf8(c.symbol));
        // Without this guard two null icons would both draw as null images and compare as equal.
        ASSERT_FALSE(c.button->icon().isNull());
        EXPECT_EQ(drawn(c.button->icon()), drawn(Ui::Icons::icon(QString::fromUtf8(c.symbol), c.color, 14)));
    }
}

// Two loads overlap and the one started first ends last. Its answer must be dropped whole,
// changing neither the rows nor the loading state.
TEST(ReviewView, ASlowerEarlierAnswerNeverReplacesANewerOne)
{
    TestSession ts;
    // The counter is shared because the handler holds its own copy of the pointer and is called
    // once per request. The first call sees 0 and gets the late answer, the second sees 1.
    auto calls = std::make_shared<int>(0);
    ts.stub().on("GET", kQueue, [calls](const Httpd::Request &) {
        // The first load answers late with the old queue; the second at once.
        if ((*calls)++ == 0) {
            StubReply old = StubReply::json(queue("submitted"));
            old.delayMs = 400;
            return old;
        }
        return StubReply::json(R"({"items":[]})");
    });
    AdminAssignmentsReviewView view(ts.session());
    // With the filter off, any report of the late queue would show up as a row, whatever its
    // status.
    view.pendingToggle()->setChecked(false);
    view.show(); // the first load
    // The first request must have reached the stub before the second is sent, or the two could
    // swap places and the new load would get the delayed answer.
    ASSERT_TRUE(spinUntil([&] { return ts.stub().requests().size() == 1; }));
    ASSERT_TRUE(await(view.load()).ok()); // the newer one ends first
    EXPECT_TRUE(view.filtered().isEmpty());
    // The newer load alone ends the loading state, although the older answer is still on its way.
    EXPECT_FALSE(view.loading());
    waitUntilIdle(); // the older answer has come and gone
    // Exactly two requests: dropping the old answer does not trigger another load.
    EXPECT_EQ(ts.stub().requests().size(), 2);
    EXPECT_TRUE(view.filtered().isEmpty());
    EXPECT_EQ(view.list()->count(), 0);
    EXPECT_FALSE(view.loading());
}

// The photo viewer's "Закрыть" is drawn in the kit's look.
TEST(PhotoPreview, CloseButtonInTheKitsLook)
{
    // The buttons are there right after construction, so nothing here waits for the picture.
    PhotoPreview preview(QUrl(QStringLiteral("http://127.0.0.1:9/none.jpg")));
    const QList<QPushButton *> buttons = preview.findChildren<QPushButton *>();
    // With no buttons the loop below would pass without checking anything.
    ASSERT_FALSE(buttons.isEmpty());
    for (const QPushButton *b : buttons)
        EXPECT_TRUE(Ui::hasButtonLook(b)) << b->text().toStdString();
}

// "Принять" and "Вернуть на доработку" are pills of one height: at each
// corner of either, what shows is the background beside the buttons.
TEST(ReviewView, BothGradingActionsArePillsOfOneHeight)
{
    TestSession ts;
    ts.stub().on("GET", kQueue, StubReply::json(queue("submitted")));
    AdminAssignmentsReviewView view(ts.session());
    view.resize(1440, 900);
    view.show();
    ASSERT_TRUE(spinUntil([&] { return !view.loading(); }));
    view.select(QStringLiteral("s1"));
    AssignmentReviewDetail *detail = view.detail();
    ASSERT_NE(detail, nullptr);
    QPushButton *accept = detail->acceptButton();
    QPushButton *back = nullptr;
    for (QPushButton *b : detail->findChildren<QPushButton *>())
        if (b->text() == QStringLiteral("Вернуть на доработку"))
            back = b;
    ASSERT_TRUE(accept && back);
    EXPECT_EQ(accept->height(), back->height());
    // One grab of the whole view serves all the samples. The points below are mapped to widget
    // coordinates and used as pixel positions, which agree at a device pixel ratio of 1.
    const QImage image = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The background just left of the accept button, at mid height.
    const QColor beside = image.pixelColor(accept->mapTo(&view, QPoint(-3, accept->height() / 2)));
    for (QPushButton *b : {accept, back}) {
        SCOPED_TRACE(b->text().toStdString());
        // Each point lies 2 pixels inside its corner. A button 100 wide has columns 0 to 99, so
        // width - 3 gives 97, mirroring column 2 on the left.
        const QPoint corners[] = {{2, 2}, {b->width() - 3, 2}, {2, b->height() - 3}, {b->width() - 3, b->height() - 3}};
        for (const QPoint corner : corners) {
            const QColor c = image.pixelColor(b->mapTo(&view, corner));
            // The differences of the three channels are added up: 8 + 8 + 8 = 24 still passes, 25
            // does not. This leaves room for slight blending at the rounded edge, while a square
            // corner in a clearly different fill goes over the limit.
            EXPECT_LE(std::abs(c.red() - beside.red()) + std::abs(c.green() - beside.green())
                          + std::abs(c.blue() - beside.blue()),
                      24)
                << corner.x() << "," << corner.y() << " " << c.name().toStdString() << " beside "
                << beside.name().toStdString();
        }
    }
}
