// The student mode against the demo school: frames decoded from its HLS
// stream and its MP4, the lesson video pausing when the screen goes, a
// closed screen never starting playback, sign-out then another student, one
// video picture and one player for every lesson, lessons painted only laid out, and the
// screenshots at 1440×900 under <build>/screenshots/.
#include "Await.h"
#include "CachesRestored.h"
#include "DemoProcess.h"
#include "DemoSignIn.h"
#include "TestSession.h"

#include "api/Api.h"
#include "api/AssignmentsApi.h"
#include "student/AssignmentsSection.h"
#include "student/ClientHomeView.h"
#include "student/ClientMessagesView.h"
#include "student/CommentsSection.h"
#include "student/ClientView.h"
#include "student/LessonPlayerView.h"
#include "student/LessonRow.h"
#include "student/LessonsView.h"
#include "student/NavStack.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPointer>
#include <QDir>
#include <QLabel>
#include <QLayout>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QPushButton>
#include "platform/MediaPlayer.h"
#include <QSignalSpy>
#include <QTest>
#include <QPainter>
#include "student/VideoPane.h"
#include <gtest/gtest.h>

using namespace TestSupport;
using namespace Student;

namespace {

class StudentDemo : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.mkpath(QStringLiteral(".")));
        ASSERT_NO_FATAL_FAILURE(startDemo(demo));
    }
    void signIn(const QString &email, const QString &password) { signInSession(ts.session(), email, password); }
    void save(QWidget &w, const QString &name)
    {
        waitUntilIdle();
        const QPixmap pm = w.grab();
        EXPECT_EQ(pm.deviceIndependentSize().toSize(), QSize(1440, 900));
        EXPECT_TRUE(pm.save(dir.filePath(name + QStringLiteral(".png"))));
    }
    // Signs the student in, shows `window` at `size` and opens the
    // pregnancy course: its lessons page with every check done, or null.
    LessonsView *openPregnancyCourse(ClientView &window, QSize size)
    {
        signIn(QStringLiteral("student@lumera.demo"), QStringLiteral("demo-student"));
        window.resize(size);
        window.show();
        EXPECT_TRUE(spinUntil([&] { return !ts.session().clientCourses().isEmpty(); }));
        window.setSection(CSection::courses);
        NavStack *stack = window.stack();
        if (!stack)
            return nullptr;
        for (const Models::ClientCourse &c : ts.session().clientCourses())
            if (c.id == QLatin1String("c-pregnancy"))
                stack->openCourse(c);
        auto *lessons = qobject_cast<LessonsView *>(stack->topPage());
        if (lessons) {
            EXPECT_TRUE(spinUntil([&] { return !lessons->showsSpinner() && lessons->model()->pendingChecks() == 0; }));
        }
        return lessons;
    }
    // The rows of the open lessons that have a video.
    static QList<LessonRow *> videoRows(LessonsView *lessons)
    {
        QList<LessonRow *> rows;
        for (LessonRow *row : lessons->rows())
            if (!row->isLocked() && row->lesson().hasVideo)
                rows << row;
        return rows;
    }
    static QList<Models::ClientLesson> videoLessons(LessonsView *lessons)
    {
        QList<Models::ClientLesson> found;
        for (LessonRow *row : videoRows(lessons))
            found << row->lesson();
        return found;
    }
    // Somewhere in `area` of `shot`, a colour that is neither black nor grey
    // (the demo's video shows colour bars).
    static bool showsColour(const QPixmap &shot, const QRect &area)
    {
        const QImage image = shot.toImage();
        const QRect inside = QRect(area.topLeft() * shot.devicePixelRatio(), area.size() * shot.devicePixelRatio())
                                 .intersected(image.rect());
        for (int y = inside.top(); y <= inside.bottom(); y += 4)
            for (int x = inside.left(); x <= inside.right(); x += 4)
                if (image.pixelColor(x, y).hsvSaturationF() > 0.5 && image.pixelColor(x, y).valueF() > 0.3)
                    return true;
        return false;
    }
    // Frames with a picture that the player renders within the time.
    static int decodedFrames(const QUrl &url, int wanted)
    {
        Platform::MediaPlayer player(Platform::MediaPlayer::Kind::video);
        player.setFrameSize(QSize(320, 180));
        player.load(url);
        spinUntil([&] {
            return int(player.framesRendered()) >= wanted || player.state() == Platform::MediaPlayer::State::failed
                   || player.state() == Platform::MediaPlayer::State::ended;
        });
        EXPECT_NE(player.state(), Platform::MediaPlayer::State::failed) << player.failureText().toStdString();
        return int(player.framesRendered());
    }

    QDir dir{QStringLiteral(LUMERA_SCREENSHOT_DIR)};
    TestSession ts;
    DemoProcess demo;
};

} // namespace

