#include "inbox/ThreadListModel.h"

#include "base/ReleaseLater.h"
#include "inbox/InboxLogic.h"

#include <vector>

namespace Inbox {

using Models::AdminChatThread;

ThreadListModel::ThreadListModel(QObject *parent) : QAbstractListModel(parent) {}

void ThreadListModel::setThreads(const QList<AdminChatThread> &threads)
{
    // The list replaced is freed off the GUI thread once the rows moved on.
    QList<AdminChatThread> previous = std::exchange(m_all, threads);
    m_indexOfKey.fill(-1);
    m_keyOfIndex.resize(m_all.size());
    m_chipOfIndex.resize(m_all.size());
    m_counts.clear();
    for (qsizetype i = 0; i < m_all.size(); ++i) {
        const AdminChatThread &t = m_all.at(i);
        auto it = m_keys.constFind(t.id);
        if (it == m_keys.constEnd()) {
            it = m_keys.insert(t.id, int(m_folds.size()));
            m_folds.append(Fold());
            m_indexOfKey.append(-1);
        }
        const int key = it.value();
        m_chipOfIndex[i] = t.chipKey();
        ++m_counts[m_chipOfIndex[i]];
        // A dialog id shows once, at its first place.
        if (m_indexOfKey[key] >= 0) {
            m_keyOfIndex[i] = -1;
            continue;
        }
        m_indexOfKey[key] = int(i);
        m_keyOfIndex[i] = key;
        Fold &fold = m_folds[key];
        // Folding is the costly part: it is redone only when a text changed.
        if (fold.folded.isNull() || fold.name != t.clientName || fold.snippet != t.lastSnippet)
            fold = Fold{t.clientName, t.lastSnippet, normalizedQuery(t.clientName + QLatin1Char(' ') + t.lastSnippet)};
    }
    m_counts.insert(QStringLiteral("all"), int(m_all.size())); // "Все" and a dialog chip "all" alike
    refilter(true);
    emit threadsChanged();
    Lumera::releaseLater(std::move(previous));
}

void ThreadListModel::setChipFilter(const QString &key)
{
    if (key == m_chip)
        return;
    m_chip = key;
    refilter(false);
}

void ThreadListModel::setQuery(const QString &query)
{
    if (query == m_query)
        return;
    m_query = query;
    m_needle = normalizedQuery(query);
    refilter(false);
}

void ThreadListModel::refilter(bool rowsChanged)
{
    const bool allChips = m_chip == QLatin1String("all");
    const bool anyText = m_needle.isEmpty();
    QList<int> next;
    next.reserve(m_all.size());
    for (qsizetype i = 0; i < m_all.size(); ++i) {
        const int key = m_keyOfIndex.at(i);
        if (key < 0)
            continue;
        if (!allChips && m_chipOfIndex.at(i) != m_chip)
            continue;
        if (!anyText && !m_folds.at(key).folded.contains(m_needle))
            continue;
        next.append(key);
    }
    applyRows(next, rowsChanged);
}

void ThreadListModel::applyRows(const QList<int> &next, bool rowsChanged)
{
    const size_t keys = size_t(m_folds.size());
    std::vector<char> inNext(keys, 0);
    for (int key : next)
        inNext[size_t(key)] = 1;

    // 1. Rows that go, in runs from the end.
    for (qsizetype end = m_shown.size(); end > 0;) {
        if (inNext[size_t(m_shown.at(end - 1))]) {
            --end;
            continue;
        }
        qsizetype start = end - 1;
        while (start > 0 && !inNext[size_t(m_shown.at(start - 1))])
            --start;
        beginRemoveRows(QModelIndex(), int(start), int(end - 1));
        m_shown.remove(start, end - start);
        endRemoveRows();
        end = start;
    }

    // 2. Walk the new order: keep, move up, or insert runs of new rows.
    std::vector<char> shown(keys, 0);
    for (int key : std::as_const(m_shown))
        shown[size_t(key)] = 1;
    for (qsizetype i = 0; i < next.size(); ++i) {
        const int want = next.at(i);
        if (i < m_shown.size() && m_shown.at(i) == want)
            continue;
        if (shown[size_t(want)]) {
            const qsizetype j = m_shown.indexOf(want, i + 1);
            beginMoveRows(QModelIndex(), int(j), int(j), QModelIndex(), int(i));
            m_shown.move(j, i);
            endMoveRows();
            continue;
        }
        qsizetype runEnd = i + 1;
        while (runEnd < next.size() && !shown[size_t(next.at(runEnd))])
            ++runEnd;
        beginInsertRows(QModelIndex(), int(i), int(runEnd - 1));
        m_shown.insert(i, runEnd - i, -1);
        for (qsizetype k = i; k < runEnd; ++k) {
            m_shown[k] = next.at(k);
            shown[size_t(next.at(k))] = 1;
        }
        endInsertRows();
        i = runEnd - 1;
    }

    // 3. New texts, counts or dates of rows that stayed: one repaint of them all.
    if (rowsChanged && !m_shown.isEmpty())
        emit dataChanged(index(0), index(int(m_shown.size() - 1)));
}

int ThreadListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_shown.size());
}

QVariant ThreadListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_shown.size())
        return QVariant();
    const int at = m_indexOfKey.value(m_shown.at(index.row()), -1);
    if (at < 0)
        return QVariant();
    const AdminChatThread &t = m_all.at(at);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return t.clientName;
    case IdRole:
        return t.id;
    case ThreadRole:
        return QVariant::fromValue(t);
    default:
        return QVariant();
    }
}

const AdminChatThread &ThreadListModel::threadAt(int row) const
{
    static const AdminChatThread none;
    const int at = row >= 0 && row < m_shown.size() ? m_indexOfKey.value(m_shown.at(row), -1) : -1;
    return at < 0 ? none : m_all.at(at);
}

int ThreadListModel::rowOf(const QString &id) const
{
    const int key = m_keys.value(id, -1);
    return key < 0 ? -1 : int(m_shown.indexOf(key));
}

} // namespace Inbox
