// A log-out's SIGTERM, Ctrl+C and a closed terminal end a real client process
// the normal way: the cache writes still waiting in their deferral land, and
// the temporaries an earlier kill left in the cache folder are gone.
#include "Await.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>

namespace {

const int kHangGuardMs = TestSupport::deadlineMs();

TEST(QuitSignals, ARealProcessEndedBySignalWritesItsDeferredCachesAndClearsLeftovers)
{
    const struct {
        const char *name;
        int signal;
    } cases[] = {{"SIGTERM", SIGTERM}, {"SIGINT", SIGINT}, {"SIGHUP", SIGHUP}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A new home for each signal, so files written in one round cannot satisfy the checks of
        // the next.
        QTemporaryDir home;
        ASSERT_TRUE(home.isValid());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/data"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/config"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        const QString runtime = home.path() + QStringLiteral("/runtime");
        ASSERT_TRUE(QDir().mkpath(runtime));
        // Qt expects the runtime directory to be accessible to its owner alone.
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);

        // What a kill in the middle of a write left, beside files that are not ours to remove.
        const QString folder = home.path() + QStringLiteral("/data/LumeraTests/lumera-quit-child/LumeraMac");
        ASSERT_TRUE(QDir().mkpath(folder));
        // The removable names are a dot, the cache file's name and six more characters. In the
        // next list ".threads.json.toolong7" ends in eight, so it must survive although it looks
        // alike.
        const QStringList leftovers{QStringLiteral(".clients.json.aB3xYz"), QStringLiteral(".threads.json.000000")};
        const QStringList kept{QStringLiteral("notes.txt"), QStringLiteral(".hidden"), QStringLiteral(".threads.json.toolong7")};
        for (const QString &name : leftovers + kept) {
            QFile f(folder + QLatin1Char('/') + name);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("[{\"id\":\"x\"}]");
        }

        QProcess child;
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QStringLiteral(LUMERA_QUIT_CHILD), {});
        ASSERT_TRUE(child.waitForStarted(kHangGuardMs));
        QByteArray said;
        // The line may arrive in pieces, so reading goes on until its end, or until nothing comes
        // within the time limit.
        while (!said.contains('\n') && child.waitForReadyRead(kHangGuardMs))
            said += child.readAllStandardOutput();
        ASSERT_TRUE(said.startsWith("ready ")) << said.toStdString();
        // Skips the six characters of "ready " and confirms that the child uses the very folder
        // where the leftovers were put; otherwise their absence would prove nothing.
        EXPECT_EQ(QString::fromUtf8(said.mid(6).trimmed()), folder);
        const QString cache = folder + QStringLiteral("/clients.json");
        // The child defers its write by ten minutes. A file that is missing now and present after
        // the exit can only have been written by the quit.
        ASSERT_FALSE(QFile::exists(cache)) << "still waiting in the deferral";

        // Sent only after "ready", which the child prints once its signal handling is set up and
        // the write is scheduled. An earlier signal could end it in the default way.
        ASSERT_EQ(::kill(pid_t(child.processId()), c.signal), 0);
        ASSERT_TRUE(child.waitForFinished(kHangGuardMs));
        // A process killed by the signal's default action would be reported as CrashExit, so this
        // shows that the event loop ended and main returned.
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(child.exitCode(), 0);

        QFile written(cache);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly)) << "the deferred write landed at the quit";
        // Looks for the id of the client that the child scheduled, so an empty or truncated file
        // does not pass.
        EXPECT_TRUE(written.readAll().contains("\"c1\""));
        for (const QString &name : leftovers)
            EXPECT_FALSE(QFile::exists(folder + QLatin1Char('/') + name)) << name.toStdString();
        for (const QString &name : kept)
            EXPECT_TRUE(QFile::exists(folder + QLatin1Char('/') + name)) << name.toStdString();
    }
}

} // namespace
