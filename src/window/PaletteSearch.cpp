/*
 * Turns query edits into delayed server searches and announces their hits through changed().
 * onQueryChange() cancels the previous attempt and schedules fire(), which takes a token and
 * launches the coroutine run(). Cancelling raises m_generation, and both fire() and run() compare
 * it with the number they were given, so only the newest attempt can alter the results.
 */
#include "window/PaletteSearch.h"

#include "base/TextFold.h"
#include "base/Launch.h"

#include <QPointer>
#include <QTimer>

namespace Window {

DelayScheduler::Ticket TimerScheduler::schedule(int ms, std::function<void()> action)
{
    const Ticket ticket = m_next++;
    auto *timer = new QTimer(this);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, [this, ticket, action = std::move(action)] {
        // The ticket leaves the map before the action runs, so cancelling it from inside the
        // action does nothing. deleteLater() is needed because the timer is still emitting its
        // signal.
        if (QTimer *t = m_timers.take(ticket))
            t->deleteLater();
        action();
    });
    m_timers.insert(ticket, timer);
    timer->start(ms);
    return ticket;
}

void TimerScheduler::cancel(Ticket ticket)
{
    if (QTimer *t = m_timers.take(ticket)) {
        t->stop();
        t->deleteLater();
    }
}

PaletteSearch::PaletteSearch(TokenSource token, DelayScheduler *scheduler, SearchCall search, QObject *parent)
    : QObject(parent), m_token(std::move(token)), m_scheduler(scheduler), m_search(std::move(search))
{
    if (!m_scheduler) {
        m_ownScheduler = std::make_unique<TimerScheduler>();
        m_scheduler = m_ownScheduler.get();
    }
    if (!m_search)
        m_search = [](QString text, QString token) { return Api::globalSearch(std::move(text), std::move(token)); };
}

// A scheduler passed in may outlive this object, so the pending action, which holds `this`, must
// be withdrawn.
PaletteSearch::~PaletteSearch()
{
    cancel();
}

void PaletteSearch::cancel()
{
    // A request already sent is not stopped; the new number makes run() drop its answer.
    ++m_generation;
    if (m_ticket) {
        m_scheduler->cancel(*m_ticket);
        m_ticket.reset();
    }
    m_hasTask = false;
}

void PaletteSearch::reset()
{
    cancel();
    const bool wasShown = !m_serverHits.isEmpty() || m_serverLoading;
    m_serverHits.clear();
    m_serverLoading = false;
    if (wasShown)
        emit changed();
}

void PaletteSearch::onQueryChange(const QString &text)
{
    cancel();
    const QString trimmed = Lumera::trimSpacesAndTabs(text);
    // Counts code points, so a surrogate pair is one character.
    if (trimmed.toUcs4().size() < kMinCharacters) {
        m_serverHits.clear();
        m_serverLoading = false;
        emit changed();
        return;
    }
    // Read after cancel() has raised it; a number taken earlier would be stale and fire() would do
    // nothing.
    const quint64 generation = m_generation;
    m_hasTask = true;
    m_ticket = m_scheduler->schedule(kDebounceMs, [this, text, generation] { fire(text, generation); });
}

void PaletteSearch::fire(QString text, quint64 generation)
{
    m_ticket.reset();
    if (generation != m_generation)
        return;
    const std::optional<QString> token = m_token ? m_token() : std::nullopt;
    if (!token) {
        m_hasTask = false;
        return;
    }
    m_serverLoading = true;
    emit changed();
    Lumera::launch(run(std::move(text), *token, generation), "searching the server");
}

QCoro::Task<void> PaletteSearch::run(QString text, QString token, quint64 generation)
{
    QPointer<PaletteSearch> self(this);
    QList<Api::SearchHitServer> hits;
    try {
        hits = co_await m_search(std::move(text), std::move(token));
    } catch (...) {
        hits.clear(); // a failed search shows no hits and no message
    }
    // self is tested first because the object may have been destroyed during the wait, and
    // m_generation with it.
    if (!self || generation != m_generation)
        co_return; // cancelled meanwhile: what is shown stays
    m_serverHits = std::move(hits);
    m_serverLoading = false;
    m_hasTask = false;
    emit changed();
}

} // namespace Window
