#pragma once

// The section "Центр связи": the main screen (status, sources, channels,
// robots) and, while a channel is open, that channel's screen in its place.

#include <QSet>
#include <QWidget>

#include "comms/CommsPollTimer.h"

class Session;
class QStackedLayout;

namespace Ui {
class ShownUpdates;
}

namespace Comms {

class CommsCenterModel;
class CommsChannelScreen;
class CommsPage;
struct CommsData;

class CommsCenterView : public QWidget {
    Q_OBJECT
public:
    explicit CommsCenterView(Session &session, PollTimerFactory timers = {}, QWidget *parent = nullptr);
    ~CommsCenterView() override;

    CommsCenterModel &model() const { return *m_model; }
    CommsPage *mainScreen() const { return m_main; }
    CommsChannelScreen *channelScreen() const { return m_channelScreen; }

private:
    void rebuild();
    void onScreenChanged();
    QWidget *robotsSection(const CommsData &data);
    QWidget *channelsSection(const CommsData &data);
    QWidget *statusBanner(const CommsData &data);

    CommsCenterModel *m_model;
    QStackedLayout *m_stack;
    CommsPage *m_main;
    CommsChannelScreen *m_channelScreen = nullptr;
    QSet<QString> m_expandedSources;
    // A poll's answer (the section polls also while hidden) is made into the
    // main screen on the next turn when it shows, else once it is shown again.
    Ui::ShownUpdates *m_updates;
};

} // namespace Comms
