#include "inbox/ThreadListModel.h"

#include "base/DialogFolds.h"

#include "base/Background.h"
#include "base/ReleaseLater.h"
#include "inbox/InboxLogic.h"

#include <QFutureWatcher>
#include <QSet>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <vector>

namespace Inbox {

using Models::AdminChatThread;

struct ThreadListModel::Prepared {
    Tables tables;
    quint64 tablesVersion = 0; // the tables and rows it was prepared against
    quint64 shownVersion = 0;
    QString chip;
    QString needle;
    QList<int> next;           // keys of the rows to show
    QList<RowOp> ops;          // the changes from the rows shown then to `next`
};

namespace {

// Dropping the last handle of thousands of records frees every text they
// hold: that happens on a worker, once the GUI thread is idle.
template<typename T>
void dropOnWorker(T held, qsizetype rows)
{
    if (rows < 256)
        return;
    Lumera::releaseWhenIdle(std::make_shared<T>(std::move(held)));
}

// The chip of each dialog of a list. Without a chip of its own it follows
// from the channel and the instance label, and a school has a handful of
// those: each pair is worked out once per list.
class ChipKeys {
public:
    QString of(const AdminChatThread &d)
    {
        if (d.chip && !d.chip->isEmpty())
            return *d.chip;
        const QString label = d.lastInstanceLabel.value_or(QString());
        for (const Known &k : m_known) {
            if (k.channel == d.channel && k.label == label)
                return k.chip;
        }
        QString chip = d.chipKey();
        if (m_known.size() < kKept)
            m_known.push_back({d.channel, label, chip});
        return chip;
    }

private:
    static constexpr size_t kKept = 16;
    struct Known {
        Models::AdminChatChannel channel;
        QString label;
        QString chip;
    };
    std::vector<Known> m_known;
};

} // namespace

ThreadListModel::ThreadListModel(QObject *parent) : QAbstractListModel(parent) {}

ThreadListModel::~ThreadListModel() = default;

ThreadListModel::Tables ThreadListModel::buildTables(Tables previous, const QList<AdminChatThread> &threads, bool fold)
{
    fold = fold || previous.searchable;
    Tables t;
    t.all = threads;
    t.keys = std::move(previous.keys);
    t.folds = std::move(previous.folds);
    t.indexOfKey = std::move(previous.indexOfKey);
    t.indexOfKey.fill(-1);
    t.keyOfIndex.resize(t.all.size());
    t.chipOfIndex.resize(t.all.size());
    // A first list makes a key per dialog: the tables are sized once. The
    // folds are kept only once a search wanted them.
    t.keys.reserve(t.all.size());
    t.indexOfKey.reserve(t.all.size());
    if (fold) {
        t.folds.reserve(t.all.size());
        t.folds.resize(t.indexOfKey.size());
    }
    QStringList seen; // the chips in their first appearance
    ChipKeys chipKeys;
    for (qsizetype i = 0; i < t.all.size(); ++i) {
        const AdminChatThread &d = t.all.at(i);
        auto it = t.keys.constFind(d.id);
        if (it == t.keys.constEnd()) {
            it = t.keys.insert(d.id, int(t.indexOfKey.size()));
            if (fold)
                t.folds.append(Fold());
            t.indexOfKey.append(-1);
        }
        const int key = it.value();
        t.chipOfIndex[i] = chipKeys.of(d);
        int &count = t.counts[t.chipOfIndex[i]];
        if (count++ == 0)
            seen.append(t.chipOfIndex[i]);
        // A dialog id shows once, at its first place.
        if (t.indexOfKey[key] >= 0) {
            t.keyOfIndex[i] = -1;
            continue;
        }
        t.indexOfKey[key] = int(i);
        t.keyOfIndex[i] = key;
        if (!fold)
            continue;
        Fold &kept = t.folds[key];
        // Folding is the costly part: it is redone only when a text changed,
        // and not before a search needs it. The fold is the one the palette
        // searches too.
        if (kept.folded.isNull() || kept.name != d.clientName || kept.snippet != d.lastSnippet) {
            const Lumera::DialogFold shared = Lumera::DialogFolds::shared().fold(d.id, d.clientName, d.lastSnippet);
            kept = Fold{shared.name, shared.snippet, shared.folded};
        }
    }
    t.searchable = fold;
    t.counts.insert(QStringLiteral("all"), int(t.all.size())); // "Все" and a dialog chip "all" alike
    t.chips = chipsInOrder(seen);
    return t;
}

void ThreadListModel::makeSearchable(Tables &t)
{
    if (t.searchable)
        return;
    t.folds.resize(t.indexOfKey.size());
    for (qsizetype key = 0; key < t.folds.size(); ++key) {
        const int at = t.indexOfKey.at(key);
        Fold &kept = t.folds[key];
        if (at < 0 || !kept.folded.isNull())
            continue;
        const AdminChatThread &d = t.all.at(at);
        const Lumera::DialogFold shared = Lumera::DialogFolds::shared().fold(d.id, d.clientName, d.lastSnippet);
        kept = Fold{shared.name, shared.snippet, shared.folded};
    }
    t.searchable = true;
}

QList<int> ThreadListModel::filterKeys(const Tables &t, const QString &chip, const QString &needle)
{
    const bool allChips = chip == QLatin1String("all");
    const bool anyText = needle.isEmpty();
    QList<int> next;
    next.reserve(t.all.size());
    for (qsizetype i = 0; i < t.all.size(); ++i) {
        const int key = t.keyOfIndex.at(i);
        if (key < 0)
            continue;
        if (!allChips && t.chipOfIndex.at(i) != chip)
            continue;
        if (!anyText && !t.folds.at(key).folded.contains(needle))
            continue;
        next.append(key);
    }
    return next;
}

QList<ThreadListModel::RowOp> ThreadListModel::diffRows(QList<int> shown, const QList<int> &next, qsizetype keys)
{
    QList<RowOp> ops;
    std::vector<char> inNext(size_t(keys), 0);
    for (int key : next)
        inNext[size_t(key)] = 1;

    // 1. Rows that go, in runs from the end.
    for (qsizetype end = shown.size(); end > 0;) {
        if (inNext[size_t(shown.at(end - 1))]) {
            --end;
            continue;
        }
        qsizetype start = end - 1;
        while (start > 0 && !inNext[size_t(shown.at(start - 1))])
            --start;
        ops.append({RowOp::Remove, int(start), int(end - 1), 0});
        shown.remove(start, end - start);
        end = start;
    }

    // 2. The rows that keep their order: the longest run of the remaining
    // rows already in the new order (their places in `next` increasing).
    // Only the others move, each once: a dialog that goes back down its
    // place is one move, not one for every row it passes.
    std::vector<int> placeInNext(size_t(keys), -1);
    for (qsizetype i = 0; i < next.size(); ++i)
        placeInNext[size_t(next.at(i))] = int(i);
    std::vector<char> stays(size_t(keys), 0);
    {
        std::vector<int> tails;                   // tails[l]: the row ending the best run of length l + 1
        std::vector<int> before(size_t(shown.size()), -1);
        for (qsizetype k = 0; k < shown.size(); ++k) {
            const int place = placeInNext[size_t(shown.at(k))];
            const auto at = std::lower_bound(tails.begin(), tails.end(), place, [&](int row, int p) {
                return placeInNext[size_t(shown.at(row))] < p;
            });
            if (at != tails.begin())
                before[size_t(k)] = *(at - 1);
            if (at == tails.end())
                tails.push_back(int(k));
            else
                *at = int(k);
        }
        for (int k = tails.empty() ? -1 : tails.back(); k >= 0; k = before[size_t(k)])
            stays[size_t(shown.at(k))] = 1;
    }

    // 3. Walk the new order: each row that moves goes right after the row
    // before it in `next`, and runs of new rows are inserted there.
    std::vector<char> isShown(size_t(keys), 0);
    for (int key : std::as_const(shown))
        isShown[size_t(key)] = 1;
    const auto after = [&](qsizetype i) { return i == 0 ? 0 : shown.indexOf(next.at(i - 1)) + 1; };
    for (qsizetype i = 0; i < next.size(); ++i) {
        const int want = next.at(i);
        if (stays[size_t(want)])
            continue;
        if (isShown[size_t(want)]) {
            const qsizetype from = shown.indexOf(want);
            qsizetype to = after(i);
            if (from < to)
                --to; // the row's own place goes first
            if (from != to) {
                ops.append({RowOp::Move, int(from), int(to), 0});
                shown.move(from, to);
            }
            continue;
        }
        qsizetype runEnd = i + 1;
        while (runEnd < next.size() && !isShown[size_t(next.at(runEnd))])
            ++runEnd;
        const qsizetype at = after(i);
        ops.append({RowOp::Insert, int(at), int(at + runEnd - i), int(i)});
        shown.insert(at, runEnd - i, -1);
        for (qsizetype k = i; k < runEnd; ++k) {
            shown[at + k - i] = next.at(k);
            isShown[size_t(next.at(k))] = 1;
        }
        i = runEnd - 1;
    }
    Q_ASSERT(shown == next);
    return ops;
}

std::shared_ptr<ThreadListModel::Prepared> ThreadListModel::prepare(const Tables &previous, const QList<int> &shown,
                                                                    QString chip, QString needle,
                                                                    QList<AdminChatThread> threads)
{
    auto p = std::make_shared<Prepared>();
    p->tables = buildTables(previous, threads, !needle.isEmpty());
    p->next = filterKeys(p->tables, chip, needle);
    p->ops = diffRows(shown, p->next, p->tables.indexOfKey.size());
    p->chip = std::move(chip);
    p->needle = std::move(needle);
    return p;
}

void ThreadListModel::setThreads(const QList<AdminChatThread> &threads)
{
    // Supersedes a list still being prepared.
    m_shownGeneration = ++m_generation;
    m_ready.reset();
    Tables previous = std::exchange(m_t, Tables());
    const qsizetype rows = previous.all.size();
    QList<AdminChatThread> all = std::move(previous.all);
    // The key tables are reused in place: nothing else holds them now.
    swapTables(buildTables(std::move(previous), threads, !m_needle.isEmpty()));
    // The list replaced is freed off the GUI thread once the rows moved on.
    refilter(true);
    emit threadsChanged();
    dropOnWorker(std::move(all), rows);
}

void ThreadListModel::prepareThreads(const QList<AdminChatThread> &threads)
{
    const quint64 generation = ++m_generation;
    m_ready.reset();
    if (threads.size() < kOffThreadRows) {
        auto p = prepare(m_t, m_shown, m_chip, m_needle, threads);
        p->tablesVersion = m_tablesVersion;
        p->shownVersion = m_shownVersion;
        onPrepared(generation, std::move(p));
        return;
    }
    auto *watcher = new QFutureWatcher<std::shared_ptr<Prepared>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, generation] {
        // Taken out of the future: the watcher goes without the last handle.
        std::shared_ptr<Prepared> p = watcher->future().takeResult();
        watcher->deleteLater();
        onPrepared(generation, std::move(p));
    });
    watcher->setFuture(Lumera::runInBackground(
        [previous = m_t, shown = m_shown, chip = m_chip, needle = m_needle, threads,
         tablesVersion = m_tablesVersion, shownVersion = m_shownVersion] {
            auto p = prepare(previous, shown, chip, needle, threads);
            p->tablesVersion = tablesVersion;
            p->shownVersion = shownVersion;
            return p;
        }));
}

