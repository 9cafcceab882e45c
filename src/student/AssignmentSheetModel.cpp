/*
 * Keeps the state behind one answer sheet and runs its loads and sends as coroutines. Edits change
 * m_form and emit formChanged, while load() replaces the detail and questions together and
 * prefills the form from the student's current response. submit() checks the answers, gathers the
 * files and uploads them, paired with a check that looks for the report on the service when no
 * answer came back. The model may be destroyed while a coroutine waits, so each one tests a guard
 * or a QPointer after an await before it touches a member.
 */
#include "student/AssignmentSheetModel.h"

#include "base/Launch.h"

#include "api/WriteCheck.h"

#include <QPointer>
#include <algorithm>
#include <QSet>

namespace Student {

namespace {

// Every report the student has sent on the task (drafts aside), each by its
// id and time: a report the service stored adds one.
QSet<QString> reportKeys(const std::optional<Models::AssignmentDetail> &detail)
{
    QSet<QString> keys;
    if (!detail)
        return keys;
    auto add = [&keys](const Models::AssignmentResponse &r) {
        if (r.status && *r.status == QLatin1String("in_progress"))
            return;
        // A report with id 7 sent at 10:05 gives "7|10:05", and one without a time gives "7|". The
        // current response may appear in the history as well; the set then holds it once.
        keys.insert(r.id + QLatin1Char('|') + r.submittedAt.value_or(QString()));
    };
    if (detail->userResponse)
        add(*detail->userResponse);
    if (detail->submissionHistory)
        for (const auto &r : *detail->submissionHistory)
            add(r);
    return keys;
}

} // namespace

// Static, with a QPointer in place of this, because the model can go away during the request. The
// id and token are copied to locals before the first await for the same reason.
QCoro::Task<bool> AssignmentSheetModel::checkReport(QPointer<AssignmentSheetModel> self, Api::WriteCopy copy)
{
    if (!self)
        co_return false;
    const QString taskId = self->m_task.id;
    const QString token = self->m_token;
    const auto detail = co_await AssignmentsApi::detail(taskId, token);
    if (!self)
        co_return false;
    if (!detail)
        Api::checkUnanswered();
    const QSet<QString> keys = reportKeys(detail);
    QList<QString> reports(keys.cbegin(), keys.cend());
    // Oldest first: by the time each was sent.
    std::sort(reports.begin(), reports.end(), [](const QString &a, const QString &b) {
        // A set has no order of its own, hence the sort. section(..., -1) takes the text after the
        // last bar, so a bar inside an id does no harm. Times are compared as text, which follows
        // real time only while they share one format; a report without a time sorts first.
        return a.section(QLatin1Char('|'), -1) < b.section(QLatin1Char('|'), -1);
    });
    const bool found = copy.find(reports);
    // The reload finishes before true is returned, which is why submit() can skip its own. After
    // this await only the local result is used, as the model may be gone by then.
    if (found)
        co_await self->load();
    co_return found;
}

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
    // operator[] creates the set on first use, so unticking the last option leaves an empty set
    // rather than no entry.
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
    // Paths are appended as they come: picking the same photo twice lists it twice, and
    // removeFile() takes them out by position.
    m_form.pickedFiles[questionId].append(paths);
    recheckMissing();
    emit formChanged();
}

void AssignmentSheetModel::removeFile(const QString &questionId, int index)
{
    auto it = m_form.pickedFiles.find(questionId);
    // find() is used so that an unknown question does not gain an empty entry. An index outside
    // the list changes nothing and emits nothing.
    if (it == m_form.pickedFiles.end() || index < 0 || index >= it->size())
        return;
    it->removeAt(index);
    recheckMissing();
    emit formChanged();
}

// Runs after the edit is stored and before formChanged, so listeners read the updated text. Other
// errors, such as a failed upload, leave the flag false and therefore stay on screen through
// edits.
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
    // When the guard no longer holds, the coroutine leaves without touching a member: m_loading
    // keeps its value and no signal is sent.
    if (!guard)
        co_return;
    auto config = co_await AssignmentsApi::maskConfig(taskId, token);
    if (!guard)
        co_return;
    // Nothing is stored until both requests have answered, so new detail is never paired with old
    // questions. m_loading must be false before loadingChanged, because the sheet reads it while
    // handling the signal.
    m_detail = std::move(detail);
    m_questions = config ? config->orderedQuestions() : QList<Models::AssignmentMaskQuestion>{};
    Homework::prefill(m_questions, m_form, m_detail ? m_detail->userResponse : std::nullopt);
    m_loading = false;
    emit loadingChanged();
    emit formChanged();
}

// The ticket marks the send as under way until it is released or the coroutine ends. Checks run
// from local to remote: required answers, then readable files, then the upload, and a failure in
// the first two returns before anything is sent.
QCoro::Task<void> AssignmentSheetModel::submit()
{
    auto ticket = m_sending.begin();
    if (!ticket) {
        Api::recheckWrites(); // a press while the last one is unknown checks it now
        co_return;
    }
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
    // One unreadable file stops the whole report; it is not sent with the remaining files.
    if (!upload.unreadable.isEmpty()) {
        m_errorText = Homework::unreadableText(upload.unreadable);
        emit formChanged();
        co_return;
    }
    emit formChanged();
    QPointer<AssignmentSheetModel> self(this);
    // The reports shown now, and those of this session's earlier sends, are
    // never this one.
    const Api::WriteCopy copy(QStringLiteral("assignment-reports:") + m_task.id, QString(), reportKeys(m_detail));
    // Started, then awaited (see Api::confirmWrite).
    auto confirming = Api::confirmWrite(
        this, AssignmentsApi::submit(m_task.id, answers, upload.files, m_token), copy,
        [self, copy] { return checkReport(self, copy); },
        [self] {
            if (!self)
                return;
            // submit() is still waiting and holds its ticket here, so another press of send ends
            // in recheckWrites() instead of a second upload.
            self->m_errorText = Api::kUnconfirmedText;
            emit self->formChanged();
        });
    const Api::WriteResult result = co_await std::move(confirming);
    if (!self)
        co_return;
    if (!result.sent) {
        // Answers and picked files are left as they were, so the student can press send again. The
        // ticket is released before formChanged, so listeners that ask isSubmitting() find the
        // send over.
        m_errorText = result.error.isEmpty() ? QStringLiteral("Не удалось отправить") : result.error;
        ticket.release();
        emit formChanged();
        co_return;
    }
    m_errorText.reset();
    // Cleared only once the report is known to be sent; kept any longer, these files would go out
    // again with the next report.
    m_form.pickedFiles.clear();
    ticket.release();
    emit formChanged();
    if (result.foundByCheck)
        co_return; // the check has just loaded the task with the new report
    co_await load();
}

} // namespace Student
