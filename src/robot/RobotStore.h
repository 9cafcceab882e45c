#pragma once

// The robot console's state: the period and the tab, the six answers of the
// last reload kept as untyped JSON, the two switches, and the three actions
// (reload, save the settings, decide a proposal). Owned by the console view;
// it aborts nothing on destruction, but every answer that arrives after it is
// gone, after a sign-out, or for an overtaken reload is dropped.

#include "api/Api.h"
#include "robot/RobotLogic.h"
#include "shell/LoadGuard.h"

#include "base/BusyAction.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <optional>

class Session;

namespace Robot {

class RobotStore : public QObject {
    Q_OBJECT
public:
    explicit RobotStore(Session &session, QObject *parent = nullptr);

    Tab tab() const { return m_tab; }
    const QString &range() const { return m_range; }
    const QJsonObject &stats() const { return m_stats; }
    const QList<QJsonObject> &cases() const { return m_cases; }
    const QList<QJsonObject> &logs() const { return m_logs; }
    const QJsonObject &analytics() const { return m_analytics; }
    const QList<QJsonObject> &lateDrafts() const { return m_lateDrafts; }
    const QJsonObject &config() const { return m_config; }
    bool isActive() const { return m_isActive; }
    bool dryRun() const { return m_dryRun; }
    bool loading() const { return m_running > 0; }
    bool savingConfig() const { return m_saving.isBusy(); }
    // Settings have come from a successful answer: only then can they be saved.
    bool configLoaded() const { return m_configLoaded; }
    bool canSave() const { return m_configLoaded && !savingConfig(); }
    bool isDeciding(const QString &draftId) const { return m_deciding.contains(draftId); }
    // Some read of the last finished reload gave no answer or an error status:
    // its values were kept from before.
    bool loadFailed() const { return m_loadFailed; }
    // About the last decision: being checked after its answer never came, or
    // why it did not go.
    const std::optional<QString> &decisionNote() const { return m_decisionNote; }

    void setTab(Tab tab);
    void setActive(bool on);
    void setDryRun(bool on);
    // A chip: a new key is stored and a reload starts; the chosen key does nothing.
    void choosePeriod(const QString &key);

    // Fire and forget forms of the actions, for buttons.
    void startReload();
    void startSave();
    void startDecision(const QString &draftId, bool approve);

    // The six reads at once; all answers are stored together when all are in.
    QCoro::Task<void> reloadAll();
    // Sends the last received settings with the two switches.
    QCoro::Task<void> saveConfig();
    // Approves or skips a proposal, then reloads. One decision per proposal at a time.
    QCoro::Task<void> decideLateDraft(QString draftId, bool approve);

signals:
    void tabChanged();
    void rangeChanged();
    void dataChanged();          // any of the six answers
    void switchesChanged();
    void loadingChanged();
    void savingChanged();
    void decidingChanged();
    void loadFailedChanged();

private:
    struct Answer {
        int status = -1;
        QJsonValue value;
    };
    QString currentToken() const;
    QCoro::Task<std::optional<Answer>> apiGet(QString path, QString token);
    void setRunning(int running);
    void setDecisionNote(std::optional<QString> note);
    static QCoro::Task<void> sendDecision(Api::Request request);
    // After a decision whose answer never came: reloads and tells whether
    // the proposal has left the list.
    static QCoro::Task<bool> draftDecided(QPointer<RobotStore> self, QString draftId);

    QPointer<Session> m_session;
    Tab m_tab = Tab::cases;
    QString m_range = kDefaultRange;
    QJsonObject m_stats;
    QList<QJsonObject> m_cases;
    QList<QJsonObject> m_logs;
    QJsonObject m_analytics;
    QList<QJsonObject> m_lateDrafts;
    QJsonObject m_config;
    bool m_configLoaded = false;
    bool m_loadFailed = false;
    bool m_isActive = false;
    bool m_dryRun = false;
    int m_running = 0;
    Lumera::Generation m_reloads;
    Lumera::BusyAction m_saving;
    QSet<QString> m_deciding;
    std::optional<QString> m_decisionNote;
    bool m_lateDraftsLoaded = false;
};

} // namespace Robot
