#pragma once

// The dialogs shown in the inbox list: the session's dialogs narrowed by the
// chosen chip and the search text. Updated by dialog id (inserts, removals,
// moves and changed rows), never reset, so a live event or a poll keeps the
// selection and the scroll position.

#include "records/ChatThread.h"

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QString>

namespace Inbox {

class ThreadListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { ThreadRole = Qt::UserRole + 1, IdRole };

    explicit ThreadListModel(QObject *parent = nullptr);

    // The loaded dialogs (in the session's order); re-filters.
    void setThreads(const QList<Models::AdminChatThread> &threads);
    void setChipFilter(const QString &key);
    void setQuery(const QString &query);

    const QList<Models::AdminChatThread> &threads() const { return m_all; }
    QString chipFilter() const { return m_chip; }
    // Every chip's count in one pass ("all" included).
    const QHash<QString, int> &chipCounts() const { return m_counts; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    const Models::AdminChatThread &threadAt(int row) const;
    int rowOf(const QString &id) const;

signals:
    // The dialogs or the chip counts changed (the header and chip bar follow).
    void threadsChanged();

private:
    // The search form of a dialog, kept per dialog while its texts stay.
    struct Fold {
        QString name;
        QString snippet;
        QString folded;
    };
    void refilter(bool rowsChanged);
    // Brings the shown rows to `next` (dialog keys) by inserts, removals and moves.
    void applyRows(const QList<int> &next, bool rowsChanged);

    QList<Models::AdminChatThread> m_all;
    QList<int> m_keyOfIndex;              // parallel to m_all; -1 for a repeated id
    QList<QString> m_chipOfIndex;         // parallel to m_all
    QHash<QString, int> m_keys;           // dialog id -> small stable key
    QList<Fold> m_folds;                  // by key
    QList<int> m_indexOfKey;              // by key: index into m_all, -1 when not loaded
    QList<int> m_shown;                   // keys of the shown rows
    QHash<QString, int> m_counts;
    QString m_chip = QStringLiteral("all");
    QString m_query;
    QString m_needle;
};

} // namespace Inbox
