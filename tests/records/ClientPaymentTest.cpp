/*
 * Checks client and payment records: the texts derived for display, strict JSON reading with its
 * defaults, and equality together with hashing. The helpers fullClient, preview and fullPayment
 * build filled records that the tests copy and alter, and minimalPaymentJson is the base for the
 * payment read failures. A payment contains a chat preview, so errors and differences inside the
 * chat surface on the payment. Formatted amounts go through visible before comparison, because
 * they contain no-break spaces.
 */
#include "Fixtures.h"
#include "RecordsTestSupport.h"

#include "records/Client.h"
#include "records/Payment.h"

#include <QSet>
#include <cmath>

using namespace RecordsTest;
using TestSupport::makeClient;
using Models::AdminChatPreview;
using Models::AdminChatPreviewMessage;
using Models::AdminClient;
using Models::AdminPayment;

namespace {

// Stands for an absent field in the tables, as opposed to t(""), which is present but empty.
const std::optional<QString> none;

std::optional<QString> t(const char *s)
{
    return QString::fromUtf8(s);
}

// Swaps no-break spaces for underscores, so an expected text shows which gaps must not break. An
// ordinary space stays as it is and fails where an underscore is expected. The argument is taken
// by value because replace edits the string in place.
QString visible(QString s)
{
    return s.replace(QChar(0x00A0), QLatin1Char('_'));
}

// The repeated "vip" tag lets the round trip show that the list keeps duplicates and is not
// treated as a set.
AdminClient fullClient()
{
    return AdminClient{
        .id = "c1",
        .firstName = "Анна",
        .lastName = "Петрова",
        .phone = "+7 900 000-00-00",
        .email = "anna@example.ru",
        .ltv = 12500.5,
        .createdAt = utc("2024-03-01T09:30:00Z"),
        .coursesCount = 3,
        .unick = "anna",
        .avatarUrl = "/media/a.jpg",
        .tags = QStringList{"избранное", "vip", "vip"},
        .customerStatus = "active",
    };
}

AdminChatPreview preview()
{
    return AdminChatPreview{
        .total = 7,
        .messages = {AdminChatPreviewMessage{.id = "m1",
                                             .out = true,
                                             .channel = "whatsapp",
                                             .type = "text",
                                             .text = "Здравствуйте!",
                                             .at = utc("2024-05-01T10:00:00Z"),
                                             .author = "operator",
                                             .authorSub = std::nullopt,
                                             .status = "read"}},
    };
}

// The amount and originalAmount differ, so a text built from the wrong one is noticed. The sums
// agree with each other: a price of 9900 less a bonus of 500 and a deposit of 400 leaves 9000.
AdminPayment fullPayment()
{
    return AdminPayment{
        .id = "d-100",
        .amount = 9000,
        .currency = "USD",
        .originalAmount = 100,
        .createdAt = utc("2024-05-01T10:20:30Z"),
        .status = "paid",
        .provider = "stripe",
        .clientId = "c1",
        .clientName = "Анна Петрова",
        .clientPhone = "+7 900",
        .clientEmail = "anna@example.ru",
        .courseTitle = "Курс",
        .isNewClient = true,
        .ltv = 25000,
        .tgBook = "found",
        .price = 9900,
        .bonusAmount = 500,
        .depositAmount = 400,
        .paymentCount = 2,
        .avatarUrl = "/media/a.jpg",
        .chat = preview(),
    };
}

// The smallest object a payment reads from: the nine required keys.
QJsonObject minimalPaymentJson()
{
    return parse(R"({"id":"d1","amount":1000,"currency":"RUB","originalAmount":1000,
                     "createdAt":"2024-05-01T10:20:30Z","status":"paid","clientName":"Анна",
                     "isNewClient":false,"ltv":0})");
}

} // namespace

TEST(AdminClient, DisplayNameFallsBackThroughNamesPhoneEmail)
{
    struct Case { std::optional<QString> first, last, phone, email; const char *want; };
    // An empty text counts as missing here, but a single space does not: " " is returned as the
    // name although a phone is present. Spaces inside the parts are kept, so " Анна " joined with
    // a surname has two spaces in the middle. Phone comes before email, and the fixed word is used
    // when the four fields are empty or absent.
    const Case cases[] = {
        {t("Анна"), t("Петрова"), t("+7"), none, "Анна Петрова"},
        {t(""), t("Петрова"), none, none, "Петрова"},
        {t("Анна"), t(""), none, none, "Анна"},
        {t(" "), none, t("+7"), none, " "},
        {t(" Анна "), t("Петрова"), none, none, " Анна  Петрова"},
        {none, none, t("+7 900"), t("a@b.ru"), "+7 900"},
        {none, none, t(""), t("a@b.ru"), "a@b.ru"},
        {t(""), t(""), t(""), t(""), "Клиент"},
        {none, none, none, none, "Клиент"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.want);
        EXPECT_EQ(makeClient("1", c.first, c.last, c.phone, c.email).displayName(), QString::fromUtf8(c.want));
    }
}

