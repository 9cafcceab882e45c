// What a playing lesson video costs the user: a real H.264 file played by the
// lesson's player (libmpv, its frames rendered off the GUI thread) into the
// lesson's video pane (its picture and control bar) in a real window under
// xcb, beside a bare QVideoWidget playing the same file through Qt
// Multimedia in the same window (the floor), each in a fresh process of its
// own; from the file, over http and over https.
#include "AppStart.h"
#include "GstPipeline.h"
#include "shell/MediaLook.h"
#include "platform/MediaPlayer.h"
#include "student/VideoPane.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QTcpServer>
#include <QThread>
#include <QMediaPlayer>
#include <QProcess>
#include <QScreen>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <QVideoFrame>
#include <QVideoSink>
#include <QVideoWidget>
#include <QWindow>

#include <gst/gst.h>
#include <sys/resource.h>
#include <unistd.h>

#include <clocale>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <ctime>

namespace {

// Printed as it stands by --help. The defaults in brackets and the six column meanings repeat what
// runParent and figuresOf do, so a change there has to be made here too.
constexpr const char *kHelp = R"(bench_video_play: the CPU a playing lesson video costs, beside its floor.

Plays a 30 fps H.264 file (made once with GStreamer: a moving test card, 12 s)
through the lesson's player (libmpv) into the lesson's video pane (the picture
and its control bar) filling a real window under the xcb platform, and then,
in the same run, the same file through Qt Multimedia's QMediaPlayer into a bare
QVideoWidget filling the same window: the floor.
Each side runs in a fresh process (this program runs itself), the sides taking
turns round by round. After a warm-up it measures for a few seconds:

  gui core     the GUI thread's CPU time over the wall time (cores)
  proc core    the whole process's CPU time (decoder, renderer, network)
  gui ms/f     the GUI thread's CPU per frame shown
  proc ms/f    the process's CPU per frame shown
  shown/s      frames shown a second: paints that showed a frame not shown
               before (the picture's paints; the video window's renders)
  got/s        frames the player handed over a second (the picture: frames
               rendered; the floor: frames its sink received)

The median of the rounds is printed per side, with the load (/proc/loadavg)
before and after each size.

It leaves out: the X server's own work (putting the painted window on the
screen, the copy of the software renderer's output), a compositor (there is
none under Xvfb), sound (the file has none), the lesson page around the pane,
and anything the window system does after the process handed a frame over.

Options:
  --sizes=LIST     video sizes, from 720 and 1080 (720,1080): 720 plays a
                   1280x720 video in a 1280x800 window, 1080 a 1920x1080 video
                   in a 1920x1080 window filling the screen
  --rounds=N       rounds per size (3)
  --seconds=S      seconds measured per run (5)
  --warmup=S       seconds played before measuring (1.5)
  --sources=LIST   where the video comes from, from file, http and https
                   (file,http,https): nginx serving the videos' folder, over
                   https with a certificate authority made for the run (the
                   floor, whose GStreamer trusts only the system's store, is
                   measured from the file and over http only)
  --video-dir=DIR  keep the made videos in DIR between runs
  --help           this text

Without $DISPLAY it starts Xvfb itself (a 1920x1080 screen, on a display
number Xvfb picks) and stops it at the end. Run it beside a load to see a busy
machine, for example `stress-ng --cpu 8 --timeout 120 &`.
)";

// ---------------------------------------------------------------- the child

struct Sample {
    // Seconds measured. The five fields are printed in this order on the child's RESULT line, and
    // runSide fills a Sample by position from it, so a new or moved field changes both places.
    double wall = 0;
    // CPU seconds of the GUI thread alone, while `process` below sums all threads and can
    // therefore exceed `wall`.
    double gui = 0;
    double process = 0;
    // Counts within the measured seconds: differences of two readings, not totals since the start.
    int shown = 0;
    int received = 0;
};

