// The lesson list's and the lesson screen's loads against the scripted stub:
// the checks' query, access kept across runs, the chain order of a lesson,
// completion only after the content loaded, "Повторить" clearing the area.
#include "Await.h"
#include "StubApiTest.h"
#include "student/LessonPlayerModel.h"
#include "student/LessonPlayerView.h"
#include "student/VideoPane.h"
#include "student/LessonsModel.h"

#include <QJsonDocument>
#include <QLabel>
#include <QJsonObject>
#include "platform/MediaPlayer.h"
#include <QSignalSpy>
#include <QSettings>
#include <gtest/gtest.h>

using namespace TestSupport;
using namespace Student;

namespace {

// The id must stay c1, because the scripted lesson list is served under that course; only the
// stream varies between tests.
Models::ClientCourse course(std::optional<QString> stream)
{
    Models::ClientCourse c;
    c.id = QStringLiteral("c1");
    c.title = QStringLiteral("Курс");
    c.streamId = stream;
    return c;
}

class StudentModels : public StubApiTest {
protected:
    // The default answer lists l1 first but gives it the higher position, so the served order and
    // the sorted order differ and a missing sort shows. Calling this again in a test replaces the
    // earlier answer.
    void lessons(const QByteArray &body = R"([{"id":"l1","title":"Один","position":2},{"id":"l2","title":"Два","position":1}])")
    {
        stub.on("GET", "/api/courses/c1/lessons", StubReply::json(body));
    }
};

} // namespace

TEST_F(StudentModels, AnEmptyStreamIsLeftOutOfTheChecks)
{
    lessons();
    stub.on("GET", "/api/lessons/l1/access-check", StubReply::json(R"({"hasAccess":true})"));
    stub.on("GET", "/api/lessons/l2/access-check", StubReply::json(R"({"hasAccess":true})"));
    // Three streams: absent, present but empty, and real. The first two must produce the same
    // query, with no streamId at all.
    for (const std::optional<QString> &stream : {std::optional<QString>(), std::optional<QString>(QString()),
                                                 std::optional<QString>(QStringLiteral("s1"))}) {
        // Drops the requests recorded in the round before while the scripted answers stay. Without
        // it the second round would find two checks for l2 where one is expected.
        stub.clear();
        LessonsModel model(course(stream), QStringLiteral("tok"), QStringLiteral("u1"));
        QSignalSpy done(&model, &LessonsModel::checksFinished);
        model.start();
        // checksFinished comes after the access checks, so by now the request to l2 has been
        // recorded.
        ASSERT_TRUE(spinUntil([&] { return done.count() > 0; }));
        const QList<Httpd::Request> checks = stub.requestsTo("/api/lessons/l2/access-check");
        ASSERT_EQ(checks.size(), 1);
        if (stream && !stream->isEmpty())
            EXPECT_EQ(checks[0].query, QByteArray("userId=u1&streamId=s1"));
        else
            EXPECT_EQ(checks[0].query, QByteArray("userId=u1"));
        // Sorted by position: l2 first.
        ASSERT_EQ(model.lessons().size(), 2);
        EXPECT_EQ(model.lessons()[0].id, QStringLiteral("l2"));
    }
}

