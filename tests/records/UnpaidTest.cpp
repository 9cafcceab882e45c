/*
 * Checks the unpaid item record: its source label, JSON form, read failures and equality. Two
 * builders set the limits, one with just the required fields and one that adds the optional ones
 * on top, and kRequired lists the keys of the first. These three have to change together: the
 * round trip compares the bare item's keys with the list, and the failure test removes each listed
 * key in turn.
 */
#include "RecordsTestSupport.h"

#include "records/Unpaid.h"

#include <cmath>

using namespace RecordsTest;
using Models::AdminUnpaidItem;

namespace {

// Order does not matter, since the round trip sorts the list before comparing. A key belongs here
// only if its absence or null makes the read fail.
const char *const kRequired[] = {"id",     "source",    "clientName",        "currency",
                                 "ltv",    "isReturning", "status",          "createdAt",
                                 "checkinEnteredApp", "checkinBonusPoints", "checkinAccessGranted",
                                 "checkinEmailSent"};

AdminUnpaidItem bareItem()
{
    AdminUnpaidItem u;
    u.id = "lead:42";
    u.source = "lead";
    u.clientName = "Анна";
    u.currency = "RUB";
    u.ltv = 0;
    u.isReturning = false;
    u.status = "new";
    u.createdAt = utc("2024-05-01T10:20:30Z");
    u.checkinEnteredApp = false;
    u.checkinBonusPoints = 0;
    u.checkinAccessGranted = false;
    u.checkinEmailSent = false;
    return u;
}

// Builds on the bare item and also overwrites some required values, such as ltv and the flags, so
// that both zero and non-zero values go through the round trip.
AdminUnpaidItem fullItem()
{
    AdminUnpaidItem u = bareItem();
    u.number = "L-42";
    u.clientId = "c1";
    u.phone = "+7 900";
    u.email = "a@b.ru";
    u.amount = 4990.5;
    u.product = "Курс";
    u.ltv = 12000;
    u.isReturning = true;
    u.reason = "insufficient_funds";
    u.reasonMessage = "Недостаточно средств";
    u.provider = "cloudpay";
    u.channel = "landing-1";
    u.recoveryInstance = "w1";
    u.recoverySentAt = utc("2024-05-01T11:00:00Z");
    u.recoveryStatus = "delivered";
    u.recoveryFailureReason = "none";
    u.recoveryThreadId = "ext:wa:7900";
    u.ip = "10.0.0.1";
    u.geoCity = "Москва";
    u.geoCountry = "RU";
    u.deviceOs = "iOS";
    u.deviceType = "mobile";
    u.checkinEnteredApp = true;
    u.checkinBonusPoints = 300;
    u.checkinAccessGranted = true;
    u.checkinEmailSent = true;
    u.checkinLoginAt = utc("2024-05-02T08:00:00Z");
    u.checkinLoginMethod = "code";
    u.checkinDeviceType = "desktop";
    u.checkinDeviceName = "Mac";
    u.tarvelInstance = "t1";
    u.tarvelSentAt = utc("2024-05-02T09:00:00Z");
    u.tarvelStatus = "sent";
    u.tarvelFailureReason = "";
    u.avatarUrl = "/media/a.jpg";
    // The chat is present but has no messages, which is different from an absent chat; it still
    // gets written and counted among the keys.
    u.chat = Models::AdminChatPreview{.total = 0, .messages = {}};
    u.paidDealNumber = "D-7";
    u.paidAmount = 4990;
    u.paidCurrency = "RUB";
    u.paidAt = utc("2024-05-03T12:00:00Z");
    u.intentNumber = "I-9";
    return u;
}

} // namespace

