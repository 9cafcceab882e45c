// The local AI runner against small tool scripts written into a temporary home.
#include "localai/VelorixLocal.h"

#include "Await.h"
#include "base/Graphemes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>

using namespace LocalAI;
using TestSupport::await;

namespace {

// A temporary folder that plays the user's home. QTemporaryDir deletes it with the object, so a
// Home must outlive the runs that use its scripts.
class Home {
public:
    Home() { EXPECT_TRUE(m_dir.isValid()); }
    QString path() const { return m_dir.path(); }

    // Writes a script (made executable unless told otherwise) and returns its path.
    QString script(const QString &relative, const QByteArray &body, bool executable = true) const
    {
        const QString file = path() + QLatin1Char('/') + relative;
        // Creates parent folders too, so nested places such as .claude/local/claude can be given
        // as they are.
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile f(file);
        // WriteOnly truncates an existing file, which lets the loops below rewrite one script name
        // with a new body for each case.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\n" + body);
        // Closing flushes the text and releases the write handle. Linux refuses to execute a file
        // that is still open for writing.
        f.close();
        QFile::Permissions perms = QFile::ReadOwner | QFile::WriteOwner;
        if (executable)
            perms |= QFile::ExeOwner;
        f.setPermissions(perms);
        return file;
    }

    // An environment whose login shell prints `shellOutput` (nothing: silent).
    RunnerEnvironment environment(const QByteArray &shellOutput = QByteArray()) const
    {
        RunnerEnvironment env;
        env.home = path();
        env.workingDirectory = path();
        // Kept short because the tests with tools that ignore the stop request have to wait it out
        // before the kill.
        env.grace = std::chrono::milliseconds(300);
        env.shellTimeLimit = std::chrono::milliseconds(3000);
        env.model = [] { return QStringLiteral("test-model"); };
        // Built from nothing instead of copied from the system, so the PATH and SHELL of the
        // machine running the tests do not leak in.
        QProcessEnvironment pe;
        pe.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
        pe.insert(QStringLiteral("HOME"), path());
        // This shell ignores its arguments and prints one fixed line. The text is placed inside
        // single quotes, so shellOutput must not contain a single quote.
        const QString shell = script(QStringLiteral("shell.sh"), shellOutput.isEmpty()
                                                                    ? QByteArray("exit 0\n")
                                                                    : "printf '%s\\n' '" + shellOutput + "'\n");
        pe.insert(QStringLiteral("SHELL"), shell);
        env.environment = pe;
        env.candidates = Velorix::candidatePaths(path());
        return env;
    }

private:
    QTemporaryDir m_dir;
};

// Recovers the typed error from the stored exception. The outcome must hold an error, since
// rethrowing a null exception_ptr is undefined; an exception of another type passes through to the
// test.
RunError runError(const TestSupport::Outcome<RunResult> &outcome)
{
    try {
        std::rethrow_exception(outcome.error);
    } catch (const RunError &e) {
        return e;
    }
}

} // namespace

TEST(VelorixLookup, FixedPlacesInOrder)
{
    // The order is part of the contract, because the lookup takes the first usable place. The home
    // folder is put into three of the five paths.
    EXPECT_EQ(Velorix::candidatePaths(QStringLiteral("/home/u")),
              (QStringList{"/home/u/.npm-global/bin/claude", "/opt/homebrew/bin/claude", "/usr/local/bin/claude",
                           "/home/u/.claude/local/claude", "/home/u/.local/bin/claude"}));
}

TEST(VelorixLookup, LoginShellAnswerIsTrimmedAndTaken)
{
    Home home;
    // The two trailing spaces and the newline from printf must go. No file exists at this path, so
    // the test also shows that the shell's answer is not checked against the disk.
    RunnerEnvironment env = home.environment("/somewhere/claude  ");
    auto found = await(Velorix::resolveCLI(env));
    ASSERT_TRUE(found.ok());
    EXPECT_EQ(found.value->value_or(QString()), QStringLiteral("/somewhere/claude"));
}