// The clock belongs to the calling thread, so this gives the GUI thread's time only when called
// there, as runChild's timer callbacks do. 2 s and 500,000,000 ns give 2.5.
double threadCpu()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// User plus system time of all threads since the process began, start-up included; a caller needs
// the difference of two readings. Child processes are not counted.
double processCpu()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval &tv) { return double(tv.tv_sec) + double(tv.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Counts the events that draw a frame not drawn before (told by a key of it).
class ShownCounter : public QObject {
public:
    // `current` gives the key of the frame about to be drawn, 0 meaning no frame; `draws` lists
    // the event types that count as drawing. The owner installs the filter on the object that
    // draws.
    ShownCounter(std::function<qint64()> current, QList<QEvent::Type> draws)
        : m_current(std::move(current)), m_draws(std::move(draws))
    {
    }
    int shown = 0;

protected:
    // Runs before the watched object gets the event, so the key read is that of the frame this
    // event will draw. Keys 0, 7, 7, 9 on four draws add 2 to `shown`: a repaint of the same frame
    // adds nothing, and a frame replaced before it was drawn is never counted.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (m_draws.contains(event->type())) {
            const qint64 key = m_current();
            if (key != 0 && key != m_last) {
                m_last = key;
                ++shown;
            }
        }
        // The event goes on to the object; returning true here would stop the drawing being
        // measured.
        return false;
    }

private:
    std::function<qint64()> m_current;
    QList<QEvent::Type> m_draws;
    // Starts at 0, the key that stands for no frame, so the first real key counts as new.
    qint64 m_last = 0;
};

