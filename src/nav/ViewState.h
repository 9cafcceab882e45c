#pragma once

// The view state of the sections that the window keeps while it lives (a
// section's page may be rebuilt, its state stays), one struct per section,
// with the two values that persist in user defaults.

#include "nav/Section.h"
#include "nav/UserDefaults.h"
#include "records/Unpaid.h"

#include <QHash>
#include <QObject>
#include <QVariantHash>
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

// The inbox's own search text: the dialog list filters by it, and no other
// section reads or changes it.
class InboxViewState : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    const QString &query() const { return m_query; }
    void setQuery(const QString &query)
    {
        if (query == m_query)
            return;
        m_query = query;
        emit queryChanged();
    }

signals:
    void queryChanged();

private:
    QString m_query;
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
    InboxViewState inbox;
    PaymentsViewState payments;
    SalesViewState sales;
    // The widget state of sections whose pages were dropped while not shown
    // (scroll positions, filter texts, choices, selected rows), given back to
    // the page built on the next visit.
    QHash<Section, QVariantHash> released;
};

} // namespace Nav
