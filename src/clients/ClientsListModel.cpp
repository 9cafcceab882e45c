/*
 * Turns the client list and the set of favourite ids into table rows, and answers the view with
 * ready texts. The base model holds the rows and finds them by client id, so both inputs are
 * joined here before they are handed over.
 */
#include "clients/ClientsListModel.h"

#include "clients/ClientsStore.h"

namespace Clients {

void ClientsTableModel::setRows(const QList<Models::AdminClient> &clients, const QSet<QString> &favoriteIds)
{
    QList<ClientRow> rows;
    rows.reserve(clients.size());
    for (const Models::AdminClient &c : clients)
        rows.append(ClientRow{c, favoriteIds.contains(c.id)});
    // Named in full because the method here hides the base's.
    Lumera::IdListModel<ClientRow>::setRows(std::move(rows));
}

int ClientsTableModel::columnCount(const QModelIndex &parent) const
{
    // Rows have no children, so a valid parent has no columns.
    return parent.isValid() ? 0 : columnCount_;
}

QVariant ClientsTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const Models::AdminClient &c = client(index.row());
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
        switch (index.column()) {
        case nameColumn: return c.displayName();
        case contactColumn: return c.subtitle();
        case ltvColumn: return ClientsTable::ltvText(c);
        default: return {};
        }
    }
    // Any column gives the client's id, so a view can identify the row from whichever cell it
    // holds.
    if (role == Qt::UserRole)
        return c.id;
    return {};
}

QVariant ClientsTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case nameColumn: return QStringLiteral("Имя");
    case contactColumn: return QStringLiteral("Контакт");
    case ltvColumn: return QStringLiteral("LTV");
    default: return {};
    }
}

} // namespace Clients