TEST(AdminClient, SubtitleJoinsPhoneAndEmailWithMiddleDot)
{
    struct Case { std::optional<QString> phone, email; const char *want; };
    // The separator appears when both parts have text. With neither, the result is an empty string
    // rather than a placeholder.
    const Case cases[] = {
        {t("+7 900"), t("a@b.ru"), "+7 900 \u00B7 a@b.ru"},
        {none, t("a@b.ru"), "a@b.ru"},
        {t(""), t("a@b.ru"), "a@b.ru"},
        {t("+7 900"), t(""), "+7 900"},
        {none, none, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.want);
        EXPECT_EQ(makeClient("1", none, none, c.phone, c.email).subtitle(), QString::fromUtf8(c.want));
    }
}

TEST(AdminClient, LtvTextOnlyForPositiveValues)
{
    struct Case { std::optional<double> ltv; std::optional<QString> want; };
    // The limit applies to the value before rounding: 0.4 is positive, so it produces a text that
    // reads zero. NaN is not greater than zero and gives no text. 2.5 becomes 2 because halves go
    // to the even neighbour.
    const Case cases[] = {
        {std::nullopt, std::nullopt},
        {0.0, std::nullopt},
        {-5.0, std::nullopt},
        {std::nan(""), std::nullopt},
        {0.4, QStringLiteral("0_\u20BD")},
        {2.5, QStringLiteral("2_\u20BD")},
        {2500000.0, QStringLiteral("2_500_000_\u20BD")},
    };
    for (const auto &c : cases) {
        AdminClient withLtv = makeClient("1");
        withLtv.ltv = c.ltv;
        SCOPED_TRACE(c.ltv.value_or(-1));
        const auto got = withLtv.ltvFormatted();
        // Comparing optionals keeps "no text" separate from an empty text, which a plain string
        // comparison would merge.
        EXPECT_EQ(got ? std::optional(visible(*got)) : std::nullopt, c.want);
    }
}

TEST(AdminPayment, AmountTextsFollowTheExactCurrencyCode)
{
    struct Case {
        const char *currency;
        double amount, original;
        const char *formatted;
        std::optional<QString> converted;
    };
    // For the exact code "RUB" the text shows amount; the original of 1 in those rows would expose
    // the wrong field. Other codes show originalAmount, so 99.5 EUR reads 100. The symbol is found
    // for "usd" and "rub" in lower case too, while a code without a symbol is printed as given.
    // The converted text needs a positive amount, so 0 and NaN give none. Halves go to the even
    // neighbour: 2.5 to 2, 3.5 to 4.
    const Case cases[] = {
        {"RUB", 2500000, 1, "2_500_000_\u20BD", std::nullopt},
        {"RUB", 2.5, 1, "2_\u20BD", std::nullopt},
        {"RUB", 3.5, 1, "4_\u20BD", std::nullopt},
        {"usd", 9000, 100, "100_$", QStringLiteral("\u2248 9_000_\u20BD")},
        {"USD", 0, 100, "100_$", std::nullopt},
        {"USD", std::nan(""), 100, "100_$", std::nullopt},
        // A lower-case "rub" is not the exact code: the original amount is shown
        // and the rouble equivalent is there too.
        {"rub", 1000, 1234.4, "1_234_\u20BD", QStringLiteral("\u2248 1_000_\u20BD")},
        {"EUR", 10000, 99.5, "100_\u20AC", QStringLiteral("\u2248 10_000_\u20BD")},
        {"GBP", 12000, 100, "100_GBP", QStringLiteral("\u2248 12_000_\u20BD")},
        {"gbp", 12000, 100, "100_gbp", QStringLiteral("\u2248 12_000_\u20BD")},
        {"", 500, 100, "100_", QStringLiteral("\u2248 500_\u20BD")},
    };
    for (const auto &c : cases) {
        AdminPayment p = fullPayment();
        p.currency = QString::fromUtf8(c.currency);
        p.amount = c.amount;
        p.originalAmount = c.original;
        SCOPED_TRACE(c.currency);
        EXPECT_EQ(visible(p.amountFormatted()), QString::fromUtf8(c.formatted));
        const auto converted = p.amountRubConverted();
        EXPECT_EQ(converted ? std::optional(visible(*converted)) : std::nullopt, c.converted);
    }
}

