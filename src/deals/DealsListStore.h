#pragma once

// The deals list's state: one page of the newest deals for the chosen status,
// searched locally. A load superseded by a newer one is dropped. A row paid in
// another currency takes the deal's own paid figure, read from its page a few
// deals at a time and kept while the deal lists the same and was not changed
// on its page.

#include "api/Deals.h"

#include <QHash>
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

    void setToken(const QString &token);
    void setQuery(const QString &query);
    // Selects a chip (also the selected one) and loads.
    void selectFilter(const QString &key);
    // A load of the screen's own (first show, "Обновить", a chip): its
    // failure takes the list's place.
    QCoro::Task<void> load();
    // A reload after a deal changed on its page: a failure keeps the list.
    QCoro::Task<void> reloadKeepingList();

    // At most this many deals are read at once for their paid figure.
    static constexpr int kMostPaidReads = 4;

signals:
    void changed();          // items, total, loading or error
    void queryChanged();

private:
    // A deal's paid figure in roubles (its page's "Оплачено") and its row as
    // listed when it was read: the figure holds while the deal lists so.
    struct PaidFigure {
        Api::DealListItem listed;
        double paid = 0;
    };

    // The paid part in roubles of a row paid in another currency: the deal's
    // own figure, as its page shows it.
    QCoro::Task<void> readPaidInRoubles(Api::DealListItem listed, quint64 changes);
    QCoro::Task<void> loadPage(bool keepList);
    // Starts the waiting reads while fewer than kMostPaidReads run.
    void startPaidReads();
    // The shown rows listed as `listed` take the deal's paid figure.
    bool applyPaid(const Api::DealListItem &listed, double paid);

    QString m_token;
    QList<Api::DealListItem> m_items;
    // The rows as the list's answer gave them (m_items with no figure applied).
    QList<Api::DealListItem> m_listed;
    QHash<QString, PaidFigure> m_paidFigures;
    // Rows of the shown list whose figure is still to be read, in list order.
    QList<Api::DealListItem> m_waiting;
    // Deals being read, by id: the row as listed when the read began.
    QHash<QString, Api::DealListItem> m_reading;
    // How often each deal changed on its page: a read begun before a
    // change brings an old figure.
    QHash<QString, quint64> m_changes;
    int64_t m_total = 0;
    bool m_loading = true;
    std::optional<QString> m_error;
    std::optional<QString> m_reloadError;
    QString m_statusFilter;
    QString m_query;
    quint64 m_generation = 0;
};

} // namespace Deals
