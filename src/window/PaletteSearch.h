#pragma once

// The palette's server search: every change of the query cancels the
// pending search; for 2 or more non-blank characters a new one waits 280 ms,
// then asks the server's global search with the text as typed. An answer for
// an older text is dropped; a failure counts as no hits and shows nothing.
// The wait runs on a DelayScheduler, so tests drive the time by hand.

#include "api/Preferences.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

class QTimer;

namespace Window {

// Runs actions after a delay. A cancelled ticket never runs.
class DelayScheduler {
public:
    using Ticket = quint64;
    virtual ~DelayScheduler() = default;
    virtual Ticket schedule(int ms, std::function<void()> action) = 0;
    virtual void cancel(Ticket ticket) = 0;
};

// Single-shot timers of the event loop.
class TimerScheduler final : public QObject, public DelayScheduler {
public:
    explicit TimerScheduler(QObject *parent = nullptr) : QObject(parent) {}
    Ticket schedule(int ms, std::function<void()> action) override;
    void cancel(Ticket ticket) override;

private:
    QHash<Ticket, QTimer *> m_timers;
    Ticket m_next = 1;
};

class PaletteSearch : public QObject {
    Q_OBJECT
public:
    static constexpr int kDebounceMs = 280;
    static constexpr int kMinCharacters = 2;

    using SearchCall = std::function<QCoro::Task<QList<Api::SearchHitServer>>(QString text, QString token)>;
    using TokenSource = std::function<std::optional<QString>()>;

    // `scheduler` null: the event loop's timers. `search` empty: Api::globalSearch.
    PaletteSearch(TokenSource token, DelayScheduler *scheduler = nullptr, SearchCall search = {},
                  QObject *parent = nullptr);
    ~PaletteSearch() override;

    const QList<Api::SearchHitServer> &serverHits() const { return m_serverHits; }
    bool serverLoading() const { return m_serverLoading; }
    // A search waits or runs (the palette's serverTask is set).
    bool hasTask() const { return m_hasTask; }

    // Every change of the query.
    void onQueryChange(const QString &text);
    // Cancels the waiting or running search; what is shown stays.
    void cancel();
    // Back to the start: no task, no hits, not loading.
    void reset();

signals:
    // serverHits or serverLoading changed.
    void changed();

private:
    void fire(QString text, quint64 generation);
    QCoro::Task<void> run(QString text, QString token, quint64 generation);

    TokenSource m_token;
    std::unique_ptr<TimerScheduler> m_ownScheduler;
    DelayScheduler *m_scheduler;
    SearchCall m_search;
    QList<Api::SearchHitServer> m_serverHits;
    bool m_serverLoading = false;
    bool m_hasTask = false;
    quint64 m_generation = 0;
    std::optional<DelayScheduler::Ticket> m_ticket;
};

} // namespace Window