TEST_F(StudentDemo, FramesFromTheHlsStreamAndTheMp4)
{
    EXPECT_GE(decodedFrames(QUrl(demo.baseUrl() + QStringLiteral("/media/hls/asset-pregnancy-1/master.m3u8")), 10), 10);
    EXPECT_GE(decodedFrames(QUrl(demo.baseUrl() + QStringLiteral("/media/mp4/asset-pregnancy-1.mp4")), 10), 10);
}

TEST_F(StudentDemo, TheLessonVideoPlaysAndPausesWhenTheScreenGoes)
{
    signIn(QStringLiteral("student@lumera.demo"), QStringLiteral("demo-student"));
    ClientView window(&ts.session());
    window.resize(1440, 900);
    window.show();
    ASSERT_TRUE(spinUntil([&] { return !ts.session().clientCourses().isEmpty(); }));
    window.setSection(CSection::courses);
    NavStack *stack = window.stack();
    ASSERT_NE(stack, nullptr);
    auto courseById = [&](const QString &id) {
        for (const Models::ClientCourse &c : ts.session().clientCourses())
            if (c.id == id)
                return c;
        return Models::ClientCourse{};
    };
    auto openLessons = [&](const QString &courseId) -> LessonsView * {
        stack->openCourse(courseById(courseId));
        auto *view = qobject_cast<LessonsView *>(stack->topPage());
        if (view)
            spinUntil([&] { return !view->showsSpinner() && view->model()->pendingChecks() == 0; });
        return view;
    };
    // The marathon opens a day at a time: open and locked rows side by side.
    LessonsView *marathon = openLessons(QStringLiteral("c-marathon"));
    ASSERT_NE(marathon, nullptr);
    int locked = 0;
    for (LessonRow *row : marathon->rows())
        locked += row->isLocked() ? 1 : 0;
    EXPECT_GT(locked, 0);
    EXPECT_LT(locked, marathon->rows().size());
    save(window, QStringLiteral("student-lessons"));
    stack->pop();

    LessonsView *lessons = openLessons(QStringLiteral("c-pregnancy"));
    ASSERT_NE(lessons, nullptr);

    LessonRow *withVideo = nullptr;
    for (LessonRow *row : lessons->rows())
        if (!row->isLocked() && row->lesson().hasVideo && !withVideo)
            withVideo = row;
    ASSERT_NE(withVideo, nullptr);
    QTest::mouseClick(withVideo, Qt::LeftButton);
    auto *player = qobject_cast<LessonPlayerView *>(stack->topPage());
    ASSERT_NE(player, nullptr);
    Platform::MediaPlayer *media = player->model()->player();
    ASSERT_TRUE(spinUntil([&] { return media->state() == Platform::MediaPlayer::State::playing && media->position() > 300; }))
        << player->errorText().toStdString();
    // The picture is painted inside the page: the window's own image shows the frame.
    waitUntilIdle();
    VideoPicture *video = player->videoPane()->picture();
    ASSERT_TRUE(video->hasFrame()) << "a decoded frame reached the lesson's picture";
    const QPixmap shot = window.grab();
    EXPECT_TRUE(showsColour(shot, QRect(video->mapTo(&window, video->pictureRect().topLeft()), video->pictureRect().size())))
        << "the frame shows in the window";
    EXPECT_TRUE(shot.save(dir.filePath(QStringLiteral("student-lesson-player.png"))));

    stack->pop();
    EXPECT_EQ(media->state(), Platform::MediaPlayer::State::paused) << "leaving the lesson pauses it";
}

