#pragma once

// The follow-up robot's status for one client: status, where and when it
// wrote, or why it has not, and the failure reason.

#include "payments/CardLogic.h"

#include <QDialog>
#include <QPointer>

namespace Payments {

class NyufaDetailSheet : public QDialog {
    Q_OBJECT
public:
    NyufaDetailSheet(const NyufaInfo &info, QWidget *parent);
    // The rows shown, label and value, in order (for tests and screen readers).
    const QList<std::pair<QString, QString>> &rows() const { return m_rows; }

    ~NyufaDetailSheet() override;
    // The dimmed backdrop over the window while the sheet is open.
    QWidget *backdrop() const { return m_backdrop; }

private:
    QList<std::pair<QString, QString>> m_rows;
    QPointer<QWidget> m_backdrop;
};

} // namespace Payments
