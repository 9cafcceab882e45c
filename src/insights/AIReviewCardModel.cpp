/*
 * Drives the AI review of one client and holds the state the card displays. A run builds the
 * dossier, sends it as a prompt to the outside service, has the answer parsed on a worker thread,
 * then shows the review and stores it in the history; saving posts the shown review as a client
 * comment. Views learn of changes through the one signal changed(), which putOnShow and refreshKey
 * leave to their callers. The model may be destroyed during an await, so coroutines check a
 * QPointer, directly or through runStep, before touching members again.
 */
#include "insights/AIReviewCardModel.h"

#include "api/ClientCard.h"
#include "api/Crm.h"
#include "api/WriteCheck.h"
#include "base/Clock.h"
#include "base/Launch.h"
#include "base/TextFold.h"
#include "insights/AIReviewDossier.h"
#include "insights/AIReviewHistoryStore.h"
#include "insights/AIReviewPrompt.h"
#include "insights/DeepSeek.h"
#include "shell/LoadGuard.h"
#include "shell/Session.h"

#include <QPointer>
#include <QSettings>

namespace Insights {

AIReviewCardModel::AIReviewCardModel(Models::AdminClient client, Session &session, QObject *parent)
    : QObject(parent), m_client(std::move(client)), m_session(session), m_saving(this)
{
    // The settings are read at each call, not here, so edited instructions reach the next prompt
    // without a new model.
    m_instructions = [] {
        return QSettings().value(QLatin1String(AIReviewPrompt::kInstructionsKey)).toString();
    };
    connect(&m_saving, &Lumera::BusyAction::busyChanged, this, &AIReviewCardModel::changed);
}

QString AIReviewCardModel::token() const
{
    return m_session.token().value_or(QString());
}

QString AIReviewCardModel::instructions() const
{
    return m_instructions ? m_instructions() : QString();
}

QString AIReviewCardModel::runLabel() const
{
    if (m_running)
        return QStringLiteral("Разбираю…");
    return m_result ? QStringLiteral("Разобрать заново") : QStringLiteral("Разобрать");
}

bool AIReviewCardModel::canSaveKey() const
{
    return !Lumera::trimSpacesAndTabs(m_keyDraft).isEmpty();
}

QString AIReviewCardModel::saveLabel() const
{
    // Any status counts, not just kSavedComment: a review opened from the history carries
    // kFromHistory and reads as saved too.
    return m_commentState ? QStringLiteral("Сохранено") : QStringLiteral("Сохранить в карточку");
}

void AIReviewCardModel::setKeyDraft(const QString &text)
{
    if (m_keyDraft == text)
        return;
    m_keyDraft = text;
    emit changed();
}

void AIReviewCardModel::setModel(AIReviewModel model)
{
    if (m_model == model)
        return;
    m_model = model;
    emit changed();
}

void AIReviewCardModel::toggleHistory()
{
    m_showHistory = !m_showHistory;
    emit changed();
}

// hasKey() and canRun() read this cached flag, not the key store, so it has to be refreshed after
// the stored key changes.
void AIReviewCardModel::refreshKey()
{
    m_hasKey = DeepSeekKeyStore::key().has_value();
}

// Result, meta and counter must change together: saveToCard compares m_shown to tell whether
// another review has replaced the one it posted.
void AIReviewCardModel::putOnShow(const AIReviewResult &result, const Meta &meta)
{
    m_result = result;
    m_resultMeta = meta;
    ++m_shown;
}

void AIReviewCardModel::start()
{
    refreshKey();
    m_history = AIReviewHistoryStore::load(m_client.id);
    if (!m_history.isEmpty())
        putOnShow(m_history.first().result, Meta{m_history.first().model, m_history.first().savedAt});
    emit changed();
}

void AIReviewCardModel::saveKey()
{
    try {
        DeepSeekKeyStore::save(m_keyDraft);
    } catch (const std::exception &e) {
        m_errorText = Lumera::failureText(e);
        emit changed();
        return;
    }
    refreshKey();
    // Reached only once the store took the key; a failed save returns above and keeps the draft
    // for another try.
    m_keyDraft.clear();
    m_errorText.reset();
    emit changed();
}

void AIReviewCardModel::showHistoryEntry(int index)
{
    if (index < 0 || index >= m_history.size())
        return;
    const AIReviewHistoryEntry &entry = m_history.at(index);
    putOnShow(entry.result, Meta{entry.model, entry.savedAt});
    m_commentState = kFromHistory;
    emit changed();
}

// A dossier build holds this callback and can outlast the model, hence the QPointer instead of a
// bare this.
std::function<void(QString)> AIReviewCardModel::stageShower()
{
    return [self = QPointer<AIReviewCardModel>(this)](QString text) {
        if (!self)
            return;
        self->m_stage = std::move(text);
        emit self->changed();
    };
}

void AIReviewCardModel::failRun(const QString &text)
{
    m_errorText = text;
    m_stage.clear();
    m_running = false;
    emit changed();
}

// Gives null when the model is gone or the step threw a std::exception, whose text failRun has
// then shown. So the caller simply returns on null, and given a value it may use members without
// its own check.
template<typename T>
QCoro::Task<std::optional<T>> AIReviewCardModel::runStep(QCoro::Task<T> step)
{
    QPointer<AIReviewCardModel> self(this);
    try {
        T value = co_await std::move(step);
        if (self)
            co_return std::optional<T>(std::move(value));
    } catch (const std::exception &e) {
        if (self)
            failRun(Lumera::failureText(e));
    }
    co_return std::nullopt;
}

QCoro::Task<void> AIReviewCardModel::run()
{
    if (m_running)
        co_return;
    // Set before the first await, so a second call during the suspension stops at the test above.
    m_running = true;
    m_errorText.reset();
    m_commentState.reset();
    emit changed();

    QPointer<AIReviewCardModel> self(this);
    const Lumera::LoadGuard guard(this, &m_session);
    auto onStage = stageShower();

    const AIReviewDossier dossier = co_await AIReviewDossier::build(m_client, token(), onStage);
    if (!self)
        co_return;
    if (!guard) {
        failRun(QString());
        m_errorText.reset();
        co_return;
    }
    // A review made without part of the material would be wrong and could be
    // posted: a failed load stops the run and says which one failed.
    if (!dossier.failures.isEmpty()) {
        failRun(dossier.failureText());
        co_return;
    }
    // Profile lines, tags and courses alone do not make a dossier: a client with a phone and two
    // courses but no messages, comments or payments ends here, and nothing is sent.
    if (dossier.messages.isEmpty() && dossier.comments.isEmpty() && dossier.payments.isEmpty()) {
        failRun(AIReviewError::emptyDossier().description());
        co_return;
    }

    m_stage = QStringLiteral("Отправляю в DeepSeek (")
        + (m_model == AIReviewModel::pro ? QStringLiteral("Pro") : QStringLiteral("Flash")) + QStringLiteral(")…");
    emit changed();
    // The choice is read only after the loads, so a switch made while the dossier is being built
    // still counts, while one made during the request does not affect it.
    const AIReviewModel model = m_model;
    const QString userText = AIReviewPrompt::user(dossier, instructions());

    QCoro::Task<DeepSeekClient::ChatAnswer> chat = DeepSeekClient::chat(AIReviewPrompt::system(), userText, model, true);
    QCoro::Task<std::optional<DeepSeekClient::ChatAnswer>> asked = runStep(std::move(chat));
    std::optional<DeepSeekClient::ChatAnswer> answer = co_await std::move(asked);
    if (!answer)
        co_return;

    m_stage = QStringLiteral("Разбираю ответ…");
    emit changed();
    // Only the text is moved out; answer->model is needed again below for the meta and the history
    // entry.
    QCoro::Task<AIReviewResult> parse = AIReviewPrompt::parseOffThread(std::move(answer->text));
    QCoro::Task<std::optional<AIReviewResult>> parsed = runStep(std::move(parse));
    const std::optional<AIReviewResult> review = co_await std::move(parsed);
    if (!review)
        co_return;

    // One time serves both the shown meta and the history entry, so the two carry the same date.
    const QDateTime now = Lumera::now();
    putOnShow(*review, Meta{answer->model, now});
    AIReviewHistoryStore::save(AIReviewHistoryEntry::make(answer->model, *review, now), m_client.id);
    m_history = AIReviewHistoryStore::load(m_client.id);
    m_stage.clear();
    m_running = false;
    emit changed();
}

QCoro::Task<void> AIReviewCardModel::preparePreview()
{
    m_errorText.reset();
    emit changed();
    QPointer<AIReviewCardModel> self(this);
    auto onStage = stageShower();
    const AIReviewDossier dossier = co_await AIReviewDossier::build(m_client, token(), onStage);
    if (!self)
        co_return;
    // The preview shares m_stage with run(), so it must not wipe the stage of a run still in
    // progress.
    if (!m_running)
        m_stage.clear();
    if (!dossier.failures.isEmpty()) {
        m_errorText = dossier.failureText();
        emit changed();
        co_return;
    }
    // Built by the same call as the prompt in run(), but from a load of its own, so data changed
    // in between can differ. An earlier preview stays in place when a load fails.
    m_dossierPreview = AIReviewPrompt::user(dossier, instructions());
    emit changed();
}

QCoro::Task<void> AIReviewCardModel::saveToCard()
{
    if (!m_result || !m_resultMeta || m_commentState)
        co_return;
    auto ticket = m_saving.begin();
    if (!ticket) {
        Api::recheckWrites(); // a press while the last save is unknown checks it now
        co_return;
    }
    // Everything the save needs is copied before the await, as another review may go on show
    // meanwhile. If m_shown is 5 here and opening a history entry makes it 6, the finished save
    // leaves that entry's status alone.
    const quint64 shown = m_shown;
    const QString text = m_result->plainText(m_resultMeta->model, m_resultMeta->date);
    const QString clientId = m_client.id;
    const QString sentWith = token();
    QPointer<AIReviewCardModel> self(this);
    m_errorText.reset();
    emit changed();
    // A review's text carries its model and time, and the review on show is
    // saved once: no comment on the card can be its copy before the save.
    const Api::WriteCopy copy(QStringLiteral("client-notes:") + clientId, text, {});
    const QDateTime startedAt = Lumera::now();
    // Started, then awaited (see Api::confirmWrite).
    auto confirming = Api::confirmWrite(
        this, Api::addClientComment(clientId, text, sentWith), copy,
        [copy, clientId, text, sentWith, startedAt] { return findSaved(copy, clientId, text, sentWith, startedAt); },
        [self] {
            if (!self)
                return;
            self->m_saveNote = Api::kUnconfirmedText;
            emit self->changed();
        });
    const Api::WriteResult result = co_await std::move(confirming);
    if (!self)
        co_return;
    m_saveNote.reset();
    if (!result.sent) {
        m_errorText = result.failureText(kSavePrefix);
        // Released before changed(), so a view that asks isSaving() in response sees the save as
        // over.
        ticket.release();
        emit changed();
        co_return;
    }
    // Only the review that was posted is marked as saved.
    if (m_shown == shown)
        m_commentState = kSavedComment;
    ticket.release();
    emit changed();
    if (m_onSavedComment)
        m_onSavedComment();
}

// Looks for the comment on a freshly loaded card. It is static and takes its arguments by value,
// so the check needs neither the model nor the calling lambda's captures to stay alive.
QCoro::Task<bool> AIReviewCardModel::findSaved(Api::WriteCopy copy, QString clientId, QString text, QString token,
                                               QDateTime startedAt)
{
    const Api::ClientBundle bundle = co_await Api::clientBundle(clientId, token);
    co_return copy.find(Api::commentCopies(bundle, text, startedAt));
}

} // namespace Insights
