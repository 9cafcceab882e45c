#pragma once

// The follow-up robot's status for one client: status, where and when it
// wrote, or why it has not, and the failure reason. Shown on the window's
// sheet host; "Готово" closes it through `close`.

#include "payments/CardLogic.h"

#include <QWidget>
#include <functional>

namespace Payments {

class NyufaDetailSheet : public QWidget {
    Q_OBJECT
public:
    NyufaDetailSheet(const NyufaInfo &info, std::function<void()> close, QWidget *parent = nullptr);
    // The rows shown, label and value, in order (for tests and screen readers).
    const QList<std::pair<QString, QString>> &rows() const { return m_rows; }

private:
    QList<std::pair<QString, QString>> m_rows;
};

} // namespace Payments
