#pragma once

// The rows of the two feeds as the lazy list shows them: a day divider
// before each Moscow day, then that day's cards with their numbers. A row is
// identified by its key ("d:<ms>", the payment id, or "u:" and the item id —
// the same keys the expansion set uses), so a reload keeps rows by key.

#include "payments/FeedRules.h"

#include <QSet>

#include <vector>

namespace Payments {

// One record inside a shared list: the row keeps the list's handle and a
// position, never a copy of the record. Reads like an optional record.
template<typename T>
class SharedRecord {
public:
    SharedRecord() = default;
    SharedRecord(QList<T> list, qsizetype at) : m_list(std::move(list)), m_at(at) {}
    explicit operator bool() const { return m_at >= 0; }
    bool has_value() const { return m_at >= 0; }
    const T &operator*() const { return m_list.at(m_at); }
    const T *operator->() const { return &m_list.at(m_at); }
    bool operator==(const SharedRecord &other) const
    {
        if (has_value() != other.has_value())
            return false;
        return !has_value() || **this == *other;
    }

private:
    QList<T> m_list;
    qsizetype m_at = -1;
};

struct FeedRow {
    enum class Kind { divider, payment, unpaid };
    Kind kind = Kind::divider;
    QString key;
    QDateTime day;   // dividers
    int number = 0;  // cards
    bool expanded = false;
    SharedRecord<Models::AdminPayment> payment;
    SharedRecord<Models::AdminUnpaidItem> item;

    bool operator==(const FeedRow &) const = default;
};

inline QString unpaidKey(const QString &itemId) { return QStringLiteral("u:") + itemId; }

// The payments of one list in the feed's order, worked out once per list:
// Moscow days newest first, inside a day newest first, equal times in the
// list's order (as groupByDay). A keystroke takes its rows from it without
// sorting or working out days again. It keeps a handle to the list it was made
// for, so that list stays the one it describes.
class PaidOrder {
public:
    PaidOrder() = default;
    explicit PaidOrder(const QList<Models::AdminPayment> &payments);
    // Made for this very list (the same shared records, not an equal copy).
    bool isFor(const QList<Models::AdminPayment> &payments) const
    {
        return m_payments.constData() == payments.constData() && m_payments.size() == payments.size();
    }
    // The rows of the payments at these positions of the list (matchingPayments):
    // a set of positions, so equal times keep the list's order.
    QList<FeedRow> rows(const QList<qsizetype> &positions, const QSet<QString> &expanded) const;
    // The rows of the whole list.
    QList<FeedRow> rows(const QSet<QString> &expanded) const;

private:
    QList<FeedRow> collect(const std::vector<char> *kept, qsizetype keptCount, const QSet<QString> &expanded) const;

    QList<Models::AdminPayment> m_payments;
    std::vector<qsizetype> m_order;  // positions in feed order
    std::vector<int> m_dayOf;        // per position: its day's index in m_days
    // Per position: the row's key, a copy of the payment's id made in feed
    // order, so that a keystroke's thousands of rows read their keys from
    // memory in a row instead of one scattered record after another.
    std::vector<QString> m_keyOf;
    QList<FeedRow> m_days;           // one divider per day, newest first
};

QList<FeedRow> paidRows(const QList<Models::AdminPayment> &filtered, const QSet<QString> &expanded);
QList<FeedRow> unpaidRows(const QList<Models::AdminUnpaidItem> &filtered, const QSet<QString> &expanded);

} // namespace Payments
