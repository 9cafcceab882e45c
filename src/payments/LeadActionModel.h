#pragma once

// The lead task and note sheet's state and its one write: the targets, the
// two inputs, the busy flag and the last error. Saving sends the trimmed text
// as a task or a comment of the raw lead, closes the sheet and reloads the
// unpaid items; a failure keeps the sheet and its text and shows the error.

#include "api/Crm.h"
#include "api/WriteCheck.h"
#include "payments/CardLogic.h"
#include "records/Unpaid.h"

#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <functional>
#include <optional>

class Session;

namespace Payments {

class LeadActionModel : public QObject {
    Q_OBJECT
public:
    // A save of a lead with no client whose answer never came: nothing can
    // read it back, so it may or may not be stored.
    static inline const QString kTaskUnknown = QStringLiteral(
        "Ответ сервера не дошёл: задача могла сохраниться. Проверьте лид в CRM, прежде чем сохранять её ещё раз.");
    static inline const QString kNoteUnknown = QStringLiteral(
        "Ответ сервера не дошёл: заметка могла сохраниться. Проверьте лид в CRM, прежде чем сохранять её ещё раз.");

    explicit LeadActionModel(Session &session, QObject *parent = nullptr);

    const std::optional<Models::AdminUnpaidItem> &taskTarget() const { return m_taskTarget; }
    const std::optional<Models::AdminUnpaidItem> &noteTarget() const { return m_noteTarget; }
    QString text(LeadActionKind kind) const { return kind == LeadActionKind::task ? m_taskText : m_noteText; }
    bool saving() const { return m_saving; }
    const std::optional<QString> &error() const { return m_error; }

    // The row buttons: empty the kind's input, then set its target.
    void open(const Models::AdminUnpaidItem &item, LeadActionKind kind);
    void setText(LeadActionKind kind, const QString &text);
    // "Отмена": both targets and the error cleared; the inputs stay.
    void cancel();
    // Whether the save button is enabled for the kind.
    bool canSave(LeadActionKind kind) const;
    // One save at a time; without a token or with a blank input nothing happens.
    QCoro::Task<void> save(Models::AdminUnpaidItem item, LeadActionKind kind);

signals:
    void targetsChanged();
    void textChanged();
    void savingChanged(bool saving);
    void errorChanged();

private:
    // After a save whose answer never came: reads the lead's client card and
    // tells whether the task or note is on it.
    static QCoro::Task<bool> findOnClient(QPointer<LeadActionModel> self, Api::WriteCopy copy,
                                          QString clientId, bool isTask, QString text, QString token,
                                          QDateTime startedAt);
    // Before a save: the ids of the tasks or notes on the client's card that
    // match it (none when the card cannot be read).
    static QCoro::Task<QSet<QString>> cardCopies(QString clientId, bool isTask, QString text, QString token);
    static QList<QString> matchingCopies(const Api::ClientBundle &bundle, bool isTask, const QString &text,
                                         const QDateTime &startedAt);
    void setTargets(std::optional<Models::AdminUnpaidItem> task, std::optional<Models::AdminUnpaidItem> note);
    void setSaving(bool saving);
    void setError(std::optional<QString> error);

    Session &m_session;
    std::optional<Models::AdminUnpaidItem> m_taskTarget;
    std::optional<Models::AdminUnpaidItem> m_noteTarget;
    QString m_taskText;
    QString m_noteText;
    bool m_saving = false;
    std::optional<QString> m_error;
};

} // namespace Payments
