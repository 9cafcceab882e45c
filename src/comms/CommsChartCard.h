#pragma once

// The channel screen's chart of the period (bars of sent and received
// messages per hour or day) and the card of who sent them.

#include "comms/CommsKit.h"
#include "comms/CommsRecords.h"

namespace Comms {

// The bar band: 130 high, one column per bucket sharing the width.
class CommsBars : public QWidget {
    Q_OBJECT
public:
    explicit CommsBars(const CommsChart &chart, QWidget *parent = nullptr);
    QSize sizeHint() const override { return QSize(400, 130); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    CommsChart m_chart;
};

class CommsChartCard : public CommsCard {
    Q_OBJECT
public:
    explicit CommsChartCard(const CommsDetailData &detail, QWidget *parent = nullptr);
};

class CommsSendersCard : public CommsCard {
    Q_OBJECT
public:
    explicit CommsSendersCard(const CommsDetailData &detail, QWidget *parent = nullptr);
};

} // namespace Comms
