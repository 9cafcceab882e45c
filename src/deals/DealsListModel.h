#pragma once

// The deals list's rows for an item view: the store's filtered rows, updated
// in place when the same deals come back.

#include "api/Deals.h"

#include <QAbstractListModel>

namespace Deals {

class DealsListModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    void setRows(QList<Api::DealListItem> rows);
    const Api::DealListItem &rowAt(int row) const { return m_rows.at(row); }
    const QList<Api::DealListItem> &rows() const { return m_rows; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    QList<Api::DealListItem> m_rows;
};

} // namespace Deals
