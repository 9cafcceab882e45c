#include "student/AssignmentSheetModel.h"

#include "base/Launch.h"

#include <QPointer>

namespace Student {

AssignmentSheetModel::AssignmentSheetModel(Models::AssignmentTask task, QString token, QObject *parent)
    : QObject(parent), m_task(std::move(task)), m_token(std::move(token))
{
    connect(&m_sending, &Lumera::BusyAction::busyChanged, this, &AssignmentSheetModel::submittingChanged);
}

void AssignmentSheetModel::setText(const QString &questionId, const QString &text)
{
    m_form.textValues.insert(questionId, text);
    recheckMissing();
    emit formChanged();
}

void AssignmentSheetModel::setChecked(const QString &questionId, const QString &optionId, bool checked)
{
    auto &set = m_form.checkboxValues[questionId];
    if (checked)
        set.insert(optionId);
    else
        set.remove(optionId);
    recheckMissing();
    emit formChanged();
}

void AssignmentSheetModel::addFiles(const QString &questionId, const QStringList &paths)
{
    m_form.pickedFiles[questionId].append(paths);
    recheckMissing();
    emit formChanged();
}

void AssignmentSheetModel::removeFile(const QString &questionId, int index)
{
    auto it = m_form.pickedFiles.find(questionId);
    if (it == m_form.pickedFiles.end() || index < 0 || index >= it->size())
        return;
    it->removeAt(index);
    recheckMissing();
    emit formChanged();
}

void AssignmentSheetModel::recheckMissing()
{
    // "Заполните: …" follows the answers: it names the next unanswered
    // required question, and goes once all are answered.
    if (!m_missingShown)
        return;
    m_errorText = Homework::missingRequired(m_questions, m_form, m_detail);
    m_missingShown = m_errorText.has_value();
}

QCoro::Task<void> AssignmentSheetModel::load()
{
    Lumera::LoadGuard guard(this, nullptr, &m_loads);
    m_loading = true;
    emit loadingChanged();
    const QString taskId = m_task.id;
    const QString token = m_token;
    auto detail = co_await AssignmentsApi::detail(taskId, token);
    if (!guard)
        co_return;
    auto config = co_await AssignmentsApi::maskConfig(taskId, token);
    if (!guard)
        co_return;
    m_detail = std::move(detail);
    m_questions = config ? config->orderedQuestions() : QList<Models::AssignmentMaskQuestion>{};
    Homework::prefill(m_questions, m_form, m_detail ? m_detail->userResponse : std::nullopt);
    m_loading = false;
    emit loadingChanged();
    emit formChanged();
}

QCoro::Task<void> AssignmentSheetModel::submit()
{
    auto ticket = m_sending.begin();
    if (!ticket)
        co_return;
    m_errorText.reset();
    m_missingShown = false;
    if (auto missing = Homework::missingRequired(m_questions, m_form, m_detail)) {
        m_errorText = *missing;
        m_missingShown = true;
        emit formChanged();
        co_return;
    }
    const QVariantMap answers = Homework::answers(m_questions, m_form);
    const Homework::Upload upload = Homework::uploadFiles(m_questions, m_form);
    if (!upload.unreadable.isEmpty()) {
        m_errorText = Homework::unreadableText(upload.unreadable);
        emit formChanged();
        co_return;
    }
    emit formChanged();
    QPointer<AssignmentSheetModel> self(this);
    try {
        co_await AssignmentsApi::submit(m_task.id, answers, upload.files, m_token);
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        const QString text = Lumera::failureText(e);
        m_errorText = text.isEmpty() ? QStringLiteral("Не удалось отправить") : text;
        ticket.release();
        emit formChanged();
        co_return;
    }
    if (!self)
        co_return;
    m_form.pickedFiles.clear();
    ticket.release();
    emit formChanged();
    co_await load();
}

} // namespace Student
