/*
 * Answers an item view's queries for a client row: the name as display and accessible text, the id
 * under Qt::UserRole.
 */
#include "individual/IndividualListModel.h"

namespace Individual {

QVariant IndividualListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rows().size())
        return {};
    const auto &r = rowAt(index.row());
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return r.name;
    if (role == Qt::UserRole)
        return r.id;
    return {};
}

} // namespace Individual
