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
    // Started, then awaited (see Api::confirmWrite).
    auto confirming = Api::confirmWrite(
        this, isTask ? Api::addRawLeadTask(id, text, *token) : Api::addRawLeadComment(id, text, *token),
        [self, clientId = item.clientId, isTask, text, token = *token, startedAt = Lumera::now()] {
            return findOnClient(self, clientId, isTask, text, token, startedAt);
        },
        [self] {
            if (self)
                self->setError(Api::kUnconfirmedText);
        });
    const Api::WriteResult result = co_await std::move(confirming);
    if (!self)
        co_return;
    if (!result.sent) {
        setError(QStringLiteral("Не сохранилось: ") + result.error);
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

QCoro::Task<bool> LeadActionModel::findOnClient(QPointer<LeadActionModel> self, std::optional<QString> clientId,
                                                bool isTask, QString text, QString token, QDateTime startedAt)
{
    if (!self || !clientId || clientId->isEmpty())
        co_return false;
    // A lead's tasks and notes land on its client's card: a task is there
    // when an open task carries the same title (tasks have no time); a note
    // when a note with the same text is no older than the save.
    const Api::ClientBundle bundle = co_await Api::clientBundle(*clientId, token);
    if (isTask)
        co_return std::any_of(bundle.tasks.cbegin(), bundle.tasks.cend(), [&](const Api::ClientBundleTask &t) {
            return !t.completed && t.title.trimmed() == text;
        });
    co_return std::any_of(bundle.comments.cbegin(), bundle.comments.cend(), [&](const Api::ClientBundleComment &c) {
        return Api::matchesRecentText(text, startedAt, c.text, c.createdAt.value_or(QDateTime()));
    });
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
