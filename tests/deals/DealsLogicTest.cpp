/*
 * Checks the rules behind the deals list and the deal page without any server, mostly as tables of
 * inputs and expected results. The status lookups give labels and tones, and the search folds
 * query and row text alike before comparing. For a payment, the typed text is first read as a
 * number, then turned into a body when that number can be paid, and the path is built separately
 * from the deal's id. The rest covers the client handed to the card, the positions line and dates
 * in two locales.
 */
#include "deals/DealStatus.h"
#include "deals/DealsLogic.h"
#include "api/Api.h"

#include <QJsonDocument>
#include <gtest/gtest.h>
#include <cmath>

using namespace Deals;

TEST(DealStatusMeta, LookupByLowerCasedStatus)
{
    struct Case {
        QString status;
        QString label;
        StatusTone tone;
    };
    // The lookup lower-cases the key, so "PAID" finds the entry for "paid". A status without an
    // entry comes back exactly as received, "Archived" with its capital, and in the neutral tone.
    const Case cases[] = {
        {"PAID", "Оплачено", StatusTone::green},
        {"Canceled", "Отменена", StatusTone::red},
        {"raw_leads", "Raw Leads", StatusTone::orange},
        {"new", "Заявка", StatusTone::orange},
        {"pending", "Ждём оплаты", StatusTone::orange},
        {"test", "Тест", StatusTone::purple},
        {"delivered", "Выдано", StatusTone::green},
        {"refunded", "Возврат", StatusTone::red},
        {"Archived", "Archived", StatusTone::secondary},  // unlisted: kept as received
        {"confirmed", "confirmed", StatusTone::secondary},
        {"", "", StatusTone::secondary},
        {" paid", " paid", StatusTone::secondary},        // whole-text keys only
    };
    // The status is printed with a failure, since the macro's line number is the same for every
    // case.
    for (const Case &c : cases) {
        EXPECT_EQ(DealStatusMeta::label(c.status), c.label) << c.status.toStdString();
        EXPECT_EQ(DealStatusMeta::tone(c.status), c.tone) << c.status.toStdString();
    }
}

TEST(DealStatusMeta, FiltersAndMenu)
{
    ASSERT_EQ(listFilters().size(), 6);
    EXPECT_TRUE(listFilters()[0].key.isEmpty());
    EXPECT_EQ(listFilters()[0].label, QStringLiteral("Все"));
    ASSERT_EQ(statusMenu().size(), 5);
    // The filters are the menu's five statuses in the same order, moved by one because the first
    // filter, with the empty key, stands for all deals. A status added to one list has to be added
    // to the other.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(listFilters()[i + 1].key, statusMenu()[i].key);
        EXPECT_EQ(DealStatusMeta::label(statusMenu()[i].key), statusMenu()[i].label);
    }
}

namespace {
// Number and phone are optional because a deal may come without them, and the search must cope
// with such rows.
Api::DealListItem row(const QString &id, const QString &name, const QString &product,
                      std::optional<QString> number = {}, std::optional<QString> phone = {})
{
    Api::DealListItem r;
    r.id = id;
    r.clientName = name;
    r.product = product;
    r.dealNumber = number;
    r.clientPhone = phone;
    return r;
}

// Comparing ids in order shows both which rows were kept and that filtering didn't rearrange them.
QStringList ids(const QList<Api::DealListItem> &rows)
{
    QStringList out;
    for (const auto &r : rows)
        out << r.id;
    return out;
}
} // namespace

