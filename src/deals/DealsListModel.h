#pragma once

// The deals list's rows for an item view: the store's filtered rows, updated
// by id (a search or a reload moves, inserts and removes rows, never resets).

#include "api/Deals.h"
#include "base/IdListModel.h"

namespace Deals {

class DealsListModel : public Lumera::IdListModel<Api::DealListItem> {
    Q_OBJECT
public:
    using IdListModel::IdListModel;

    QString keyOf(const Api::DealListItem &row) const override { return row.id; }
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
};

} // namespace Deals
