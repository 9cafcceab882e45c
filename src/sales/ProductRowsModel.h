#pragma once

// The sales section's table: product, count, sum; rows replaced as a whole
// when the period's payments change (a period holds a few dozen products).

#include "sales/SalesLogic.h"

#include <QAbstractTableModel>

namespace Sales {

class ProductRowsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;
    void setRows(QList<ProductRow> rows);
    const QList<ProductRow> &rows() const { return m_rows; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QList<ProductRow> m_rows;
};

} // namespace Sales
