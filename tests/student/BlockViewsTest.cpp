// Lesson content blocks: the gallery built as it comes into view (with
// "data:" pictures), lesson text lists, and the audio block against the demo
// school's recording; the video pane's seek bar.
#include "Await.h"
#include "DemoProcess.h"
#include "StubServer.h"
#include "api/Auth.h"
#include "api/LessonContent.h"
#include "api/MediaFetch.h"
#include <QAudioOutput>
#include "student/BlockViews.h"
#include "student/HomeworkLogic.h"
#include "student/RemotePicture.h"
#include "student/VideoPane.h"
#include "student/WrappedText.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QMediaPlayer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace TestSupport;
using namespace Student;

namespace {

void settle(int ms = 50)
{
    spinUntil([] { return false; }, ms);
}

QByteArray jpeg()
{
    QImage image(32, 24, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");
    return bytes;
}

} // namespace

TEST(StudentGallery, FortyPicturesLoadOnlyAsTheirCellsComeIntoView)
{
    StubServer stub;
    stub.makeCurrent();
    StubReply picture;
    picture.body = jpeg();
    picture.contentType = "image/jpeg";
    QStringList images;
    for (int i = 0; i < 40; ++i) {
        const QByteArray path = "/uploads/lessons/p" + QByteArray::number(i) + ".jpg";
        stub.on("GET", path, picture);
        images << stub.baseUrl() + QString::fromLatin1(path);
    }
    QScrollArea scroll;
    scroll.setWidgetResizable(true);
    auto *gallery = new GalleryView(images);
    scroll.setWidget(gallery);
    scroll.resize(780, 400); // four columns, about three rows in view
    scroll.show();
    ASSERT_TRUE(spinUntil([&] { return gallery->builtCount() > 0 && stub.requests().size() >= gallery->builtCount(); }));
    settle();
    const int built = gallery->builtCount();
    EXPECT_LE(built, 16);
    EXPECT_EQ(stub.requests().size(), built) << "only the cells in view load";
    for (int i = 0; i < 8; ++i)
        EXPECT_NE(gallery->cell(i), nullptr) << i;
    EXPECT_EQ(gallery->cell(39), nullptr);
    ASSERT_TRUE(spinUntil([&] { return gallery->cell(0)->hasPicture(); }));

    scroll.verticalScrollBar()->setValue(scroll.verticalScrollBar()->maximum());
    ASSERT_TRUE(spinUntil([&] { return gallery->cell(39) != nullptr; }));
    settle();
    EXPECT_LT(gallery->builtCount(), 40) << "the middle rows were never in view";
    EXPECT_EQ(stub.requests().size(), gallery->builtCount());
    EXPECT_TRUE(spinUntil([&] { return gallery->cell(39)->hasPicture(); }));
}

TEST(StudentGallery, DataPicturesAreShown)
{
    const QString data = QStringLiteral("data:image/jpeg;base64,") + QString::fromLatin1(jpeg().toBase64());
    GalleryView gallery({data, QStringLiteral("data:image/png;base64,broken!")});
    gallery.resize(400, 140);
    gallery.show();
    ASSERT_TRUE(spinUntil([&] { return gallery.builtCount() == 2; }));
    EXPECT_TRUE(spinUntil([&] { return gallery.cell(0)->hasPicture(); }));
    settle();
    EXPECT_FALSE(gallery.cell(1)->hasPicture()) << "a broken one keeps its placeholder";
}

class StudentAudio : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(demo.start()) << demo.log().toStdString();
        demo.makeCurrent();
        const auto login = await(Api::login(QStringLiteral("student@lumera.demo"), QStringLiteral("demo-student")));
        ASSERT_TRUE(login.ok()) << login.errorText.toStdString();
        const auto lesson = await(Api::lessonDetail(QStringLiteral("l-pregnancy-3"), login.value->token), 20000);
        ASSERT_TRUE(lesson.ok()) << lesson.errorText.toStdString();
        for (const Api::LessonBlock &b : lesson.value->blocks)
            if (b.type == QLatin1String("audio"))
                block = b;
        ASSERT_TRUE(block.url.has_value());
        // The recording is made on first request: have it ready, so the player's source loads at once.
        const auto warm = await(Api::fetchMedia(QUrl(*block.url), std::nullopt, 1 << 24), 30000);
        ASSERT_TRUE(warm.ok()) << warm.errorText.toStdString();
    }
    DemoProcess demo;
    Api::LessonBlock block;
};

TEST_F(StudentAudio, TheLessonRecordingPlaysPausesAndSeeksByAClick)
{
    QWidget page;
    auto *column = new QVBoxLayout(&page);
    auto *view = qobject_cast<AudioBlockView *>(blockView(block, &page));
    ASSERT_NE(view, nullptr);
    column->addWidget(view);
    page.resize(600, 120);
    page.show();
    EXPECT_EQ(view->nameText(), QStringLiteral("Расслабление перед сном.mp3"));
    QMediaPlayer *player = view->player();
    ASSERT_TRUE(spinUntil([&] { return player->mediaStatus() == QMediaPlayer::LoadedMedia; }, 20000));

    QTest::mouseClick(view->pane()->playButton(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return player->position() > 300 && player->duration() > 0; }, 20000))
        << "status " << player->mediaStatus() << " " << player->errorString().toStdString();
    EXPECT_GT(player->duration(), 1000);
    EXPECT_NE(view->pane()->timeText(), QStringLiteral("0:00 / 0:00"));
    EXPECT_FALSE(view->showsError());
    const QDir dir(QStringLiteral(LUMERA_SCREENSHOT_DIR));
    dir.mkpath(QStringLiteral("."));
    EXPECT_TRUE(page.grab().save(dir.filePath(QStringLiteral("student-audio-block.png"))));

    if (player->playbackState() == QMediaPlayer::PlayingState) {
        QTest::mouseClick(view->pane()->playButton(), Qt::LeftButton);
        EXPECT_TRUE(spinUntil([&] { return player->playbackState() == QMediaPlayer::PausedState; }));
    }

    // A click on the track, three quarters along, moves there.
    QSlider *seek = view->pane()->seekSlider();
    ASSERT_GT(seek->maximum(), 0);
    QTest::mouseClick(seek, Qt::LeftButton, {}, QPoint(seek->width() * 3 / 4, seek->height() / 2));
    EXPECT_TRUE(spinUntil([&] { return player->position() > player->duration() / 2; }))
        << player->position() << " of " << player->duration();
    EXPECT_GT(seek->value(), seek->maximum() / 2);
}