// Plays `source` on one side ("picture", anything else being the floor) and measures between two
// nested timers: the first ends the warm-up and takes the starting values, the second takes the
// differences and quits the loop. Returns 0 after printing the RESULT line, 2 without one when the
// player failed.
int runChild(const QString &side, const QString &source, QSize window, double warmup, double seconds)
{
    QWidget top;
    auto *layout = new QVBoxLayout(&top);
    layout->setContentsMargins(0, 0, 0, 0);
    // A path from the root becomes a file URL; an http or https address is used as written.
    const QUrl url = source.startsWith(u'/') ? QUrl::fromLocalFile(source) : QUrl(source);
    std::unique_ptr<QMediaPlayer> floorPlayer;
    std::unique_ptr<Platform::MediaPlayer> lessonPlayer;
    QVideoSink *sink = nullptr;
    QVideoWidget *floorWidget = nullptr;
    Student::VideoPicture *picture = nullptr;
    // Atomic because the floor's sink may signal from another thread than the GUI thread, which
    // reads the count.
    std::atomic<int> received{0};
    if (side == u"picture") {
        lessonPlayer = std::make_unique<Platform::MediaPlayer>(Platform::MediaPlayer::Kind::video);
        auto *pane = new Student::VideoPane(lessonPlayer.get(), true, &top);
        layout->addWidget(pane);
        picture = pane->picture();
        // With `top` as the context the count is raised on the GUI thread, also when the player
        // signals from another one.
        QObject::connect(lessonPlayer.get(), &Platform::MediaPlayer::frameReady, &top, [&received] { ++received; });
    } else {
        floorPlayer = std::make_unique<QMediaPlayer>();
        floorWidget = new QVideoWidget(&top);
        layout->addWidget(floorWidget);
        floorPlayer->setVideoOutput(floorWidget);
        sink = floorWidget->videoSink();
        // The direct connection counts on whichever thread signals, so counting posts no events to
        // the GUI thread whose CPU time is being measured.
        QObject::connect(
            sink, &QVideoSink::videoFrameChanged, sink, [&received](const QVideoFrame &) { ++received; },
            Qt::DirectConnection);
    }
    top.move(0, 0);
    top.resize(window);
    top.show();

    std::unique_ptr<ShownCounter> counter;
    if (picture) {
        // A QImage's cache key changes with its contents and is 0 for a null image, which is what
        // the counter expects. The filter sits on the picture alone, so paints of the control bar
        // do not count.
        counter = std::make_unique<ShownCounter>([picture] { return picture->image().cacheKey(); },
                                                 QList<QEvent::Type>{QEvent::Paint});
        picture->installEventFilter(counter.get());
        lessonPlayer->load(url);
    } else {
        floorPlayer->setSource(url);
        floorPlayer->play();
    }

    // The timers below write to these locals by reference; that holds because exec() runs them
    // before this function returns.
    Sample sample;
    double gui0 = 0;
    double process0 = 0;
    int shown0 = 0;
    int received0 = 0;
    QElapsedTimer wall;
    // Stays at 0 for the floor until its counter is made at the end of the warm-up.
    const auto shownNow = [&] { return counter ? counter->shown : 0; };
    // 1.5 s becomes 1500 ms. The time runs from here, so opening the source and connecting to a
    // server fall within the warm-up and not within the measured seconds.
    QTimer::singleShot(int(warmup * 1000), &top, [&] {
        if (floorWidget && !counter) {
            // The video widget draws in a window of its own; its renders are counted there.
            for (QWindow *w : QGuiApplication::allWindows())
                if (w->inherits("QVideoWindow")) {
                    // A video frame has no numeric key, so the lambda keeps the last frame and
                    // raises its own number when the sink holds a different one: frames A, A, B
                    // give 1, 1, 2. It must be mutable for that, and an invalid frame gives 0,
                    // which the counter ignores.
                    counter = std::make_unique<ShownCounter>(
                        [sink, last = QVideoFrame(), key = qint64(0)]() mutable {
                            const QVideoFrame frame = sink->videoFrame();
                            if (!frame.isValid())
                                return qint64(0);
                            if (frame != last) {
                                last = frame;
                                ++key;
                            }
                            return key;
                        },
                                                             QList<QEvent::Type>{QEvent::UpdateRequest, QEvent::Expose});
                    w->installEventFilter(counter.get());
                }
        }
        // The CPU readings come before the wall clock starts, and at the end the wall clock is
        // read first, so the CPU interval encloses the wall interval at both ends.
        gui0 = threadCpu();
        process0 = processCpu();
        shown0 = shownNow();
        received0 = received;
        wall.start();
        // Started from inside the first callback, so a late end of the warm-up moves the measured
        // span and does not shorten it.
        QTimer::singleShot(int(seconds * 1000), &top, [&] {
            // The real time passed, not `seconds`: a timer that fires late on a busy machine would
            // otherwise inflate all the rates.
            sample.wall = double(wall.nsecsElapsed()) / 1e9;
            sample.gui = threadCpu() - gui0;
            sample.process = processCpu() - process0;
            sample.shown = shownNow() - shown0;
            sample.received = received - received0;
            if (floorPlayer)
                floorPlayer->stop();
            QCoreApplication::quit();
        });
    });
    QApplication::exec();
    // Checked after the loop: a failed playback prints no RESULT line, so runSide drops the run
    // and shows this message instead of averaging in figures of a video that did not play.
    if (floorPlayer && floorPlayer->error() != QMediaPlayer::NoError) {
        std::fprintf(stderr, "the player failed: %s\n", qPrintable(floorPlayer->errorString()));
        return 2;
    }
    if (lessonPlayer && lessonPlayer->state() == Platform::MediaPlayer::State::failed) {
        std::fprintf(stderr, "the player failed: %s\n", qPrintable(lessonPlayer->failureText()));
        return 2;
    }
    // runSide looks for exactly six parts parted by single spaces, such as "RESULT 5.001200
    // 0.450000 1.200000 150 150". The decimal point depends on the numeric locale main() sets.
    std::printf("RESULT %.6f %.6f %.6f %d %d\n", sample.wall, sample.gui, sample.process, sample.shown,
                sample.received);
    // Standard output is a pipe here and would keep the line buffered; flushing sends it to the
    // parent before the teardown begins.
    std::fflush(stdout);
    // Destroyed only after the figures were taken, so the player's teardown is in none of them.
    lessonPlayer.reset();
    Platform::MediaPlayer::waitForTeardowns(3000);
    return 0;
}