// Runs one model three times. The first answer locks l1, the second run's check fails with a 500
// and must leave that lock in place, and only the third answer opens the lesson. Clearing the
// access map at each start would fail the second run.
TEST_F(StudentModels, AccessIsKeptUntilANewAnswerReplacesIt)
{
    lessons();
    // Captured by reference in the handler below, so the loop picks each run's answer by setting
    // this before it calls start.
    int run = 0;
    stub.on("GET", "/api/lessons/l1/access-check", [&](const Httpd::Request &) {
        // First run: locked; second run: the check fails; third run: open.
        if (run == 1)
            return StubReply::json(R"({"hasAccess":false,"reasons":["Сначала задание"]})");
        if (run == 2)
            return StubReply::json(R"({"message":"упал"})", 500);
        return StubReply::json(R"({"hasAccess":true})");
    });
    // Valid JSON, but an array where an object is expected, so l2 never gets an entry and stays
    // open in each run.
    stub.on("GET", "/api/lessons/l2/access-check", StubReply::json("[]"));
    LessonsModel model(course(std::nullopt), QStringLiteral("tok"), QStringLiteral("u1"));
    QSignalSpy done(&model, &LessonsModel::checksFinished);
    for (int i = 1; i <= 3; ++i) {
        run = i;
        model.start();
        // Loading is set within start itself, before any answer, and also on a rerun that already
        // has rows.
        EXPECT_TRUE(model.loading());
        // The spy is shared by the runs and keeps counting, so the end of run i is the count i and
        // not merely a count above zero.
        ASSERT_TRUE(spinUntil([&] { return done.count() == i; }));
        EXPECT_FALSE(model.isLocked(QStringLiteral("l2"))) << "a check with no usable answer leaves the row open";
        if (i == 3)
            EXPECT_FALSE(model.isLocked(QStringLiteral("l1")));
        else
            EXPECT_TRUE(model.isLocked(QStringLiteral("l1"))) << "run " << i;
    }
}

// An empty list has two meanings that the model must keep apart: a failed fetch sets failure(),
// while a course without lessons leaves it unset. The test walks one model through a failure, an
// empty answer, a full answer and another failure.
TEST_F(StudentModels, LessonsThatCannotBeFetchedAreAFailureNotNone)
{
    stub.on("GET", "/api/courses/c1/lessons", StubReply::json(R"({"message":"нет"})", 500));
    LessonsModel model(course(std::nullopt), QStringLiteral("tok"), QStringLiteral("u1"));
    QSignalSpy done(&model, &LessonsModel::checksFinished);
    model.start();
    // checksFinished is sent even when the lessons could not be fetched and there was nothing to
    // check, so a waiting caller is not left hanging.
    ASSERT_TRUE(spinUntil([&] { return done.count() > 0; }));
    EXPECT_FALSE(model.loading());
    EXPECT_TRUE(model.lessons().isEmpty());
    // The text is built from the status code; the message in the server's body is not shown for a
    // 500.
    EXPECT_EQ(model.failure(), QStringLiteral("Ошибка сервера (500)"));

    // An empty answer is a course without lessons; a later failure keeps the rows.
    lessons("[]");
    model.start();
    ASSERT_TRUE(spinUntil([&] { return done.count() > 1; }));
    // A successful load clears the failure of the run before.
    EXPECT_FALSE(model.failure().has_value());
    lessons();
    model.start();
    ASSERT_TRUE(spinUntil([&] { return done.count() > 2 && !model.loading(); }));
    stub.on("GET", "/api/courses/c1/lessons", StubReply::json("{}", 503));
    model.start();
    // The failure was cleared by the earlier successful load, so a value here can only come from
    // the 503.
    ASSERT_TRUE(spinUntil([&] { return model.failure().has_value(); }));
    // The two rows of the last good load outlive the failed one.
    EXPECT_EQ(model.lessons().size(), 2);
}

// Both checks are scripted to deny access, so any answer that got through after stop would leave
// an entry in the access map.
TEST_F(StudentModels, AStoppedListDropsLateAnswers)
{
    lessons();
    stub.on("GET", "/api/lessons/l1/access-check", StubReply::json(R"({"hasAccess":false})"));
    stub.on("GET", "/api/lessons/l2/access-check", StubReply::json(R"({"hasAccess":false})"));
    LessonsModel model(course(std::nullopt), QStringLiteral("tok"), QStringLiteral("u1"));
    model.start();
    // Called before the event loop has run again, so no answer can have been handled between start
    // and stop.
    model.stop();
    waitUntilIdle(); // whatever had left is answered and dropped
    // Means something only after the wait above; checked at once, the map would be empty simply
    // because nothing had arrived.
    EXPECT_TRUE(model.access().isEmpty());
}