void ThreadListModel::onPrepared(quint64 generation, std::shared_ptr<Prepared> ready)
{
    if (generation != m_generation) {
        // A newer list is on its way.
        if (ready && ready.use_count() == 1) {
            const qsizetype rows = ready->tables.all.size();
            dropOnWorker(std::move(ready), rows);
        }
        return;
    }
    m_ready = std::move(ready);
    m_readyGeneration = generation;
    emit threadsPrepared();
}

void ThreadListModel::applyPrepared()
{
    std::shared_ptr<Prepared> ready = std::exchange(m_ready, nullptr);
    if (!ready)
        return;
    if (ready->tablesVersion != m_tablesVersion) {
        // Prepared against tables replaced since: prepared again.
        prepareThreads(ready->tables.all);
        return;
    }
    m_shownGeneration = m_readyGeneration;
    swapTables(std::move(ready->tables));
    if (ready->shownVersion == m_shownVersion && ready->chip == m_chip && ready->needle == m_needle)
        replay(ready->ops, ready->next, true);
    else
        refilter(true); // the filter changed meanwhile
    emit threadsChanged();
    // Its row lists of a long list are blocks of their own: given back to
    // the kernel off the GUI thread.
    const qsizetype rows = ready->next.size();
    dropOnWorker(std::move(ready), rows);
}

