#pragma once

// A channel chip of the dialogs card: the instance key with its symbol on a
// capsule in the channel's colour; enabled only for an existing dialog.

#include "api/Crm.h"

#include <QAbstractButton>

namespace ClientCard {

class ChannelChip : public QAbstractButton {
    Q_OBJECT
public:
    ChannelChip(const Api::ClientChannel &channel, QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Api::ClientChannel m_channel;
    QColor m_color;
};

} // namespace ClientCard
