#include "deals/DealsListStore.h"

#include "base/Error.h"
#include "base/Launch.h"
#include "deals/DealEvents.h"
#include "deals/DealsLogic.h"

namespace Deals {

namespace {
constexpr int64_t kPageSize = 100;
}

DealsListStore::DealsListStore(QString token, QObject *parent) : QObject(parent), m_token(std::move(token))
{
    // A deal changed on its page: the list reloads the chosen status's page,
    // where the deal may now be, or no longer be.
    connect(&DealEvents::shared(), &DealEvents::dealChanged, this, [this](const QString &dealId) {
        // Its paid figure may have changed with it.
        m_paidFigures.remove(dealId);
        ++m_changes[dealId];
        Lumera::launch(reloadKeepingList(), "deals list reload");
    });
}

void DealsListStore::setToken(const QString &token)
{
    if (token == m_token)
        return;
    m_token = token;
    // Figures read for another account are not this one's.
    m_paidFigures.clear();
    m_waiting.clear();
}

QList<Api::DealListItem> DealsListStore::filtered() const
{
    return filterDeals(m_items, m_query);
}

void DealsListStore::setQuery(const QString &query)
{
    if (query == m_query)
        return;
    m_query = query;
    emit queryChanged();
}

void DealsListStore::selectFilter(const QString &key)
{
    m_statusFilter = key;
    Lumera::launch(load(), "deals list load");
}

QCoro::Task<void> DealsListStore::load()
{
    return loadPage(false);
}

QCoro::Task<void> DealsListStore::reloadKeepingList()
{
    return loadPage(true);
}

QCoro::Task<void> DealsListStore::loadPage(bool keepList)
{
    QPointer<DealsListStore> self(this);
    const quint64 generation = ++m_generation;
    m_loading = true;
    m_error.reset();
    m_reloadError.reset();
    emit changed();
    std::optional<QString> status;
    if (!m_statusFilter.isEmpty())
        status = m_statusFilter;
    try {
        Api::DealsPage page = co_await Api::deals(status, 1, kPageSize, m_token);
        if (!self || generation != m_generation)
            co_return;
        m_listed = std::move(page.items);
        m_items = m_listed;
        m_total = page.total;
        // A figure kept for the deal as it lists now is shown at once; the
        // others are read (those not on their way already).
        m_waiting.clear();
        for (qsizetype i = 0; i < m_listed.size(); ++i) {
            const Api::DealListItem &row = m_listed.at(i);
            if (!row.paidInOtherCurrency)
                continue;
            const auto kept = m_paidFigures.constFind(row.id);
            if (kept != m_paidFigures.constEnd() && kept->listed == row) {
                m_items[i].paidAmount = kept->paid;
                m_items[i].paidInOtherCurrency = false;
                continue;
            }
            const auto reading = m_reading.constFind(row.id);
            if (reading == m_reading.constEnd() || !(*reading == row))
                m_waiting.append(row);
        }
        startPaidReads();
    } catch (const std::exception &e) {
        if (!self || generation != m_generation)
            co_return;
        // The deals list's own loads put their failure in the list's place;
        // a reload it did not ask for leaves a shown list as it was.
        if (keepList && !m_items.isEmpty())
            m_reloadError = Lumera::describe(e);
        else
            m_error = Lumera::describe(e);
    }
    m_loading = false;
    emit changed();
}

void DealsListStore::startPaidReads()
{
    for (qsizetype i = 0; i < m_waiting.size() && m_reading.size() < kMostPaidReads;) {
        // One read of a deal at a time: a row listed anew waits for the
        // read of its old listing to end.
        if (m_reading.contains(m_waiting.at(i).id)) {
            ++i;
            continue;
        }
        const Api::DealListItem row = m_waiting.takeAt(i);
        m_reading.insert(row.id, row);
        Lumera::launch(readPaidInRoubles(row, m_changes.value(row.id)), "deal paid in roubles");
    }
}

bool DealsListStore::applyPaid(const Api::DealListItem &listed, double paid)
{
    bool applied = false;
    for (qsizetype i = 0; i < m_listed.size() && i < m_items.size(); ++i)
        if (m_listed.at(i) == listed && m_items.at(i).paidInOtherCurrency) {
            m_items[i].paidAmount = paid;
            m_items[i].paidInOtherCurrency = false;
            applied = true;
        }
    return applied;
}

QCoro::Task<void> DealsListStore::readPaidInRoubles(Api::DealListItem listed, quint64 changes)
{
    QPointer<DealsListStore> self(this);
    const QString token = m_token;
    // Unknown when it does not read: the row then shows no paid part, never
    // a sum of other currencies' amounts as roubles. It is read again with
    // the next list.
    std::optional<double> paid;
    try {
        const Api::DealDetail deal = co_await Api::deal(listed.id, token);
        paid = deal.paid;
    } catch (const std::exception &) {
    }
    if (!self)
        co_return;
    m_reading.remove(listed.id);
    if (paid && token == m_token && m_changes.value(listed.id) == changes) {
        m_paidFigures.insert(listed.id, PaidFigure{listed, *paid});
        if (applyPaid(listed, *paid))
            emit changed();
    }
    startPaidReads();
}

} // namespace Deals
