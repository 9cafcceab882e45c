#pragma once

// The local AI advice exchanges, one per client at a time: the service's task
// for the client, the local tool's answer, the answer posted back. The
// exchanges live here rather than in the sheet that started them: closing the
// sheet stops neither the tool nor the posting of its answer.

#include "localai/VelorixLocal.h"

#include <QCoroTask>
#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <optional>

namespace LocalAI {

struct AdviceState {
    bool running = false;
    std::optional<QString> error;        // the last exchange's failure
    std::optional<QJsonObject> advice;   // the last answer the service accepted
};

class AdviceRunner : public QObject {
    Q_OBJECT
public:
    explicit AdviceRunner(RunnerEnvironment environment, QObject *parent = nullptr);

    // The application's runner (owned by the application object).
    static AdviceRunner &shared();

    static constexpr double kTimeout = 300;

    AdviceState state(const QString &clientId) const { return m_states.value(clientId); }
    bool isRunning(const QString &clientId) const { return m_states.value(clientId).running; }

    // Starts an exchange for the client unless one is running; false then.
    bool start(const QString &clientId, const QString &token);
    // Forgets a finished exchange's result (a sheet opened afresh starts empty).
    void forget(const QString &clientId);

    RunnerEnvironment &environment() { return m_environment; }

signals:
    void stateChanged(const QString &clientId);

private:
    QCoro::Task<void> exchange(QString clientId, QString token);
    void update(const QString &clientId, const AdviceState &state);

    RunnerEnvironment m_environment;
    QHash<QString, AdviceState> m_states;
};

} // namespace LocalAI
