/*
 * Holds the console's data and carries its three kinds of traffic: reloads, saves of the settings
 * and decisions on proposals. reloadAll fetches six answers at once and replaces just the parts
 * that came back well, so earlier data stays when a request fails. A decision whose outcome is
 * unknown is looked up by draftDecided in a freshly loaded list. The work runs in coroutines that
 * may resume after the store or the account has gone, so they test a LoadGuard or a QPointer after
 * waiting, before they touch a member.
 */
#include "robot/RobotStore.h"

#include "api/WriteCheck.h"

#include "api/Api.h"
#include "base/Launch.h"
#include "shell/Session.h"

#include <QJsonDocument>
#include <QJsonParseError>

namespace Robot {

namespace {

const QString kBase = QStringLiteral("/api/crm/lead-follow-up/");

// The parsed body; absent when it is not JSON. A top-level scalar is JSON but
// no answer shape the console takes, so it counts as absent too.
std::optional<QJsonValue> parseJson(const QByteArray &body)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || doc.isNull())
        return std::nullopt;
    return doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(doc.array());
}

} // namespace

RobotStore::RobotStore(Session &session, QObject *parent)
    : QObject(parent), m_session(&session)
{
    connect(&m_saving, &Lumera::BusyAction::busyChanged, this, &RobotStore::savingChanged);
}

void RobotStore::setTab(Tab tab)
{
    // No signal without a change, which also ends the loop when a slot writes the value straight
    // back. setActive and setDryRun keep the same rule.
    if (m_tab == tab)
        return;
    m_tab = tab;
    emit tabChanged();
}

void RobotStore::setActive(bool on)
{
    if (m_isActive == on)
        return;
    // The choice stays local until saveConfig sends it; a reload that brings the settings
    // overwrites it with the server's value.
    m_isActive = on;
    emit switchesChanged();
}

void RobotStore::setDryRun(bool on)
{
    if (m_dryRun == on)
        return;
    m_dryRun = on;
    emit switchesChanged();
}

void RobotStore::choosePeriod(const QString &key)
{
    if (key == m_range)
        return;
    // Set before the reload starts, because reloadAll reads m_range for its requests. The old
    // period's figures stay until the new answers arrive.
    m_range = key;
    emit rangeChanged();
    startReload();
}

void RobotStore::startReload()
{
    Lumera::launch(reloadAll(), "robot reload");
}

void RobotStore::startSave()
{
    Lumera::launch(saveConfig(), "robot save");
}

void RobotStore::startDecision(const QString &draftId, bool approve)
{
    Lumera::launch(decideLateDraft(draftId, approve), "robot decision");
}

QString RobotStore::currentToken() const
{
    if (!m_session || !m_session->token())
        return QString();
    return *m_session->token();
}

void RobotStore::setRunning(int running)
{
    // Reloads may overlap, hence a count; the signal goes out only when loading() itself changes.
    const bool was = loading();
    m_running = running;
    if (was != loading())
        emit loadingChanged();
}

// Folds a missing token, a request that cannot be built, a failed send and an unreadable body into
// one absent result. An HTTP error with a JSON body does come back, with its status for the caller
// to judge. path is taken by value because the coroutine outlives the temporary passed to it.
QCoro::Task<std::optional<RobotStore::Answer>> RobotStore::apiGet(QString path, QString token)
{
    if (token.isEmpty())
        co_return std::nullopt;
    Api::Request request;
    try {
        request = Api::request(path, token);
    } catch (const std::exception &) {
        co_return std::nullopt;
    }
    Api::Response response;
    try {
        response = co_await Api::send(std::move(request));
    } catch (const std::exception &) {
        co_return std::nullopt;
    }
    const auto value = parseJson(response.body);
    if (!value)
        co_return std::nullopt;
    co_return Answer{response.status, *value};
}

