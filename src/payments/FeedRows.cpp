#include "payments/FeedRows.h"

#include <algorithm>
#include <vector>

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
    // Grouped by Moscow day over positions, as groupByDay does over records:
    // days newest first, inside a day newest first, equal times in the list's
    // order. Sorted by numbers; a day's QDateTime is made once, for its divider.
    struct Item {
        qint64 day;
        qint64 at;
        qsizetype position;
    };
    std::vector<Item> items;
    items.reserve(size_t(positions.size()));
    for (const qsizetype position : positions) {
        const QDateTime &created = payments[position].createdAt;
        const qint64 at = created.toMSecsSinceEpoch();
        items.push_back({mskDayStartMSecs(created), at, position});
    }
    const auto newerFirst = [](const Item &a, const Item &b) { return a.day != b.day ? a.day > b.day : a.at > b.at; };
    // A list from the service comes newest first already.
    if (!std::is_sorted(items.begin(), items.end(), newerFirst))
        std::stable_sort(items.begin(), items.end(), newerFirst);

    qsizetype days = items.empty() ? 0 : 1;
    for (size_t i = 1; i < items.size(); ++i)
        days += items[i].day != items[i - 1].day;
    QList<FeedRow> rows;
    rows.reserve(positions.size() + days);
    const bool anyExpanded = !expanded.isEmpty();
    for (size_t first = 0; first < items.size();) {
        size_t end = first + 1;
        while (end < items.size() && items[end].day == items[first].day)
            ++end;
        rows.append(divider(mskDayStart(payments[items[first].position].createdAt)));
        const int count = int(end - first);
        for (size_t i = first; i < end; ++i) {
            const qsizetype at = items[i].position;
            FeedRow &row = rows.emplace_back();
            row.kind = FeedRow::Kind::payment;
            row.key = payments[at].id;
            row.number = cardNumber(count, int(i - first));
            row.expanded = anyExpanded && expanded.contains(row.key);
            row.payment = SharedRecord<Models::AdminPayment>(payments, at);
        }
        first = end;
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
            row.item = SharedRecord<Models::AdminUnpaidItem>(group.items, i);
            rows.append(std::move(row));
        }
    }
    return rows;
}

} // namespace Payments