namespace {

// Adds the whole server side of one lesson to the course fixture: its details, video address,
// thread, comments and completion. Tests call script first and then override single answers.
class LessonScreen : public StudentModels {
protected:
    // The status changes the answer for the lesson's details only; the later steps still answer
    // normally, so a test can see which of them run after a failure.
    void script(int detailStatus = 200)
    {
        // The status is captured by value because the handler is called long after script has
        // returned.
        stub.on("GET", "/api/lessons/l1", [detailStatus](const Httpd::Request &) {
            if (detailStatus != 200)
                return StubReply::json(R"({"message":"нет"})", detailStatus);
            return StubReply::json(R"({"title":"С сервера","content":{"blocks":[
                {"type":"text","data":{"text":"Абзац"}},
                {"type":"video","data":{"assetId":"a1"}}]}})");
        });
        // The stream is no video at all: the player must report it unplayable.
        stub.on("GET", "/api/lessons/l1/video/access",
                StubReply::json(("{\"manifestUrl\":\"" + stub.baseUrl() + "/media/bad.mp4\"}").toUtf8()));
        stub.on("GET", "/media/bad.mp4", [](const Httpd::Request &) {
            StubReply r = StubReply::json(QByteArray(4096, 'x'));
            return r;
        });
        // The thread's id, t1, leads to the comments' address below, so comments can be asked for
        // only after the thread has answered.
        stub.on("GET", "/api/lessons/l1/thread", StubReply::json(R"({"id":"t1"})"));
        stub.on("GET", "/api/threads/t1/comments", StubReply::json(R"([{"id":"c1","body":"Привет"}])"));
        stub.on("POST", "/api/lesson-progress/l1/complete", StubReply::json(R"({"ok":true})"));
    }
    // Method and path of the recorded requests in the order they were made, without the query, so
    // the tests can compare the chain as a whole.
    QByteArrayList paths() const
    {
        QByteArrayList out;
        for (const Httpd::Request &r : stub.requests())
            out.append(r.method + ' ' + r.path);
        return out;
    }
    // The title differs from the one the server sends, which lets the tests tell whether the
    // header shows the list's title or the loaded one.
    Models::ClientLesson lesson{QStringLiteral("l1"), QStringLiteral("Из списка"), true, 1};
};

} // namespace

TEST_F(LessonScreen, TheChainRunsInOrderAndCompletesLast)
{
    script();
    // The saved order must be in place before the run, where it becomes sort=newest in the
    // comments' query. It is removed at the end so that later tests do not inherit it.
    QSettings().setValue(QStringLiteral("lessonCommentsNewestFirst"), true);
    LessonPlayerModel model(lesson, QStringLiteral("tok"), QStringLiteral("u1"));
    // The model counts as loading from its construction, before start is called, and shows the
    // list's title meanwhile.
    EXPECT_TRUE(model.loading());
    EXPECT_EQ(model.headerTitle(), QStringLiteral("Из списка"));
    QSignalSpy finished(&model, &LessonPlayerModel::runFinished);
    QSignalSpy completed(&model, &LessonPlayerModel::completionSent);
    model.start();
    ASSERT_TRUE(spinUntil([&] { return finished.count() > 0; }));
    QByteArrayList seen;
    // Requests for the stream itself are left out, since the media player decides when and how
    // often to make them.
    for (const QByteArray &p : paths())
        if (!p.contains("/media/"))
            seen.append(p);
    // The lesson is read twice: once for its content and once by the video step, which looks for
    // the video itself before it asks for the address. Completion must come last.
    EXPECT_EQ(seen, (QByteArrayList{"GET /api/lessons/l1", "GET /api/lessons/l1", "GET /api/lessons/l1/video/access",
                                    "GET /api/lessons/l1/thread", "GET /api/threads/t1/comments",
                                    "POST /api/lesson-progress/l1/complete"}));
    // value(0) gives a default request when none was recorded, so a missing call fails the
    // comparison and does not crash the test.
    EXPECT_EQ(stub.requestsTo("/api/threads/t1/comments").value(0).query, QByteArray("limit=100&sort=newest"));
    EXPECT_EQ(QJsonDocument::fromJson(stub.requestsTo("/api/lesson-progress/l1/complete").value(0).body).object(),
              (QJsonObject{{"userId", "u1"}}));
    ASSERT_EQ(completed.count(), 1);
    EXPECT_EQ(model.headerTitle(), QStringLiteral("С сервера"));
    // The video block is counted among the blocks as well, next to the text.
    EXPECT_EQ(model.blocks().size(), 2);
    EXPECT_EQ(model.comments().size(), 1);
    EXPECT_EQ(model.threadId(), QStringLiteral("t1"));
    EXPECT_EQ(model.video(), LessonPlayerModel::Video::failed);
    EXPECT_EQ(model.videoError(), LessonPlayerModel::unsupportedText());
    QSettings().remove(QStringLiteral("lessonCommentsNewestFirst"));
}