void ThreadListModel::swapTables(Tables next)
{
    Tables previous = std::exchange(m_t, std::move(next));
    ++m_tablesVersion;
    const qsizetype rows = previous.all.size();
    dropOnWorker(std::move(previous), rows);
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
    // The first search of a list shown unsearched makes its folds now.
    if (!m_needle.isEmpty())
        makeSearchable(m_t);
    applyRows(filterKeys(m_t, m_chip, m_needle), rowsChanged);
}

void ThreadListModel::applyRows(const QList<int> &next, bool rowsChanged)
{
    replay(diffRows(m_shown, next, m_t.indexOfKey.size()), next, rowsChanged);
}

void ThreadListModel::replay(const QList<RowOp> &ops, const QList<int> &next, bool rowsChanged)
{
    if (!ops.isEmpty())
        ++m_shownVersion;
    for (const RowOp &op : ops) {
        switch (op.kind) {
        case RowOp::Remove:
            beginRemoveRows(QModelIndex(), op.a, op.b);
            m_shown.remove(op.a, op.b - op.a + 1);
            endRemoveRows();
            break;
        case RowOp::Move:
            // The model's destination is the row it goes before, counted
            // before the move.
            beginMoveRows(QModelIndex(), op.a, op.a, QModelIndex(), op.b > op.a ? op.b + 1 : op.b);
            m_shown.move(op.a, op.b);
            endMoveRows();
            break;
        case RowOp::Insert:
            beginInsertRows(QModelIndex(), op.a, op.b - 1);
            m_shown.insert(op.a, op.b - op.a, -1);
            for (int k = op.a; k < op.b; ++k)
                m_shown[k] = next.at(op.from + k - op.a);
            endInsertRows();
            break;
        }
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
    const int at = m_t.indexOfKey.value(m_shown.at(index.row()), -1);
    if (at < 0)
        return QVariant();
    const AdminChatThread &t = m_t.all.at(at);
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
    const int at = row >= 0 && row < m_shown.size() ? m_t.indexOfKey.value(m_shown.at(row), -1) : -1;
    return at < 0 ? none : m_t.all.at(at);
}

const QString &ThreadListModel::chipAt(int row) const
{
    static const QString none;
    const int at = row >= 0 && row < m_shown.size() ? m_t.indexOfKey.value(m_shown.at(row), -1) : -1;
    return at < 0 ? none : m_t.chipOfIndex.at(at);
}

const QString &ThreadListModel::searchText(int row)
{
    makeSearchable(m_t);
    return m_t.folds.at(m_shown.at(row)).folded;
}

const AdminChatThread *ThreadListModel::threadWithId(const QString &id) const
{
    const int key = m_t.keys.value(id, -1);
    const int at = key < 0 ? -1 : m_t.indexOfKey.value(key, -1);
    return at < 0 ? nullptr : &m_t.all.at(at);
}

int ThreadListModel::rowOf(const QString &id) const
{
    const int key = m_t.keys.value(id, -1);
    return key < 0 ? -1 : int(m_shown.indexOf(key));
}

} // namespace Inbox
