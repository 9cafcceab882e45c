/*
 * Checks the rules that turn payment and unpaid records into the feed: search and foreign-phone
 * filters, Moscow day groups, labels, flags, client journeys and source chips, then the rows with
 * dividers and numbers. Several tests compare two routes to one result: the plain filter with the
 * prepared SearchIndex, positions with copied records, rows from a PaidOrder with groupByDay, and
 * a narrowed search with a full one. The index and the order are built from a list and then used
 * together with that same list. Tests on WestZone run with another machine zone, so local time
 * cannot pass for Moscow time.
 */
#include "ZoneScope.h"
#include "payments/FeedRows.h"
#include "payments/FeedRules.h"

#include <QTimeZone>
#include <gtest/gtest.h>
#include <time.h>

using namespace Payments;
using Models::AdminPayment;
using Models::AdminUnpaidItem;

namespace {

// Takes a Moscow wall-clock time and returns the same instant in UTC, three hours less: 00:05 on 2
// March becomes 21:05 on 1 March.
QDateTime msk(int y, int mo, int d, int h, int mi)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi), QTimeZone("Europe/Moscow")).toUTC();
}

AdminPayment payment(const QString &id, const QDateTime &at, const QString &name = {}, std::optional<QString> phone = {})
{
    AdminPayment p;
    p.id = id;
    p.createdAt = at;
    p.clientName = name;
    p.clientPhone = phone;
    return p;
}

AdminUnpaidItem item(const QString &id, const QString &source, std::optional<QString> clientId = {},
                     QDateTime at = msk(2025, 3, 1, 12, 0))
{
    AdminUnpaidItem i;
    i.id = id;
    i.source = source;
    i.clientId = clientId;
    i.createdAt = at;
    return i;
}

// Runs a test with the machine's zone west of Moscow.
class WestZone : public TestSupport::WestOfMoscowTest {};

} // namespace

TEST(FeedRules, QueryRules)
{
    const std::optional<QString> anna = QStringLiteral("Анна Иванова");
    const std::optional<QString> phone = QStringLiteral("+7 (912) 345-67-89");
    // The ends of the query are trimmed and case is ignored, but inner spaces must match. From
    // four digits on, digits are also compared without separators: "912 345" becomes 912345 and is
    // found in 79123456789, while "9-1-2" has three and stays plain text.
    struct Case {
        const char *query;
        QList<std::optional<QString>> fields;
        bool matches;
    } cases[] = {
        {"", {std::nullopt}, true},
        {" \t ", {anna}, true},
        {"  АННА  ", {anna}, true},
        {"анна  иванова", {anna}, false},
        {"912 345", {anna, phone}, true},
        {"9-1-2", {phone}, false},
        {"912", {phone}, true}, // the text itself stands in the phone
        {"3456", {std::nullopt, QString(), phone}, true},
        {"анна\n", {anna}, false}, // line breaks are not trimmed
        {"курс", {anna, std::nullopt, std::nullopt, QStringLiteral("Курс рисования")}, true},
        {"٩١٢٣", {phone}, false}, // Arabic-Indic digits are numbers but not the phone's
    };
    for (const auto &c : cases)
        EXPECT_EQ(matchesQuery(QString::fromUtf8(c.query), c.fields), c.matches) << c.query;
}

TEST(FeedRules, ForeignOnlyAndSourceFilter)
{
    const QDateTime t = msk(2025, 3, 1, 12, 0);
    QList<AdminPayment> payments = {payment("none", t), payment("ru", t, {}, "+7 912 345 67 89"),
                                    payment("kz", t, {}, "+7 701 123 45 67"), payment("ua", t, {}, "+380 44 123 4567")};
    // A payment without a phone counts as foreign, and +7 701 does too although it shares the +7
    // with Russian numbers.
    QStringList ids;
    for (const auto &p : filteredPayments(payments, {}, true))
        ids << p.id;
    EXPECT_EQ(ids, (QStringList{"none", "kz", "ua"}));
    EXPECT_EQ(filteredPayments(payments, {}, false).size(), 4);

    // Sources compare with exact case, so "Deal" is not found by "deal"; "all" turns that filter
    // off, and the foreign filter drops just the one item with a Russian phone.
    QList<AdminUnpaidItem> unpaid = {item("a", "lead"), item("b", "deal"), item("c", "Deal"), item("d", "paid")};
    unpaid[0].phone = "+7 912 345 67 89";
    EXPECT_EQ(filteredUnpaid(unpaid, {}, false, "deal").size(), 1);
    EXPECT_EQ(filteredUnpaid(unpaid, {}, false, "all").size(), 4);
    EXPECT_EQ(filteredUnpaid(unpaid, {}, true, "all").size(), 3);
}