// With the details answering 500 the lesson must not be marked as completed, since the student has
// seen none of it. The comments still load, the header keeps the list's title, and loading ends.
TEST_F(LessonScreen, NoCompletionWhenTheContentDidNotLoad)
{
    script(500);
    LessonPlayerModel model(lesson, QStringLiteral("tok"), QStringLiteral("u1"));
    QSignalSpy finished(&model, &LessonPlayerModel::runFinished);
    model.start();
    ASSERT_TRUE(spinUntil([&] { return finished.count() > 0; }));
    EXPECT_EQ(stub.requestsTo("/api/lesson-progress/l1/complete").size(), 0);
    EXPECT_EQ(stub.requestsTo("/api/threads/t1/comments").size(), 1) << "the rest of the chain still runs";
    EXPECT_EQ(model.headerTitle(), QStringLiteral("Из списка"));
    EXPECT_TRUE(model.blocks().isEmpty());
    EXPECT_FALSE(model.loading());
}

TEST_F(LessonScreen, ALessonLeftEarlyIsNotCompleted)
{
    script();
    LessonPlayerModel model(lesson, QStringLiteral("tok"), QStringLiteral("u1"));
    model.start();
    // Loading ends with the content, while the video is still undecided; stopping here leaves the
    // run in the middle of its chain.
    ASSERT_TRUE(spinUntil([&] { return !model.loading(); }));
    model.stop();
    // The run goes on to its next step only once the video is decided (its
    // stream is no video): wait for that, then for what it may send.
    ASSERT_TRUE(spinUntil([&] { return model.video() == LessonPlayerModel::Video::failed; }));
    waitUntilIdle();
    EXPECT_EQ(stub.requestsTo("/api/lesson-progress/l1/complete").size(), 0);
    EXPECT_EQ(stub.requestsTo("/api/lessons/l1/thread").size(), 0) << "the run stopped where it was left";
}

TEST_F(LessonScreen, NoVideoAddressMeansNoVideoArea)
{
    script();
    // Replaces the answer that script has just set, so it must come after it. A refused address
    // gives the state none with no error text, unlike a stream that was found but cannot be
    // played, which gives failed.
    stub.on("GET", "/api/lessons/l1/video/access", StubReply::json(R"({"message":"нет"})", 404));
    LessonPlayerModel model(lesson, QStringLiteral("tok"), QStringLiteral("u1"));
    QSignalSpy finished(&model, &LessonPlayerModel::runFinished);
    model.start();
    ASSERT_TRUE(spinUntil([&] { return finished.count() > 0; }));
    EXPECT_EQ(model.video(), LessonPlayerModel::Video::none);
    EXPECT_TRUE(model.videoError().isEmpty());
}

