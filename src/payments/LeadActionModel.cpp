#include "payments/LeadActionModel.h"

#include "api/CrmActions.h"
#include "base/Error.h"
#include "shell/Session.h"

#include <QPointer>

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
    if (!token || m_saving)
        co_return;
    const QString id = rawLeadId(item.id);
    const QString text = trimAll(this->text(kind));
    if (text.isEmpty())
        co_return;
    setSaving(true); // before the request: Return or a second click start nothing
    setError(std::nullopt);
    QPointer<LeadActionModel> self(this);
    std::optional<QString> failure;
    try {
        if (kind == LeadActionKind::task)
            co_await Api::addRawLeadTask(id, text, *token);
        else
            co_await Api::addRawLeadComment(id, text, *token);
    } catch (const std::exception &e) {
        failure = Lumera::describe(e);
    }
    if (!self)
        co_return;
    if (failure) {
        setError(QStringLiteral("Не сохранилось: ") + *failure);
        setSaving(false);
        co_return;
    }
    setTargets(std::nullopt, std::nullopt);
    co_await m_session.reloadUnpaid();
    if (!self)
        co_return;
    setSaving(false);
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