// ---------------------------------------------------------------- the parent

QString makeVideo(const QString &dir, QSize size)
{
    // The size is in the name, so videos of both sizes can share a folder and be found again by a
    // later run.
    const QString file =
        QDir(dir).filePath(QStringLiteral("lesson-%1x%2-30fps.mp4").arg(size.width()).arg(size.height()));
    // An existing file is taken as it is. After a change to the pipeline below, files kept with
    // --video-dir have to be removed to be made anew.
    if (QFile::exists(file))
        return file;
    // Written under another name and renamed when complete, so an interrupted run leaves no
    // half-made video that the check above would accept.
    const QString partial = file + QStringLiteral(".part");
    const int bitrate = size.height() >= 1080 ? 6000000 : 3000000;
    // 360 frames at 30 a second last 12 s. Warm-up and measured seconds together have to stay
    // below that; the defaults add up to 6.5 s.
    const QByteArray pipeline = "videotestsrc num-buffers=360 pattern=smpte horizontal-speed=6 ! video/x-raw,width="
                                + QByteArray::number(size.width()) + ",height=" + QByteArray::number(size.height())
                                + ",framerate=30/1 ! videoconvert ! openh264enc gop-size=60 bitrate="
                                + QByteArray::number(bitrate) + " ! h264parse ! mp4mux ! filesink location="
                                + partial.toUtf8();
    std::fprintf(stderr, "making %s\n", qPrintable(file));
    // The rename is tried only when the pipeline ended well; a failure of either gives an empty
    // string, which the caller counts as a failure.
    if (runPipelineToEnd(pipeline, 600) < 0 || !QFile::rename(partial, file))
        return {};
    return file;
}

// The whole line of load averages as the kernel writes it, or "?" where it cannot be read.
QString loadNow()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    return QString::fromLatin1(f.readAll()).trimmed();
}

// Takes the list by value so that sorting leaves the caller's order alone. An even count gives the
// mean of the middle two: 1, 2, 4, 9 gives 3. An empty list gives 0.
double median(QList<double> values)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n % 2 ? values.at(n / 2) : (values.at(n / 2 - 1) + values.at(n / 2)) / 2;
}

struct Figures {
    // Cores, then milliseconds per shown frame, then frames a second. figuresOf fills these by
    // position, so the order here must match its return line.
    double guiCore, processCore, guiPerFrame, processPerFrame, shownPerSecond, receivedPerSecond;
};

Figures figuresOf(const QList<Sample> &samples)
{
    QList<double> gui, process, guiFrame, processFrame, shown, received;
    for (const Sample &s : samples) {
        gui << s.gui / s.wall;
        process << s.process / s.wall;
        // A run that showed no frame enters the median as 0 and avoids a division by zero.
        guiFrame << (s.shown ? 1000 * s.gui / s.shown : 0);
        processFrame << (s.shown ? 1000 * s.process / s.shown : 0);
        shown << s.shown / s.wall;
        received << s.received / s.wall;
    }
    return {median(gui), median(process), median(guiFrame), median(processFrame), median(shown), median(received)};
}