TEST_F(StudentDemo, AClosedScreenNeverStartsPlayback)
{
    signIn(QStringLiteral("student@lumera.demo"), QStringLiteral("demo-student"));
    Models::ClientLesson lesson{QStringLiteral("l-pregnancy-1"), QStringLiteral("Урок"), true, 1};
    LessonPlayerModel model(lesson, *ts.session().token(), ts.session().userId());
    QSignalSpy finished(&model, &LessonPlayerModel::runFinished);
    model.start();
    ASSERT_TRUE(spinUntil([&] { return finished.count() > 0; }));
    if (model.video() != LessonPlayerModel::Video::ready)
        GTEST_SKIP() << "lesson without a playable video: " << model.videoError().toStdString();
    model.stop();
    EXPECT_NE(model.player()->state(), Platform::MediaPlayer::State::playing);
    model.retryVideo();
    ASSERT_TRUE(spinUntil([&] { return model.video() == LessonPlayerModel::Video::ready; }));
    waitUntilIdle();
    EXPECT_NE(model.player()->state(), Platform::MediaPlayer::State::playing) << "a retry after leaving does not play";
}

TEST_F(StudentDemo, AnotherStudentSeesNothingOfTheFirst)
{
    signIn(QStringLiteral("student@lumera.demo"), QStringLiteral("demo-student"));
    {
        ClientView window(&ts.session());
        window.resize(1440, 900);
        window.show();
        ASSERT_TRUE(spinUntil([&] { return ts.session().clientDashboard().has_value(); }));
        ASSERT_FALSE(ts.session().clientCourses().isEmpty());
        ASSERT_TRUE(ts.session().avatarUrl().has_value());
        save(window, QStringLiteral("student-home"));
        window.signOutButton()->click();
    }
    // A fresh start on this machine restores nothing of her either.
    Session restarted;
    ASSERT_TRUE(cachesRestored(restarted));
    EXPECT_TRUE(restarted.clientCourses().isEmpty());
    EXPECT_FALSE(restarted.avatarUrl().has_value());

    signIn(QStringLiteral("student2@lumera.demo"), QStringLiteral("demo-student-2"));
    ClientView window(&ts.session());
    window.show();
    ASSERT_TRUE(spinUntil([&] { return ts.session().clientDashboard().has_value(); }));
    EXPECT_TRUE(ts.session().clientCourses().isEmpty());
    EXPECT_FALSE(ts.session().avatarUrl().has_value());
    auto *home = qobject_cast<ClientHomeView *>(window.stack()->widget(0));
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(home->greetingName(), QStringLiteral("Вера Соколова"));
    EXPECT_EQ(home->continueCard(), nullptr);
    EXPECT_EQ(home->balanceTexts(), (QStringList{QStringLiteral("0\u00A0₽"), QStringLiteral("0\u00A0₽")}));
}

TEST_F(StudentDemo, ACommentAndAChatMessagePostOnce)
{
    signIn(QStringLiteral("student@lumera.demo"), QStringLiteral("demo-student"));
    ClientView window(&ts.session());
    window.resize(1440, 900);
    window.show();
    ASSERT_TRUE(spinUntil([&] { return !ts.session().clientCourses().isEmpty(); }));

    // A comment under a lesson.
    Models::ClientLesson lesson{QStringLiteral("l-pregnancy-2"), QStringLiteral("Урок"), true, 2};
    window.stack()->openLesson(lesson, *ts.session().token(), ts.session().userId());
    auto *player = qobject_cast<LessonPlayerView *>(window.stack()->topPage());
    ASSERT_NE(player, nullptr);
    QSignalSpy finished(player->model(), &LessonPlayerModel::runFinished);
    ASSERT_TRUE(spinUntil([&] { return finished.count() > 0; }));
    const int before = int(player->model()->comments().size());
    const QString text = QStringLiteral("Спасибо за урок! ") + QString::number(QDateTime::currentMSecsSinceEpoch());
    player->comments()->composer()->setPlainText(text);
    player->comments()->send();
    player->comments()->send();
    ASSERT_TRUE(spinUntil([&] { return !player->model()->sending() && player->model()->comments().size() > before; }));
    int copies = 0;
    for (const Api::LessonComment &c : player->model()->comments())
        copies += c.body == text ? 1 : 0;
    EXPECT_EQ(copies, 1);
    EXPECT_TRUE(player->comments()->composer()->toPlainText().isEmpty());
    // The thread with its answers, scrolled into view.
    if (auto *scroll = player->findChild<QScrollArea *>())
        scroll->ensureWidgetVisible(player->comments(), 0, 0);
    save(window, QStringLiteral("student-lesson-comments"));

    // A chat message.
    window.setSection(CSection::messages);
    auto *messages = qobject_cast<ClientMessagesView *>(window.page());
    ASSERT_NE(messages, nullptr);
    ASSERT_TRUE(spinUntil([&] { return messages->pane() && !messages->pane()->model()->loading(); }));
    ClientChatPane *pane = messages->pane();
    const int shown = int(pane->model()->messages().size());
    const QString note = QStringLiteral("Можно перенести консультацию? ") + QString::number(QDateTime::currentMSecsSinceEpoch());
    pane->composer()->setPlainText(note);
    QTest::keyClick(pane->composer(), Qt::Key_Return);
    QTest::keyClick(pane->composer(), Qt::Key_Return);
    ASSERT_TRUE(spinUntil([&] { return !pane->model()->sending(); }));
    int sent = 0;
    for (const Api::ClientMessage &m : pane->model()->messages())
        sent += m.content == note ? 1 : 0;
    EXPECT_EQ(sent, 1);
    EXPECT_EQ(int(pane->model()->messages().size()), shown + 1);
    save(window, QStringLiteral("student-chats"));
}

