#pragma once

// The rows of the clients table: the visible clients and which of them are
// favourites, updated by id so a reload keeps the selection and the scroll.

#include "base/IdListModel.h"
#include "records/Client.h"

#include <QSet>

namespace Clients {

struct ClientRow {
    Models::AdminClient client;
    bool favorite = false;
    bool operator==(const ClientRow &) const = default;
};

class ClientsTableModel : public Lumera::IdListModel<ClientRow> {
    Q_OBJECT
public:
    enum Column { nameColumn, contactColumn, ltvColumn, columnCount_ };

    using Lumera::IdListModel<ClientRow>::IdListModel;
    void setRows(const QList<Models::AdminClient> &clients, const QSet<QString> &favoriteIds);
    const Models::AdminClient &client(int row) const { return rowAt(row).client; }
    bool isFavorite(int row) const { return rowAt(row).favorite; }
    int rowOf(const QString &clientId) const { return indexOfKey(clientId); }

    QString keyOf(const ClientRow &row) const override { return row.client.id; }
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
};

} // namespace Clients
