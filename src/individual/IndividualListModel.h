#pragma once

// The cards of the individual-support section for an item view: the visible
// rows in the loader's order, updated by client id, never reset.

#include "base/IdListModel.h"
#include "individual/IndividualCohort.h"

namespace Individual {

class IndividualListModel : public Lumera::IdListModel<IndividualClientRow> {
    Q_OBJECT
public:
    using IdListModel::IdListModel;

    QString keyOf(const IndividualClientRow &row) const override { return row.id; }
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
};

} // namespace Individual
