#pragma once

// The send history of the period and its failures, in two tabs.

#include "comms/CommsKit.h"
#include "comms/CommsRecords.h"

#include <functional>

namespace Ui {
class SegmentedControl;
}

namespace Comms {

class CommsHistoryCard : public CommsCard {
    Q_OBJECT
public:
    // `tab` is the screen's (0: history, else failures); `setTab` writes it back.
    CommsHistoryCard(const CommsDetailData &detail, const QString &channelKey, int tab, std::function<void(int)> setTab,
                     QWidget *parent = nullptr);
    Ui::SegmentedControl *tabs() const { return m_tabs; }
    int rowCount() const { return m_rows; }

private:
    QWidget *historyRow(const CommsHistory &item, const QString &channelKey);
    QWidget *failureRow(const CommsFailure &item);
    QWidget *clientView(const std::optional<QString> &clientId, const std::optional<QString> &clientName,
                        const QString &missing);

    Ui::SegmentedControl *m_tabs;
    int m_rows = 0;
};

} // namespace Comms
