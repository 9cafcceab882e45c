#pragma once

// A messenger channel of a client as a capsule button in the channel's colour:
// the channel's symbol, then its text; filled more strongly when a dialog
// exists, and enabled only then.

#include "api/Crm.h"

#include <QAbstractButton>
#include <QColor>

namespace Ui {

class ChannelCapsule : public QAbstractButton {
    Q_OBJECT
public:
    // `textGap` is the room between the symbol and the text.
    ChannelCapsule(const Api::ClientChannel &channel, const QString &symbol, int textGap, QWidget *parent = nullptr);
    const Api::ClientChannel &channel() const { return m_channel; }
    // The fill's opacity: stronger when a dialog exists.
    double fillOpacity() const { return m_channel.existingThread ? 0.18 : 0.08; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Api::ClientChannel m_channel;
    QString m_symbol;
    QColor m_color;
    int m_textGap;
};

} // namespace Ui
