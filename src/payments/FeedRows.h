#pragma once

// The rows of the two feeds as the lazy list shows them: a day divider
// before each Moscow day, then that day's cards with their numbers. A row is
// identified by its key ("d:<ms>", the payment id, or "u:" and the item id —
// the same keys the expansion set uses), so a reload keeps rows by key.

#include "payments/FeedRules.h"

#include <QSet>

namespace Payments {

struct FeedRow {
    enum class Kind { divider, payment, unpaid };
    Kind kind = Kind::divider;
    QString key;
    QDateTime day;   // dividers
    int number = 0;  // cards
    bool expanded = false;
    std::optional<Models::AdminPayment> payment;
    std::optional<Models::AdminUnpaidItem> item;

    bool operator==(const FeedRow &) const = default;
};

inline QString unpaidKey(const QString &itemId) { return QStringLiteral("u:") + itemId; }

QList<FeedRow> paidRows(const QList<Models::AdminPayment> &filtered, const QSet<QString> &expanded);
QList<FeedRow> unpaidRows(const QList<Models::AdminUnpaidItem> &filtered, const QSet<QString> &expanded);

} // namespace Payments
