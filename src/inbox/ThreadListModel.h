#pragma once

// The dialogs shown in the inbox list: the session's dialogs narrowed by the
// chosen chip and the search text. Updated by dialog id (inserts, removals,
// moves and changed rows), never reset, so a live event or a poll keeps the
// selection and the scroll position.
//
// A long list is prepared on a worker thread (dialog keys, chips, search
// texts, the filtered rows and the row changes that lead there); the GUI
// thread only swaps the prepared tables in and replays the row changes.

#include "records/ChatThread.h"

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

namespace Inbox {

class ThreadListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { ThreadRole = Qt::UserRole + 1, IdRole };

    explicit ThreadListModel(QObject *parent = nullptr);
    ~ThreadListModel() override;

    // The loaded dialogs (in the session's order); re-filters at once.
    void setThreads(const QList<Models::AdminChatThread> &threads);
    // The same in two steps: prepares the list (on a worker when it is long,
    // else at once) and emits threadsPrepared(); applyPrepared() then brings
    // the rows there. A newer list supersedes one still being prepared.
    void prepareThreads(const QList<Models::AdminChatThread> &threads);
    bool hasPrepared() const { return bool(m_ready); }
    void applyPrepared();
    // A list given to prepareThreads() is not in the rows yet.
    bool preparing() const { return m_generation != m_shownGeneration; }

    void setChipFilter(const QString &key);
    void setQuery(const QString &query);

    const QList<Models::AdminChatThread> &threads() const { return m_t.all; }
    QString chipFilter() const { return m_chip; }
    // Every chip's count in one pass ("all" included).
    const QHash<QString, int> &chipCounts() const { return m_t.counts; }
    // The chips of the loaded dialogs, in the bar's order.
    const QStringList &chipKeys() const { return m_t.chips; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    const Models::AdminChatThread &threadAt(int row) const;
    // The chip a row shows (worked out once per list).
    const QString &chipAt(int row) const;
    // The folded "name snippet" a row is searched by (made now when no
    // search has needed it yet).
    const QString &searchText(int row);
    int rowOf(const QString &id) const;
    // The loaded dialog with this id (its first place in the list), or null.
    const Models::AdminChatThread *threadWithId(const QString &id) const;

    // Lists from this many dialogs on are prepared on a worker.
    static constexpr qsizetype kOffThreadRows = 2000;

signals:
    // The dialogs or the chip counts changed (the header and chip bar follow).
    void threadsChanged();
    // A list given to prepareThreads() is ready for applyPrepared().
    void threadsPrepared();

public:
    // The search form of a dialog, kept per dialog while its texts stay.
    struct Fold {
        QString name;
        QString snippet;
        QString folded;
    };
    // Everything derived from one list, built without touching the model.
    struct Tables {
        QList<Models::AdminChatThread> all;
        QList<int> keyOfIndex;             // parallel to all; -1 for a repeated id
        QList<QString> chipOfIndex;        // parallel to all
        QHash<QString, int> keys;          // dialog id -> small stable key
        QList<Fold> folds;                 // by key, once searchable (else empty)
        QList<int> indexOfKey;             // by key: index into all, -1 when not loaded
        QHash<QString, int> counts;
        QStringList chips;
        // Every loaded dialog's fold is made. Folds are made only once a
        // search needs them: the list first shown unsearched folds nothing.
        bool searchable = false;
    };
    // One change of the shown rows: removal of [a, b], a move of row a to
    // row b (its place after the move), or an insert at [a, b) of the wanted
    // rows from `from` on.
    struct RowOp {
        enum Kind { Remove, Move, Insert } kind;
        int a;
        int b;
        int from;
    };
    struct Prepared;

private:
    // The folds are made when `fold` says so or the previous tables had them.
    static Tables buildTables(Tables previous, const QList<Models::AdminChatThread> &threads, bool fold);
    // Makes the folds a search needs that are not made yet.
    static void makeSearchable(Tables &t);
    static QList<int> filterKeys(const Tables &t, const QString &chip, const QString &needle);
    static QList<RowOp> diffRows(QList<int> shown, const QList<int> &next, qsizetype keys);
    static std::shared_ptr<Prepared> prepare(const Tables &previous, const QList<int> &shown, QString chip,
                                             QString needle, QList<Models::AdminChatThread> threads);

    void swapTables(Tables next);
    void refilter(bool rowsChanged);
    // Brings the shown rows to `next` (dialog keys) by inserts, removals and moves.
    void applyRows(const QList<int> &next, bool rowsChanged);
    void replay(const QList<RowOp> &ops, const QList<int> &next, bool rowsChanged);
    void onPrepared(quint64 generation, std::shared_ptr<Prepared> ready);

    Tables m_t;
    QList<int> m_shown;                   // keys of the shown rows
    QString m_chip = QStringLiteral("all");
    QString m_query;
    QString m_needle;
    quint64 m_tablesVersion = 0;          // bumped when the tables are swapped
    quint64 m_shownVersion = 0;           // bumped when the shown rows change
    quint64 m_generation = 0;             // of the latest prepareThreads()
    quint64 m_shownGeneration = 0;        // of the list in the rows
    quint64 m_readyGeneration = 0;        // of m_ready
    std::shared_ptr<Prepared> m_ready;
};

} // namespace Inbox

Q_DECLARE_TYPEINFO(Inbox::ThreadListModel::Fold, Q_RELOCATABLE_TYPE);