TEST_F(StudentAudio, ARecordingThatCannotPlaySaysSo)
{
    block.url = demo.baseUrl() + QStringLiteral("/uploads/nothing-here.mp3");
    QWidget page;
    auto *view = qobject_cast<AudioBlockView *>(blockView(block, &page));
    ASSERT_NE(view, nullptr);
    page.show();
    QTest::mouseClick(view->pane()->playButton(), Qt::LeftButton);
    EXPECT_TRUE(spinUntil([&] { return view->showsError(); }, 20000));
}

TEST(StudentBlocks, ListItemsInLessonTextKeepTheirBullets)
{
    Api::LessonBlock block;
    block.type = QStringLiteral("text");
    block.text = Api::stripHTML(QStringLiteral("<p>Главное:</p><ul><li>белок</li><li>железо и фолаты</li></ul>"));
    QWidget parent;
    auto *text = qobject_cast<WrappedText *>(blockView(block, &parent));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), QStringLiteral("Главное:\n\n• белок\n• железо и фолаты"));
}

TEST(StudentHomeworkPhoto, ATransparentPngIsLaidOnWhite)
{
    QTemporaryDir dir;
    QImage image(40, 40, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    for (int y = 10; y < 30; ++y)
        for (int x = 10; x < 30; ++x)
            image.setPixel(x, y, qRgba(200, 0, 0, 255));
    const QString path = dir.filePath(QStringLiteral("прозрачный.png"));
    ASSERT_TRUE(image.save(path, "PNG"));
    const std::optional<QByteArray> jpeg = Homework::jpegOf(path);
    ASSERT_TRUE(jpeg.has_value());
    const QImage back = QImage::fromData(*jpeg, "JPEG");
    ASSERT_EQ(back.size(), QSize(40, 40));
    for (const QPoint corner : {QPoint(1, 1), QPoint(38, 1), QPoint(1, 38), QPoint(38, 38)}) {
        const QColor c = back.pixelColor(corner);
        EXPECT_GT(std::min({c.red(), c.green(), c.blue()}), 235) << corner.x() << "," << corner.y();
    }
    const QColor middle = back.pixelColor(20, 20);
    EXPECT_GT(middle.red(), 170);
    EXPECT_LT(middle.green(), 40);
}

// A word wider than the column (a long link, a run of letters) wraps inside
// itself: the rest of its paragraph and the blocks after it stay in view, and
// the page never scrolls sideways, at the least width and a wide one.
TEST(StudentBlocks, ALongWordWrapsAndHidesNothingAfterIt)
{
    const QString link = QStringLiteral("https://example.org/") + QString(160, QLatin1Char('a'))
                         + QStringLiteral("/материалы");
    const QString word = QString(220, QChar(0x0436)); // "жжж…" with no break
    const QString paragraph = QStringLiteral("Ссылка на материалы: ") + link + QStringLiteral(" и ещё ") + word
                              + QStringLiteral(" — конец абзаца.\n• первый пункт\n• второй пункт");
    for (const int width : {480, 900}) {
        SCOPED_TRACE(width);
        QScrollArea scroll;
        scroll.setWidgetResizable(true);
        auto *page = new QWidget;
        auto *column = new QVBoxLayout(page);
        column->setContentsMargins(24, 24, 24, 24);
        column->setSpacing(18);
        std::vector<QWidget *> blocks;
        for (const QString &text : {paragraph, QStringLiteral("Статья: ") + link}) {
            Api::LessonBlock block;
            block.type = QStringLiteral("text");
            block.text = text;
            blocks.push_back(blockView(block, page));
            column->addWidget(blocks.back());
        }
        column->addStretch(1);
        scroll.setWidget(page);
        scroll.resize(width, 360);
        scroll.show();
        settle();
        EXPECT_EQ(scroll.horizontalScrollBar()->maximum(), 0) << "the page scrolls sideways";
        for (QWidget *view : blocks) {
            auto *text = qobject_cast<WrappedText *>(view);
            ASSERT_NE(text, nullptr);
            EXPECT_LE(text->geometry().right(), page->width() - 24);
            // The last character lies inside the block: nothing is cut off below or to the side.
            QTextCursor end(text->document());
            end.movePosition(QTextCursor::End);
            const QRect last = text->cursorRect(end);
            EXPECT_TRUE(text->viewport()->rect().contains(last)) << last.x() << "," << last.y() << " in "
                                                                  << text->width() << "x" << text->height();
        }
        EXPECT_EQ(qobject_cast<WrappedText *>(blocks[0])->text(), paragraph);
        if (width == 900) {
            const QDir dir(QStringLiteral(LUMERA_SCREENSHOT_DIR));
            dir.mkpath(QStringLiteral("."));
            EXPECT_TRUE(scroll.grab().save(dir.filePath(QStringLiteral("student-lesson-long-word.png"))));
        }
    }
}
