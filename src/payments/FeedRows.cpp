/*
 * Turns lists of payments and unpaid items into one flat run of feed rows: a divider for a day,
 * then that day's cards. The paid side works in two stages: the PaidOrder constructor sorts once
 * and records the day and key of each list position, then both rows() overloads hand that stored
 * order to collect(), which skips what a search dropped and numbers the rest. Its vectors all
 * describe the list held in m_payments, so they must be filled together. The unpaid side keeps
 * nothing between calls and groups its list anew each time.
 */
#include "payments/FeedRows.h"

#include <algorithm>
#include <vector>

namespace Payments {

// The key comes from the day's start alone, so the same day gets the same key in each rebuild.
static FeedRow divider(const QDateTime &day)
{
    FeedRow row;
    row.kind = FeedRow::Kind::divider;
    row.key = QStringLiteral("d:") + QString::number(day.toMSecsSinceEpoch());
    row.day = day;
    return row;
}

PaidOrder::PaidOrder(const QList<Models::AdminPayment> &payments)
    : m_payments(payments)
{
    // Sorted by numbers; a day's QDateTime is made once, for its divider.
    struct Item {
        qint64 day;
        qint64 at;
        qsizetype position;
    };
    std::vector<Item> items;
    items.reserve(size_t(payments.size()));
    for (qsizetype position = 0; position < payments.size(); ++position) {
        const QDateTime &created = payments.at(position).createdAt;
        items.push_back({mskDayStartMSecs(created), created.toMSecsSinceEpoch(), position});
    }
    // The day is compared before the moment, which keeps a day's items adjacent. Items equal in
    // both are unordered here, so the stable sort leaves them in list order.
    const auto newerFirst = [](const Item &a, const Item &b) { return a.day != b.day ? a.day > b.day : a.at > b.at; };
    // A list from the service comes newest first already.
    if (!std::is_sorted(items.begin(), items.end(), newerFirst))
        std::stable_sort(items.begin(), items.end(), newerFirst);

    m_order.reserve(items.size());
    // These two are indexed by list position, while m_order is indexed by place in the feed. They
    // get their full size first because the loop below writes their slots out of order.
    m_dayOf.assign(items.size(), 0);
    m_keyOf.resize(items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        const Models::AdminPayment &p = payments.at(items[i].position);
        if (i == 0 || items[i].day != items[i - 1].day)
            m_days.append(divider(mskDayStart(p.createdAt)));
        m_order.push_back(items[i].position);
        // The current day's divider is the last one appended, so its index is the size less one.
        m_dayOf[size_t(items[i].position)] = int(m_days.size() - 1);
        // Built from a pointer and a length to force new storage: a plain QString copy would share
        // the record's buffer and leave the characters where they were.
        m_keyOf[size_t(items[i].position)] = QString(p.id.constData(), p.id.size());
    }
}

QList<FeedRow> PaidOrder::rows(const QList<qsizetype> &positions, const QSet<QString> &expanded) const
{
    std::vector<char> kept(m_order.size(), 0);
    qsizetype count = 0;
    for (const qsizetype position : positions) {
        // Positions out of range and repeats are dropped before counting. For three payments,
        // positions 2, 0, 2, 7 leave the flags 1, 0, 1 and a count of 2.
        if (position < 0 || size_t(position) >= kept.size() || kept[size_t(position)])
            continue;
        kept[size_t(position)] = 1;
        ++count;
    }
    return collect(&kept, count, expanded);
}

QList<FeedRow> PaidOrder::rows(const QSet<QString> &expanded) const
{
    return collect(nullptr, qsizetype(m_order.size()), expanded);
}

QList<FeedRow> PaidOrder::collect(const std::vector<char> *kept, qsizetype keptCount, const QSet<QString> &expanded) const
{
    const auto keeps = [kept](qsizetype position) { return !kept || (*kept)[size_t(position)]; };
    // How many cards each day keeps: a card's number counts down within its day.
    std::vector<int> perDay(size_t(m_days.size()), 0);
    qsizetype days = 0;
    for (qsizetype position = 0; position < qsizetype(m_dayOf.size()); ++position) {
        if (!keeps(position))
            continue;
        int &n = perDay[size_t(m_dayOf[size_t(position)])];
        // Adds one when the day's first kept card is met, so a day with no kept cards gets no
        // divider.
        days += n == 0;
        ++n;
    }
    QList<FeedRow> rows;
    rows.reserve(keptCount + days);
    const bool anyExpanded = !expanded.isEmpty();
    // No day has index -1, so the first kept card brings its divider with it.
    int day = -1;
    int left = 0;
    for (const qsizetype position : m_order) {
        if (!keeps(position))
            continue;
        const int dayOf = m_dayOf[size_t(position)];
        if (dayOf != day) {
            day = dayOf;
            left = perDay[size_t(day)];
            rows.append(m_days.at(day));
        }
        const int count = perDay[size_t(day)];
        FeedRow &row = rows.emplace_back();
        row.kind = FeedRow::Kind::payment;
        row.key = m_keyOf[size_t(position)];
        // The second argument is the card's place in its day from zero, as in unpaidRows. With
        // three kept cards, left runs 3, 2, 1 and the place 0, 1, 2.
        row.number = cardNumber(count, count - left);
        --left;
        row.expanded = anyExpanded && expanded.contains(row.key);
        // The position refers to the full list, not to the kept rows.
        row.payment = SharedRecord<Models::AdminPayment>(m_payments, position);
    }
    return rows;
}

QList<FeedRow> paidRows(const QList<Models::AdminPayment> &filtered, const QSet<QString> &expanded)
{
    // The temporary order may die here: each payment row holds its own handle to the list.
    return PaidOrder(filtered).rows(expanded);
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
            // The row's handle keeps the group's records alive after groups is gone.
            row.item = SharedRecord<Models::AdminUnpaidItem>(group.items, i);
            rows.append(std::move(row));
        }
    }
    return rows;
}

} // namespace Payments