// A report sent again after "Нужно доделать" without new photos keeps the
// photos the form lists under "Уже загружено": the service carries them over
// to the new report, and new photos are added to them.
TEST_F(StudentDemo, AReportSentAgainKeepsThePhotosAlreadyUploaded)
{
    signIn(QStringLiteral("student@lumera.demo"), QStringLiteral("demo-student"));
    const QString token = *ts.session().token();
    const QString taskId = QStringLiteral("task-l-pregnancy-1");
    const QVariantMap answers{{QStringLiteral("q1"), QVariantMap{{QStringLiteral("value"), QStringLiteral("Ванна")}}}};
    const QList<AssignmentsApi::UploadFile> first{{QStringLiteral("q4_A.jpg"), QStringLiteral("image/jpeg"), QByteArray(64, 'j')}};
    ASSERT_TRUE(await(AssignmentsApi::submit(taskId, answers, first, token)).ok());
    ASSERT_TRUE(await(AssignmentsApi::submit(taskId, answers, {}, token)).ok()) << "sent again with no new photo";
    const auto detail = await(AssignmentsApi::detail(taskId, token));
    ASSERT_TRUE(detail.ok() && detail.value->has_value());
    const auto names = [](const Models::AssignmentResponse &r) {
        QStringList out;
        for (const auto &a : r.attachments.value_or(QList<Models::AssignmentAttachment>()))
            out << a.filename.value_or(QString());
        return out;
    };
    ASSERT_TRUE((*detail.value)->userResponse.has_value());
    EXPECT_TRUE(names(*(*detail.value)->userResponse).contains(QStringLiteral("q4_A.jpg")));

    const QList<AssignmentsApi::UploadFile> more{{QStringLiteral("q4_B.jpg"), QStringLiteral("image/jpeg"), QByteArray(64, 'k')}};
    ASSERT_TRUE(await(AssignmentsApi::submit(taskId, answers, more, token)).ok());
    const auto after = await(AssignmentsApi::detail(taskId, token));
    ASSERT_TRUE(after.ok() && after.value->has_value() && (*after.value)->userResponse.has_value());
    const QStringList held = names(*(*after.value)->userResponse);
    EXPECT_TRUE(held.contains(QStringLiteral("q4_A.jpg")) && held.contains(QStringLiteral("q4_B.jpg")))
        << held.join(u',').toStdString();
}