TEST_F(WestZone, DayGroupsFollowMoscowDays)
{
    // 23:50 and 00:05 in Moscow are 20:50 and 21:05 UTC on the same 1 March, so grouping by UTC
    // date would merge the two days.
    const QList<AdminPayment> list = {payment("late", msk(2025, 3, 1, 23, 50)), payment("early", msk(2025, 3, 2, 0, 5)),
                                      payment("same1", msk(2025, 3, 1, 10, 0)), payment("same2", msk(2025, 3, 1, 10, 0))};
    const auto groups = groupByDay(list, [](const AdminPayment &p) { return p.createdAt; });
    ASSERT_EQ(groups.size(), 2);
    EXPECT_EQ(groups[0].day, msk(2025, 3, 2, 0, 0));
    ASSERT_EQ(groups[0].items.size(), 1);
    EXPECT_EQ(groups[0].items[0].id, "early");
    ASSERT_EQ(groups[1].items.size(), 3);
    EXPECT_EQ(groups[1].items[0].id, "late");
    EXPECT_EQ(groups[1].items[1].id, "same1"); // equal times keep the list's order
    EXPECT_EQ(groups[1].items[2].id, "same2");
    // Numbers count down from the group size: the newest of three gets 3, the oldest 1.
    EXPECT_EQ(cardNumber(3, 0), 3);
    EXPECT_EQ(cardNumber(3, 2), 1);
}

TEST_F(WestZone, FeedRowsOverPositionsGroupAsTheDayGroupsDo)
{
    // Unsorted, equal times, both sides of a Moscow midnight: the rows over
    // positions follow groupByDay over the same records.
    const QList<AdminPayment> list = {payment("a", msk(2025, 3, 1, 23, 50)), payment("b", msk(2025, 3, 2, 0, 5)),
                                      payment("c", msk(2025, 3, 1, 10, 0)), payment("d", msk(2025, 3, 1, 10, 0)),
                                      payment("e", msk(2025, 3, 2, 0, 5)), payment("f", msk(2025, 2, 28, 12, 0)),
                                      payment("g", msk(2025, 3, 2, 18, 0))};
    const QList<QList<qsizetype>> cases = {{0, 1, 2, 3, 4, 5, 6}, {0, 2, 3, 5}, {6, 4, 1}, {5}, {}};
    // One order of the list serves every search over it, as the view keeps it.
    const PaidOrder order(list);
    EXPECT_TRUE(order.isFor(list));
    // Building from iterators gives the copy storage of its own; a plain QList copy would share
    // the data until one of them changed.
    EXPECT_FALSE(order.isFor(QList<AdminPayment>(list.cbegin(), list.cend()))) << "an equal copy is another list";
    for (const auto &positions : cases) {
        // A set of positions: equal times keep the list's order.
        QList<qsizetype> ascending = positions;
        // groupByDay keeps the input order for equal times, so the copies have to be picked in
        // list order. {6, 4, 1} becomes b, e, g, and the expected rows are g3, b2, e1 since b and
        // e share 00:05.
        std::sort(ascending.begin(), ascending.end());
        QList<AdminPayment> picked;
        for (qsizetype at : ascending)
            picked << list[at];
        QStringList expected;
        for (const auto &group : groupByDay(picked, [](const AdminPayment &p) { return p.createdAt; })) {
            expected << QStringLiteral("| %1").arg(group.day.toMSecsSinceEpoch());
            for (int i = 0; i < group.items.size(); ++i)
                expected << group.items[i].id + QString::number(cardNumber(int(group.items.size()), i));
        }
        QStringList seen;
        for (const auto &r : order.rows(positions, {}))
            seen << (r.kind == FeedRow::Kind::divider ? QStringLiteral("| %1").arg(r.day.toMSecsSinceEpoch())
                                                      : r.key + QString::number(r.number));
        EXPECT_EQ(seen, expected) << QStringList(expected).join(' ').toStdString();
    }
}