QCoro::Task<void> RobotStore::reloadAll()
{
    const Lumera::LoadGuard guard(this, m_session.data(), &m_reloads);
    setRunning(m_running + 1);
    const QString token = currentToken();
    const QString date = Api::segment(m_range);

    // QCoro tasks start when called, so all six are under way before the first co_await. Token and
    // date were read once above, so a period chosen meanwhile cannot mix into this set.
    auto statsTask = apiGet(kBase + QStringLiteral("stats?date=") + date, token);
    auto casesTask = apiGet(kBase + QStringLiteral("cases?date=") + date, token);
    auto logTask = apiGet(kBase + QStringLiteral("log?limit=100"), token);
    auto analyticsTask = apiGet(kBase + QStringLiteral("analytics?date=") + date, token);
    auto configTask = apiGet(kBase + QStringLiteral("config"), token);
    auto draftsTask = apiGet(kBase + QStringLiteral("late-drafts"), token);

    const auto stats = co_await std::move(statsTask);
    const auto cases = co_await std::move(casesTask);
    const auto log = co_await std::move(logTask);
    const auto analytics = co_await std::move(analyticsTask);
    const auto config = co_await std::move(configTask);
    const auto drafts = co_await std::move(draftsTask);
    // The order matters: the count may be touched only if the store is alive, yet it must come
    // down even for an overtaken reload, or it would never return to zero. The full guard is
    // tested after that.
    if (!guard.ownerAlive())
        co_return;
    setRunning(m_running - 1);
    // An overtaken reload, or one for an account that has gone, stores nothing.
    if (!guard)
        co_return;

    // Only a successful answer is taken: an error body such as {"message": …}
    // would otherwise read as a period without any activity.
    const auto taken = [](const std::optional<Answer> &answer) { return answer && Api::isSuccess(answer->status); };
    const bool failed = !taken(stats) || !taken(cases) || !taken(log) || !taken(analytics) || !taken(config)
        || !taken(drafts);
    if (failed != m_loadFailed) {
        m_loadFailed = failed;
        emit loadFailedChanged();
    }

    bool changed = false;
    if (taken(stats) && stats->value.isObject()) {
        m_stats = stats->value.toObject();
        changed = true;
    }
    if (taken(cases)) {
        if (auto list = objectArray(cases->value)) {
            m_cases = std::move(*list);
            changed = true;
        }
    }
    if (taken(log) && log->value.isObject()) {
        if (auto list = objectArray(log->value.toObject().value(QStringLiteral("logs")))) {
            m_logs = std::move(*list);
            changed = true;
        }
    }
    if (taken(analytics) && analytics->value.isObject()) {
        m_analytics = analytics->value.toObject();
        changed = true;
    }
    // An error body must never become the base of the next save either.
    if (taken(config) && config->value.isObject()) {
        m_config = config->value.toObject();
        m_configLoaded = true;
        const QJsonValue active = m_config.value(QStringLiteral("isActive"));
        const QJsonValue dry = m_config.value(QStringLiteral("dryRun"));
        // Anything but a JSON true reads as off, including a missing member, 1 or "true".
        m_isActive = active.isBool() && active.toBool();
        m_dryRun = dry.isBool() && dry.toBool();
        changed = true;
        // Sent even when neither switch changed. Its listeners run before the drafts are stored;
        // dataChanged, sent last, finds all parts in place.
        emit switchesChanged();
        emit savingChanged(); // saving may now be possible
    }
    if (taken(drafts)) {
        if (auto list = objectArray(drafts->value)) {
            m_lateDrafts = std::move(*list);
            m_lateDraftsLoaded = true;
            changed = true;
        }
    }
    if (changed)
        emit dataChanged();
}

