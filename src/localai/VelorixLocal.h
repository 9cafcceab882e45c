#pragma once

// Runs the staff member's own command-line AI tool ("claude") as a child
// process: one prompt made of a system part and a user part in, the tool's
// text answer out. Every failure is one RunError with a Russian message.
//
// Nothing is kept between runs: the tool is looked up anew (the configured
// path, else the user's login shell, else a few fixed places) and the model
// name read again each time.

#include "base/Error.h"

#include <QCoroTask>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <optional>

namespace LocalAI {

struct RunResult {
    QString text;   // the answer, trimmed; never empty
    QString model;  // the model name in effect when the run ended
};

class RunError : public Lumera::Error {
public:
    enum class Kind { cliNotFound, launchFailed, failed, emptyOutput };

    static RunError cliNotFound(const QString &tool);
    static RunError launchFailed(const QString &description);
    static RunError failed(int status, const QString &errorText);
    static RunError emptyOutput();

    Kind kind() const noexcept { return m_kind; }
    int exitStatus() const noexcept { return m_status; }
    const QString &errorText() const noexcept { return m_errorText; }

private:
    RunError(Kind kind, QString description, int status = 0, QString errorText = QString());
    Kind m_kind;
    int m_status;
    QString m_errorText;
};

// The answer expected is one JSON object of advice: far below this. What the
// tool writes past it is not kept, the tool is stopped and the run fails.
inline constexpr qint64 kMaxToolOutputBytes = 4 * 1024 * 1024;
// Of the tool's error stream only the start is kept (the message shows 400
// characters); the rest is read and dropped, so the tool never blocks on it.
inline constexpr qint64 kMaxToolErrorBytes = 64 * 1024;

// Where and how a run happens. The defaults are the real ones; tests replace
// the home folder, the environment, the candidates and the waits.
struct RunnerEnvironment {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    QString home;              // the user's home folder (QDir::homePath() when empty)
    QString workingDirectory;  // the user's temporary folder (QDir::tempPath() when empty)
    // A path given by the deployment ([LocalAI] command): used instead of the lookup.
    QString configuredPath;
    // The fixed places tried after the login shell; candidatePaths(home) when unset.
    std::optional<QStringList> candidates;
    std::chrono::milliseconds grace{5000};          // terminate request → kill
    std::chrono::milliseconds shellTimeLimit{10000}; // a login shell that never ends is killed
    qint64 maxOutputBytes = kMaxToolOutputBytes;     // the tool's answer beyond this stops the run
    // The model name ("velorix.localModel", else "claude-opus-5"); read at start and end of a run.
    std::function<QString()> model;

    // The real environment: the process's own, the configured path from
    // Lumera::Config and the model from the user settings.
    static RunnerEnvironment system();
};

namespace Velorix {

inline constexpr auto kToolName = "claude";
inline constexpr auto kDefaultModel = "claude-opus-5";
inline constexpr auto kModelKey = "velorix.localModel";
inline constexpr auto kPathPrefix = "/opt/homebrew/bin:/usr/local/bin:/usr/bin:/bin";
// Linux refuses a single argument of this many bytes or more (MAX_ARG_STRLEN, with its NUL).
inline constexpr qsizetype kMaxArgumentBytes = 128 * 1024;

// The fixed places, in the order they are tried.
QStringList candidatePaths(const QString &home);
// The whole prompt: system, separator, user, suffix.
QString composePrompt(const QString &system, const QString &user);
// The six arguments the tool gets.
QStringList arguments(const QString &prompt, const QString &model);
// The child's environment: PATH gets the fixed prefix.
QProcessEnvironment childEnvironment(QProcessEnvironment environment);
// The model name stored under "velorix.localModel" in the user settings, or the default.
QString settingsModel();

// The tool's location as the login shell reports it ("$SHELL -l -c 'command -v name'").
QCoro::Task<std::optional<QString>> resolveViaLoginShell(QString name, RunnerEnvironment environment);
// The login shell's answer, else the first executable candidate.
QCoro::Task<std::optional<QString>> resolveCLI(RunnerEnvironment environment);
// Runs the tool; throws RunError only. `timeout`: seconds until the tool is
// asked to stop (and killed after the grace period).
QCoro::Task<RunResult> run(QString system, QString user, double timeout, RunnerEnvironment environment);

} // namespace Velorix

} // namespace LocalAI