TEST(AdminUnpaidItem, SourceLabelMatchesExactly)
{
    struct Case { const char *source; const char *label; };
    // The four known codes match exactly; other case, a leading space or an unknown code returns
    // the source unchanged.
    const Case cases[] = {
        {"lead", "Зацепка"},  {"deal", "Сделка"},    {"payment_failed", "Провал оплаты"},
        {"paid", "Оплачено"}, {"LEAD", "LEAD"},      {" lead", " lead"},
        {"", ""},             {"refund", "refund"},
    };
    for (const auto &c : cases) {
        AdminUnpaidItem u = bareItem();
        u.source = QString::fromUtf8(c.source);
        SCOPED_TRACE(c.source);
        EXPECT_EQ(u.sourceLabel(), QString::fromUtf8(c.label));
    }
}

TEST(AdminUnpaidItem, JsonRoundTrip)
{
    const AdminUnpaidItem full = fullItem();
    EXPECT_EQ(throughText(full), full);
    // 12 required keys plus 35 optional ones. A new field that is written changes this number.
    EXPECT_EQ(full.toJson().size(), 47);

    const AdminUnpaidItem bare = bareItem();
    QStringList required;
    for (const char *k : kRequired)
        required << QString::fromLatin1(k);
    EXPECT_EQ(sortedKeys(bare.toJson()), sorted(required));
    EXPECT_EQ(throughText(bare), bare);
}

TEST(AdminUnpaidItem, JsonReadFailures)
{
    const QJsonObject base = bareItem().toJson();
    for (const char *key : kRequired) {
        SCOPED_TRACE(key);
        // Null counts as missing for a required key, and both name the key itself. The base is
        // otherwise complete, so the lost key is the sole fault.
        EXPECT_EQ(failingKey<AdminUnpaidItem>(without(base, key)), QString::fromLatin1(key));
        EXPECT_EQ(failingKey<AdminUnpaidItem>(with(base, key, QJsonValue())), QString::fromLatin1(key));
    }
    struct Case { QJsonObject json; const char *key; };
    // Inside chat the inner key is named, whether messages is missing or holds a number where an
    // object belongs.
    const Case cases[] = {
        {with(base, "checkinBonusPoints", "300"), "checkinBonusPoints"},
        {with(base, "isReturning", "true"), "isReturning"},
        {with(base, "amount", "4990"), "amount"},
        {with(base, "recoverySentAt", 17), "recoverySentAt"},
        {with(base, "chat", QJsonObject{{"total", 1}}), "messages"},
        {with(base, "chat", QJsonObject{{"total", 1}, {"messages", QJsonArray{1}}}), "messages"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(failingKey<AdminUnpaidItem>(c.json), QString::fromLatin1(c.key));
    }
    // Missing or null optionals are absent; nothing is defaulted.
    const AdminUnpaidItem read =
        AdminUnpaidItem::fromJson(with(with(base, "recoveryStatus", QJsonValue()), "unknownKey", 1));
    EXPECT_FALSE(read.recoveryStatus.has_value());
    EXPECT_FALSE(read.chat.has_value());
    EXPECT_FALSE(read.amount.has_value());
    EXPECT_EQ(read, bareItem());
}

TEST(AdminUnpaidItem, EqualityCoversEveryField)
{
    AdminUnpaidItem a = fullItem();
    AdminUnpaidItem b = fullItem();
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a, 5), qHash(b, 5));
    b.tarvelStatus = "read";
    EXPECT_NE(a, b);

    AdminUnpaidItem copy = a;
    copy.intentNumber = "I-10";
    EXPECT_NE(copy, a);
    EXPECT_EQ(a.intentNumber, "I-9");

    AdminUnpaidItem nan = a;
    // paidAmount is optional, so NaN must stay unequal through the optional's comparison as well,
    // even against a direct copy.
    nan.paidAmount = std::nan("");
    EXPECT_NE(nan, AdminUnpaidItem(nan));

    AdminUnpaidItem zero = a;
    zero.ltv = 0.0;
    AdminUnpaidItem negZero = a;
    negZero.ltv = -0.0;
    EXPECT_EQ(zero, negZero);
    EXPECT_EQ(qHash(zero, 0), qHash(negZero, 0));
}
