/*
 * Runs the loading of both screens as coroutines on one poll loop. An active model loads, stores
 * the answer, then starts the timer, whose firing begins the next round; two counters, the key and
 * the loop id, tell a resumed coroutine whether it is still current. The centre owns the open
 * channel's model, hands it the period and number, and keeps at most one of the two active. After
 * each co_await the model may be gone or its key changed, so that is checked before any member is
 * used.
 */
#include "comms/CommsModels.h"

#include "base/Launch.h"
#include "comms/CommsApi.h"
#include "shell/Session.h"

#include <QPointer>
#include <QtDebug>

namespace Comms {

CommsPoll::CommsPoll(Session &session, std::unique_ptr<PollTimer> timer, QObject *parent)
    : QObject(parent), m_session(session), m_timer(timer ? std::move(timer) : std::make_unique<QtPollTimer>())
{
    m_timer->fired = [this] {
        if (m_active)
            Lumera::launch(loop(m_loop), "comms poll");
    };
}

CommsPoll::~CommsPoll()
{
    // The callback captures this, so it is cleared before the members go.
    m_timer->fired = nullptr;
}

void CommsPoll::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    restart();
}

void CommsPoll::refresh()
{
    // Uses the current key and leaves the timer alone, so the loop's rhythm does not shift.
    Lumera::launch(load(m_key), "comms refresh");
}

void CommsPoll::restart()
{
    // Also runs on every change of activity, so leaving a screen makes its running loads stale
    // too.
    ++m_key;
    ++m_loop;
    m_timer->stop();
    // Stale loads return before they reach the decrement in load, so the count has to be cleared
    // here or loading would stay on.
    m_inFlight = 0;
    m_loading = false;
    emit changed();
    startLoop();
}

void CommsPoll::startLoop()
{
    if (m_active)
        Lumera::launch(loop(m_loop), "comms poll");
}

QCoro::Task<void> CommsPoll::loop(quint64 loopId)
{
    QPointer<CommsPoll> self(this);
    co_await load(m_key);
    // The order matters: self is tested first, because the other two conditions read members.
    if (!self || loopId != m_loop || !m_active)
        co_return;
    m_timer->start(kPollMs); // from the end of this load
}

QCoro::Task<void> CommsPoll::load(quint64 key)
{
    const std::optional<QString> token = m_session.token();
    if (!token || key != m_key)
        co_return;
    QPointer<CommsPoll> self(this);
    const quint64 account = m_session.account();
    ++m_inFlight;
    m_loading = true;
    emit changed();
    std::function<void()> store;
    std::optional<QString> failure;
    try {
        // Only the fetch is awaited inside the try; storing waits until the answer is known to be
        // current. The returned function holds a bare this, which is valid because self is checked
        // before it is called.
        store = co_await fetch(*token);
    } catch (const std::exception &e) {
        failure = Lumera::failureText(e);
    }
    // A load of an older key (another period, number or a screen left) or
    // of another account is dropped whole: neither its answer nor its error.
    if (!self || key != m_key || m_session.account() != account)
        co_return;
    // A failure leaves the data already shown in place and only sets the error text; the next
    // success clears it.
    if (failure) {
        m_errorText = errorPrefix() + *failure;
        qWarning(logLine(), qUtf8Printable(*failure));
    } else {
        store();
        m_errorText.reset();
    }
    // A refresh may overlap the loop's load under the same key: the count goes 1, 2, 1, 0, and
    // loading ends only with the last one.
    m_inFlight = std::max(0, m_inFlight - 1);
    m_loading = m_inFlight > 0;
    emit changed();
}

// --- channel screen ---

CommsChannelModel::CommsChannelModel(Session &session, CommsChannel channel, std::unique_ptr<PollTimer> timer,
                                     QObject *parent)
    : CommsPoll(session, std::move(timer), parent), m_channel(std::move(channel))
{
}

void CommsChannelModel::setTab(int tab)
{
    if (m_tab == tab)
        return;
    m_tab = tab;
    emit changed();
}

void CommsChannelModel::setKey(const std::optional<QString> &numberId, const QString &period)
{
    if (m_numberId == numberId && m_period == period)
        return;
    m_numberId = numberId;
    m_period = period;
    restart();
}

QCoro::Task<std::function<void()>> CommsChannelModel::fetch(QString token)
{
    CommsDetailData answer = co_await Api::commsDetail(m_channel.key, m_numberId, m_period, token);
    co_return [this, answer = std::move(answer)]() mutable { m_data = std::move(answer); };
}

// --- main screen ---

CommsCenterModel::CommsCenterModel(Session &session, PollTimerFactory timers, QObject *parent)
    : CommsPoll(session, timers ? timers() : nullptr, parent), m_timers(std::move(timers))
{
}

void CommsCenterModel::setPeriod(const QString &period)
{
    if (m_period == period)
        return;
    m_period = period;
    // While a channel is open the main screen is inactive, so its own restart only drops old
    // loads; it loads the new period when the channel closes.
    if (m_channel)
        m_channel->setKey(m_openNumberId, m_period);
    restart();
}

void CommsCenterModel::setShown(bool shown)
{
    m_shown = shown;
    updateActive();
}

void CommsCenterModel::updateActive()
{
    if (m_channel)
        m_channel->setActive(m_shown);
    setActive(m_shown && !m_channel);
}

void CommsCenterModel::openChannel(const CommsChannel &channel)
{
    if (m_channel)
        return;
    m_openNumberId.reset();
    m_channel = new CommsChannelModel(m_session, channel, m_timers ? m_timers() : nullptr, this);
    // The key is set while the model is still inactive, so no load starts until updateActive, and
    // the first one already has the right period.
    m_channel->setKey(std::nullopt, m_period);
    updateActive();
    emit screenChanged();
}

void CommsCenterModel::selectNumber(const QString &numberId)
{
    // Ignored when the loaded answer is already about one number.
    if (!m_channel || (m_channel->data() && m_channel->data()->number))
        return;
    m_openNumberId = numberId;
    m_channel->setKey(m_openNumberId, m_period);
}

void CommsCenterModel::back()
{
    if (!m_channel)
        return;
    if (m_openNumberId) {
        m_openNumberId.reset();
        m_channel->setKey(std::nullopt, m_period);
        return;
    }
    CommsChannelModel *closing = m_channel;
    // Must be cleared before updateActive, which otherwise would keep the main screen inactive.
    m_channel = nullptr;
    closing->setActive(false);
    // Deleting later keeps the model alive while screenChanged is delivered, so views can still
    // let go of it.
    closing->deleteLater();
    updateActive(); // the main screen loads at once
    emit screenChanged();
}

QCoro::Task<std::function<void()>> CommsCenterModel::fetch(QString token)
{
    CommsData answer = co_await Api::comms(m_period, token);
    co_return [this, answer = std::move(answer)]() mutable { m_data = std::move(answer); };
}

} // namespace Comms
