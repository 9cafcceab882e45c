#include "inbox/ThreadListModel.h"

#include "inbox/InboxLogic.h"

#include <QSet>

namespace Inbox {

using Models::AdminChatThread;

ThreadListModel::ThreadListModel(QObject *parent) : QAbstractListModel(parent) {}

void ThreadListModel::setThreads(const QList<AdminChatThread> &threads)
{
    m_all = threads;
    QHash<QString, Entry> cache;
    cache.reserve(m_all.size());
    m_entries.clear();
    m_entries.reserve(m_all.size());
    m_counts.clear();
    for (const AdminChatThread &t : std::as_const(m_all)) {
        const QString text = t.clientName + QLatin1Char(' ') + t.lastSnippet;
        Entry entry;
        const auto old = m_entryCache.constFind(t.id);
        if (old != m_entryCache.constEnd() && old->text == text) {
            entry = *old; // folding is the costly part: reuse it while the text stays
            entry.chip = t.chipKey();
        } else {
            entry = Entry{text, normalizedQuery(text), t.chipKey()};
        }
        ++m_counts[entry.chip];
        // A dialog id shows once, at its first place.
        entry.duplicate = cache.contains(t.id);
        if (!entry.duplicate)
            cache.insert(t.id, entry);
        m_entries.append(entry);
    }
    m_counts.insert(QStringLiteral("all"), int(m_all.size())); // "Все" and a dialog chip "all" alike
    m_entryCache = std::move(cache);
    refilter();
    emit threadsChanged();
}

void ThreadListModel::setChipFilter(const QString &key)
{
    if (key == m_chip)
        return;
    m_chip = key;
    refilter();
}

void ThreadListModel::setQuery(const QString &query)
{
    if (query == m_query)
        return;
    m_query = query;
    m_needle = normalizedQuery(query);
    refilter();
}

void ThreadListModel::refilter()
{
    const bool allChips = m_chip == QLatin1String("all");
    QList<AdminChatThread> next;
    next.reserve(m_all.size());
    for (qsizetype i = 0; i < m_all.size(); ++i) {
        const Entry &e = m_entries.at(i);
        if (!allChips && e.chip != m_chip)
            continue;
        if (!m_needle.isEmpty() && !e.folded.contains(m_needle))
            continue;
        if (e.duplicate)
            continue;
        next.append(m_all.at(i));
    }
    applyRows(next);
}

void ThreadListModel::applyRows(const QList<AdminChatThread> &next)
{
    QSet<QString> nextIds;
    nextIds.reserve(next.size());
    for (const AdminChatThread &t : next)
        nextIds.insert(t.id);

    // 1. Rows that go, in runs from the end.
    for (qsizetype end = m_shown.size(); end > 0;) {
        if (nextIds.contains(m_shown.at(end - 1).id)) {
            --end;
            continue;
        }
        qsizetype start = end - 1;
        while (start > 0 && !nextIds.contains(m_shown.at(start - 1).id))
            --start;
        beginRemoveRows(QModelIndex(), int(start), int(end - 1));
        m_shown.remove(start, end - start);
        endRemoveRows();
        end = start;
    }

    // 2. Walk the new order: keep, move up, or insert runs of new rows.
    QSet<QString> shownIds;
    shownIds.reserve(m_shown.size());
    for (const AdminChatThread &t : std::as_const(m_shown))
        shownIds.insert(t.id);
    for (qsizetype i = 0; i < next.size(); ++i) {
        const AdminChatThread &want = next.at(i);
        if (i < m_shown.size() && m_shown.at(i).id == want.id) {
            if (!(m_shown.at(i) == want)) {
                m_shown[i] = want;
                const QModelIndex idx = index(int(i));
                emit dataChanged(idx, idx);
            }
            continue;
        }
        if (shownIds.contains(want.id)) {
            qsizetype j = i + 1;
            while (m_shown.at(j).id != want.id)
                ++j;
            beginMoveRows(QModelIndex(), int(j), int(j), QModelIndex(), int(i));
            m_shown.move(j, i);
            endMoveRows();
            if (!(m_shown.at(i) == want)) {
                m_shown[i] = want;
                const QModelIndex idx = index(int(i));
                emit dataChanged(idx, idx);
            }
            continue;
        }
        qsizetype runEnd = i + 1;
        while (runEnd < next.size() && !shownIds.contains(next.at(runEnd).id))
            ++runEnd;
        beginInsertRows(QModelIndex(), int(i), int(runEnd - 1));
        m_shown.insert(i, runEnd - i, AdminChatThread());
        for (qsizetype k = i; k < runEnd; ++k) {
            m_shown[k] = next.at(k);
            shownIds.insert(next.at(k).id);
        }
        endInsertRows();
        i = runEnd - 1;
    }
}

int ThreadListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_shown.size());
}

QVariant ThreadListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_shown.size())
        return QVariant();
    const AdminChatThread &t = m_shown.at(index.row());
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

int ThreadListModel::rowOf(const QString &id) const
{
    for (qsizetype i = 0; i < m_shown.size(); ++i)
        if (m_shown.at(i).id == id)
            return int(i);
    return -1;
}

} // namespace Inbox
