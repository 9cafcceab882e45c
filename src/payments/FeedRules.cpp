/*
 * Decides which records a search and its filters keep, which Moscow day a moment belongs to, and
 * what the feed's labels, flags and chips show. A search text becomes a Query, tested either
 * against a record's fields or against a SearchIndex that holds those fields already lowered and
 * reduced to number characters. The functions that take an index use the direct test when its size
 * differs from the list's, so a rule changed in one path must change in the other. Day starts go
 * through a static memo that has no lock, so those calls belong on one thread.
 */
#include "payments/FeedRules.h"

#include "base/TextFold.h"
#include "base/PhoneCountry.h"

#include <QLocale>

namespace Payments {

QString tabTitle(PaymentsTab tab)
{
    return Nav::paymentsTabTitle(tab);
}

// Compares with tabTitle itself, so the two directions cannot drift apart. An unknown title gives
// no tab.
std::optional<PaymentsTab> tabFromTitle(const QString &title)
{
    if (title == tabTitle(PaymentsTab::paid))
        return PaymentsTab::paid;
    if (title == tabTitle(PaymentsTab::unpaid))
        return PaymentsTab::unpaid;
    return std::nullopt;
}

QString numberCharacters(QStringView text)
{
    return Lumera::numeralsOf(text.toString());
}

// m_digits is computed from m_query, so the class must declare m_query first: members are
// initialised in declaration order.
Query::Query(const QString &text)
    : m_query(Lumera::trimSpacesAndTabs(text).toLower())
    , m_digits(numberCharacters(m_query))
{
}

bool Query::matchesField(const std::optional<QString> &field) const
{
    // An absent or empty field matches nothing, even an empty query; callers therefore deal with
    // the empty query before they get here.
    if (!field || field->isEmpty())
        return false;
    if (field->toLower().contains(m_query))
        return true;
    // The second chance ignores punctuation: "912-34" is not in the text "+7 (912) 345-67-89", but
    // 91234 is in 79123456789. Below four number characters it is off, since so short a run would
    // turn up in too many phones.
    return m_digits.size() >= 4 && numberCharacters(*field).contains(m_digits);
}

bool Query::matches(const QList<std::optional<QString>> &fields) const
{
    // An empty query keeps a record even when all its fields are absent.
    if (m_query.isEmpty())
        return true;
    for (const auto &field : fields)
        if (matchesField(field))
            return true;
    return false;
}

bool matchesQuery(const QString &query, const QList<std::optional<QString>> &fields)
{
    return Query(query).matches(fields);
}

std::optional<QString> phoneCountry(const std::optional<QString> &phone)
{
    return Lumera::phoneCountryCode(phone);
}

bool isRussianPhone(const std::optional<QString> &phone)
{
    const auto country = phoneCountry(phone);
    // A phone with no recognised country is not Russian, so the foreign-only filter keeps it.
    return country && *country == QLatin1String("ru");
}

// Whether the search and the foreign-only filter keep a payment (without an index).
static bool keepsPayment(const Query &q, const Models::AdminPayment &p, bool foreignOnly)
{
    if (!q.isEmpty() && !(q.matchesField(p.clientName) || q.matchesField(p.clientPhone)
                          || q.matchesField(p.clientEmail) || q.matchesField(p.courseTitle)))
        return false;
    return !(foreignOnly && isRussianPhone(p.clientPhone));
}

QList<Models::AdminPayment> filteredPayments(const QList<Models::AdminPayment> &payments, const QString &query,
                                             bool foreignOnly)
{
    const Query q(query);
    QList<Models::AdminPayment> out;
    out.reserve(payments.size());
    for (const auto &p : payments)
        if (keepsPayment(q, p, foreignOnly))
            out.append(p);
    return out;
}

QList<Models::AdminUnpaidItem> filteredUnpaid(const QList<Models::AdminUnpaidItem> &items, const QString &query,
                                              bool foreignOnly, const QString &sourceFilter)
{
    const Query q(query);
    // "all" switches the source filter off; another value must equal the item's source exactly,
    // case included.
    const bool all = sourceFilter == QLatin1String("all");
    QList<Models::AdminUnpaidItem> out;
    for (const auto &item : items) {
        if (!q.isEmpty() && !(q.matchesField(item.clientName) || q.matchesField(item.phone)
                              || q.matchesField(item.email) || q.matchesField(item.product)))
            continue;
        if (foreignOnly && isRussianPhone(item.phone))
            continue;
        if (!all && item.source != sourceFilter)
            continue;
        out.append(item);
    }
    return out;
}

qint64 mskDayStartMSecs(const QDateTime &moment)
{
    // Zone conversions are slow; a feed asks for the same moments on every
    // keystroke. One number per moment is kept, never a QDateTime.
    static QHash<qint64, qint64> memo;
    // Answered before the memo is touched, because Qt leaves the milliseconds of an invalid
    // QDateTime undefined and they must not become a key.
    if (!moment.isValid())
        return Lumera::Msk::startOf(QDate()).toMSecsSinceEpoch();
    const qint64 key = moment.toMSecsSinceEpoch();
    const auto it = memo.constFind(key);
    if (it != memo.cend())
        return *it;
    // Bounds the memory by dropping the whole memo. That costs only repeated conversions, as each
    // entry can be worked out again.
    if (memo.size() > 200000)
        memo.clear();
    const qint64 day = Lumera::Msk::startOf(Lumera::Msk::date(moment)).toMSecsSinceEpoch();
    memo.insert(key, day);
    return day;
}

QDateTime mskDayStart(const QDateTime &moment)
{
    // The day's start in UTC, as the Moscow calendar gives it.
    if (!moment.isValid())
        return Lumera::Msk::startOf(QDate());
    // Goes through the same memo as the sort key in PaidOrder, so a divider's day agrees with the
    // day its cards were sorted by.
    return QDateTime::fromMSecsSinceEpoch(mskDayStartMSecs(moment), Qt::UTC);
}

SearchIndex::SearchIndex(const QList<Models::AdminPayment> &payments)
{
    m_entries.reserve(size_t(payments.size()));
    for (const auto &p : payments) {
        // add takes pointers to optionals, so the name needs one of its own that lives through the
        // call.
        const std::optional<QString> name = p.clientName;
        add({&name, &p.clientPhone, &p.clientEmail, &p.courseTitle}, p.clientPhone);
    }
    // The strings do not grow after this, so the spare capacity left by appending is given back.
    m_lowered.squeeze();
    m_numerals.squeeze();
}

SearchIndex::SearchIndex(const QList<Models::AdminUnpaidItem> &items)
{
    m_entries.reserve(size_t(items.size()));
    for (const auto &i : items) {
        const std::optional<QString> name = i.clientName;
        add({&name, &i.phone, &i.email, &i.product}, i.phone);
    }
    m_lowered.squeeze();
    m_numerals.squeeze();
}

// Appends the fields to two long shared strings and remembers where each piece lies. "Anna" and
// then "Bo" in an empty index become "annabo" with the pieces 0, 4 and 4, 2. Offsets are kept
// rather than views because the strings may move as they grow.
void SearchIndex::add(const std::array<const std::optional<QString> *, 4> &fields, const std::optional<QString> &phone)
{
    Entry e;
    for (size_t f = 0; f < fields.size(); ++f) {
        // The skipped field keeps its default piece, which matches() recognises by a length of
        // zero.
        if (!*fields[f] || (*fields[f])->isEmpty())
            continue;
        const QString lowered = (*fields[f])->toLower();
        // The start is the size before appending; swapping these two steps would point past the
        // piece.
        e.lowered[f] = {m_lowered.size(), lowered.size()};
        m_lowered += lowered;
        const QString numerals = numberCharacters(**fields[f]);
        e.numerals[f] = {m_numerals.size(), numerals.size()};
        m_numerals += numerals;
    }
    // The country is worked out once here, so the foreign-only filter reads a flag for each row.
    e.russian = isRussianPhone(phone);
    m_entries.push_back(e);
}

bool SearchIndex::matches(qsizetype row, const Query &query) const
{
    if (query.isEmpty())
        return true;
    // The row is not range-checked: it must be below size().
    const Entry &e = m_entries[size_t(row)];
    // The same threshold as in Query::matchesField; the two must change together.
    const bool digits = query.digits().size() >= 4;
    const QStringView lowered(m_lowered), numerals(m_numerals);
    for (size_t f = 0; f < e.lowered.size(); ++f) {
        if (e.lowered[f].length == 0)
            continue; // absent or empty: skipped
        // Cutting out the field's own piece stops a match from running across two neighbours: in
        // "annabo", made of "anna" and "bo", the query "ab" finds nothing.
        if (lowered.sliced(e.lowered[f].from, e.lowered[f].length).contains(query.lowered()))
            return true;
        if (digits && numerals.sliced(e.numerals[f].from, e.numerals[f].length).contains(query.digits()))
            return true;
    }
    return false;
}

QList<qsizetype> matchingPayments(const QList<Models::AdminPayment> &payments, const SearchIndex &index,
                                  const QString &query, bool foreignOnly)
{
    const Query q(query);
    // Only the sizes are compared, so the caller must pair an index with the list it was built
    // from.
    const bool indexed = index.size() == payments.size(); // else an index of another list
    QList<qsizetype> out;
    for (qsizetype i = 0; i < payments.size(); ++i)
        if (indexed ? index.matches(i, q) && !(foreignOnly && index.isRussian(i)) : keepsPayment(q, payments[i], foreignOnly))
            out.append(i);
    return out;
}

// Tells whether the matches of next can be looked for among those of previous alone. A longer text
// with the same beginning can only lose text matches, but the number search may add some when it
// switches on.
bool searchNarrows(const QString &previous, const QString &next)
{
    const Query was(previous), now(next);
    if (!now.lowered().startsWith(was.lowered()))
        return false;
    // Going from "791" to "7912" reaches four number characters, and "+7 (912)" starts to match
    // though it did not before, so the answer is false. With the number search off now, or on
    // already, nothing of that kind happens.
    return now.digits().size() < 4 || was.digits().size() >= 4;
}

// Tests only the given positions, so within must hold each one that could match: the result of a
// search that searchNarrows accepts, made with a foreign-only filter no stricter than this one.
// The output follows the order of within.
QList<qsizetype> matchingPaymentsWithin(const QList<Models::AdminPayment> &payments, const SearchIndex &index,
                                        const QString &query, bool foreignOnly, const QList<qsizetype> &within)
{
    const Query q(query);
    const bool indexed = index.size() == payments.size(); // else an index of another list
    QList<qsizetype> out;
    for (const qsizetype i : within) {
        if (i < 0 || i >= payments.size())
            continue;
        if (indexed ? index.matches(i, q) && !(foreignOnly && index.isRussian(i)) : keepsPayment(q, payments[i], foreignOnly))
            out.append(i);
    }
    return out;
}

QList<Models::AdminPayment> filteredPayments(const QList<Models::AdminPayment> &payments, const SearchIndex &index,
                                             const QString &query, bool foreignOnly)
{
    QList<Models::AdminPayment> out;
    for (const qsizetype i : matchingPayments(payments, index, query, foreignOnly))
        out.append(payments[i]);
    return out;
}

QList<Models::AdminUnpaidItem> filteredUnpaid(const QList<Models::AdminUnpaidItem> &items, const SearchIndex &index,
                                              const QString &query, bool foreignOnly, const QString &sourceFilter)
{
    // Without a fitting index the whole call goes to the overload that reads the records
    // themselves.
    if (index.size() != items.size())
        return filteredUnpaid(items, query, foreignOnly, sourceFilter);
    const Query q(query);
    const bool all = sourceFilter == QLatin1String("all");
    QList<Models::AdminUnpaidItem> out;
    for (qsizetype i = 0; i < items.size(); ++i)
        if (index.matches(i, q) && !(foreignOnly && index.isRussian(i)) && (all || items[i].source == sourceFilter))
            out.append(items[i]);
    return out;
}

static QString capitaliseWords(const QString &text)
{
    // Empty parts between double spaces are kept and skipped below, so the join restores the
    // spacing. "5 марта, среда" becomes "5 Марта, Среда".
    QStringList words = text.split(QLatin1Char(' '));
    for (QString &word : words) {
        if (word.isEmpty())
            continue;
        word = word.left(1).toUpper() + word.mid(1).toLower();
    }
    return words.join(QLatin1Char(' '));
}

QString dayHeaderLabel(const QDateTime &day, const QDateTime &now)
{
    // Both moments become Moscow dates first, so "today" changes at Moscow midnight whatever the
    // machine's zone.
    const QDate date = Lumera::Msk::date(day);
    const QDate today = Lumera::Msk::date(now);
    if (date == today)
        return QStringLiteral("Сегодня");
    if (date == today.addDays(-1))
        return QStringLiteral("Вчера");
    const QLocale ru(QLocale::Russian, QLocale::Russia);
    const QDateTime local = Lumera::Msk::toMoscow(day);
    // The current year shows the weekday in place of the year. Seen in 2025, 5 March 2024 reads "5
    // Марта 2024".
    const QString pattern = date.year() == today.year() ? QStringLiteral("d MMMM, dddd") : QStringLiteral("d MMMM yyyy");
    return capitaliseWords(ru.toString(local, pattern));
}

QList<Models::AdminUnpaidItem> journeyFor(const QList<Models::AdminUnpaidItem> &unpaid,
                                          const std::optional<QString> &clientId)
{
    QList<Models::AdminUnpaidItem> out;
    // Without this, an empty id would gather the items whose own id is empty into one client's
    // journey.
    if (!clientId || clientId->isEmpty())
        return out;
    for (const auto &item : unpaid)
        if (item.clientId && *item.clientId == *clientId)
            out.append(item);
    // Oldest first, the reverse of the feed, and items of equal time keep their list order.
    std::stable_sort(out.begin(), out.end(), [](const auto &a, const auto &b) { return a.createdAt < b.createdAt; });
    return out;
}

QString mskTime(const QDateTime &moment)
{
    return Lumera::Msk::toMoscow(moment).toString(QStringLiteral("HH:mm"));
}

std::optional<QString> currencyCountry(const std::optional<QString> &currency)
{
    static const QHash<QString, QString> table = {
        {"RUB", "ru"}, {"BYN", "by"}, {"KZT", "kz"}, {"UAH", "ua"}, {"GEL", "ge"}, {"AMD", "am"},
        {"UZS", "uz"}, {"KGS", "kg"}, {"TJS", "tj"}, {"AZN", "az"}, {"MDL", "md"}, {"TRY", "tr"},
        {"AED", "ae"}, {"ILS", "il"}, {"GBP", "gb"}, {"EUR", "eu"}, {"USD", "us"},
    };
    // An absent currency counts as roubles, and case does not matter: "kzt" gives "kz". A code not
    // in the table gives no country.
    const QString code = currency ? currency->toUpper() : QStringLiteral("RUB");
    const auto it = table.constFind(code);
    if (it == table.cend())
        return std::nullopt;
    return *it;
}

std::optional<QString> paymentFlag(const std::optional<QString> &currency, const std::optional<QString> &phone)
{
    const auto c = phoneCountry(phone);
    // The phone's country wins unless it is Russia or unknown; then a foreign currency says more.
    // A Russian phone paying in KZT gives "kz", a Belarusian one stays "by".
    if (!c || *c == QLatin1String("ru")) {
        const auto fromCurrency = currencyCountry(currency);
        if (fromCurrency && *fromCurrency != QLatin1String("ru"))
            return fromCurrency;
        // With no foreign currency the phone's answer stands, so a rouble payment without a
        // recognised phone gets no flag.
        return c;
    }
    return c;
}

QList<SourceChip> sourceChips(const QList<Models::AdminUnpaidItem> &unpaid)
{
    // The keys are the values filteredUnpaid takes as its source filter.
    QList<SourceChip> chips = {
        {QStringLiteral("all"), QStringLiteral("Все"), int(unpaid.size())},
        {QStringLiteral("lead"), QStringLiteral("Зацепки"), 0},
        {QStringLiteral("deal"), QStringLiteral("Сделки"), 0},
        {QStringLiteral("payment_failed"), QStringLiteral("Провалы"), 0},
    };
    // Counting starts at chip 1 because the first already holds the whole list. An item with
    // another source is counted only there, so the other chips may add up to less.
    for (const auto &item : unpaid)
        for (qsizetype i = 1; i < chips.size(); ++i)
            if (item.source == chips[i].key)
                ++chips[i].count;
    return chips;
}

} // namespace Payments
