/*
 * Carries out the advice exchange and keeps the state of each client in a hash. start() marks the
 * client as running and launches exchange(), which fetches the prompt, runs the local tool, posts
 * the answer and then stores either the advice or the error. Both write through update(), so
 * listeners hear of each step.
 */
#include "localai/AdviceRunner.h"

#include "api/CrmActions.h"
#include "api/WriteCheck.h"
#include "base/Launch.h"

#include <QCoreApplication>
#include <QPointer>

namespace LocalAI {

namespace {
// The advice was sent and its answer never came.
const QString kSubmitUnknown = QStringLiteral(
    "Ответ сервера не дошёл: разбор мог быть принят. Откройте карточку клиента заново, прежде чем запускать разбор ещё раз.");
} // namespace

AdviceRunner::AdviceRunner(RunnerEnvironment environment, QObject *parent)
    : QObject(parent), m_environment(std::move(environment))
{
}

AdviceRunner &AdviceRunner::shared()
{
    // The pointer turns null when the application object deletes the runner, so it does not
    // dangle.
    static QPointer<AdviceRunner> runner;
    if (!runner)
        runner = new AdviceRunner(RunnerEnvironment::system(), QCoreApplication::instance());
    return *runner;
}

bool AdviceRunner::start(const QString &clientId, const QString &token)
{
    // Earlier advice stays in the copied state and remains visible during the new run.
    AdviceState s = m_states.value(clientId);
    if (s.running)
        return false;
    s.running = true;
    s.error.reset();
    update(clientId, s);
    Lumera::launch(exchange(clientId, token), "local AI advice");
    return true;
}

void AdviceRunner::forget(const QString &clientId)
{
    if (!isRunning(clientId) && m_states.remove(clientId))
        emit stateChanged(clientId);
}

void AdviceRunner::update(const QString &clientId, const AdviceState &state)
{
    m_states.insert(clientId, state);
    emit stateChanged(clientId);
}

// The strings are taken by value: references would not outlive start() across the suspensions.
QCoro::Task<void> AdviceRunner::exchange(QString clientId, QString token)
{
    QPointer<AdviceRunner> self(this);
    const RunnerEnvironment environment = m_environment;
    std::optional<QJsonObject> advice;
    QString failure;
    bool submitting = false;
    try {
        const Api::AdvicePrompt prompt = co_await Api::advicePrompt(clientId, token);
        if (!self)
            co_return;
        const RunResult result = co_await Velorix::run(prompt.system, prompt.user, kTimeout, environment);
        if (!self)
            co_return;
        // Only a failure from here on can leave it open whether the service has the advice.
        submitting = true;
        advice = co_await Api::adviceLocalSubmit(clientId, result.text, result.model, token);
    } catch (const std::exception &e) {
        // The service may have taken the advice: nothing reads it back here.
        failure = submitting && Api::outcomeUnknown(e) ? kSubmitUnknown : Lumera::failureText(e);
    }
    if (!self)
        co_return;
    AdviceState s = m_states.value(clientId);
    s.running = false;
    if (advice)
        s.advice = std::move(advice);
    else
        s.error = failure;
    update(clientId, s);
}

} // namespace LocalAI
