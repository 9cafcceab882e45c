// Films the screen of an X display, for bench/lesson-frames.sh:
//   screen_film <go file> <ms> <interval ms> <width>x<height> <out dir>
// Once it can grab the screen it creates <go file>, then grabs the top left
// <width>×<height> of the screen every <interval ms> for <ms> and, when done,
// saves each frame as <out dir>/<ms since go>.png. Frames are kept in memory
// while filming, so the grabs come as fast as the X server answers.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QThread>
#include <cstdio>

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QStringList size = args.value(4).split(u'x');
    if (args.size() < 6 || size.size() != 2) {
        std::fprintf(stderr, "usage: screen_film <go file> <ms> <interval ms> <width>x<height> <out dir>\n");
        return 2;
    }
    const int duration = args.value(2).toInt();
    const int interval = args.value(3).toInt();
    const QRect area(0, 0, size[0].toInt(), size[1].toInt());
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen || screen->grabWindow(0).isNull()) {
        std::fprintf(stderr, "screen_film: cannot grab the screen\n");
        return 1;
    }
    QList<QPair<qint64, QImage>> frames;
    QFile go(args.value(1));
    if (!go.open(QIODevice::WriteOnly))
        return 1;
    go.close();
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() <= duration) {
        const qint64 at = clock.elapsed();
        frames.append({at, screen->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage()});
        const qint64 next = at + interval - clock.elapsed();
        if (next > 0)
            QThread::msleep(quint64(next));
    }
    QDir().mkpath(args.value(5));
    for (const auto &[at, image] : std::as_const(frames))
        image.save(QDir(args.value(5)).filePath(QStringLiteral("%1.png").arg(at, 5, 10, QLatin1Char('0'))));
    std::printf("%lld\n", static_cast<long long>(frames.size()));
    return 0;
}
