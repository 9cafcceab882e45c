#include "payments/LeadActionModel.h"

#include "api/Crm.h"
#include "api/CrmActions.h"
#include "api/WriteCheck.h"
#include "base/Clock.h"
#include "base/Error.h"
#include "shell/Session.h"

#include <QPointer>
#include <algorithm>

namespace Payments {

LeadActionModel::LeadActionModel(Session &session, QObject *parent)
    : QObject(parent)
    , m_session(session)
{
}

void LeadActionModel::open(const Models::AdminUnpaidItem &item, LeadActionKind kind)
{
    if (kind == LeadActionKind::task) {
        m_taskText.clear();
        emit textChanged();
        setTargets(item, m_noteTarget);
    } else {
        m_noteText.clear();
        emit textChanged();
        setTargets(m_taskTarget, item);
    }
}

void LeadActionModel::setText(LeadActionKind kind, const QString &text)
{
    QString &field = kind == LeadActionKind::task ? m_taskText : m_noteText;
    if (field == text)
        return;
    field = text;
    emit textChanged();
}

void LeadActionModel::cancel()
{
    setTargets(std::nullopt, std::nullopt);
    setError(std::nullopt);
}

bool LeadActionModel::canSave(LeadActionKind kind) const
{
    return !m_saving && !trimAll(text(kind)).isEmpty();
}

QCoro::Task<void> LeadActionModel::save(Models::AdminUnpaidItem item, LeadActionKind kind)
{
    const auto token = m_session.token();
    if (m_saving)
        Api::recheckWrites(); // a press while the last one is unknown checks it now
    if (!token || m_saving)
        co_return;
    const QString id = rawLeadId(item.id);
    const QString text = trimAll(this->text(kind));
    if (text.isEmpty())
        co_return;
    setSaving(true); // before the request: Return or a second click start nothing
    setError(std::nullopt);
    QPointer<LeadActionModel> self(this);
    const bool isTask = kind == LeadActionKind::task;
    const std::optional<QString> clientId = item.clientId;
    const QString list = (isTask ? QStringLiteral("client-tasks:") : QStringLiteral("client-notes:"))
        + clientId.value_or(QString());
    // The lead's client card as it is before the save: a task or note with
    // the same text that is on it already is never taken for this one. When
    // the card cannot be read, only the copies of this session's earlier
    // saves are set aside.
    QSet<QString> known;
    if (clientId && !clientId->isEmpty()) {
        auto reading = cardCopies(*clientId, isTask, text, *token);
        known = co_await std::move(reading);
        if (!self)
            co_return;
    }
    const Api::WriteCopy copy(list, text, known);
    const QDateTime startedAt = Lumera::now();
    // Started, then awaited (see Api::confirmWrite).
    // A lead with no client has no card to find the save on: a lost answer
    // then leaves its outcome unknown.
    std::function<QCoro::Task<bool>()> verify;
    if (clientId && !clientId->isEmpty())
        verify = [self, copy, clientId = *clientId, isTask, text, token = *token, startedAt] {
            return findOnClient(self, copy, clientId, isTask, text, token, startedAt);
        };
    auto confirming = Api::confirmWrite(
        this, isTask ? Api::addRawLeadTask(id, text, *token) : Api::addRawLeadComment(id, text, *token), copy,
        std::move(verify), [self] {
            if (self)
                self->setError(Api::kUnconfirmedText);
        });
    const Api::WriteResult result = co_await std::move(confirming);
    if (!self)
        co_return;
    if (result.unknown) {
        setError(result.signedOut ? result.error : isTask ? kTaskUnknown : kNoteUnknown);
        setSaving(false);
        co_return;
    }
    if (!result.sent) {
        setError(result.failureText(QStringLiteral("Не сохранилось: ")));
        setSaving(false);
        co_return;
    }
    setError(std::nullopt);
    setTargets(std::nullopt, std::nullopt);
    co_await m_session.reloadUnpaid();
    if (!self)
        co_return;
    setSaving(false);
}

QList<QString> LeadActionModel::matchingCopies(const Api::ClientBundle &bundle, bool isTask, const QString &text,
                                               const QDateTime &startedAt)
{
    // Tasks carry no time: an open task with the same title; a note with
    // the same text no older than the save.
    if (!isTask)
        return Api::commentCopies(bundle, text, startedAt);
    QList<QString> ids;
    for (const Api::ClientBundleTask &t : bundle.tasks)
        if (!t.completed && t.title.trimmed() == text)
            ids.append(t.id);
    return ids;
}

QCoro::Task<QSet<QString>> LeadActionModel::cardCopies(QString clientId, bool isTask, QString text, QString token)
{
    try {
        const Api::ClientBundle bundle = co_await Api::clientBundle(clientId, token);
        const QList<QString> ids = matchingCopies(bundle, isTask, text, QDateTime());
        co_return QSet<QString>(ids.cbegin(), ids.cend());
    } catch (const std::exception &) {
        co_return QSet<QString>(); // unread: the save goes out all the same
    }
}

QCoro::Task<bool> LeadActionModel::findOnClient(QPointer<LeadActionModel> self, Api::WriteCopy copy,
                                                QString clientId, bool isTask, QString text, QString token,
                                                QDateTime startedAt)
{
    if (!self)
        co_return false;
    // A lead's tasks and notes land on its client's card.
    const Api::ClientBundle bundle = co_await Api::clientBundle(clientId, token);
    co_return copy.find(matchingCopies(bundle, isTask, text, startedAt));
}

void LeadActionModel::setTargets(std::optional<Models::AdminUnpaidItem> task, std::optional<Models::AdminUnpaidItem> note)
{
    if (m_taskTarget == task && m_noteTarget == note)
        return;
    m_taskTarget = std::move(task);
    m_noteTarget = std::move(note);
    emit targetsChanged();
}

void LeadActionModel::setSaving(bool saving)
{
    if (m_saving == saving)
        return;
    m_saving = saving;
    emit savingChanged(saving);
}

void LeadActionModel::setError(std::optional<QString> error)
{
    if (m_error == error)
        return;
    m_error = std::move(error);
    emit errorChanged();
}

} // namespace Payments