// Prepares the display, the web server and the videos, then runs the children one at a time and
// prints a table per size and source. Returns 0 when all went well, 1 when a video, a server or a
// run failed, and 2 for an unknown option or no display.
int runParent(const QStringList &args)
{
    QStringList sizes{QStringLiteral("720"), QStringLiteral("1080")};
    int rounds = 3;
    double seconds = 5;
    double warmup = 1.5;
    QString videoDir;
    QStringList sources{QStringLiteral("file"), QStringLiteral("http"), QStringLiteral("https")};
    for (const QString &arg : args.mid(1)) {
        if (arg == u"--help" || arg == u"-h") {
            std::fputs(kHelp, stdout);
            return 0;
        }
        // The numbers given to mid() are the lengths of the prefixes, "--sizes=" being 8
        // characters. A number that cannot be read becomes 0 and is raised to the minimum, so
        // --rounds=abc means one round.
        if (arg.startsWith(u"--sizes="))
            sizes = arg.mid(8).split(u',', Qt::SkipEmptyParts);
        else if (arg.startsWith(u"--rounds="))
            rounds = std::max(1, arg.mid(9).toInt());
        else if (arg.startsWith(u"--seconds="))
            seconds = std::max(1.0, arg.mid(10).toDouble());
        else if (arg.startsWith(u"--warmup="))
            warmup = std::max(0.5, arg.mid(9).toDouble());
        else if (arg.startsWith(u"--sources="))
            sources = arg.mid(10).split(u',', Qt::SkipEmptyParts);
        else if (arg.startsWith(u"--video-dir="))
            videoDir = arg.mid(12);
        else {
            std::fprintf(stderr, "unknown option %s (see --help)\n", qPrintable(arg));
            return 2;
        }
    }
    // Removed with its contents when this function returns, so without --video-dir the videos are
    // made again in the next run.
    QTemporaryDir temp;
    if (videoDir.isEmpty())
        videoDir = temp.path();
    QDir().mkpath(videoDir);

    // A display of our own when there is none.
    QProcess xvfb;
    // Only the children open windows, so the display found or started here is passed on in their
    // environment.
    QByteArray display = qgetenv("DISPLAY");
    if (display.isEmpty()) {
        // With -displayfd 1 Xvfb picks a free display number and writes it to its standard output
        // once it is ready; reading that line is both the wait and the answer. "99" becomes ":99"
        // below.
        xvfb.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                            QStringLiteral("0"), QStringLiteral("1920x1080x24"),
                                            QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        if (!xvfb.waitForStarted() || !xvfb.waitForReadyRead(30000)) {
            std::fprintf(stderr, "Xvfb did not start\n");
            return 2;
        }
        display = ':' + xvfb.readLine().trimmed();
        std::printf("started Xvfb on %s\n", display.constData());
    }

    // The web server: nginx serving the videos' folder over http and over
    // https, with a certificate authority made for the run.
    const auto freePort = [] {
        // Listening without a port number lets the system choose a free one. The probe closes when
        // the lambda returns, which leaves the port for nginx to bind.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost);
        return probe.serverPort();
    };
    QProcess nginx;
    QTemporaryDir tlsDir;
    // An empty base means that this server is not there; the loop over the sources relies on that
    // to leave the source out.
    QString httpBase;
    QString httpsBase;
    QString caFile;
    if (sources.contains(u"http") || sources.contains(u"https")) {
        const QString d = tlsDir.path();
        // Runs in the temporary folder, which is why the calls below use bare file names. True
        // only for an exit code of 0 within a minute.
        const auto openssl = [&](const QStringList &a) {
            QProcess p;
            p.setWorkingDirectory(d);
            p.start(QStringLiteral("openssl"), a);
            return p.waitForFinished(60000) && p.exitCode() == 0;
        };
        QFile ext(d + QStringLiteral("/ext.cnf"));
        if (ext.open(QIODevice::WriteOnly))
            ext.write("subjectAltName=IP:127.0.0.1,DNS:localhost\n");
        ext.close();
        // Three steps that depend on each other: the authority, the site's key and request, and
        // the request signed by the authority. The first failure stops the chain, and then only
        // http is served.
        const bool made =
            openssl({QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                     QStringLiteral("-nodes"), QStringLiteral("-keyout"), QStringLiteral("ca.key"), QStringLiteral("-out"),
                     QStringLiteral("ca.pem"), QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                     QStringLiteral("/CN=Bench CA")})
            && openssl({QStringLiteral("req"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"), QStringLiteral("-nodes"),
                        QStringLiteral("-keyout"), QStringLiteral("site.key"), QStringLiteral("-out"), QStringLiteral("site.csr"),
                        QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1")})
            && openssl({QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"), QStringLiteral("site.csr"),
                        QStringLiteral("-CA"), QStringLiteral("ca.pem"), QStringLiteral("-CAkey"), QStringLiteral("ca.key"),
                        QStringLiteral("-CAcreateserial"), QStringLiteral("-days"), QStringLiteral("2"),
                        QStringLiteral("-extfile"), QStringLiteral("ext.cnf"), QStringLiteral("-out"), QStringLiteral("site.pem")});
        const quint16 httpPort = freePort();
        const quint16 httpsPort = freePort();
        // nginx creates the last folder of each temp path itself but not its parent.
        QDir().mkpath(d + QStringLiteral("/tmp"));
        // The root is made absolute because nginx would resolve a relative one against its own
        // prefix, the folder given with -p.
        QString servers = QStringLiteral("  server {\n    listen 127.0.0.1:%1;\n    root %2;\n  }\n")
                              .arg(httpPort)
                              .arg(QDir(videoDir).absolutePath());
        // Left out without a certificate: nginx refuses a configuration whose certificate file is
        // missing, and http would go down with it.
        if (made)
            servers += QStringLiteral("  server {\n    listen 127.0.0.1:%1 ssl;\n    ssl_certificate %2/site.pem;\n"
                                      "    ssl_certificate_key %2/site.key;\n    root %3;\n  }\n")
                           .arg(httpsPort)
                           .arg(d, QDir(videoDir).absolutePath());
        QFile conf(d + QStringLiteral("/nginx.conf"));
        // Started as root, nginx would hand its workers to an unprivileged user, who cannot enter
        // a temporary folder open to its owner alone; hence the user line in that case.
        if (conf.open(QIODevice::WriteOnly))
            conf.write(QStringLiteral("%1worker_processes 1;\npid %2/nginx.pid;\nerror_log %2/error.log notice;\n"
                                      "events { worker_connections 256; }\nhttp {\n  access_log off;\n"
                                      "  client_body_temp_path %2/tmp/body;\n  proxy_temp_path %2/tmp/proxy;\n"
                                      "  fastcgi_temp_path %2/tmp/fastcgi;\n  uwsgi_temp_path %2/tmp/uwsgi;\n"
                                      "  scgi_temp_path %2/tmp/scgi;\n  types { video/mp4 mp4; }\n%3}\n")
                           .arg(::geteuid() == 0 ? QStringLiteral("user root;\n") : QString(), d, servers)
                           .toUtf8());
        conf.close();
        // "daemon off" keeps nginx in the foreground, so this QProcess is the server itself and
        // terminate() at the end reaches it.
        nginx.start(QStringLiteral("/usr/sbin/nginx"), {QStringLiteral("-p"), d, QStringLiteral("-c"),
                                                        d + QStringLiteral("/nginx.conf"), QStringLiteral("-e"),
                                                        d + QStringLiteral("/error.log"), QStringLiteral("-g"),
                                                        QStringLiteral("daemon off;")});
        if (nginx.waitForStarted()) {
            // waitForStarted tells only that the program was launched; the pause gives it time to
            // read its configuration and bind the ports.
            QThread::msleep(500);
            httpBase = QStringLiteral("http://127.0.0.1:%1/").arg(httpPort);
            if (made) {
                httpsBase = QStringLiteral("https://127.0.0.1:%1/").arg(httpsPort);
                caFile = d + QStringLiteral("/ca.pem");
            }
        } else {
            std::fprintf(stderr, "nginx did not start\n");
        }
    }

    // A minute more than the run should take, for start-up and teardown: 66,500 ms with the
    // defaults.
    const qint64 maxRun = qint64((warmup + seconds) * 1000) + 60000;
    // One run in a fresh process, blocking until it ends, so two runs never compete for the
    // processor. Gives no value when the child hangs or prints no result.
    const auto runSide = [&](const QString &side, const QString &file, QSize window) -> std::optional<Sample> {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(display));
        // Replaces a platform set in the caller's environment, since an offscreen one would leave
        // out the real window this measures.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::SeparateChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--child=") + side, QStringLiteral("--file=") + file,
                     QStringLiteral("--window=%1x%2").arg(window.width()).arg(window.height()),
                     QStringLiteral("--warmup=%1").arg(warmup), QStringLiteral("--seconds=%1").arg(seconds),
                     QStringLiteral("--ca=") + caFile});
        if (!child.waitForFinished(int(maxRun))) {
            // Waiting after the kill makes sure the hung child is gone before the next run is
            // measured.
            child.kill();
            child.waitForFinished();
            std::fprintf(stderr, "%s: the run did not end\n", qPrintable(side));
            return std::nullopt;
        }
        // Other lines on standard output are passed over, and the child's exit code is not looked
        // at: the RESULT line alone decides.
        for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
            const QList<QByteArray> parts = line.split(' ');
            if (parts.size() == 6 && parts.at(0) == "RESULT")
                return Sample{parts.at(1).toDouble(), parts.at(2).toDouble(), parts.at(3).toDouble(),
                              parts.at(4).toInt(), parts.at(5).toInt()};
        }
        std::fprintf(stderr, "%s: no result\n%s", qPrintable(side), child.readAllStandardError().constData());
        return std::nullopt;
    };

    // A failure is counted and the rest still runs; the count only decides the exit code at the
    // end.
    int failures = 0;
    for (const QString &name : sizes) {
        const bool full = name == u"1080";
        const QSize video = full ? QSize(1920, 1080) : QSize(1280, 720);
        const QSize window = full ? QSize(1920, 1080) : QSize(1280, 800);
        const QString file = makeVideo(videoDir, video);
        if (file.isEmpty()) {
            std::fprintf(stderr, "the %dx%d video could not be made\n", video.width(), video.height());
            ++failures;
            continue;
        }
        for (const QString &from : sources) {
        const QString name = QFileInfo(file).fileName();
        const QString source = from == u"http" ? httpBase + name : from == u"https" ? httpsBase + name : file;
        // With no server the base is empty and the address is just the file's name, which is how a
        // missing server is noticed here.
        if (source == name) {
            std::fprintf(stderr, "no %s server: %s left out\n", qPrintable(from), qPrintable(from));
            ++failures;
            continue;
        }
        const bool withFloor = from != u"https";
        const QString before = loadNow();
        QList<Sample> picture, floor;
        for (int round = 0; round < rounds; ++round) {
            // The sides take turns, each going first in every other round.
            QStringList order = round % 2 ? QStringList{QStringLiteral("floor"), QStringLiteral("picture")}
                                          : QStringList{QStringLiteral("picture"), QStringLiteral("floor")};
            if (!withFloor)
                order.removeAll(QStringLiteral("floor"));
            for (const QString &side : order) {
                const std::optional<Sample> s = runSide(side, source, window);
                if (!s) {
                    ++failures;
                    // A failed run is left out of the medians, so these may rest on fewer runs
                    // than the number of rounds printed.
                    continue;
                }
                (side == u"picture" ? picture : floor) << *s;
            }
        }
        std::printf("\n%dx%d video, 30 fps, from %s, in a %dx%d window; %d rounds of %.1f s; load before: %s; after: %s\n",
                    video.width(), video.height(), qPrintable(from), window.width(), window.height(), rounds, seconds,
                    qPrintable(before), qPrintable(loadNow()));
        std::printf("%-24s %9s %10s %9s %10s %8s %7s\n", "side (median)", "gui core", "proc core", "gui ms/f",
                    "proc ms/f", "shown/s", "got/s");
        const auto row = [](const char *label, const QList<Sample> &samples) {
            // A side without samples gets no row, as the floor over https, so that zeros are not
            // taken for measurements.
            if (samples.isEmpty())
                return;
            const Figures f = figuresOf(samples);
            std::printf("%-24s %9.3f %10.3f %9.2f %10.2f %8.1f %7.1f\n", label, f.guiCore, f.processCore,
                        f.guiPerFrame, f.processPerFrame, f.shownPerSecond, f.receivedPerSecond);
        };
        row("lesson pane (libmpv)", picture);
        row("QVideoWidget (floor)", floor);
        if (!picture.isEmpty() && !floor.isEmpty()) {
            const Figures p = figuresOf(picture);
            const Figures f = figuresOf(floor);
            // Ratios of the medians: 0.30 cores beside a floor of 0.20 print 1.50. A floor of 0
            // prints 0 instead of dividing by it.
            std::printf("process / floor: %.2f; shown / floor: %.2f\n", f.processCore > 0 ? p.processCore / f.processCore : 0,
                        f.shownPerSecond > 0 ? p.shownPerSecond / f.shownPerSecond : 0);
        }
        std::fflush(stdout);
        }
    }
    // Asked to end first and killed after 5 s. This comes before the return because the temporary
    // folders nginx serves from are removed there.
    if (nginx.state() != QProcess::NotRunning) {
        nginx.terminate();
        if (!nginx.waitForFinished(5000)) {
            nginx.kill();
            nginx.waitForFinished();
        }
    }
    // Running only if it was started here; a display that was already in the environment is left
    // alone.
    if (xvfb.state() != QProcess::NotRunning) {
        xvfb.terminate();
        if (!xvfb.waitForFinished(5000)) {
            xvfb.kill();
            xvfb.waitForFinished();
        }
    }
    return failures ? 1 : 0;
}