TEST(VelorixLookup, LoginShellGetsExactlyTheCommand)
{
    Home home;
    RunnerEnvironment env = home.environment();
    const QString argsFile = home.path() + QStringLiteral("/shell-args");
    // Writes one argument per line to a file and prints nothing, so the lookup sees a silent shell
    // while the test can read what it was given.
    env.environment.insert(QStringLiteral("SHELL"),
                           home.script(QStringLiteral("record.sh"),
                                       "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + argsFile.toUtf8() + "'\n"));
    auto found = await(Velorix::resolveViaLoginShell(QStringLiteral("claude"), env));
    ASSERT_TRUE(found.ok());
    // A silent shell is a successful lookup with an empty answer, not an error: the outcome is ok
    // and the optional inside it is unset.
    EXPECT_FALSE(found.value->has_value());
    QFile f(argsFile);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The command arrives as one argument after -c. Had it been split, the three words would stand
    // on separate lines.
    EXPECT_EQ(f.readAll(), QByteArray("-l\n-c\ncommand -v claude\n"));
}

TEST(VelorixLookup, SilentShellFallsBackAndSkipsNonExecutables)
{
    struct Case {
        const char *name;
        QStringList executables;  // candidate indexes present and executable
        QStringList plainFiles;   // present but not executable
        int expected;             // index into the candidates, -1: none
    };
    // In the third case c0 exists without the execute bit and c1 is missing, so the search passes
    // both and settles on c2. In the fourth, c0 and c4 both qualify and the earlier one wins.
    const QList<Case> cases = {
        {"none anywhere", {}, {}, -1},
        {"only the third", {"2"}, {}, 2},
        {"first not executable", {"2"}, {"0"}, 2},
        {"first and last", {"0", "4"}, {}, 0},
        {"only a plain file", {}, {"1"}, -1},
    };
    for (const Case &c : cases) {
        Home home;
        RunnerEnvironment env = home.environment();
        QStringList candidates;
        for (int i = 0; i < 5; ++i)
            candidates << home.path() + QStringLiteral("/c%1/claude").arg(i);
        // Replaces the fixed places with five folders in the temporary home, so a tool installed
        // on the machine cannot change the result.
        env.candidates = candidates;
        for (const QString &i : c.executables)
            home.script(QStringLiteral("c%1/claude").arg(i), "exit 0\n");
        for (const QString &i : c.plainFiles)
            home.script(QStringLiteral("c%1/claude").arg(i), "exit 0\n", false);
        auto found = await(Velorix::resolveCLI(env));
        ASSERT_TRUE(found.ok()) << c.name;
        if (c.expected < 0)
            EXPECT_FALSE(found.value->has_value()) << c.name;
        else
            EXPECT_EQ(found.value->value_or(QString()), candidates[c.expected]) << c.name;
    }
}

TEST(VelorixLookup, ShellThatNeverEndsIsBounded)
{
    Home home;
    RunnerEnvironment env = home.environment();
    env.shellTimeLimit = std::chrono::milliseconds(200);
    // With exec the sleep takes over the shell's process, so stopping that process ends the sleep
    // as well. The lookup should give up after 200 ms, not 30 s, and go on to the fixed places.
    env.environment.insert(QStringLiteral("SHELL"), home.script(QStringLiteral("slow.sh"), "exec sleep 30\n"));
    const QString tool = home.script(QStringLiteral(".local/bin/claude"), "exit 0\n");
    auto found = await(Velorix::resolveCLI(env));
    ASSERT_TRUE(found.ok());
    EXPECT_EQ(found.value->value_or(QString()), tool);
}

TEST(VelorixLookup, ConfiguredPathWins)
{
    Home home;
    // The shell has an answer of its own, so this shows that the configured path outranks it.
    RunnerEnvironment env = home.environment("/elsewhere/claude");
    env.configuredPath = home.script(QStringLiteral("tool.sh"), "exit 0\n");
    auto found = await(Velorix::resolveCLI(env));
    ASSERT_TRUE(found.ok());
    EXPECT_EQ(found.value->value_or(QString()), env.configuredPath);
    // A configured path that does not exist ends the search with nothing. The shell would still
    // answer /elsewhere/claude, but it is not used as a fallback.
    env.configuredPath = home.path() + QStringLiteral("/missing");
    found = await(Velorix::resolveCLI(env));
    ASSERT_TRUE(found.ok());
    EXPECT_FALSE(found.value->has_value());
}

TEST(VelorixRun, PassesTheArgumentsPathAndFolder)
{
    Home home;
    RunnerEnvironment env = home.environment();
    const QString out = home.path() + QStringLiteral("/seen");
    // The tool records its arguments in brackets, then its PATH and working folder, in a side
    // file. Only the JSON goes to standard output, padded with spaces to check that the answer is
    // trimmed.
    env.configuredPath = home.script(QStringLiteral("tool.sh"),
                                     "for a in \"$@\"; do printf '[%s]' \"$a\"; done > '" + out.toUtf8() + "'\n"
                                     "printf '\\n%s\\n%s' \"$PATH\" \"$(pwd)\" >> '" + out.toUtf8() + "'\n"
                                     "echo '  {\"ok\":true}  '\n");
    auto result = await(Velorix::run(QStringLiteral("sys"), QStringLiteral("usr"), 30, env));
    ASSERT_TRUE(result.ok()) << result.errorText.toStdString();
    EXPECT_EQ(result.value->text, QStringLiteral("{\"ok\":true}"));
    EXPECT_EQ(result.value->model, QStringLiteral("test-model"));
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString seen = QString::fromUtf8(f.readAll());
    // The system and user texts are joined by a ruled separator, and the demand for a single JSON
    // object is appended after them.
    const QString prompt = QStringLiteral("sys\n\n———\n\nusr\n\nВерни СТРОГО один JSON-объект по описанной схеме, "
                                          "без markdown и без пояснений до или после.");
    // The fixed folders are put in front of the inherited PATH without removing duplicates, which
    // is why /usr/bin:/bin appears twice. The canonical path is compared because pwd reports the
    // resolved folder, while a temporary directory may be reached through a symbolic link.
    EXPECT_EQ(seen.toStdString(), (QStringLiteral("[-p][") + prompt + QStringLiteral("][--model][test-model][--output-format][text]\n")
                        + QStringLiteral("/opt/homebrew/bin:/usr/local/bin:/usr/bin:/bin:/usr/bin:/bin\n")
                        + QDir(home.path()).canonicalPath()).toStdString());
}

TEST(VelorixRun, PathPrefixAloneWithoutPath)
{
    QProcessEnvironment env;
    env.insert(QStringLiteral("LANG"), QStringLiteral("C"));
    const QProcessEnvironment child = Velorix::childEnvironment(env);
    // With no PATH to extend, the prefix must not end in a colon, since an empty PATH entry means
    // the current folder. Other variables, such as LANG, pass through.
    EXPECT_EQ(child.value(QStringLiteral("PATH")), QStringLiteral("/opt/homebrew/bin:/usr/local/bin:/usr/bin:/bin"));
    EXPECT_EQ(child.value(QStringLiteral("LANG")), QStringLiteral("C"));
}

TEST(VelorixRun, Failures)
{
    // Inserted between the status and the colon when the error text speaks of login or
    // authorization. Letter case does not matter: LOGIN and Authentication both bring it up, and
    // "rate limited" does not.
    const QString hint = QStringLiteral(" — похоже, нужно выполнить вход: в терминале `claude` и авторизоваться");
    struct Case {
        const char *name;
        QByteArray body;
        RunError::Kind kind;
        QString message;
    };
    // The first two tools exit with 0, yet whitespace alone or bytes that are not valid UTF-8
    // count as no answer. In the others the status decides, and the error text is quoted
    // untrimmed: the newline from echo stays, and a silent tool leaves the message ending in a
    // colon and a space.
    const QList<Case> cases = {
        {"blank output", "printf '\\n  \\n\\n'\n", RunError::Kind::emptyOutput,
         QStringLiteral("Claude CLI вернул пустой ответ (таймаут или не выполнен вход).")},
        {"not UTF-8", "printf '\\377\\376 ok'\n", RunError::Kind::emptyOutput,
         QStringLiteral("Claude CLI вернул пустой ответ (таймаут или не выполнен вход).")},
        {"login on stderr", "echo 'Please run LOGIN again' >&2; exit 1\n", RunError::Kind::failed,
         QStringLiteral("Claude CLI завершился с ошибкой (1)") + hint + QStringLiteral(": Please run LOGIN again\n")},
        {"Auth on stderr", "printf 'Authentication expired' >&2; exit 1\n", RunError::Kind::failed,
         QStringLiteral("Claude CLI завершился с ошибкой (1)") + hint + QStringLiteral(": Authentication expired")},
        {"other error", "printf 'rate limited' >&2; exit 3\n", RunError::Kind::failed,
         QStringLiteral("Claude CLI завершился с ошибкой (3): rate limited")},
        {"silent failure", "exit 2\n", RunError::Kind::failed, QStringLiteral("Claude CLI завершился с ошибкой (2): ")},
    };
    for (const Case &c : cases) {
        Home home;
        RunnerEnvironment env = home.environment();
        env.configuredPath = home.script(QStringLiteral("tool.sh"), c.body);
        auto result = await(Velorix::run(QStringLiteral("s"), QStringLiteral("u"), 30, env));
        // Must hold before runError is called, which needs a stored exception to rethrow.
        ASSERT_TRUE(result.finished && result.error) << c.name;
        const RunError e = runError(result);
        EXPECT_EQ(e.kind(), c.kind) << c.name;
        EXPECT_EQ(e.description(), c.message) << c.name;
    }
}

TEST(VelorixRun, ErrorExcerptIsFirst400Characters)
{
    Home home;
    RunnerEnvironment env = home.environment();
    // 1000 Cyrillic letters: 2000 bytes, 1000 characters.
    env.configuredPath = home.script(QStringLiteral("tool.sh"), "i=0; while [ $i -lt 1000 ]; do printf 'ж' >&2; i=$((i+1)); done; exit 1\n");
    auto result = await(Velorix::run(QStringLiteral("s"), QStringLiteral("u"), 30, env));
    ASSERT_TRUE(result.error);
    // The excerpt is cut by characters, not bytes: 400 bytes would hold only 200 of these two-byte
    // letters. The colon in front proves that nothing beyond the 400 is kept.
    EXPECT_TRUE(runError(result).description().endsWith(QStringLiteral(": ") + QString(400, QChar(0x436))));
    // An e with a combining accent counts as one character, so the first two take four code units
    // and no accent is separated from its letter.
    EXPECT_EQ(Lumera::firstGraphemes(QStringLiteral("e\u0301e\u0301e"), 2), QStringLiteral("e\u0301e\u0301"));
}

TEST(VelorixRun, NotFoundAndLaunchFailed)
{
    Home home;
    RunnerEnvironment env = home.environment();
    // No configured path, a silent shell and no tool in the fixed places: the run fails with its
    // own kind, distinct from a tool that was found but would not start.
    auto missing = await(Velorix::run(QStringLiteral("s"), QStringLiteral("u"), 30, env));
    ASSERT_TRUE(missing.error);
    EXPECT_EQ(runError(missing).kind(), RunError::Kind::cliNotFound);
    EXPECT_EQ(missing.errorText, QStringLiteral("Claude CLI не найден (claude). Установите Claude Code или проверьте PATH."));

    // The login shell's answer is taken as it is, even when it is no program.
    RunnerEnvironment aliased = home.environment("claude: aliased to npx claude");
    auto launch = await(Velorix::run(QStringLiteral("s"), QStringLiteral("u"), 30, aliased));
    ASSERT_TRUE(launch.error);
    EXPECT_EQ(runError(launch).kind(), RunError::Kind::launchFailed);
    EXPECT_TRUE(launch.errorText.startsWith(QStringLiteral("Не удалось запустить Claude CLI: "))) << launch.errorText.toStdString();
}

// Stopped by the watchdog, the tool fails like any other: with the status it
// ended with and its own error text.
TEST(VelorixRun, TimeoutTerminatesThenKillsAndFailsWithTheStatus)
{
    Home home;
    RunnerEnvironment env = home.environment();
    struct Case {
        const char *name;
        QByteArray body;
        int status;
        const char *errors;
    };
    // The status is the signal number when a signal ended the tool (15 for TERM, 9 for KILL) and
    // the exit code when it left by itself, as with 3. The third script sleeps in the background
    // and waits, because a shell runs its trap at once during wait but only after a foreground
    // command has ended.
    const Case cases[] = {
        // Stops on TERM (plain sleep dies by the signal).
        {"stops on the request", "exec sleep 30\n", 15, ""},
        {"ignores the request, killed after the grace", "trap '' TERM\nsleep 30 & wait; sleep 30\n", 9, ""},
        {"leaves with an error of its own on the request",
         "trap 'echo \"прервано\" >&2; exit 3' TERM\nsleep 30 & wait\n", 3, "прервано\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        env.configuredPath = home.script(QStringLiteral("slow.sh"), c.body);
        // The limit is 0.2 s and the grace 300 ms, so a tool that ignores TERM is killed after
        // roughly half a second.
        auto out = await(Velorix::run(QStringLiteral("s"), QStringLiteral("u"), 0.2, env));
        ASSERT_TRUE(out.error);
        EXPECT_EQ(runError(out).kind(), RunError::Kind::failed);
        EXPECT_EQ(runError(out).exitStatus(), c.status);
        EXPECT_EQ(runError(out).errorText(), QString::fromUtf8(c.errors));
        EXPECT_EQ(out.errorText, QStringLiteral("Claude CLI завершился с ошибкой (%1): %2")
                                     .arg(c.status)
                                     .arg(QString::fromUtf8(c.errors)));
    }

    // A tool that catches the request and leaves with 0 and an answer is a success.
    env.configuredPath = home.script(QStringLiteral("polite.sh"),
                                     "trap 'echo answer; exit 0' TERM\nsleep 30 & wait\n");
    // The expired limit is not a failure in itself; the status the tool ends with decides.
    auto polite = await(Velorix::run(QStringLiteral("s"), QStringLiteral("u"), 0.2, env));
    ASSERT_TRUE(polite.ok()) << polite.errorText.toStdString();
    EXPECT_EQ(polite.value->text, QStringLiteral("answer"));
}

TEST(VelorixRun, HugeOutputOnBothStreams)
{
    Home home;
    RunnerEnvironment env = home.environment();
    // One MiB on each stream is far more than a pipe holds. A runner that read one stream to its
    // end before the other would leave the tool blocked, so both must be drained together. The
    // final wait keeps the script alive until its background writer is done.
    env.configuredPath = home.script(QStringLiteral("loud.sh"),
                                     "head -c 1048576 /dev/zero | tr '\\0' 'a' >&2 &\n"
                                     "head -c 1048576 /dev/zero | tr '\\0' 'b'\nwait\n");
    auto result = await(Velorix::run(QStringLiteral("s"), QStringLiteral("u"), 30, env));
    ASSERT_TRUE(result.ok()) << result.errorText.toStdString();
    // Only standard output forms the answer; the equally large error text is dropped on success.
    EXPECT_EQ(result.value->text.size(), 1048576);
}

// Past the cap the tool is stopped and the run fails with the status the
// runner gave it and a text saying the answer was too long.
TEST(VelorixRun, OutputPastTheCapStopsTheToolAndFails)
{
    Home home;
    RunnerEnvironment env = home.environment();
    // Lowered from the default, which is checked at the end of this test, so that less data is
    // enough to pass it.
    env.maxOutputBytes = 1024 * 1024;
    struct Case {
        const char *name;
        QByteArray body;
        std::optional<int> status; // unset: whichever came first, the tool's own end or the stop
    };
    // With exec, the TERM reaches yes itself, giving 15. An ignored signal stays ignored across
    // exec, so the second tool survives TERM and ends with 9. The third writes 1048577 bytes, one
    // more than the cap, and may finish before the stop arrives, so its status is left open.
    const Case cases[] = {
        {"endless", "exec yes aaaaaaaaaaaaaaaa\n", 15},
        {"ignores the stop, killed after the grace", "trap '' TERM\nexec yes aaaaaaaaaaaaaaaa\n", 9},
        {"ends, but too much", "head -c 1048577 /dev/zero | tr '\\0' 'a'\n", std::nullopt},
        {"too much, then an error", "head -c 3000000 /dev/zero | tr '\\0' 'a'; exit 1\n", std::nullopt},
    };
    const QString tooLong = QStringLiteral("ответ слишком длинный (больше 1 МБ), Claude CLI остановлен.");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        env.configuredPath = home.script(QStringLiteral("loud.sh"), c.body);
        auto out = await(Velorix::run(QStringLiteral("s"), QStringLiteral("u"), 30, env));
        ASSERT_TRUE(out.finished);
        ASSERT_TRUE(out.error);
        const RunError error = runError(out);
        EXPECT_EQ(error.kind(), RunError::Kind::failed);
        // The third tool can end with 0 by itself, yet an answer that is too long must not be
        // reported with a success status.
        EXPECT_NE(error.exitStatus(), 0);
        if (c.status) {
            EXPECT_EQ(error.exitStatus(), *c.status);
        }
        // The tool's own error text gives way to this explanation, whichever way the tool ended.
        EXPECT_EQ(error.errorText(), tooLong);
        EXPECT_EQ(out.errorText, QStringLiteral("Claude CLI завершился с ошибкой (%1): ").arg(error.exitStatus()) + tooLong);
    }
    // Exactly the cap is an answer.
    env.configuredPath = home.script(QStringLiteral("loud.sh"), "head -c 1048576 /dev/zero | tr '\\0' 'a'\n");
    auto fits = await(Velorix::run(QStringLiteral("s"), QStringLiteral("u"), 30, env));
    ASSERT_TRUE(fits.ok()) << fits.errorText.toStdString();
    EXPECT_EQ(fits.value->text.size(), 1048576);
    EXPECT_EQ(kMaxToolOutputBytes, 4 * 1024 * 1024);
}

// A tool that floods its error stream and then fails is reported with its
// own status and the start of its text: the runner keeps draining the stream
// past what it keeps, so the tool never waits on a full pipe for the watchdog.
TEST(VelorixRun, AFloodedErrorStreamKeepsItsStartAndTheToolsOwnStatus)
{
    Home home;
    RunnerEnvironment env = home.environment();
    struct Case {
        const char *name;
        QByteArray body;
    };
    // Each tool writes far more to its error stream than is kept, then exits with 4. In the last
    // case the 300000 bytes of normal output stay below the default cap, so only the error stream
    // overflows and the tool is not stopped for its answer.
    const Case cases[] = {
        {"one write", "head -c 5000000 /dev/zero | tr '\\0' 'e' >&2; exit 4\n"},
        {"line by line, then more output", "yes eeeeeeeeeeeeeee | head -c 3000000 >&2; echo done; exit 4\n"},
        {"both streams at once",
         "head -c 3000000 /dev/zero | tr '\\0' 'e' >&2 &\nhead -c 300000 /dev/zero | tr '\\0' 'o'\nwait; exit 4\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        env.configuredPath = home.script(QStringLiteral("noisy.sh"), c.body);
        // The watchdog would stop a blocked tool long before the hang guard.
        auto out = await(Velorix::run(QStringLiteral("s"), QStringLiteral("u"), 20, env));
        ASSERT_TRUE(out.error);
        const RunError error = runError(out);
        EXPECT_EQ(error.kind(), RunError::Kind::failed);
        EXPECT_EQ(error.exitStatus(), 4);
        // The text is plain ASCII, so its length in characters equals the byte limit.
        EXPECT_EQ(error.errorText().size(), kMaxToolErrorBytes);
        EXPECT_TRUE(error.errorText().startsWith(QStringLiteral("eeee")));
        EXPECT_TRUE(out.errorText.startsWith(QStringLiteral("Claude CLI завершился с ошибкой (4): eeee")));
    }
}

TEST(VelorixRun, PromptLengthLimit)
{
    Home home;
    RunnerEnvironment env = home.environment();
    // The prompt is the second argument, after -p. wc -c counts bytes, the unit the limit is
    // expressed in.
    env.configuredPath = home.script(QStringLiteral("len.sh"), "printf '%s' \"$2\" | wc -c\n");
    // Composing two empty texts leaves just the separator and the closing instruction. Their size
    // is taken in UTF-8 because Cyrillic letters need two bytes each there.
    const qsizetype overhead = Velorix::composePrompt(QString(), QString()).toUtf8().size();
    // The largest prompt one argument can carry (its NUL makes 128 KiB) goes through.
    const QString fits(Velorix::kMaxArgumentBytes - 1 - overhead, QLatin1Char('x'));
    auto ok = await(Velorix::run(QString(), fits, 30, env));
    ASSERT_TRUE(ok.ok()) << ok.errorText.toStdString();
    // Filler, separator and instruction add up to 131071 bytes, and the terminating NUL brings the
    // argument to exactly 131072.
    EXPECT_EQ(ok.value->text.toLongLong(), Velorix::kMaxArgumentBytes - 1);

    // One more single-byte letter makes 131072 bytes without the NUL, and the run is refused as a
    // launch failure whose message gives both numbers.
    const QString tooLong = fits + QLatin1Char('x');
    auto refused = await(Velorix::run(QString(), tooLong, 30, env));
    ASSERT_TRUE(refused.error);
    EXPECT_EQ(runError(refused).kind(), RunError::Kind::launchFailed);
    EXPECT_EQ(refused.errorText, QStringLiteral("Не удалось запустить Claude CLI: задание слишком длинное для одного "
                                                "аргумента командной строки (131072 байт, можно не больше 131071)."));
}

TEST(VelorixLookup, WithoutShellVariableTheDefaultShellIsAsked)
{
    Home home;
    RunnerEnvironment env = home.environment();
    env.environment.remove(QStringLiteral("SHELL"));
    // Whatever /bin/zsh says here (it may not exist), the lookup ends and
    // falls back to the fixed places.
    const QString tool = home.script(QStringLiteral(".claude/local/claude"), "exit 0\n");
    auto found = await(Velorix::resolveCLI(env));
    ASSERT_TRUE(found.ok());
    // The found path can be predicted only where there is no /bin/zsh. Elsewhere that shell may
    // give an answer of its own, so the test asks only that the lookup completes.
    if (!QFileInfo::exists(QStringLiteral("/bin/zsh"))) {
        EXPECT_EQ(found.value->value_or(QString()), tool);
    }
}
