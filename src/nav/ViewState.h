#pragma once

// The view state of the sections that the window keeps while it lives, one struct per section,
// with the two values that persist in user defaults.

#include "nav/Section.h"
#include "nav/UserDefaults.h"
#include "records/Unpaid.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <optional>

namespace Nav {

enum class PaymentsTab { paid, unpaid };
// "Оплачено", "Не оплачено".
QString paymentsTabTitle(PaymentsTab tab);

struct ClientsViewState {
    bool showFavoritesOnly = false;
    bool showDeferredOnly = false;
    // The search text the shown client list was loaded with ("" for the
    // whole list); typing alone does not change it.
    QString appliedSearch;
};

class PaymentsViewState {
public:
    static inline const QString kPayLayoutKey = QStringLiteral("macPayLayout");

    explicit PaymentsViewState(UserDefaults &defaults) : m_defaults(defaults) {}

    PaymentsTab paymentsTab = PaymentsTab::paid;
    QString payQuery;
    bool foreignOnly = false;
    QString unpaidFilter = QStringLiteral("all");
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

private:
    UserDefaults &m_defaults;
};

class SalesViewState {
public:
    static inline const QString kStatsExpandedKey = QStringLiteral("macStatsExpanded");

    explicit SalesViewState(UserDefaults &defaults) : m_defaults(defaults) {}

    // Persisted: the revenue KPI block is expanded (false by default).
    bool statsExpanded() const { return m_defaults.boolean(kStatsExpandedKey, false); }
    void setStatsExpanded(bool value) { m_defaults.setValue(kStatsExpandedKey, value); }

private:
    UserDefaults &m_defaults;
};

// Every section's state, owned by the window.
struct ViewStates {
    explicit ViewStates(UserDefaults &defaults) : payments(defaults), sales(defaults) {}

    ClientsViewState clients;
    PaymentsViewState payments;
    SalesViewState sales;
};

} // namespace Nav
