#pragma once

// The deals list's state: one page of the newest deals for the chosen status,
// searched locally. A load superseded by a newer one is dropped.

#include "api/Deals.h"

#include <QObject>
#include <QPointer>
#include <optional>

namespace Deals {

class DealsListStore : public QObject {
    Q_OBJECT
public:
    explicit DealsListStore(QString token, QObject *parent = nullptr);

    const QList<Api::DealListItem> &items() const { return m_items; }
    int64_t total() const { return m_total; }
    bool loading() const { return m_loading; }
    const std::optional<QString> &error() const { return m_error; }
    const QString &statusFilter() const { return m_statusFilter; }
    const QString &query() const { return m_query; }
    // The loaded rows that match the search text.
    QList<Api::DealListItem> filtered() const;

    void setToken(const QString &token) { m_token = token; }
    void setQuery(const QString &query);
    // Selects a chip (also the selected one) and loads.
    void selectFilter(const QString &key);
    QCoro::Task<void> load();

signals:
    void changed();          // items, total, loading or error
    void queryChanged();

private:
    // The paid part in roubles of a row paid in another currency: the deal's
    // own figure, as its page shows it.
    QCoro::Task<void> readPaidInRoubles(quint64 generation, QString dealId);

    QString m_token;
    QList<Api::DealListItem> m_items;
    int64_t m_total = 0;
    bool m_loading = true;
    std::optional<QString> m_error;
    QString m_statusFilter;
    QString m_query;
    quint64 m_generation = 0;
};

} // namespace Deals
