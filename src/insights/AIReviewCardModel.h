#pragma once

// The state and actions of the AI review card: the key, the model choice,
// the run with its stages, the material preview, the review on show, the
// comment status, the saving into the client card and the history.

#include "api/WriteCheck.h"
#include "base/BusyAction.h"
#include "insights/AIReviewRecords.h"
#include "records/Client.h"

#include <QCoroTask>
#include <QObject>
#include <functional>
#include <optional>

class Session;

namespace Insights {

class AIReviewCardModel : public QObject {
    Q_OBJECT
public:
    struct Meta {
        QString model;
        QDateTime date;
    };

    static inline const QString kSavedComment = QStringLiteral("добавлено комментарием в карточку");
    static inline const QString kFromHistory = QStringLiteral("из истории");
    static inline const QString kSavePrefix = QStringLiteral("Разбор не сохранился: ");

    AIReviewCardModel(Models::AdminClient client, Session &session, QObject *parent = nullptr);

    // Called after the review was posted as a comment (the client card reloads).
    void setOnSavedComment(std::function<void()> callback) { m_onSavedComment = std::move(callback); }
    // The curator's extra instructions (default: the user-defaults key).
    void setInstructionsSource(std::function<QString()> source) { m_instructions = std::move(source); }

    const Models::AdminClient &client() const { return m_client; }
    const QString &keyDraft() const { return m_keyDraft; }
    bool hasKey() const { return m_hasKey; }
    AIReviewModel model() const { return m_model; }
    const QString &stage() const { return m_stage; }
    bool isRunning() const { return m_running; }
    const std::optional<QString> &errorText() const { return m_errorText; }
    const std::optional<AIReviewResult> &result() const { return m_result; }
    const std::optional<Meta> &resultMeta() const { return m_resultMeta; }
    const QList<AIReviewHistoryEntry> &history() const { return m_history; }
    bool showHistory() const { return m_showHistory; }
    const std::optional<QString> &commentState() const { return m_commentState; }
    // Api::kUnconfirmedText while a save whose answer never came is checked.
    const std::optional<QString> &saveNote() const { return m_saveNote; }
    const std::optional<QString> &dossierPreview() const { return m_dossierPreview; }
    bool isSaving() const { return m_saving.isBusy(); }
    // Grows whenever another review goes on show.
    quint64 shownGeneration() const { return m_shown; }

    // "Разобрать", "Разобрать заново" or "Разбираю…".
    QString runLabel() const;
    bool canRun() const { return !m_running && m_hasKey; }
    bool canSaveKey() const;
    // "Сохранить в карточку" or "Сохранено"; enabled only without a status and while no save runs.
    QString saveLabel() const;
    bool canSave() const { return !m_commentState && !m_saving.isBusy(); }

    void setKeyDraft(const QString &text);
    void setModel(AIReviewModel model);
    void toggleHistory();

    // First display: the key, the history and its newest review on show.
    void start();
    void saveKey();
    void showHistoryEntry(int index);

    QCoro::Task<void> run();
    QCoro::Task<void> preparePreview();
    // Posts the review as a comment of the client's card; a save whose
    // answer never came is looked for on the card before it counts as failed.
    QCoro::Task<void> saveToCard();

signals:
    void changed();

private:
    QString token() const;
    static QCoro::Task<bool> findSaved(Api::WriteCopy copy, QString clientId, QString text, QString token,
                                       QDateTime startedAt);
    QString instructions() const;
    void putOnShow(const AIReviewResult &result, const Meta &meta);
    void refreshKey();
    // Shows the stage a dossier build reports, while this model lives.
    std::function<void(QString)> stageShower();
    // Ends the run with this failure text.
    void failRun(const QString &text);
    // Awaits one step of the run: its value while this model lives; a
    // failure ends the run with its text and gives none.
    template<typename T>
    QCoro::Task<std::optional<T>> runStep(QCoro::Task<T> step);

    Models::AdminClient m_client;
    Session &m_session;
    std::function<void()> m_onSavedComment;
    std::function<QString()> m_instructions;

    QString m_keyDraft;
    bool m_hasKey = false;
    AIReviewModel m_model = AIReviewModel::flash;
    QString m_stage;
    bool m_running = false;
    std::optional<QString> m_errorText;
    std::optional<AIReviewResult> m_result;
    std::optional<Meta> m_resultMeta;
    QList<AIReviewHistoryEntry> m_history;
    bool m_showHistory = false;
    std::optional<QString> m_commentState;
    std::optional<QString> m_saveNote;
    std::optional<QString> m_dossierPreview;
    quint64 m_shown = 0;
    Lumera::BusyAction m_saving;
};

} // namespace Insights