TEST_F(LessonScreen, RetryClearsTheAreaFirst)
{
    script();
    LessonPlayerModel model(lesson, QStringLiteral("tok"), QStringLiteral("u1"));
    QSignalSpy finished(&model, &LessonPlayerModel::runFinished);
    model.start();
    ASSERT_TRUE(spinUntil([&] { return finished.count() > 0; }));
    ASSERT_EQ(model.video(), LessonPlayerModel::Video::failed);
    QList<LessonPlayerModel::Video> states;
    // Connected after the first run has finished, so the list holds only the changes caused by the
    // retry.
    QObject::connect(&model, &LessonPlayerModel::videoChanged, &model, [&] { states.append(model.video()); });
    model.retryVideo();
    // Checked without running the event loop: retryVideo itself must clear the state and the error
    // before any request is answered. This also makes the next wait sound, since failed can then
    // only come from the new attempt.
    EXPECT_EQ(model.video(), LessonPlayerModel::Video::none) << "the box goes at once";
    EXPECT_TRUE(model.videoError().isEmpty());
    ASSERT_TRUE(spinUntil([&] { return model.video() == LessonPlayerModel::Video::failed; }));
    ASSERT_FALSE(states.isEmpty());
    // The cleared state must be signalled too, not just set, or a view that listens to
    // videoChanged would keep the old box.
    EXPECT_EQ(states.first(), LessonPlayerModel::Video::none);
}

// Here the whole view is tested, not just the model: the note about an empty lesson and the video
// area must follow the model's state, first while the video loads and then after it fails.
TEST_F(LessonScreen, WhileTheVideoIsDecidedTheAreaStaysEmptyAndTheNoteShows)
{
    script();
    // The content call fails (no blocks); the video call's own read of the
    // lesson finds the video, whose stream is slow to answer.
    auto detailCalls = std::make_shared<int>(0);
    // Only the first read of the lesson fails. The counter is held by a shared pointer, so it
    // lives as long as the handler does.
    stub.on("GET", "/api/lessons/l1", [detailCalls](const Httpd::Request &) {
        if ((*detailCalls)++ == 0)
            return StubReply::json(R"({"message":"нет"})", 500);
        return StubReply::json(R"({"title":"С сервера","content":{"blocks":[{"type":"video","data":{"assetId":"a1"}}]}})");
    });
    stub.on("GET", "/media/bad.mp4", [](const Httpd::Request &) {
        StubReply r = StubReply::json(QByteArray(4096, 'x'));
        // Holds the stream back for three seconds so that the loading state lasts long enough to
        // be checked.
        r.delayMs = 3000;
        return r;
    });
    // The test never calls start; the view sets its model running by itself.
    LessonPlayerView view(lesson, QStringLiteral("tok"), QStringLiteral("u1"));
    view.resize(900, 700);
    view.show();
    ASSERT_TRUE(spinUntil([&] { return view.model()->video() == LessonPlayerModel::Video::loading; }));
    EXPECT_TRUE(view.model()->showsEmptyNote());
    EXPECT_FALSE(view.model()->showsVideoArea());
    QLabel *note = nullptr;
    for (QLabel *label : view.findChildren<QLabel *>())
        if (label->text() == QStringLiteral("В этом уроке пока нет контента."))
            note = label;
    // The note is looked up by its text because the view offers no access to it here; the pointer
    // is used again after the video fails.
    ASSERT_NE(note, nullptr);
    // isVisibleTo asks whether the label would show along with the view, so the result does not
    // depend on the window really being on screen.
    EXPECT_TRUE(note->isVisibleTo(&view));
    for (VideoPane *pane : view.findChildren<VideoPane *>())
        EXPECT_FALSE(pane->isVisibleTo(&view));

    ASSERT_TRUE(spinUntil([&] { return view.model()->video() == LessonPlayerModel::Video::failed; }));
    // A failed video is something to show, so the note gives way although there are still no
    // blocks.
    EXPECT_FALSE(view.model()->showsEmptyNote());
    EXPECT_FALSE(note->isVisibleTo(&view));
    view.model()->stop();
}
