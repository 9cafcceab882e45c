// The player's play/pause button stays readable under the pointer: its
// white icon on the dark bar is not lost in a white hover panel.
#include "Await.h"
#include "student/VideoPane.h"

#include <QApplication>
#include <QImage>
#include "platform/MediaPlayer.h"
#include <QTest>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace Student;

TEST(VideoControls, ThePlayIconShowsUnderThePointer)
{
    Platform::MediaPlayer player(Platform::MediaPlayer::Kind::video);
    VideoPane pane(&player, true);
    pane.resize(640, 420);
    pane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane, TestSupport::deadlineMs()));
    QPushButton *play = pane.playButton();
    QTest::mouseMove(play, play->rect().center());
    play->setAttribute(Qt::WA_UnderMouse, true);
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(play, &enter);
    const QImage image = play->grab().toImage();
    image.save(QStringLiteral(LUMERA_SCREENSHOT_DIR "/student-video-play-hover.png"));
    // The panel under the icon stays dark, so the white icon keeps its contrast.
    const QPoint corner = QPoint(2, 2) * image.devicePixelRatio();
    EXPECT_LT(image.pixelColor(corner).lightnessF(), 0.5);
    int whiteish = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            whiteish += image.pixelColor(x, y).lightnessF() > 0.85 ? 1 : 0;
    EXPECT_GT(whiteish, 20) << "the icon is visible";
    EXPECT_LT(whiteish, image.width() * image.height() / 2) << "not a white panel";
}
