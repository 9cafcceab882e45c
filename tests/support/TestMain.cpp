// gtest main for every test executable: a QApplication on the offscreen
// platform, so widgets, the event loop and the network all work headless.
#include <QApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "Await.h"
#include "api/Api.h"
#include "api/WriteCheck.h"
#include "base/GuiThreadFills.h"
#include "platform/MediaPlayer.h"
#include "shell/MediaLook.h"
#include "shell/RecordingPeek.h"

#include <clocale>

namespace {
// Each test starts with no writes of an earlier one in the write check's
// memory.
class ForgetWrites : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo &) override { Api::forgetWrites(); }
};
} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Each test process gets a home of its own: caches, settings and
    // histories of tests running side by side never meet.
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/lumera-test-home-XXXXXX"));
    if (home.isValid())
        qputenv("HOME", home.path().toLocal8Bit());
    QStandardPaths::setTestModeEnabled(true);
    Lumera::keepFillsOnGuiThread(); // as the program does
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("lumera-tests"));
    std::setlocale(LC_NUMERIC, "C"); // as the program does
    Shell::installMediaLook(); // as the program does
    Shell::installRecordingPeek();

    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new ForgetWrites);
    const int result = RUN_ALL_TESTS();
    // Replies still in flight end now, while the application lives: a late
    // answer must never resume a load during the program's exit.
    for (QNetworkReply *reply : Api::network().findChildren<QNetworkReply *>())
        reply->abort();
    Api::stopReceiving();
    Api::stopNetwork();
    Platform::MediaPlayer::waitForTeardowns(TestSupport::deadlineMs());
    for (int i = 0; i < 10; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
    return result;
}
