// Qt's fill pieces painted where the paint is: what Qt Gui starts on the
// global pool from the GUI thread runs there, inside start(), and paints the
// same pixels as on Qt's pool; every other task still runs on a pool thread.
#include "base/GuiThreadFills.h"

#include <QCoreApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// A frame with what Qt cuts into pieces: a translucent fill and a
// translucent hairline down the whole height, a gradient, antialiased
// rounded shapes, a picture scaled smoothly.
QImage paintFrame()
{
    QImage frame(640, 900, QImage::Format_ARGB32_Premultiplied);
    frame.fill(QColor(248, 247, 252));
    QPainter p(&frame);
    p.fillRect(frame.rect(), QColor(61, 0, 139, 40));
    p.fillRect(QRect(639, 0, 1, 900), QColor(40, 20, 80, 22));
    QLinearGradient gradient(0, 0, 0, 900);
    gradient.setColorAt(0, QColor(255, 255, 255, 200));
    gradient.setColorAt(1, QColor(124, 58, 237, 120));
    p.fillRect(QRect(0, 0, 320, 900), gradient);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(29, 25, 38, 90));
    for (int i = 0; i < 12; ++i)
        p.drawRoundedRect(QRectF(10.5, 10.5 + i * 70, 600, 56.3), 28, 28);
    QImage picture(1200, 1200, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgba((x * 7) & 255, (y * 3) & 255, (x ^ y) & 255, 255));
    p.drawImage(QPoint(20, 300), picture.scaled(400, 400, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    p.end();
    return frame;
}

TEST(GuiThreadFills, QtsPiecesOfAFillArePaintedOnTheGuiThreadWithTheSamePixels)
{
    Lumera::keepFillsOnGuiThread(true);
    const long before = Lumera::fillsKeptOnGuiThread();
    const QImage kept = paintFrame();
    const long pieces = Lumera::fillsKeptOnGuiThread() - before;
    // Qt handed its pieces out, and each ran here.
    EXPECT_GT(pieces, 10);

    Lumera::keepFillsOnGuiThread(false);
    const long offBefore = Lumera::fillsKeptOnGuiThread();
    const QImage pooled = paintFrame();
    EXPECT_EQ(Lumera::fillsKeptOnGuiThread(), offBefore);
    Lumera::keepFillsOnGuiThread(true);

    EXPECT_TRUE(kept == pooled) << "the pixels differ from Qt's own pieces";
}

// Where a task started on `pool` from `starter` runs, and whether it had run
// by the time start() returned.
struct Ran {
    QThread *on = nullptr;
    bool insideStart = false;
};

Ran runOne(QThreadPool &pool)
{
    auto ranOn = std::make_shared<std::atomic<QThread *>>(nullptr);
    auto done = std::make_shared<QSemaphore>();
    pool.start([ranOn, done] {
        ranOn->store(QThread::currentThread());
        done->release();
    });
    Ran ran;
    ran.insideStart = ranOn->load() != nullptr;
    done->acquire();
    ran.on = ranOn->load();
    return ran;
}

TEST(GuiThreadFills, OnlyTheGlobalPoolsTasksStartedOnTheGuiThreadRunThere)
{
    Lumera::keepFillsOnGuiThread(true);
    QThread *const gui = QCoreApplication::instance()->thread();

    // The global pool, from the GUI thread: here, at once.
    const Ran global = runOne(*QThreadPool::globalInstance());
    EXPECT_EQ(global.on, gui);
    EXPECT_TRUE(global.insideStart);

    // A pool of the program's own, from the GUI thread: on its thread.
    QThreadPool own;
    const Ran ownPool = runOne(own);
    EXPECT_NE(ownPool.on, gui);
    EXPECT_NE(ownPool.on, nullptr);

    // The global pool, from another thread: on a pool thread, not there.
    Ran fromWorker;
    QThread *worker = nullptr;
    std::thread other([&] {
        worker = QThread::currentThread();
        fromWorker = runOne(*QThreadPool::globalInstance());
    });
    other.join();
    EXPECT_NE(fromWorker.on, gui);
    EXPECT_NE(fromWorker.on, worker);
    EXPECT_NE(fromWorker.on, nullptr);

    // Turned off: the global pool's task runs on its thread again.
    Lumera::keepFillsOnGuiThread(false);
    const Ran off = runOne(*QThreadPool::globalInstance());
    Lumera::keepFillsOnGuiThread(true);
    EXPECT_NE(off.on, gui);
    EXPECT_NE(off.on, nullptr);
    QThreadPool::globalInstance()->waitForDone();
}

} // namespace
