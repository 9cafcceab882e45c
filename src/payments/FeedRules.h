#pragma once

// The rules that turn the session's payments and unpaid items into the two
// feeds of the payments section: search, foreign-only filter, source filter,
// Moscow day groups, day labels and card numbers; and the small per-card
// helpers both feeds share (journey lookup, Moscow clock time, flag country).

#include "base/MoscowTime.h"
#include "nav/ViewState.h"
#include "records/Payment.h"
#include "records/Unpaid.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <algorithm>
#include <array>
#include <optional>
#include <vector>

namespace Payments {

using PaymentsTab = Nav::PaymentsTab;
QString tabTitle(PaymentsTab tab);                                  // "Оплачено", "Не оплачено"
std::optional<PaymentsTab> tabFromTitle(const QString &title);

// Whether a record with these fields (in order; absent or empty ones skipped)
// passes the search text: the query without spaces and tabs at the ends,
// lower-cased, stands in a lower-cased field; or the query holds at least four
// number characters and they stand, in a row, among a field's number characters.
bool matchesQuery(const QString &query, const QList<std::optional<QString>> &fields);

// A prepared query for scanning many records with one search text.
class Query {
public:
    explicit Query(const QString &text);
    const QString &lowered() const { return m_query; }
    const QString &digits() const { return m_digits; }
    bool isEmpty() const { return m_query.isEmpty(); }
    bool matches(const QList<std::optional<QString>> &fields) const;
    bool matchesField(const std::optional<QString> &field) const;

private:
    QString m_query;
    QString m_digits;
};

// The number characters of a text, in order.
QString numberCharacters(QStringView text);

// The phone's country code ("ru", "kz", ...) or nothing.
std::optional<QString> phoneCountry(const std::optional<QString> &phone);
// Dropped by the foreign-only filter: the phone's country is exactly "ru".
bool isRussianPhone(const std::optional<QString> &phone);

QList<Models::AdminPayment> filteredPayments(const QList<Models::AdminPayment> &payments, const QString &query,
                                             bool foreignOnly);

// The searchable fields of a list prepared once (lower-cased, number
// characters, the phone's country), so a keystroke scans without allocating.
// The texts of all records lie one after another in one buffer, in the
// list's order: a scan reads memory in a row instead of a block per field.
class SearchIndex {
public:
    SearchIndex() = default;
    explicit SearchIndex(const QList<Models::AdminPayment> &payments);
    explicit SearchIndex(const QList<Models::AdminUnpaidItem> &items);
    qsizetype size() const { return qsizetype(m_entries.size()); }
    bool matches(qsizetype row, const Query &query) const;
    bool isRussian(qsizetype row) const { return m_entries[size_t(row)].russian; }

private:
    struct Span {
        qsizetype from = 0;
        qsizetype length = 0;
    };
    struct Entry {
        std::array<Span, 4> lowered;  // in m_lowered; empty: absent or empty field
        std::array<Span, 4> numerals; // in m_numerals
        bool russian = false;
    };
    void add(const std::array<const std::optional<QString> *, 4> &fields, const std::optional<QString> &phone);
    std::vector<Entry> m_entries;
    QString m_lowered;
    QString m_numerals;
};

// The row numbers in `payments` that the same rules keep, in order: the
// search yields positions in the session's list, never copies of records.
QList<qsizetype> matchingPayments(const QList<Models::AdminPayment> &payments, const SearchIndex &index,
                                  const QString &query, bool foreignOnly);

// Whether every record that search text `next` keeps is kept by `previous`
// too, so that `next` need only look at what `previous` kept: its lowered
// text goes on from the previous one's, and the number rule it may add
// (four number characters) was already on before or stays off.
bool searchNarrows(const QString &previous, const QString &next);
// matchingPayments over these positions only (in order): the hits of an
// earlier search text that `query` narrows (searchNarrows), with the same
// foreign-only switch; the same result as over the whole list.
QList<qsizetype> matchingPaymentsWithin(const QList<Models::AdminPayment> &payments, const SearchIndex &index,
                                        const QString &query, bool foreignOnly, const QList<qsizetype> &within);

// The same rules as filteredPayments/filteredUnpaid, over a prepared index of the same list.
QList<Models::AdminPayment> filteredPayments(const QList<Models::AdminPayment> &payments, const SearchIndex &index,
                                             const QString &query, bool foreignOnly);
QList<Models::AdminUnpaidItem> filteredUnpaid(const QList<Models::AdminUnpaidItem> &items, const SearchIndex &index,
                                              const QString &query, bool foreignOnly, const QString &sourceFilter);
QList<Models::AdminUnpaidItem> filteredUnpaid(const QList<Models::AdminUnpaidItem> &items, const QString &query,
                                              bool foreignOnly, const QString &sourceFilter);

// The Moscow start of the calendar day of a moment, as milliseconds since the
// epoch (what groups compare; remembered per moment).
qint64 mskDayStartMSecs(const QDateTime &moment);
// The same as a moment (in UTC).
QDateTime mskDayStart(const QDateTime &moment);

template<typename T>
struct DayGroup {
    QDateTime day;
    QList<T> items;
};

// Records grouped by Moscow day, newest day first; inside a day newest first,
// equal times keep the input order.
template<typename T, typename DateOf>
QList<DayGroup<T>> groupByDay(const QList<T> &records, DateOf dateOf)
{
    QList<DayGroup<T>> groups;
    QHash<qint64, qsizetype> index;
    for (const T &record : records) {
        const QDateTime &at = dateOf(record);
        const qint64 key = mskDayStartMSecs(at);
        auto it = index.find(key);
        if (it == index.end()) {
            it = index.insert(key, groups.size());
            groups.append(DayGroup<T>{mskDayStart(at), {}});
        }
        groups[*it].items.append(record);
    }
    for (DayGroup<T> &group : groups)
        std::stable_sort(group.items.begin(), group.items.end(),
                         [&](const T &a, const T &b) { return dateOf(a) > dateOf(b); });
    std::stable_sort(groups.begin(), groups.end(),
                     [](const DayGroup<T> &a, const DayGroup<T> &b) { return a.day > b.day; });
    return groups;
}

// "Сегодня", "Вчера", "15 Декабря, Вторник" (this Moscow year), "3 Марта 2024".
QString dayHeaderLabel(const QDateTime &day, const QDateTime &now);

// The card number of position i (0 = newest) in a group of `count` records.
inline int cardNumber(int count, int position) { return count - position; }

// A client's unpaid items, oldest first (stable); empty without a client id.
QList<Models::AdminUnpaidItem> journeyFor(const QList<Models::AdminUnpaidItem> &unpaid,
                                          const std::optional<QString> &clientId);

// "HH:mm" in Moscow time.
QString mskTime(const QDateTime &moment);
// The country of a currency code ("RUB" when absent); nothing outside the table.
std::optional<QString> currencyCountry(const std::optional<QString> &currency);
// The flag country of a payment or unpaid item: a phone of another country wins,
// else the currency's country when it is not "ru", else the phone's ("ru" or none).
std::optional<QString> paymentFlag(const std::optional<QString> &currency, const std::optional<QString> &phone);

// The unpaid source chips: key and title; counts over the whole list.
struct SourceChip {
    QString key;
    QString title;
    int count = 0;
};
QList<SourceChip> sourceChips(const QList<Models::AdminUnpaidItem> &unpaid);

} // namespace Payments
