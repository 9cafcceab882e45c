#pragma once

// The rows of the two feeds as the lazy list shows them: a day divider
// before each Moscow day, then that day's cards with their numbers. A row is
// identified by its key ("d:<ms>", the payment id, or "u:" and the item id —
// the same keys the expansion set uses), so a reload keeps rows by key.

#include "payments/FeedRules.h"

#include <QSet>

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

QList<FeedRow> paidRows(const QList<Models::AdminPayment> &filtered, const QSet<QString> &expanded);
// The rows of the payments at these positions of `payments` (matchingPayments).
QList<FeedRow> paidRows(const QList<Models::AdminPayment> &payments, const QList<qsizetype> &positions,
                        const QSet<QString> &expanded);
QList<FeedRow> unpaidRows(const QList<Models::AdminUnpaidItem> &filtered, const QSet<QString> &expanded);

} // namespace Payments