TEST(AdminPayment, SuccessIsPaidOrConfirmedInAnyCase)
{
    struct Case { const char *status; bool want; };
    // Case is ignored but outer spaces are not trimmed, so "paid " is not a success.
    const Case cases[] = {
        {"paid", true},  {"PAID", true},   {"Confirmed", true}, {"confirmed", true},
        {"paid ", false}, {" paid", false}, {"pending", false},  {"", false},
    };
    for (const auto &c : cases) {
        AdminPayment p = fullPayment();
        p.status = QString::fromUtf8(c.status);
        SCOPED_TRACE(c.status);
        EXPECT_EQ(p.isSuccess(), c.want);
    }
}

TEST(AdminClient, JsonRoundTripAndOptionalFields)
{
    const AdminClient full = fullClient();
    EXPECT_EQ(throughText(full), full);

    const AdminClient bare = makeClient("c2", none, none, t("+7"));
    EXPECT_EQ(sortedKeys(bare.toJson()), sorted({"id", "phone"}));
    EXPECT_EQ(throughText(bare), bare);

    // The id alone is enough to read a client; the other fields may be absent.
    const AdminClient onlyId = AdminClient::fromJson(parse(R"({"id":"c3"})"));
    EXPECT_EQ(onlyId, makeClient("c3"));

    // Null reads as absent; unknown keys are ignored.
    const AdminClient nulls = AdminClient::fromJson(
        parse(R"({"id":"c4","firstName":null,"tags":null,"ltv":null,"extra":{"x":1}})"));
    EXPECT_EQ(nulls, makeClient("c4"));
}

