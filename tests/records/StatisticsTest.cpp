/*
 * Checks sales figures and submission records: round trips through JSON text, the key named when a
 * read fails, and how equality and hashing treat odd doubles. A constant snapshot and a submission
 * builder supply valid data, which the tests copy or edit to make one fault at a time. Image
 * detection for attachments is checked on its own, without JSON.
 */
#include "RecordsTestSupport.h"

#include "records/Statistics.h"
#include "records/Submission.h"

#include <cmath>

using namespace RecordsTest;
using Models::AdminStatsSnapshot;
using Models::AdminSubmission;
using Models::AdminSubmissionAttachment;
using Models::SalesToday;

namespace {

// yesterdayAmount must stay zero: the signed-zero test replaces it with -0.0 and expects the
// records to remain equal.
const AdminStatsSnapshot kSnapshot{.todayAmount = 1500.5,
                                   .todayCount = 3,
                                   .yesterdayAmount = 0,
                                   .yesterdayCount = 0,
                                   .monthAmount = 250000,
                                   .monthCount = 40,
                                   .quarterAmount = 900000.25,
                                   .quarterCount = 130};

AdminSubmission submission()
{
    AdminSubmission s;
    s.id = "sub1";
    s.studentName = "Анна";
    s.textAnswer = "Ответ";
    // One attachment is complete and the other has just its url, so a single round trip covers
    // both present and absent optional members.
    s.attachments = {AdminSubmissionAttachment{.url = "https://x/a.png", .filename = "a.png", .mimetype = "image/png"},
                     AdminSubmissionAttachment{.url = "https://x/b", .filename = std::nullopt, .mimetype = std::nullopt}};
    s.links = {"https://example.org/1"};
    s.status = "submitted";
    s.submittedAt = utc("2024-05-01T10:20:30Z");
    return s;
}

} // namespace

TEST(AdminSubmissionAttachment, IsImage)
{
    struct Case { std::optional<QString> mimetype; bool want; };
    // The expected rule is a case-sensitive prefix match on "image/". The bare prefix passes,
    // while a capital letter, a leading space or a missing slash does not; the file name a.png
    // does not count.
    const Case cases[] = {
        {std::nullopt, false},
        {QStringLiteral("image/"), true},
        {QStringLiteral("image/png"), true},
        {QStringLiteral("Image/png"), false},
        {QStringLiteral("IMAGE/PNG"), false},
        {QStringLiteral("imagepng"), false},
        {QStringLiteral(" image/png"), false},
        {QStringLiteral("application/pdf"), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mimetype.value_or("<absent>").toStdString());
        const AdminSubmissionAttachment a{.url = "a.png", .filename = "a.png", .mimetype = c.mimetype};
        EXPECT_EQ(a.isImage(), c.want);
    }
}

TEST(AdminStatsSnapshot, JsonRoundTripAndFailures)
{
    EXPECT_EQ(throughText(kSnapshot), kSnapshot);
    const QJsonObject json = kSnapshot.toJson();
    // This count makes the loop below complete: if a field were not written, its key would simply
    // not be tried.
    ASSERT_EQ(json.size(), 8);
    for (const QString &key : json.keys()) {
        SCOPED_TRACE(key.toStdString());
        const QByteArray k = key.toLatin1();
        EXPECT_EQ(failingKey<AdminStatsSnapshot>(without(json, k.constData())), key);
    }
    EXPECT_EQ(failingKey<AdminStatsSnapshot>(with(json, "todayCount", "3")), "todayCount");
    EXPECT_EQ(failingKey<AdminStatsSnapshot>(with(json, "monthAmount", "1")), "monthAmount");
}

TEST(AdminStatsSnapshot, SignedZeroEqualNaNNever)
{
    AdminStatsSnapshot negative = kSnapshot;
    // -0.0 and 0 compare equal although their bits differ. Hashing the raw bits would give equal
    // records different hashes and break lookup in a hash table.
    negative.yesterdayAmount = -0.0;
    EXPECT_EQ(negative, kSnapshot);
    EXPECT_EQ(qHash(negative, 4), qHash(kSnapshot, 4));

    AdminStatsSnapshot nan = kSnapshot;
    nan.todayAmount = std::nan("");
    EXPECT_NE(nan, nan);
}

TEST(AdminSubmission, JsonRoundTripAndFailures)
{
    const AdminSubmission full = submission();
    EXPECT_EQ(throughText(full), full);

    const AdminSubmissionAttachment onlyUrl{.url = "https://x/c", .filename = std::nullopt, .mimetype = std::nullopt};
    EXPECT_EQ(sortedKeys(onlyUrl.toJson()), QStringList{"url"});
    EXPECT_EQ(throughText(onlyUrl), onlyUrl);

    const QJsonObject json = full.toJson();
    const AdminSubmission empties =
        AdminSubmission::fromJson(with(with(json, "attachments", QJsonArray()), "links", QJsonArray()));
    EXPECT_TRUE(empties.attachments.isEmpty());
    EXPECT_TRUE(empties.links.isEmpty());
    // Unlike the two arrays, submittedAt may be missing.
    EXPECT_FALSE(AdminSubmission::fromJson(without(json, "submittedAt")).submittedAt.has_value());

    QJsonArray badAttachments = json.value("attachments").toArray();
    // This third attachment has a filename but no url, and the error names the inner key.
    badAttachments.append(QJsonObject{{"filename", "x"}});
    struct Case { QJsonObject json; const char *key; };
    // An empty array is accepted but a missing one is not. For links, one element of the wrong
    // type is reported under the list's own key.
    const Case cases[] = {
        {without(json, "attachments"), "attachments"},
        {without(json, "links"), "links"},
        {without(json, "status"), "status"},
        {with(json, "links", QJsonArray{"a", 1}), "links"},
        {with(json, "attachments", badAttachments), "url"},
        {with(json, "textAnswer", QJsonArray()), "textAnswer"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(failingKey<AdminSubmission>(c.json), QString::fromLatin1(c.key));
    }
}

TEST(SalesToday, JsonRoundTripAndFailures)
{
    const SalesToday today{.amountRub = 125000.5,
                           .paymentCount = 12,
                           .refundCount = 1,
                           .yesterdayAmountRub = 99000,
                           .yesterdayPaymentCount = 9,
                           .updatedAt = utc("2024-05-01T10:20:30Z")};
    EXPECT_EQ(throughText(today), today);
    // updatedAt is required here, so leaving it out fails; in the next check, null does not pass
    // for zero in refundCount.
    EXPECT_EQ(failingKey<SalesToday>(without(today.toJson(), "updatedAt")), "updatedAt");
    EXPECT_EQ(failingKey<SalesToday>(with(today.toJson(), "refundCount", QJsonValue())), "refundCount");
}