TEST_F(WestZone, DayLabels)
{
    // Half past midnight in Moscow is still 21:30 UTC on the 15th, so today and yesterday come out
    // right only by Moscow days.
    const QDateTime now = msk(2026, 12, 16, 0, 30);
    EXPECT_EQ(dayHeaderLabel(msk(2026, 12, 16, 0, 0), now), "Сегодня");
    EXPECT_EQ(dayHeaderLabel(msk(2026, 12, 15, 23, 59), now), "Вчера");
    // Older days in the current year show the weekday; in another year the year takes its place.
    EXPECT_EQ(dayHeaderLabel(msk(2026, 12, 1, 0, 0), now), "1 Декабря, Вторник");
    EXPECT_EQ(dayHeaderLabel(msk(2024, 3, 3, 0, 0), now), "3 Марта 2024");
    EXPECT_EQ(dayHeaderLabel(msk(2026, 12, 15, 0, 0), msk(2026, 12, 20, 12, 0)), "15 Декабря, Вторник");
}

TEST_F(WestZone, MoscowClockTime)
{
    EXPECT_EQ(mskTime(QDateTime(QDate(2025, 3, 1), QTime(21, 30), QTimeZone::utc())), "00:30");
}

TEST(FeedRules, CurrencyAndFlag)
{
    EXPECT_EQ(currencyCountry(std::nullopt), "ru");
    EXPECT_EQ(currencyCountry(QStringLiteral("usd")), "us");
    EXPECT_EQ(currencyCountry(QStringLiteral("CHF")), std::nullopt);
    EXPECT_EQ(currencyCountry(QStringLiteral("EUR")), "eu");
    // A foreign phone decides first (EUR with +375 gives by), then the country of a foreign
    // currency (KZT with a Russian phone gives kz), then a Russian phone (CHF gives ru). Roubles
    // without a phone give no flag.
    struct Case {
        std::optional<QString> currency, phone, flag;
    } cases[] = {
        {"RUB", "+380 44 123 4567", "ua"},
        {"KZT", "+7 912 345 67 89", "kz"},
        {"USD", std::nullopt, "us"},
        {"CHF", "+7 912 345 67 89", "ru"},
        {"EUR", "+7 912 345 67 89", "eu"},
        {"RUB", "+7 912 345 67 89", "ru"},
        {"RUB", std::nullopt, std::nullopt},
        {"EUR", "+375 29 123 45 67", "by"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(paymentFlag(c.currency, c.phone), c.flag) << c.currency.value_or("-").toStdString();
}

TEST(FeedRules, JourneyOfAClient)
{
    // The journey runs oldest first; b and c share a time and keep their list order. A missing or
    // empty id selects nothing, and ids compare with exact case.
    QList<AdminUnpaidItem> unpaid = {item("b", "deal", "c1", msk(2025, 3, 2, 10, 0)),
                                     item("a", "lead", "c1", msk(2025, 3, 1, 10, 0)),
                                     item("x", "lead", "c2", msk(2025, 3, 1, 9, 0)),
                                     item("c", "payment_failed", "c1", msk(2025, 3, 2, 10, 0))};
    QStringList ids;
    for (const auto &i : journeyFor(unpaid, QStringLiteral("c1")))
        ids << i.id;
    EXPECT_EQ(ids, (QStringList{"a", "b", "c"}));
    EXPECT_TRUE(journeyFor(unpaid, QString()).isEmpty());
    EXPECT_TRUE(journeyFor(unpaid, std::nullopt).isEmpty());
    EXPECT_TRUE(journeyFor(unpaid, QStringLiteral("C1")).isEmpty());
}

TEST(FeedRules, SourceChipCounts)
{
    EXPECT_EQ(sourceChips({})[0].count, 0);
    // The first chip counts all six items, including "paid" and "Lead", which none of the other
    // chips counts, so these add up to 4.
    const auto chips = sourceChips({item("1", "lead"), item("2", "paid"), item("3", "Lead"), item("4", "payment_failed"),
                                    item("5", "deal"), item("6", "lead")});
    QStringList seen;
    for (const auto &c : chips)
        seen << QStringLiteral("%1 %2").arg(c.title).arg(c.count);
    EXPECT_EQ(seen, (QStringList{"Все 6", "Зацепки 2", "Сделки 1", "Провалы 1"}));
}

TEST(FeedRows, DividersNumbersAndExpansionKeys)
{
    const QList<AdminPayment> list = {payment("a", msk(2025, 3, 2, 9, 0)), payment("b", msk(2025, 3, 2, 11, 0)),
                                      payment("c", msk(2025, 3, 2, 10, 0)), payment("d", msk(2025, 3, 1, 10, 0))};
    // Numbers follow time and not list order: b at 11:00 is 3, a at 09:00 is 1. The key "u:d"
    // belongs to an unpaid item, so payment d stays closed.
    const auto rows = paidRows(list, {"c", "u:d"});
    QStringList seen;
    for (const auto &r : rows)
        seen << (r.kind == FeedRow::Kind::divider ? QStringLiteral("|") : QStringLiteral("%1%2%3").arg(r.key).arg(r.number).arg(r.expanded ? "+" : ""));
    EXPECT_EQ(seen, (QStringList{"|", "b3", "c2+", "a1", "|", "d1"}));

    // The "u:" prefix keeps an unpaid item apart from a payment with the same id when both kinds
    // of key are in one set.
    QList<AdminUnpaidItem> unpaid = {item("d", "lead", {}, msk(2025, 3, 2, 9, 0))};
    const auto urows = unpaidRows(unpaid, {"d", "u:d"});
    ASSERT_EQ(urows.size(), 2);
    EXPECT_EQ(urows[1].key, "u:d");
    EXPECT_TRUE(urows[1].expanded);
    EXPECT_FALSE(paidRows({payment("d", msk(2025, 3, 2, 9, 0))}, {"u:d"})[1].expanded);
}

TEST(FeedRules, PreparedIndexFollowsTheSameRules)
{
    const QDateTime t = msk(2025, 3, 1, 12, 0);
    QList<AdminPayment> list = {payment("1", t, "Анна Иванова", "+7 (912) 345-67-89"), payment("2", t, "Борис", "+7 701 123 45 67"),
                                payment("3", t, QString(), std::nullopt), payment("4", t, "анна", "+380 44 123 4567")};
    list[2].courseTitle = QStringLiteral("Курс рисования");
    list[3].clientEmail = QString();
    const SearchIndex index(list);
    // The queries reach various rules: empty text, trimming, digits with and without the
    // four-digit rule, a course title, no hit and a line break. "1234" hits payments 1, 2 and 4
    // across their separators.
    for (const char *q : {"", " АННА ", "912 345", "9-1-2", "курс", "1234", "zzz", "анна\n"})
        for (bool foreign : {false, true}) {
            QStringList plain, fast;
            for (const auto &p : filteredPayments(list, QString::fromUtf8(q), foreign))
                plain << p.id;
            for (const auto &p : filteredPayments(list, index, QString::fromUtf8(q), foreign))
                fast << p.id;
            EXPECT_EQ(plain, fast) << q << foreign;
        }
}

TEST(FeedRows, ASearchKeepsPositionsAndRowsShareTheSessionsRecords)
{
    const QDateTime t = msk(2025, 3, 1, 12, 0);
    const QList<AdminPayment> list = {payment("1", t, "Анна Иванова", "+7 (912) 345-67-89"),
                                      payment("2", t.addSecs(60), "Борис", "+7 701 123 45 67"),
                                      payment("3", t.addDays(-1), "анна", "+380 44 123 4567")};
    const SearchIndex index(list);
    for (bool foreign : {false, true}) {
        const QList<qsizetype> positions = matchingPayments(list, index, QStringLiteral("анна"), foreign);
        QStringList viaPositions, viaCopies;
        for (qsizetype at : positions)
            viaPositions << list[at].id;
        for (const auto &p : filteredPayments(list, index, QStringLiteral("анна"), foreign))
            viaCopies << p.id;
        EXPECT_EQ(viaPositions, viaCopies) << foreign;
        EXPECT_EQ(matchingPayments(list, SearchIndex(), QStringLiteral("анна"), foreign), positions) << "without an index";
    }

    // Every card row points into the very list it was made from: no record is copied.
    const auto rows = PaidOrder(list).rows(QList<qsizetype>{0, 1, 2}, {});
    QStringList seen;
    for (const auto &r : rows) {
        if (r.kind != FeedRow::Kind::payment)
            continue;
        seen << r.key;
        const auto at = std::find_if(list.cbegin(), list.cend(), [&](const AdminPayment &p) { return p.id == r.key; });
        ASSERT_NE(at, list.cend());
        // Addresses are compared, not values; list is const, so access cannot detach it and move
        // the records.
        EXPECT_EQ(&*r.payment, &*at);
    }
    EXPECT_EQ(seen, (QStringList{"2", "1", "3"}));
    EXPECT_EQ(rows, paidRows(list, {})) << "the same rows as from the whole list";
}

// A search text that goes on from the previous one looks only at what that
// one kept, and finds exactly what a search over the whole list finds.
TEST(FeedRules, ANarrowingSearchLooksOnlyAtThePreviousHits)
{
    // Narrowing holds when whatever matches the next text must have matched the previous one, so
    // that the old hits are enough to search.
    struct Case {
        const char *previous, *next;
        bool narrows;
    };
    const Case cases[] = {
        {"ан", "анн", true},
        {"", "а", true},
        {"ан", "ан", true},
        {" АН", "анн ", true},          // the ends' spaces and the case do not count
        {"анн", "ан", false},           // a letter taken back widens
        {"ан", "на", false},
        {"912", "9123", false},         // the number rule starts with the fourth digit
        {"9123", "91234", true},
        {"+7 (912", "+7 (912)", true},
        {"912-3", "912-34", true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(searchNarrows(QString::fromUtf8(c.previous), QString::fromUtf8(c.next)), c.narrows) << c.previous << " -> " << c.next;

    const QDateTime t = msk(2025, 3, 1, 12, 0);
    QList<AdminPayment> list;
    const char *names[] = {"Анна Иванова", "Мария Анн", "Борис", "анна", "Ирина"};
    // "9-1-2-3-4" shows why 912 to 9123 does not narrow: as text it lacks "912", but four digits
    // match its bare 91234, so the longer query finds a payment the shorter one missed.
    const char *phones[] = {"+7 (912) 345-67-89", "+7 701 123 45 67", "+380 44 123 4567", "9-1-2-3-4", "+7 912 3"};
    for (int i = 0; i < 40; ++i) {
        list << payment(QString::number(i), t.addSecs(-60 * i), QString::fromUtf8(names[i % 5]), QString::fromUtf8(phones[(i / 5) % 5]));
        if (i % 3 == 0)
            list.last().courseTitle = QStringLiteral("Курс рисования");
    }
    const SearchIndex index(list);
    const char *typed[][4] = {{"а", "ан", "анн", "анна"}, {"9", "91", "912", "9123"}, {"к", "ку", "кур", "курс р"},
                              {"+", "+7", "+7 9", "+7 91"}};
    for (const auto &sequence : typed)
        for (const bool foreign : {false, true}) {
            QList<qsizetype> hits = matchingPayments(list, index, QString::fromUtf8(sequence[0]), foreign);
            for (int k = 1; k < 4; ++k) {
                const QString previous = QString::fromUtf8(sequence[k - 1]), next = QString::fromUtf8(sequence[k]);
                const QList<qsizetype> whole = matchingPayments(list, index, next, foreign);
                // Hits of the previous text may replace the whole list only under this condition;
                // other steps, such as 912 to 9123, are passed over.
                if (searchNarrows(previous, next)) {
                    EXPECT_EQ(matchingPaymentsWithin(list, index, next, foreign, hits), whole) << sequence[k] << foreign;
                }
                // The full result feeds the next step even when this one did not narrow, so each
                // step starts from the complete hits of its predecessor.
                hits = whole;
            }
        }
}
