#pragma once

// The state of the communications centre's two screens. Each screen loads what
// it shows (main screen: the period; channel screen: channel, number, period)
// at once and then again 15 seconds after each load ended, while it is active.
// A new key or leaving the screen stops the loop and makes every load started
// before stale: its answer, and its failure, are dropped, so an old period's
// answer never lands under the new chip.

#include "comms/CommsPollTimer.h"
#include "comms/CommsRecords.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class Session;

namespace Comms {

inline constexpr int kPollMs = 15000;

// The shared part of both screens: loading, error, the poll loop.
class CommsPoll : public QObject {
    Q_OBJECT
public:
    CommsPoll(Session &session, std::unique_ptr<PollTimer> timer, QObject *parent);
    ~CommsPoll() override;

    bool loading() const { return m_loading; }
    const std::optional<QString> &errorText() const { return m_errorText; }
    bool isActive() const { return m_active; }
    PollTimer &timer() { return *m_timer; }

    // In the window's view tree (and, for the main screen, no channel open).
    void setActive(bool active);
    // The refresh button: one load now, beside the loop.
    void refresh();

signals:
    void changed();

protected:
    // The key changed: earlier loads are stale; an active screen loads at once.
    void restart();
    // Awaits the answer; what it returns stores it (called only for a current load).
    virtual QCoro::Task<std::function<void()>> fetch(QString token) = 0;
    virtual const char *logLine() const = 0;
    virtual QString errorPrefix() const = 0;
    Session &m_session;

private:
    QCoro::Task<void> load(quint64 key);
    QCoro::Task<void> loop(quint64 loop);
    void startLoop();

    std::unique_ptr<PollTimer> m_timer;
    bool m_active = false;
    bool m_loading = false;
    int m_inFlight = 0;
    std::optional<QString> m_errorText;
    quint64 m_key = 0;  // bumped by a key change: answers of older keys are dropped
    quint64 m_loop = 0; // bumped by a key change or deactivation: older loops end
};

class CommsChannelModel : public CommsPoll {
    Q_OBJECT
public:
    CommsChannelModel(Session &session, CommsChannel channel, std::unique_ptr<PollTimer> timer, QObject *parent);

    const CommsChannel &channel() const { return m_channel; }
    const std::optional<CommsDetailData> &data() const { return m_data; }
    int tab() const { return m_tab; }
    void setTab(int tab);
    // The key's other two parts, owned by the centre.
    void setKey(const std::optional<QString> &numberId, const QString &period);
    const std::optional<QString> &numberId() const { return m_numberId; }
    const QString &period() const { return m_period; }

protected:
    QCoro::Task<std::function<void()>> fetch(QString token) override;
    const char *logLine() const override { return "[comms] channel load failed: %s"; }
    QString errorPrefix() const override { return QStringLiteral("Не получилось загрузить канал: "); }

private:
    CommsChannel m_channel;
    std::optional<QString> m_numberId;
    QString m_period = QStringLiteral("today");
    std::optional<CommsDetailData> m_data;
    int m_tab = 0;
};

class CommsCenterModel : public CommsPoll {
    Q_OBJECT
public:
    explicit CommsCenterModel(Session &session, PollTimerFactory timers = {}, QObject *parent = nullptr);

    const QString &period() const { return m_period; }
    void setPeriod(const QString &period);
    const std::optional<CommsData> &data() const { return m_data; }

    // The screen is in the window (a hidden section stays in it).
    void setShown(bool shown);
    CommsChannelModel *channelModel() const { return m_channel; }
    void openChannel(const CommsChannel &channel);
    // A number card clicked on the all-numbers view.
    void selectNumber(const QString &numberId);
    const std::optional<QString> &openNumberId() const { return m_openNumberId; }
    // Closes the open number first, the channel when none is open.
    void back();

signals:
    void screenChanged(); // a channel opened or closed

protected:
    QCoro::Task<std::function<void()>> fetch(QString token) override;
    const char *logLine() const override { return "[comms] load failed: %s"; }
    QString errorPrefix() const override { return QStringLiteral("Не получилось загрузить Центр связи: "); }

private:
    void updateActive();

    PollTimerFactory m_timers;
    QString m_period = QStringLiteral("today");
    std::optional<CommsData> m_data;
    bool m_shown = false;
    CommsChannelModel *m_channel = nullptr; // a child; deleted later when closed
    std::optional<QString> m_openNumberId;
};

} // namespace Comms
