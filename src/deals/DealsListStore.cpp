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
    connect(&DealEvents::shared(), &DealEvents::dealChanged, this,
            [this] { Lumera::launch(reloadKeepingList(), "deals list reload"); });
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
        m_items = std::move(page.items);
        m_total = page.total;
        for (const Api::DealListItem &item : std::as_const(m_items))
            if (item.paidInOtherCurrency)
                Lumera::launch(readPaidInRoubles(generation, item.id), "deal paid in roubles");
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

QCoro::Task<void> DealsListStore::readPaidInRoubles(quint64 generation, QString dealId)
{
    QPointer<DealsListStore> self(this);
    // Unknown when it does not read: the row then shows no paid part, never
    // a sum of other currencies' amounts as roubles.
    std::optional<double> paid;
    try {
        const Api::DealDetail deal = co_await Api::deal(dealId, m_token);
        paid = deal.paid;
    } catch (const std::exception &) {
    }
    if (!self || generation != m_generation || !paid)
        co_return;
    for (Api::DealListItem &item : m_items)
        if (item.id == dealId && item.paidInOtherCurrency) {
            item.paidAmount = *paid;
            item.paidInOtherCurrency = false;
            emit changed();
        }
}

} // namespace Deals