// The lesson at the window's least size: the video box keeps the picture's
// shape (no black bands above and below it), its controls stay right under
// the picture, and the page does not scroll sideways.
TEST_F(StudentDemo, TheLessonAtTheLeastSizeKeepsThePicturesShape)
{
    ClientView window(&ts.session());
    LessonsView *lessons = openPregnancyCourse(window, QSize(480, 360));
    ASSERT_NE(lessons, nullptr);
    ASSERT_EQ(window.size(), QSize(480, 360));
    NavStack *stack = window.stack();
    ASSERT_FALSE(videoRows(lessons).isEmpty());
    LessonRow *withVideo = videoRows(lessons).first();
    stack->openLesson(withVideo->lesson(), *ts.session().token(), ts.session().userId());
    auto *player = qobject_cast<LessonPlayerView *>(stack->topPage());
    ASSERT_NE(player, nullptr);
    Platform::MediaPlayer *media = player->model()->player();
    VideoPicture *video = player->videoPane()->picture();
    ASSERT_TRUE(spinUntil([&] {
        return media->state() == Platform::MediaPlayer::State::playing && media->position() > 300
               && video->hasFrame();
    })) << player->errorText().toStdString();
    waitUntilIdle();

    const QSize picture = media->videoSize();
    VideoPane *pane = player->videoPane();
    const int shapeHeight = video->width() * picture.height() / picture.width();
    EXPECT_NEAR(video->height(), shapeHeight, 3) << "the box is as tall as the picture at its width";
    QWidget *controls = pane->playButton()->parentWidget();
    EXPECT_NEAR(controls->geometry().top(), video->geometry().bottom() + 1, 1) << "the controls sit under the picture";
    EXPECT_LE(pane->height(), player->height()) << "picture and controls fit one screen";
    auto *scroll = player->findChild<QScrollArea *>();
    ASSERT_NE(scroll, nullptr);
    EXPECT_EQ(scroll->horizontalScrollBar()->maximum(), 0) << "the lesson scrolls sideways";
    EXPECT_LE(pane->mapTo(scroll->viewport(), QPoint(pane->width(), 0)).x(), scroll->viewport()->width());

    const QPixmap shot = window.grab();
    EXPECT_TRUE(showsColour(shot, QRect(video->mapTo(&window, QPoint(0, 0)), video->size())))
        << "the frame shows in the window";
    EXPECT_TRUE(shot.save(dir.filePath(QStringLiteral("student-lesson-480x360.png"))));
}

