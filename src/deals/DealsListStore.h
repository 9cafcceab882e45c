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
    // Why the last reload after a deal changed elsewhere failed over a shown
    // list: that list stays shown.
    const std::optional<QString> &reloadError() const { return m_reloadError; }
    const QString &statusFilter() const { return m_statusFilter; }
    const QString &query() const { return m_query; }
    // The loaded rows that match the search text.
    QList<Api::DealListItem> filtered() const;

    void setToken(const QString &token) { m_token = token; }
    void setQuery(const QString &query);
    // Selects a chip (also the selected one) and loads.
    void selectFilter(const QString &key);
    // A load of the screen's own (first show, "Обновить", a chip): its
    // failure takes the list's place.
    QCoro::Task<void> load();
    // A reload after a deal changed on its page: a failure keeps the list.
    QCoro::Task<void> reloadKeepingList();

signals:
    void changed();          // items, total, loading or error
    void queryChanged();

private:
    // The paid part in roubles of a row paid in another currency: the deal's
    // own figure, as its page shows it.
    QCoro::Task<void> readPaidInRoubles(quint64 generation, QString dealId);
    QCoro::Task<void> loadPage(bool keepList);

    QString m_token;
    QList<Api::DealListItem> m_items;
    int64_t m_total = 0;
    bool m_loading = true;
    std::optional<QString> m_error;
    std::optional<QString> m_reloadError;
    QString m_statusFilter;
    QString m_query;
    quint64 m_generation = 0;
};

} // namespace Deals
