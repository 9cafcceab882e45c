#pragma once

// A messenger channel of the client as a capsule button; pressed, it opens
// the channel's dialog (when there is one).

#include "api/Crm.h"

#include <QAbstractButton>

namespace LocalAI {

class ChannelButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit ChannelButton(const Api::ClientChannel &channel, QWidget *parent = nullptr);
    const Api::ClientChannel &channel() const { return m_channel; }
    // The fill's opacity: stronger when a dialog exists.
    double fillOpacity() const { return m_channel.existingThread ? 0.18 : 0.08; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Api::ClientChannel m_channel;
    QColor m_color;
};

} // namespace LocalAI