// The student window makes one video picture and lends it to every lesson it
// opens: lesson after lesson (also one opened while the last is still going),
// the same picture shows the new lesson's frames, and no second one is made.
TEST_F(StudentDemo, EveryLessonShowsItsVideoInTheWindowsOnePicture)
{
    ClientView window(&ts.session());
    LessonsView *lessons = openPregnancyCourse(window, QSize(1024, 700));
    ASSERT_NE(lessons, nullptr);
    NavStack *stack = window.stack();
    const QList<Models::ClientLesson> withVideo = videoLessons(lessons);
    ASSERT_FALSE(withVideo.isEmpty());

    VideoPicture *first = nullptr;
    const struct {
        const char *how;
        bool backFirst; // back to the list and its events run before the next lesson opens
    } rounds[] = {{"first lesson", true}, {"after going back", true}, {"opened as the last one goes", false},
                  {"once more", true}};
    for (const auto &round : rounds) {
        SCOPED_TRACE(round.how);
        if (stack->depth() > 2) {
            stack->pop();
            if (round.backFirst)
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        stack->openLesson(withVideo.at(0), *ts.session().token(), ts.session().userId());
        auto *player = qobject_cast<LessonPlayerView *>(stack->topPage());
        ASSERT_NE(player, nullptr);
        VideoPicture *video = player->videoPane()->picture();
        ASSERT_NE(video, nullptr);
        if (!first)
            first = video;
        EXPECT_EQ(video, first) << "a new picture was made for the lesson";
        EXPECT_FALSE(video->hasFrame()) << "the last lesson's frame shows in this one";
        Platform::MediaPlayer *media = player->model()->player();
        ASSERT_TRUE(spinUntil([&] {
            return media->state() == Platform::MediaPlayer::State::playing && media->position() > 300
                   && video->hasFrame();
        })) << player->errorText().toStdString();
        EXPECT_EQ(video->player(), media) << "the picture shows this lesson's player";
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(window.findChildren<VideoPicture *>().size(), 1);
    }
    stack->pop();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(window.findChildren<VideoPicture *>().size(), 1) << "the picture stays with the window";
    EXPECT_FALSE(first->isVisible());
    EXPECT_FALSE(first->hasFrame()) << "the last frame is let go with its lesson";
}

// The lesson's video is drawn inside the page. A widget that holds a window
// of its own (a window container) inside the scrolled page turns every widget
// up its chain into a native window, whose contents the X server then keeps
// and moves by itself while the page is laid out: stale, doubled text. From
// the click on the first video lesson of a new window, and while it plays,
// no widget of the window but the window itself is native.
TEST_F(StudentDemo, ALessonsVideoIsDrawnInsideThePage)
{
    ClientView window(&ts.session());
    LessonsView *lessons = openPregnancyCourse(window, QSize(1024, 700));
    ASSERT_NE(lessons, nullptr);
    ASSERT_FALSE(videoRows(lessons).isEmpty());
    const auto nativeOnes = [&window] {
        QStringList found;
        for (QWidget *w : window.findChildren<QWidget *>())
            if (w->testAttribute(Qt::WA_NativeWindow) || w->internalWinId() != 0 || w->inherits("QWindowContainer"))
                found << QString::fromLatin1(w->metaObject()->className()) + u' ' + w->objectName();
        return found;
    };
    QTest::mouseClick(videoRows(lessons).first(), Qt::LeftButton);
    auto *player = qobject_cast<LessonPlayerView *>(window.stack()->topPage());
    ASSERT_NE(player, nullptr);
    QCoreApplication::processEvents();
    EXPECT_EQ(nativeOnes().join(u',').toStdString(), "") << "as the lesson opens";
    Platform::MediaPlayer *media = player->model()->player();
    ASSERT_TRUE(spinUntil([&] {
        return media->state() == Platform::MediaPlayer::State::playing && media->position() > 300
               && player->videoPane()->picture()->hasFrame();
    })) << player->errorText().toStdString();
    waitUntilIdle();
    EXPECT_EQ(nativeOnes().join(u',').toStdString(), "") << "while it plays";
    EXPECT_FALSE(window.internalWinId() == 0) << "the window itself is one";
}

// Lessons opened one after another each play on a player of their own. The
// lesson before (still there until its deletion runs) keeps its own: nothing
// it does and nothing its player still tells reaches the next lesson, whose
// picture shows the next lesson's player alone.
TEST_F(StudentDemo, TheNextLessonPlaysOnItsOwnPlayerUntouchedByTheOneBefore)
{
    using Platform::MediaPlayer;
    ClientView window(&ts.session());
    LessonsView *lessons = openPregnancyCourse(window, QSize(1024, 700));
    ASSERT_NE(lessons, nullptr);
    NavStack *stack = window.stack();
    const QList<Models::ClientLesson> withVideo = videoLessons(lessons);
    ASSERT_FALSE(withVideo.isEmpty());
    const auto plays = [](LessonPlayerView *view) {
        MediaPlayer *media = view->model()->player();
        return media && media->state() == MediaPlayer::State::playing && media->position() > 300
               && view->videoPane()->showsPlaying();
    };

    stack->openLesson(withVideo.at(0), *ts.session().token(), ts.session().userId());
    QPointer<LessonPlayerView> first = qobject_cast<LessonPlayerView *>(stack->topPage());
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(spinUntil([&] { return plays(first); })) << first->errorText().toStdString();
    QPointer<MediaPlayer> before = first->model()->player();
    first->videoPane()->muteButton()->click();

    // Back and straight into the next lesson, the first one not yet deleted.
    stack->pop();
    stack->openLesson(withVideo.at(1 % withVideo.size()), *ts.session().token(), ts.session().userId());
    auto *next = qobject_cast<LessonPlayerView *>(stack->topPage());
    ASSERT_NE(next, nullptr);
    ASSERT_FALSE(first.isNull());
    MediaPlayer *media = next->model()->player();
    EXPECT_NE(media, before.data()) << "the lesson has a player of its own";
    EXPECT_EQ(before->state(), MediaPlayer::State::paused) << "the lesson before paused as it went";
    EXPECT_EQ(next->videoPane()->muteButton()->accessibleName(), QStringLiteral("Без звука"))
        << "the lesson before's mute carries over";

    // The first lesson's player ends and fails while the next one loads,
    // and once it plays.
    const auto lateNews = [before] {
        if (!before)
            return;
        emit before->stateChanged(MediaPlayer::State::ended);
        emit before->failed(QStringLiteral("поток прерван"));
        emit before->positionChanged(0);
    };
    lateNews();
    ASSERT_TRUE(spinUntil([&] { return plays(next); })) << next->errorText().toStdString();
    lateNews();
    EXPECT_TRUE(next->videoPane()->showsPlaying()) << "the end of the lesson before stopped this one's control";
    EXPECT_EQ(next->model()->video(), LessonPlayerModel::Video::ready);
    EXPECT_EQ(next->videoPane()->picture()->player(), media);

    // The first lesson goes: the next one plays on, in the window's picture.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    EXPECT_TRUE(before.isNull()) << "its player went with it";
    const qint64 at = media->position();
    ASSERT_TRUE(spinUntil([&] { return media->position() > at + 200 || media->state() != MediaPlayer::State::playing; }));
    EXPECT_TRUE(plays(next)) << "the lesson before stopped this one as it went";
    EXPECT_EQ(next->videoPane()->picture()->player(), media);
    EXPECT_TRUE(next->videoPane()->showsPlaying());
}

namespace {
// Each time the window is about to paint, notes what of the lesson page would
// still move once the layouts it waits for have run: the layouts of its parts,
// the scroll area that sizes the page to its content and the layouts that
// those in turn ask for. A page painted then shows parts where they were
// before they moved (a control bar twice, text cut through, a name that
// jumps).
class LayoutAtPaint : public QObject {
public:
    QPointer<QWidget> page;
    QStringList waiting;
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::LayoutRequest)
            ++m_layoutRequests;
        if (event->type() != QEvent::UpdateRequest || !page || !page->isVisible() || m_settling)
            return false;
        ++paints;
        QList<QWidget *> all = page->findChildren<QWidget *>();
        all.prepend(page);
        QList<QRect> before;
        QStringList textsBefore;
        for (QWidget *w : std::as_const(all)) {
            before << placeOf(w);
            textsBefore << shownText(w);
        }
        m_settling = true;
        for (int pass = 0; pass < 32; ++pass) {
            const int requests = m_layoutRequests;
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            for (QWidget *w : std::as_const(all))
                if (w->isVisible() && w->layout())
                    w->layout()->activate();
            if (m_layoutRequests == requests)
                break;
        }
        m_settling = false;
        for (qsizetype i = 0; i < all.size(); ++i)
            if (!before[i].isNull() && (placeOf(all[i]) != before[i] || shownText(all[i]) != textsBefore[i]))
                waiting << QString::fromLatin1(all[i]->metaObject()->className()) + u' ' + all[i]->objectName();
        waiting.removeDuplicates();
        return false;
    }

private:
    // Where the widget shows in the window (none while hidden).
    QRect placeOf(QWidget *w) const
    {
        return w->isVisible() ? QRect(w->mapTo(w->window(), QPoint(0, 0)), w->size()) : QRect();
    }

    // What a label shows (a name shortened to its width).
    static QString shownText(QWidget *w)
    {
        const auto *label = qobject_cast<QLabel *>(w);
        return label ? label->text() : QString();
    }

    int m_layoutRequests = 0;
    bool m_settling = false;
};
} // namespace

