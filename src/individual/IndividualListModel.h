#pragma once

// The cards of the individual-support section for an item view: the visible
// rows in the loader's order, updated in place when the same clients return.

#include "individual/IndividualCohort.h"

#include <QAbstractListModel>

namespace Individual {

class IndividualListModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    void setRows(QList<IndividualClientRow> rows);
    const IndividualClientRow &rowAt(int row) const { return m_rows.at(row); }
    const QList<IndividualClientRow> &rows() const { return m_rows; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    QList<IndividualClientRow> m_rows;
};

} // namespace Individual
