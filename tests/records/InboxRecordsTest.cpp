// The message, attachment and funnel records.
#include "records/Funnel.h"
#include "records/ThreadMessage.h"

#include <QSet>
#include <gtest/gtest.h>

using Models::FunnelData;
using Models::FunnelStage;
using Models::ThreadAttachment;
using Models::ThreadMessage;

namespace {
// Both optional fields hold a nonzero value, so a test can clear one or set it to zero and get a
// record that differs. Each call builds a new record, so equality is checked by content.
ThreadAttachment sample()
{
    return {QStringLiteral("audio"), QStringLiteral("https://x/v.ogg"), QStringLiteral("audio/ogg"),
            QStringLiteral("v.ogg"), 7.5, 4096};
}
} // namespace

TEST(ThreadAttachmentRecord, EqualityCoversEveryFieldAndAbsentDiffersFromZero)
{
    const ThreadAttachment a = sample();
    EXPECT_EQ(a, sample());
    EXPECT_EQ(qHash(a, 7), qHash(sample(), 7));

    // One copy per field: entry i changes only the field at index i, so the printed index names a
    // field that the comparison skips.
    QList<ThreadAttachment> changed(6, a);
    changed[0].type = QStringLiteral("voice");
    changed[1].url = QStringLiteral("https://x/w.ogg");
    changed[2].mimeType = std::nullopt;
    changed[3].fileName = QStringLiteral("w.ogg");
    changed[4].durationSec = std::nullopt;
    changed[5].sizeBytes = 4097;
    for (int i = 0; i < changed.size(); ++i)
        EXPECT_NE(changed[i], a) << "field " << i;

    ThreadAttachment none = a, zero = a;
    none.durationSec = std::nullopt;
    zero.durationSec = 0.0;
    EXPECT_NE(none, zero);
    // Unequal records may share a hash in general; this pins that, at seed 0, an absent duration
    // and 0.0 do not.
    EXPECT_NE(qHash(none, 0), qHash(zero, 0));
    ThreadAttachment noSize = a, zeroSize = a;
    noSize.sizeBytes = std::nullopt;
    zeroSize.sizeBytes = 0;
    EXPECT_NE(noSize, zeroSize);
    EXPECT_NE(qHash(noSize, 0), qHash(zeroSize, 0));
}

TEST(ThreadAttachmentRecord, MinusZeroDurationHashesLikeZero)
{
    ThreadAttachment plus = sample(), minus = sample();
    plus.durationSec = 0.0;
    // 0.0 and -0.0 compare equal though their sign bits differ, so a hash over the raw bits would
    // break the rule that equal values hash alike under one seed.
    minus.durationSec = -0.0;
    ASSERT_EQ(plus, minus);
    for (size_t seed : {size_t(0), size_t(1), size_t(0x9e3779b9)})
        EXPECT_EQ(qHash(plus, seed), qHash(minus, seed));
    // A hash set looks for an equal element only where the hash leads it, so differing hashes
    // could leave both records in.
    const QSet<ThreadAttachment> set{plus, minus};
    EXPECT_EQ(set.size(), 1);
}

TEST(ThreadMessageRecord, StatusAndDirection)
{
    ThreadMessage m{QStringLiteral("m1"), QStringLiteral("Outbound"), QStringLiteral("hi"), QStringLiteral("text"),
                    QDateTime::currentDateTimeUtc(), std::nullopt, {}, ThreadMessage::Status::sending};
    EXPECT_FALSE(m.isOutbound()) << "only exactly \"outbound\" is the school's";
    m.direction = QStringLiteral("outbound");
    EXPECT_TRUE(m.isOutbound());

    // A copy changes its status and attachments on its own.
    ThreadMessage copy = m;
    copy.status = ThreadMessage::Status::failed;
    copy.attachments.append(sample());
    EXPECT_EQ(m.status, ThreadMessage::Status::sending);
    EXPECT_TRUE(m.attachments.isEmpty());
    EXPECT_EQ(ThreadMessage().status, ThreadMessage::Status::sent);
    // Pins the order of the enumerators: moving one would change what < means between statuses.
    EXPECT_LT(ThreadMessage::Status::sending, ThreadMessage::Status::sent);
    EXPECT_LT(ThreadMessage::Status::sent, ThreadMessage::Status::failed);
}

TEST(FunnelRecords, PaymentsAndColours)
{
    // Two stages share the key so that the result tells the rule: the first gives 7, the last 9, a
    // sum 16.
    FunnelData data{{{QStringLiteral("visits"), QStringLiteral("Посетители"), 100},
                     {QStringLiteral("payments"), QStringLiteral("Оплаты"), 7},
                     {QStringLiteral("payments"), QStringLiteral("Оплаты"), 9}},
                    1.5};
    EXPECT_EQ(data.payments(), 7) << "the first payments stage";
    EXPECT_EQ(FunnelData{}.payments(), 0);
    EXPECT_EQ((FunnelData{{{QStringLiteral("Payments"), QString(), 3}}, 0}).payments(), 0);

    struct Case { const char *key; QColor want; };
    // The last two rows show the fallback: keys match by exact case, so "LK" gets the grey of an
    // empty key, not the colour of "lk".
    const Case cases[] = {
        {"visits", QColor(96, 165, 250)}, {"leads", QColor(124, 58, 237)},   {"deals", QColor(184, 11, 168)},
        {"attempts", QColor(236, 72, 153)}, {"payments", QColor(87, 191, 95)}, {"lk", QColor(245, 158, 11)},
        {"LK", QColor(142, 142, 147)},     {"", QColor(142, 142, 147)},
    };
    for (const auto &c : cases)
        EXPECT_EQ((FunnelStage{QString::fromLatin1(c.key), QString(), 0}).color(), c.want) << c.key;
}

TEST(FunnelRecords, EqualityAndHash)
{
    const FunnelData a{{{QStringLiteral("leads"), QStringLiteral("Зацепки"), 3}}, 10};
    FunnelData b = a;
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a, 3), qHash(b, 3));
    b.stages[0].value = 4;
    EXPECT_NE(a, b);
    b = a;
    b.ltv = std::nan("");
    FunnelData c = b;
    EXPECT_NE(b, c) << "NaN never compares equal";
    // Resets ltv as well: a NaN left in b would make the records differ whatever the label is.
    b = a;
    b.stages[0].label = QStringLiteral("Лиды");
    EXPECT_NE(a, b);
}