// The value of the first "name=value" argument, or an empty string. The equals sign is part of the
// match, so a longer option with the same beginning is not taken for this one.
QString option(const QStringList &args, const QString &name)
{
    for (const QString &arg : args)
        if (arg.startsWith(name + u'='))
            return arg.mid(name.size() + 1);
    return {};
}

} // namespace

// One program in two roles: with --child it plays and measures one side, and without it it is the
// parent that starts such children.
int main(int argc, char **argv)
{
    Bench::tuneAsTheApp(); // as the app starts
    // Copied before gst_init and the application object, which both may take options of their own
    // out of argv.
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    const QString side = option(args, QStringLiteral("--child"));
    if (side.isEmpty()) {
        gst_init(&argc, &argv); // the videos are made with GStreamer
        // Without a GUI, so the parent can run where there is no display yet and start one.
        QCoreApplication app(argc, argv);
        return runParent(args);
    }
    QApplication app(argc, argv);
    Shell::installMediaLook(); // as the program does
    // Has to follow the QApplication, whose constructor sets the locale from the environment.
    // libmpv needs the C numeric locale, and with a decimal comma the parent could not read the
    // numbers of the RESULT line.
    std::setlocale(LC_NUMERIC, "C"); // as app/main.cpp does
    // The run's authority is trusted by the engine and by the look at an
    // https address before it (the program's own transfers), as a system
    // store would be by both.
    if (const QString ca = option(args, QStringLiteral("--ca")); !ca.isEmpty()) {
        // Added to the default authorities, not put in their place, and set before runChild makes
        // the player and opens the address.
        QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
        conf.addCaCertificates(QSslCertificate::fromPath(ca));
        QSslConfiguration::setDefaultConfiguration(conf);
        Platform::MediaPlayer::setCaFile(ca);
    }
    const QStringList window = option(args, QStringLiteral("--window")).split(u'x');
    // "1280x720" splits into two parts; a missing or malformed option falls back to 1280x800.
    const QSize size = window.size() == 2 ? QSize(window.at(0).toInt(), window.at(1).toInt()) : QSize(1280, 800);
    return runChild(side, option(args, QStringLiteral("--file")), size,
                    option(args, QStringLiteral("--warmup")).toDouble(),
                    option(args, QStringLiteral("--seconds")).toDouble());
}
