#include "payments/FeedRows.h"

namespace Payments {

static FeedRow divider(const QDateTime &day)
{
    FeedRow row;
    row.kind = FeedRow::Kind::divider;
    row.key = QStringLiteral("d:") + QString::number(day.toMSecsSinceEpoch());
    row.day = day;
    return row;
}

QList<FeedRow> paidRows(const QList<Models::AdminPayment> &filtered, const QSet<QString> &expanded)
{
    QList<qsizetype> all(filtered.size());
    for (qsizetype i = 0; i < all.size(); ++i)
        all[i] = i;
    return paidRows(filtered, all, expanded);
}

QList<FeedRow> paidRows(const QList<Models::AdminPayment> &payments, const QList<qsizetype> &positions,
                        const QSet<QString> &expanded)
{
    // Grouped by Moscow day over positions, as groupByDay does over records.
    const auto groups = groupByDay(positions, [&](qsizetype at) { return payments[at].createdAt; });
    QList<FeedRow> rows;
    rows.reserve(positions.size() + groups.size());
    for (const auto &group : groups) {
        rows.append(divider(group.day));
        const int count = int(group.items.size());
        for (int i = 0; i < count; ++i) {
            const qsizetype at = group.items[i];
            FeedRow row;
            row.kind = FeedRow::Kind::payment;
            row.key = payments[at].id;
            row.number = cardNumber(count, i);
            row.expanded = expanded.contains(row.key);
            row.payment = SharedRecord<Models::AdminPayment>(payments, at);
            rows.append(std::move(row));
        }
    }
    return rows;
}

QList<FeedRow> unpaidRows(const QList<Models::AdminUnpaidItem> &filtered, const QSet<QString> &expanded)
{
    QList<FeedRow> rows;
    const auto groups = groupByDay(filtered, [](const Models::AdminUnpaidItem &i) { return i.createdAt; });
    for (const auto &group : groups) {
        rows.append(divider(group.day));
        const int count = int(group.items.size());
        for (int i = 0; i < count; ++i) {
            FeedRow row;
            row.kind = FeedRow::Kind::unpaid;
            row.key = unpaidKey(group.items[i].id);
            row.number = cardNumber(count, i);
            row.expanded = expanded.contains(row.key);
            row.item = group.items[i];
            rows.append(std::move(row));
        }
    }
    return rows;
}

} // namespace Payments
