#pragma once

// The main window's own fields that the payments, sales and clients screens
// keep their state in, with the two that persist in user defaults.

#include "records/Unpaid.h"
#include "window/UserDefaults.h"

#include <QSet>
#include <QString>
#include <optional>

namespace Window {

enum class PaymentsTab { paid, unpaid };
// "Оплачено", "Не оплачено".
QString paymentsTabTitle(PaymentsTab tab);

class DashboardState {
public:
    static inline const QString kPayLayoutKey = QStringLiteral("macPayLayout");
    static inline const QString kStatsExpandedKey = QStringLiteral("macStatsExpanded");

    explicit DashboardState(UserDefaults &defaults) : m_defaults(defaults) {}

    bool showFavoritesOnly = false;
    PaymentsTab paymentsTab = PaymentsTab::paid;
    QString payQuery;
    bool foreignOnly = false;
    QString unpaidFilter = QStringLiteral("all");
    bool showDeferredOnly = false;
    QSet<QString> expandedRows;
    std::optional<Models::AdminUnpaidItem> taskTarget;
    std::optional<Models::AdminUnpaidItem> noteTarget;
    QString taskText;
    QString noteText;
    bool actionSaving = false;
    std::optional<QString> actionError;

    // Persisted: "nameFirst" (default) or "productFirst".
    QString payLayoutRaw() const { return m_defaults.string(kPayLayoutKey, QStringLiteral("nameFirst")); }
    void setPayLayoutRaw(const QString &value) { m_defaults.setValue(kPayLayoutKey, value); }
    // Persisted: the revenue KPI block is expanded (false by default).
    bool statsExpanded() const { return m_defaults.boolean(kStatsExpandedKey, false); }
    void setStatsExpanded(bool value) { m_defaults.setValue(kStatsExpandedKey, value); }

private:
    UserDefaults &m_defaults;
};

} // namespace Window