// Lessons with a video, text, a gallery or a file card, homework and
// comments: at every paint from the click to the end of their load, nothing
// on the page waits to be moved by a layout.
TEST_F(StudentDemo, ALessonPaintsOnlyLaidOutStates)
{
    ClientView window(&ts.session());
    LessonsView *lessons = openPregnancyCourse(window, QSize(1024, 700));
    ASSERT_NE(lessons, nullptr);
    NavStack *stack = window.stack();
    const QList<LessonRow *> withVideo = videoRows(lessons);
    ASSERT_FALSE(withVideo.isEmpty());

    // The first one has a gallery, the second a file card.
    ASSERT_GE(withVideo.size(), 2);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(withVideo.at(i)->lesson().id.toStdString());
        LayoutAtPaint probe;
        qApp->installEventFilter(&probe);
        QTest::mouseClick(withVideo.at(i), Qt::LeftButton);
        auto *player = qobject_cast<LessonPlayerView *>(stack->topPage());
        ASSERT_NE(player, nullptr);
        probe.page = player;
        QSignalSpy finished(player->model(), &LessonPlayerModel::runFinished);
        Platform::MediaPlayer *media = player->model()->player();
        ASSERT_TRUE(spinUntil([&] {
            return finished.count() > 0 && player->assignments()->isLoaded()
                   && media->state() == Platform::MediaPlayer::State::playing && media->position() > 300;
        })) << player->errorText().toStdString();
        waitUntilIdle();
        qApp->removeEventFilter(&probe);
        EXPECT_GT(probe.paints, 0);
        EXPECT_TRUE(probe.waiting.isEmpty()) << probe.waiting.join(u',').toStdString();
        stack->pop();
        ASSERT_TRUE(spinUntil([&] { return stack->topPage() == lessons; }));
    }
}
