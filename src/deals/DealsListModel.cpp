/*
 * Holds the deal rows behind an item view and tells the view no more than it must: the same ids in
 * the same order give dataChanged for just the rows that differ, while any other list resets the
 * model.
 */
#include "deals/DealsListModel.h"

namespace Deals {

void DealsListModel::setRows(QList<Api::DealListItem> rows)
{
    bool sameIds = rows.size() == m_rows.size();
    for (qsizetype i = 0; sameIds && i < rows.size(); ++i)
        sameIds = rows[i].id == m_rows[i].id;
    if (!sameIds) {
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
        return;
    }
    // Both lists have the same size here, so one index is valid in each.
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (rows[i] == m_rows[i])
            continue;
        m_rows[i] = rows[i];
        emit dataChanged(index(int(i)), index(int(i)));
    }
}

int DealsListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant DealsListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const auto &r = m_rows.at(index.row());
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return r.clientName;
    if (role == Qt::UserRole)
        return r.id;
    return {};
}

} // namespace Deals
