#include "localai/VelorixLocal.h"

#include "base/Config.h"
#include "base/Graphemes.h"

#include <QCoroProcess>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QSettings>
#include <QStringDecoder>
#include <QTimer>
#include <memory>

namespace LocalAI {

namespace {

const QString kSignInHint = QStringLiteral(" — похоже, нужно выполнить вход: в терминале `claude` и авторизоваться");

// Strict UTF-8: bytes that do not decode give nothing.
std::optional<QString> decodeUtf8(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// White space and line breaks at both ends.
QString trimmedText(const QString &text)
{
    return text.trimmed();
}

QString homeOf(const RunnerEnvironment &env)
{
    return env.home.isEmpty() ? QDir::homePath() : env.home;
}

QString modelOf(const RunnerEnvironment &env)
{
    return env.model ? env.model() : Velorix::settingsModel();
}

bool isExecutableFile(const QString &path)
{
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}

// Asks a running process to stop, and kills it when it is still running
// after the grace period. The timers belong to the process.
void stopProcess(QProcess *process, std::chrono::milliseconds grace)
{
    if (process->state() == QProcess::NotRunning)
        return;
    process->terminate();
    QPointer<QProcess> guarded(process);
    QTimer::singleShot(grace, process, [guarded] {
        if (guarded && guarded->state() != QProcess::NotRunning)
            guarded->kill();
    });
}

// What a run read of the tool's streams.
struct Captured {
    QByteArray output;
    QByteArray errors;
    bool errorsFull = false;
    bool tooLarge = false;
};

// The terminate request the runner sends, as the status of a tool it stopped.
constexpr int kTerminateSignal = 15;

// Waits until the process has ended (its output is read by QProcess meanwhile).
QCoro::Task<void> waitForEnd(QProcess &process)
{
    while (process.state() != QProcess::NotRunning)
        co_await qCoro(process).waitForFinished(std::chrono::milliseconds(60000));
}

} // namespace

// ---- RunError

RunError::RunError(Kind kind, QString description, int status, QString errorText)
    : Lumera::Error(std::move(description)), m_kind(kind), m_status(status), m_errorText(std::move(errorText))
{
}

RunError RunError::cliNotFound(const QString &tool)
{
    return RunError(Kind::cliNotFound,
                    QStringLiteral("Claude CLI не найден (%1). Установите Claude Code или проверьте PATH.").arg(tool));
}

RunError RunError::launchFailed(const QString &description)
{
    return RunError(Kind::launchFailed, QStringLiteral("Не удалось запустить Claude CLI: ") + description);
}

RunError RunError::failed(int status, const QString &errorText)
{
    const QString lower = errorText.toLower();
    const bool signIn = lower.contains(QLatin1String("login")) || lower.contains(QLatin1String("auth"));
    QString text = QStringLiteral("Claude CLI завершился с ошибкой (") + QString::number(status) + QLatin1Char(')');
    if (signIn)
        text += kSignInHint;
    text += QStringLiteral(": ") + Lumera::firstGraphemes(errorText, 400);
    return RunError(Kind::failed, text, status, errorText);
}

RunError RunError::emptyOutput()
{
    return RunError(Kind::emptyOutput, QStringLiteral("Claude CLI вернул пустой ответ (таймаут или не выполнен вход)."));
}

// ---- environment

RunnerEnvironment RunnerEnvironment::system()
{
    RunnerEnvironment env;
    env.configuredPath = Lumera::Config::instance().localAICommand;
    return env;
}

namespace Velorix {

QStringList candidatePaths(const QString &home)
{
    return {home + QStringLiteral("/.npm-global/bin/claude"), QStringLiteral("/opt/homebrew/bin/claude"),
            QStringLiteral("/usr/local/bin/claude"), home + QStringLiteral("/.claude/local/claude"),
            home + QStringLiteral("/.local/bin/claude")};
}

QString composePrompt(const QString &system, const QString &user)
{
    static const QString separator = QStringLiteral("\n\n\u2014\u2014\u2014\n\n");
    static const QString suffix = QStringLiteral(
        "\n\nВерни СТРОГО один JSON-объект по описанной схеме, без markdown и без пояснений до или после.");
    return system + separator + user + suffix;
}

QStringList arguments(const QString &prompt, const QString &model)
{
    return {QStringLiteral("-p"), prompt, QStringLiteral("--model"), model, QStringLiteral("--output-format"),
            QStringLiteral("text")};
}

QProcessEnvironment childEnvironment(QProcessEnvironment environment)
{
    const QString prefix = QString::fromLatin1(kPathPrefix);
    const QString path = environment.value(QStringLiteral("PATH"));
    environment.insert(QStringLiteral("PATH"),
                       environment.contains(QStringLiteral("PATH")) ? prefix + QLatin1Char(':') + path : prefix);
    return environment;
}

QString settingsModel()
{
    const QVariant stored = QSettings().value(QString::fromLatin1(kModelKey));
    return stored.isValid() ? stored.toString() : QString::fromLatin1(kDefaultModel);
}

QCoro::Task<std::optional<QString>> resolveViaLoginShell(QString name, RunnerEnvironment environment)
{
    QString shell = environment.environment.value(QStringLiteral("SHELL"));
    if (!environment.environment.contains(QStringLiteral("SHELL")))
        shell = QStringLiteral("/bin/zsh");
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(environment.environment);
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    process->setProgram(shell);
    process->setArguments({QStringLiteral("-l"), QStringLiteral("-c"), QStringLiteral("command -v ") + name});
    process->start();
    if (!process->waitForStarted(30000))
        co_return std::nullopt;
    // A shell that never ends is stopped at the limit (its answer then is whatever it printed).
    QTimer limit;
    limit.setSingleShot(true);
    QProcess *raw = process.get();
    QObject::connect(&limit, &QTimer::timeout, raw, [raw] { raw->kill(); });
    limit.start(environment.shellTimeLimit);
    co_await waitForEnd(*process);
    limit.stop();
    const std::optional<QString> decoded = decodeUtf8(process->readAllStandardOutput());
    if (!decoded)
        co_return std::nullopt;
    const QString answer = trimmedText(*decoded);
    if (answer.isEmpty())
        co_return std::nullopt;
    co_return answer;
}

QCoro::Task<std::optional<QString>> resolveCLI(RunnerEnvironment environment)
{
    if (!environment.configuredPath.isEmpty())
        co_return isExecutableFile(environment.configuredPath) ? std::optional<QString>(environment.configuredPath)
                                                                : std::nullopt;
    if (std::optional<QString> viaShell = co_await resolveViaLoginShell(QString::fromLatin1(kToolName), environment))
        co_return viaShell;
    const QStringList candidates = environment.candidates.value_or(candidatePaths(homeOf(environment)));
    for (const QString &path : candidates)
        if (isExecutableFile(path))
            co_return path;
    co_return std::nullopt;
}

QCoro::Task<RunResult> run(QString system, QString user, double timeout, RunnerEnvironment environment)
{
    const std::optional<QString> tool = co_await resolveCLI(environment);
    if (!tool)
        throw RunError::cliNotFound(QString::fromLatin1(kToolName));

    const QString prompt = composePrompt(system, user);
    const qsizetype promptBytes = prompt.toUtf8().size();
    if (promptBytes + 1 > kMaxArgumentBytes) // with its terminating NUL
        throw RunError::launchFailed(
            QStringLiteral("задание слишком длинное для одного аргумента командной строки (%1 байт, можно не больше %2).")
                .arg(promptBytes)
                .arg(kMaxArgumentBytes - 1));

    auto process = std::make_unique<QProcess>();
    process->setProgram(*tool);
    process->setArguments(arguments(prompt, modelOf(environment)));
    process->setStandardInputFile(QProcess::nullDevice());
    process->setProcessEnvironment(childEnvironment(environment.environment));
    process->setWorkingDirectory(environment.workingDirectory.isEmpty() ? QDir::tempPath()
                                                                        : environment.workingDirectory);
    // Both streams are read as they arrive, to their ends, whatever they
    // carry: past the cap the answer is dropped and the tool stopped; of the
    // error stream the start is kept and the rest read and dropped.
    QProcess *raw = process.get();
    const auto grace = environment.grace;
    const qint64 maxOutput = environment.maxOutputBytes;
    auto captured = std::make_shared<Captured>();
    auto readOutput = [raw, captured, maxOutput, grace] {
        const QByteArray chunk = raw->readAllStandardOutput();
        if (captured->tooLarge || chunk.isEmpty())
            return;
        if (captured->output.size() + chunk.size() > maxOutput) {
            captured->tooLarge = true;
            captured->output.clear();
            stopProcess(raw, grace);
            return;
        }
        captured->output += chunk;
    };
    auto readErrors = [raw, captured] {
        const QByteArray chunk = raw->readAllStandardError();
        if (captured->errorsFull || chunk.isEmpty())
            return;
        const qsizetype room = kMaxToolErrorBytes - captured->errors.size();
        captured->errors += chunk.left(room);
        if (chunk.size() > room) {
            // Cut at a character: drop a sequence left incomplete.
            captured->errorsFull = true;
            QByteArray &e = captured->errors;
            while (!e.isEmpty() && (uchar(e.back()) & 0xC0) == 0x80)
                e.chop(1);
            if (!e.isEmpty() && uchar(e.back()) >= 0xC0)
                e.chop(1);
        }
    };
    QObject::connect(raw, &QProcess::readyReadStandardOutput, raw, readOutput);
    QObject::connect(raw, &QProcess::readyReadStandardError, raw, readErrors);
    process->start();
    if (!process->waitForStarted(30000)) {
        const QString description = process->errorString();
        throw RunError::launchFailed(description);
    }

    // The watchdog: at the time-out ask the tool to stop, kill it after the
    // grace period. A tool so stopped ends like any other: its status decides.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, raw, [raw, grace] { stopProcess(raw, grace); });
    const double ms = std::clamp(timeout * 1000.0, 0.0, double(std::numeric_limits<int>::max()));
    watchdog.start(int(ms));
    co_await waitForEnd(*process);
    watchdog.stop();
    readOutput();
    readErrors();

    // An end by a signal reports the signal number as its status.
    const int status = process->exitCode();
    if (captured->tooLarge) {
        // Stopped by the runner: the status it gave the tool (the terminate
        // request when the tool had ended by itself meanwhile).
        throw RunError::failed(status != 0 ? status : kTerminateSignal,
                               QStringLiteral("ответ слишком длинный (больше %1 МБ), Claude CLI остановлен.")
                                   .arg(std::max<qint64>(1, maxOutput / (1024 * 1024))));
    }
    const QString answer = trimmedText(decodeUtf8(captured->output).value_or(QString()));
    const QString errorText = decodeUtf8(captured->errors).value_or(QString());
    if (process->exitStatus() == QProcess::CrashExit || status != 0)
        throw RunError::failed(status, errorText);
    if (answer.isEmpty())
        throw RunError::emptyOutput();
    co_return RunResult{answer, modelOf(environment)};
}

} // namespace Velorix

} // namespace LocalAI
