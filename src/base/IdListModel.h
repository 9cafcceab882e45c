#pragma once

// A list (or table) model over rows that carry an id. A new list is applied as row
// changes (removed, inserted, moved, changed) instead of a reset, so a view's
// selection, current row and scroll position survive a live update.
//
// Subclasses give the key of a row and the data of a cell:
//
//     class DialogsModel : public Lumera::IdListModel<Models::AdminChatThread> {
//         QString keyOf(const Models::AdminChatThread &t) const override { return t.id; }
//         QVariant data(const QModelIndex &index, int role) const override;
//     };

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QString>
#include <optional>

namespace Lumera {

template<typename Row, typename Key = QString>
class IdListModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    virtual Key keyOf(const Row &row) const = 0;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
    }
    // One column unless a table model says otherwise.
    int columnCount(const QModelIndex &parent = QModelIndex()) const override { return parent.isValid() ? 0 : 1; }

    const QList<Row> &rows() const { return m_rows; }
    const Row &rowAt(int row) const { return m_rows.at(row); }
    // The row of an id, or -1.
    int indexOfKey(const Key &key) const
    {
        for (int i = 0; i < m_rows.size(); ++i) {
            if (keyOf(m_rows.at(i)) == key)
                return i;
        }
        return -1;
    }
    std::optional<Row> rowWithKey(const Key &key) const
    {
        const int i = indexOfKey(key);
        return i < 0 ? std::nullopt : std::optional<Row>(m_rows.at(i));
    }

    // Makes the model show `next` in its order. Rows are matched by key (a
    // key that occurs twice in `next` keeps its first row only); a row whose
    // value changed emits dataChanged for its whole width.
    void setRows(QList<Row> next)
    {
        // Drop repeated keys: the view's rows must be told apart.
        {
            QHash<Key, bool> seen;
            seen.reserve(next.size());
            QList<Row> unique;
            unique.reserve(next.size());
            for (Row &r : next) {
                const Key k = keyOf(r);
                if (seen.contains(k))
                    continue;
                seen.insert(k, true);
                unique.append(std::move(r));
            }
            next = std::move(unique);
        }
        if (m_rows.isEmpty() || next.isEmpty()) {
            if (m_rows.isEmpty() && next.isEmpty())
                return;
            if (!m_rows.isEmpty()) {
                beginRemoveRows(QModelIndex(), 0, static_cast<int>(m_rows.size()) - 1);
                m_rows.clear();
                endRemoveRows();
            }
            if (!next.isEmpty()) {
                beginInsertRows(QModelIndex(), 0, static_cast<int>(next.size()) - 1);
                m_rows = std::move(next);
                endInsertRows();
            }
            return;
        }

        QHash<Key, int> wanted;
        wanted.reserve(next.size());
        for (int i = 0; i < next.size(); ++i)
            wanted.insert(keyOf(next.at(i)), i);

        // 1. Rows that are gone, from the end so indexes stay valid; runs
        // removed in one step.
        for (int i = static_cast<int>(m_rows.size()) - 1; i >= 0;) {
            if (wanted.contains(keyOf(m_rows.at(i)))) {
                --i;
                continue;
            }
            int first = i;
            while (first > 0 && !wanted.contains(keyOf(m_rows.at(first - 1))))
                --first;
            beginRemoveRows(QModelIndex(), first, i);
            m_rows.remove(first, i - first + 1);
            endRemoveRows();
            i = first - 1;
        }

        // 2. Walk the wanted order: keep, move up, or insert.
        QHash<Key, int> at;
        at.reserve(m_rows.size());
        for (int i = 0; i < m_rows.size(); ++i)
            at.insert(keyOf(m_rows.at(i)), i);
        for (int i = 0; i < next.size(); ++i) {
            const Key k = keyOf(next.at(i));
            if (i < m_rows.size() && keyOf(m_rows.at(i)) == k) {
                if (!(m_rows.at(i) == next.at(i))) {
                    m_rows[i] = next.at(i);
                    emitRowChanged(i);
                }
                continue;
            }
            const auto found = at.constFind(k);
            if (found == at.cend() || *found < i) {
                beginInsertRows(QModelIndex(), i, i);
                m_rows.insert(i, next.at(i));
                endInsertRows();
                for (int j = i; j < m_rows.size(); ++j)
                    at.insert(keyOf(m_rows.at(j)), j);
                continue;
            }
            const int from = *found;
            beginMoveRows(QModelIndex(), from, from, QModelIndex(), i);
            m_rows.move(from, i);
            endMoveRows();
            for (int j = i; j <= from; ++j)
                at.insert(keyOf(m_rows.at(j)), j);
            if (!(m_rows.at(i) == next.at(i))) {
                m_rows[i] = next.at(i);
                emitRowChanged(i);
            }
        }
        // Anything left past the wanted length cannot remain (every kept key
        // was placed), but trim defensively.
        if (m_rows.size() > next.size()) {
            beginRemoveRows(QModelIndex(), static_cast<int>(next.size()), static_cast<int>(m_rows.size()) - 1);
            m_rows.resize(next.size());
            endRemoveRows();
        }
    }

protected:
    void emitRowChanged(int row) { emit dataChanged(index(row, 0), index(row, qMax(0, columnCount() - 1))); }

    QList<Row> m_rows;
};

} // namespace Lumera