QCoro::Task<void> RobotStore::saveConfig()
{
    const QString token = currentToken();
    // The body is built on m_config, so a save before the first settings answer would send the two
    // switches and nothing else.
    if (token.isEmpty() || !m_configLoaded)
        co_return;
    // Held until the coroutine ends, so m_saving stays busy through the wait and a second press
    // gets no ticket.
    auto ticket = m_saving.begin();
    if (!ticket)
        co_return;
    const Lumera::LoadGuard guard(this, m_session.data());

    Api::Request request;
    try {
        request = Api::request(kBase + QStringLiteral("config"), token);
    } catch (const std::exception &) {
        co_return;
    }
    request.method = "PUT";
    request.contentType = "application/json";
    // Built before the wait, so a switch flipped while the request is under way is not in it.
    request.body = QJsonDocument(saveBody(m_config, m_isActive, m_dryRun)).toJson(QJsonDocument::Compact);

    Api::Response response;
    try {
        response = co_await Api::send(std::move(request));
    } catch (const std::exception &) {
        co_return;
    }
    if (!guard)
        co_return;
    if (!Api::isSuccess(response.status))
        co_return;
    const auto value = parseJson(response.body);
    // The server's copy becomes the base of the next save; the switches keep what the user has
    // set.
    if (value && value->isObject()) {
        m_config = value->toObject();
        emit dataChanged();
    }
}

QCoro::Task<void> RobotStore::decideLateDraft(QString draftId, bool approve)
{
    const QString token = currentToken();
    if (m_deciding.contains(draftId))
        Api::recheckWrites(); // a press while the last one is unknown checks it now
    if (token.isEmpty() || draftId.isEmpty() || m_deciding.contains(draftId))
        co_return;

    Api::Request request;
    try {
        request = Api::request(kBase + QStringLiteral("late-drafts/") + Api::segment(draftId)
                                   + (approve ? QStringLiteral("/approve") : QStringLiteral("/skip")),
                               token);
    } catch (const std::exception &) {
        co_return;
    }
    request.method = "POST";

    // Marked before the send and cleared after the reload, so a proposal is not sent twice while
    // it is still listed. The set holds ids, so different proposals can be decided at the same
    // time.
    m_deciding.insert(draftId);
    setDecisionNote(std::nullopt);
    emit decidingChanged();
    QPointer<RobotStore> self(this);
    // The answer's status is not shown: the reload tells. Only a decision
    // whose answer never came is checked, and said so.
    // Started, then awaited (see Api::confirmWrite).
    auto confirming = Api::confirmWrite(
        this, sendDecision(std::move(request)), [self, draftId] { return draftDecided(self, draftId); },
        [self] {
            if (self)
                self->setDecisionNote(Api::kUnconfirmedText);
        });
    const Api::WriteResult result = co_await std::move(confirming);
    if (!self)
        co_return;
    // Found by the check means that the decision did arrive, so the unconfirmed note is withdrawn;
    // one that was not sent shows its reason.
    if (result.foundByCheck)
        setDecisionNote(std::nullopt);
    else if (!result.sent)
        setDecisionNote(result.failureText(QStringLiteral("Решение не отправлено: ")));
    if (!result.checked) { // a check has just reloaded
        co_await reloadAll();
        if (!self)
            co_return;
    }
    m_deciding.remove(draftId);
    emit decidingChanged();
}

// Drops the response; an exception from send passes on to whoever awaits this task.
QCoro::Task<void> RobotStore::sendDecision(Api::Request request)
{
    co_await Api::send(std::move(request));
}

QCoro::Task<bool> RobotStore::draftDecided(QPointer<RobotStore> self, QString draftId)
{
    if (!self)
        co_return false;
    // Reset so that after the reload the flag tells whether a list has come since. Without this, a
    // failed reload would leave the old list to answer, and that one may still hold the proposal.
    self->m_lateDraftsLoaded = false;
    co_await self->reloadAll();
    if (!self)
        co_return false;
    if (!self->m_lateDraftsLoaded)
        Api::checkUnanswered();
    // A decided proposal leaves the list of proposals waiting for one.
    co_return std::none_of(self->m_lateDrafts.cbegin(), self->m_lateDrafts.cend(), [&](const QJsonObject &d) {
        // An id that is not a string reads as empty and cannot match, since decideLateDraft
        // refuses an empty draftId.
        return d.value(QLatin1String("id")).toString() == draftId;
    });
}

void RobotStore::setDecisionNote(std::optional<QString> note)
{
    if (m_decisionNote == note)
        return;
    m_decisionNote = std::move(note);
    // The note shares this signal with the set of ids being decided.
    emit decidingChanged();
}

} // namespace Robot