TEST(AdminClient, JsonReadFailuresNameTheKey)
{
    struct Case { const char *json; const char *key; };
    // Text is not converted to numbers and fractions are not cut off. A bad element in a list is
    // reported under the list's key, "tags".
    const Case cases[] = {
        {R"({"firstName":"Анна"})", "id"},
        {R"({"id":null})", "id"},
        {R"({"id":5})", "id"},
        {R"({"id":"1","ltv":"100"})", "ltv"},
        {R"({"id":"1","coursesCount":1.5})", "coursesCount"},
        {R"({"id":"1","tags":["a",1]})", "tags"},
        {R"({"id":"1","tags":"a"})", "tags"},
        {R"({"id":"1","createdAt":"yesterday"})", "createdAt"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(failingKey<AdminClient>(parse(c.json)), QString::fromLatin1(c.key));
    }
}

TEST(AdminPayment, JsonRoundTripKeepsEveryField)
{
    const AdminPayment full = fullPayment();
    EXPECT_EQ(throughText(full), full);

    AdminPayment bare = AdminPayment::fromJson(minimalPaymentJson());
    // The four defaulted fields are always written, absent optionals never.
    EXPECT_EQ(sortedKeys(bare.toJson()),
              sorted({"id", "amount", "currency", "originalAmount", "createdAt", "status", "clientName",
                      "isNewClient", "ltv", "price", "bonusAmount", "depositAmount", "paymentCount"}));
    EXPECT_EQ(throughText(bare), bare);
}

TEST(AdminPayment, ReadingAppliesDefaultsOnlyWhenMissingOrNull)
{
    const AdminPayment p = AdminPayment::fromJson(minimalPaymentJson());
    EXPECT_EQ(p.price, 0);
    EXPECT_EQ(p.bonusAmount, 0);
    EXPECT_EQ(p.depositAmount, 0);
    // The count defaults to 1, while the three sums above default to 0.
    EXPECT_EQ(p.paymentCount, 1);
    EXPECT_FALSE(p.chat.has_value());
    EXPECT_FALSE(p.provider.has_value());

    // Null takes the default just as a missing key does. A value of the wrong type does not, as
    // the failures below show.
    const AdminPayment nullCount = AdminPayment::fromJson(with(minimalPaymentJson(), "paymentCount", QJsonValue()));
    EXPECT_EQ(nullCount.paymentCount, 1);
    const AdminPayment given = AdminPayment::fromJson(with(minimalPaymentJson(), "paymentCount", 3));
    EXPECT_EQ(given.paymentCount, 3);

    EXPECT_EQ(failingKey<AdminPayment>(with(minimalPaymentJson(), "price", "100")), "price");
    EXPECT_EQ(failingKey<AdminPayment>(with(minimalPaymentJson(), "paymentCount", 1.5)), "paymentCount");
    EXPECT_EQ(failingKey<AdminPayment>(with(minimalPaymentJson(), "bonusAmount", true)), "bonusAmount");
}

TEST(AdminPayment, EveryRequiredKeyMissingOrNullFails)
{
    for (const char *key : {"id", "amount", "currency", "originalAmount", "createdAt", "status", "clientName",
                            "isNewClient", "ltv"}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(failingKey<AdminPayment>(without(minimalPaymentJson(), key)), QString::fromLatin1(key));
        // For these keys null is no substitute for a value and fails in the same way as a missing
        // key.
        EXPECT_EQ(failingKey<AdminPayment>(with(minimalPaymentJson(), key, QJsonValue())), QString::fromLatin1(key));
    }
    EXPECT_EQ(failingKey<AdminPayment>(with(minimalPaymentJson(), "amount", "1000")), "amount");
    // A number is not read as a boolean, so 0 fails instead of meaning false.
    EXPECT_EQ(failingKey<AdminPayment>(with(minimalPaymentJson(), "isNewClient", 0)), "isNewClient");
    EXPECT_EQ(failingKey<AdminPayment>(with(minimalPaymentJson(), "provider", 7)), "provider");
    // Keys are read in declared order: the first failure is the one reported.
    EXPECT_EQ(failingKey<AdminPayment>(without(without(minimalPaymentJson(), "ltv"), "amount")), "amount");
}

TEST(AdminPayment, ABrokenChatFailsThePayment)
{
    QJsonObject chat = preview().toJson();
    // toArray() and toObject() return copies, so the edited list has to be inserted back into
    // chat. The first message stays valid and the appended one lacks "out", which shows that
    // reading goes past the first element.
    QJsonArray messages = chat.value("messages").toArray();
    QJsonObject second = messages.at(0).toObject();
    second.remove("out");
    messages.append(second);
    chat.insert("messages", messages);
    // The error names the innermost key that failed, "out". A chat that is not an object at all is
    // reported as "chat".
    EXPECT_EQ(failingKey<AdminPayment>(with(minimalPaymentJson(), "chat", chat)), "out");
    EXPECT_EQ(failingKey<AdminPayment>(with(minimalPaymentJson(), "chat", "none")), "chat");
    EXPECT_TRUE(AdminPayment::fromJson(with(minimalPaymentJson(), "chat", preview().toJson())).chat.has_value());
}

TEST(Records, EqualityComparesNumbersAsNumbers)
{
    AdminClient a = fullClient();
    a.ltv = std::nan("");
    const AdminClient copy = a;
    EXPECT_FALSE(a == copy); // NaN never compares equal, not even to its copy

    AdminPayment zero = fullPayment();
    zero.bonusAmount = 0.0;
    AdminPayment negativeZero = zero;
    // 0.0 and -0.0 compare equal although their bits differ, so the hash has to treat them alike;
    // otherwise two equal payments could both sit in a set.
    negativeZero.bonusAmount = -0.0;
    EXPECT_EQ(zero, negativeZero);
    EXPECT_EQ(qHash(zero, 11), qHash(negativeZero, 11));

    AdminClient tagged = fullClient();
    tagged.tags = QStringList{"vip", "избранное", "vip"};
    EXPECT_NE(tagged, fullClient()); // same tags, other order

    // An absent count is not a count of zero, and the difference must show in both comparison and
    // hash.
    AdminClient absent = fullClient();
    absent.coursesCount = std::nullopt;
    AdminClient zeroCourses = fullClient();
    zeroCourses.coursesCount = 0;
    EXPECT_NE(absent, zeroCourses);
    EXPECT_NE(qHash(absent, 0), qHash(zeroCourses, 0));
}

TEST(Records, EqualRecordsHashAlikeAndFillSets)
{
    // Two separately built, equal payments collapse into one entry, which works as long as hash
    // and equality agree.
    const QSet<AdminPayment> payments{fullPayment(), fullPayment()};
    EXPECT_EQ(payments.size(), 1);

    AdminPayment other = fullPayment();
    // Changing the nested total from 7 to 8 makes the payment different, so comparison and hash
    // both have to reach into the chat.
    other.chat->total = 8;
    EXPECT_NE(other, fullPayment());
    EXPECT_NE(qHash(other, 0), qHash(fullPayment(), 0));

    AdminClient changed = fullClient();
    changed.customerStatus = "lost";
    // Three clients go in and two remain: the equal pair merges, while the one with another
    // customerStatus stays separate.
    const QSet<AdminClient> clients{fullClient(), changed, fullClient()};
    EXPECT_EQ(clients.size(), 2);
}
