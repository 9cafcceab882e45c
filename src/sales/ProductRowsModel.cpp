/*
 * Feeds a table view from a flat list of rows, swapped as a whole by setRows() and turned into
 * text per column in data().
 */
#include "sales/ProductRowsModel.h"

#include "base/Money.h"

namespace Sales {

void ProductRowsModel::setRows(QList<ProductRow> rows)
{
    // A model reset makes a view drop its selection and current index, so an equal list does not
    // cause one.
    if (rows == m_rows)
        return;
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

int ProductRowsModel::rowCount(const QModelIndex &parent) const
{
    // Table cells have no children, so a valid parent has no rows.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int ProductRowsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 3;
}

QVariant ProductRowsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const ProductRow &row = m_rows[index.row()];
    if (role == Qt::DisplayRole) {
        switch (index.column()) {
        case 0: return row.name;
        case 1: return QString::number(row.count);
        case 2: return Lumera::rub(row.sum);
        }
    }
    // The whole name, for when the column is too narrow to show it.
    if (role == Qt::ToolTipRole && index.column() == 0)
        return row.name;
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignVCenter | Qt::AlignLeft));
    return {};
}

QVariant ProductRowsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case 0: return QStringLiteral("Продукт");
    case 1: return QStringLiteral("Штук");
    case 2: return QStringLiteral("Сумма");
    }
    return {};
}

} // namespace Sales