TEST(DealsSearch, FoldsBothSidesAndKeepsTheNeedleUntrimmed)
{
    // Each row is there for a reason: ё in both names of the first, no number or phone in the
    // second, Latin accents in the third and й in the fourth.
    const QList<Api::DealListItem> items{
        row("1", "Алёна Фёдорова", "Курс «Роды без страха»", "D-1001", "+79161234567"),
        row("2", "Елена Смирнова", "Марафон", std::nullopt, std::nullopt),
        row("3", "Zoé Martin", "Café", "D-7", std::nullopt),
        row("4", "Йога Иванова", "Консультация", "D-9", "+77010000000"),
    };
    struct Case {
        QString query;
        QStringList expected;
    };
    // A row is searched as one text in which the client's name comes first and a single space
    // separates it from the product. That is why "Алёна Фёдорова курс" matches across the two, and
    // why " Алёна" finds nothing: no blank stands before the name.
    const Case cases[] = {
        {"", {"1", "2", "3", "4"}},
        {"   \t ", {"1", "2", "3", "4"}},     // spaces only: every row
        {"алена", {"1"}},                      // е finds ё
        {"ФЁДОР", {"1"}},                      // ё finds ё, any case
        {"федор", {"1"}},
        {"елена", {"2"}},
        {"zoe", {"3"}},                        // diacritics dropped on both sides
        {"CAFÉ", {"3"}},
        {"иога", {"4"}},                       // й and и fold alike
        {"Алёна ", {"1"}},                     // name plus one space still matches
        {" Алёна", {}},                        // the needle is not trimmed
        {"Алёна Фёдорова курс", {"1"}},        // name, one space, then the product
        {"d-100", {"1"}},
        {"1234567", {"1"}},                    // phone, never shown, still found
        {"+7701", {"4"}},
        {"нет такого", {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ids(filterDeals(items, c.query)), c.expected) << c.query.toStdString();
}

TEST(DealsList, PaidPartOnlyForPartPayments)
{
    struct Case {
        double amount, paid;
        bool shown;
    };
    // The paid part is shown when it is above zero and below the amount: 4000 of 10000 is, the
    // full 10000 or an overpaid 12000 is not. Even 0.01 counts, and a deal with amount 0 never
    // shows it.
    const Case cases[] = {
        {10000, 4000, true}, {10000, 10000, false}, {10000, 12000, false},
        {10000, 0, false},   {0, 500, false},       {10000, 0.01, true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(showsPaidPart(c.amount, c.paid), c.shown) << c.amount << " " << c.paid;
}

TEST(DealPage, PositionKinds)
{
    // Known kinds are matched exactly, unlike the statuses: "Offer" with a capital is not
    // translated and passes through as it is.
    EXPECT_EQ(positionKind("offer"), QStringLiteral("оффер"));
    EXPECT_EQ(positionKind("course"), QStringLiteral("курс"));
    EXPECT_EQ(positionKind("Offer"), QStringLiteral("Offer"));
    EXPECT_EQ(positionKind("bundle"), QStringLiteral("bundle"));
}

TEST(PaymentForm, AmountParser)
{
    struct Case {
        QString text;
        std::optional<double> read;
    };
    // The parser decides just whether the whole text is one number. "1,500.00" fails because its
    // comma counts as a second decimal point. Zero and negative numbers are read successfully
    // here, and paymentBody() is what turns them down.
    const Case cases[] = {
        {"12,5", 12.5},
        {"12.5", 12.5},
        {"1,500", 1.5},          // the comma is a decimal comma
        {"1,500.00", std::nullopt},
        {" 5", std::nullopt},    // no leading blank
        {"5 ", std::nullopt},    // nothing left over
        {"1 500", std::nullopt},
        {"", std::nullopt},
        {"abc", std::nullopt},
        {"0", 0.0},
        {"-5", -5.0},
        {"1e3", 1000.0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(readPaymentAmount(c.text), c.read) << c.text.toStdString();
}

TEST(PaymentForm, BodyOnlyForAFinitePositiveAmount)
{
    // Some of these read as numbers and some don't, and either way there must be no body. "1e999"
    // is beyond the range of a double, so it can't become a finite amount.
    for (const char *unsent : {"0", "-5", "inf", "-inf", "nan", "1e999", "", "x"})
        EXPECT_FALSE(paymentBody(QString::fromLatin1(unsent), "cash", true)) << unsent;

    const auto paid = paymentBody("12,5", "p2p", true);
    ASSERT_TRUE(paid);
    // QJsonObject keeps its keys sorted, so the text has a fixed order whatever order they were
    // inserted in.
    EXPECT_EQ(QJsonDocument(*paid).toJson(QJsonDocument::Compact),
              QByteArray(R"({"amount":12.5,"method":"p2p","status":"paid"})"));
    const auto open = paymentBody("1500", "cash", false);
    ASSERT_TRUE(open);
    // An unpaid payment is marked by leaving the status out, not by sending another value.
    EXPECT_FALSE(open->contains("status"));
    EXPECT_EQ(open->keys(), (QStringList{"amount", "method"}));
}

TEST(PaymentForm, PathEncodesTheDealId)
{
    EXPECT_EQ(paymentsPath("d-20001"), QStringLiteral("/api/deals/d-20001/payments"));
    // Unencoded, the question mark would begin a query and the hash a fragment, and "/payments"
    // would drop out of the path.
    EXPECT_EQ(paymentsPath("a/b?c#d"), QStringLiteral("/api/deals/a%2Fb%3Fc%23d/payments"));
    // Percent-encoding leaves dots alone, so "/api/deals/../payments" could be resolved to
    // "/api/payments", another address. The id is refused with an exception instead.
    EXPECT_THROW(paymentsPath(".."), Api::ApiError); // never a dot segment
}

TEST(DealPage, ClientHandedToTheCard)
{
    Api::DealDetail d;
    d.clientName = QStringLiteral("Анна Иванова");
    d.clientEmail = QStringLiteral("a@x.ru");
    // A name and an email aren't enough: without an id there is no client to open, so the result
    // is empty.
    EXPECT_FALSE(clientOfDeal(d));
    d.clientId = QStringLiteral("c-1");
    const auto c = clientOfDeal(d);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->id, QStringLiteral("c-1"));
    // The deal holds the name as one text. It goes whole into the first name, and the last name
    // stays unset instead of being guessed by splitting.
    EXPECT_EQ(c->firstName, QStringLiteral("Анна Иванова"));
    EXPECT_FALSE(c->lastName);
    EXPECT_EQ(c->email, QStringLiteral("a@x.ru"));
    EXPECT_FALSE(c->phone);
    // What the deal doesn't know stays unset, so the card can tell an unknown value from an empty
    // one.
    EXPECT_FALSE(c->ltv || c->tags || c->avatarUrl);
}

TEST(DealPage, PositionsLineAndDates)
{
    Api::DealDetailItem a, b;
    a.title = QStringLiteral("Курс А");
    b.title = QStringLiteral("Консультация");
    EXPECT_EQ(positionsLine({a, b}), QStringLiteral("Курс А + Консультация"));
    EXPECT_EQ(positionsLine({}), QString());

    // Local time is used on both sides, so the printed hour is the same in whatever time zone the
    // test runs.
    const QDateTime t(QDate(2026, 3, 5), QTime(9, 7), Qt::LocalTime);
    const QString ru = shortDateTime(t, QLocale(QLocale::Russian, QLocale::Russia));
    EXPECT_EQ(ru, QStringLiteral("05.03 09:07"));
    EXPECT_EQ(longDateTime(t, QLocale(QLocale::Russian, QLocale::Russia)), QStringLiteral("05.03.2026 09:07"));
    const QString us = shortDateTime(t, QLocale(QLocale::English, QLocale::UnitedStates));
    // The character between the time and "AM" differs between releases of the locale data, so the
    // start and the mark are checked apart. The month comes first and the hour has no leading
    // zero, unlike the Russian form.
    EXPECT_TRUE(us.startsWith(QStringLiteral("03/05 9:07"))) << us.toStdString();
    EXPECT_TRUE(us.contains(QStringLiteral("AM"))) << us.toStdString();
}
