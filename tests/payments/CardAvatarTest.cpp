// The payment card and the unpaid row show the client's cached picture, and
// the numbered disc when there is none or it cannot be had.
#include "Await.h"
#include "QuietFeedActions.h"
#include "StubServer.h"
#include "inbox/CachedAvatar.h"
#include "payments/CardKit.h"
#include "payments/FeedActions.h"
#include "payments/PaymentCard.h"
#include "payments/UnpaidCard.h"

#include <QBuffer>
#include <QImage>
#include <gtest/gtest.h>

using namespace Payments;
using namespace TestSupport;

namespace {
struct Actions : QuietFeedActions {
    int shownPayments = 0;
    void showPayment(const Models::AdminPayment &) override { ++shownPayments; }
};

// Encodes a small solid image in memory, so the stub serves bytes that really decode as a PNG and
// no file is needed on disk.
QByteArray png()
{
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(Qt::magenta);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Builds a payment in which the avatar address alone varies between cases, so a difference in the
// card's avatar comes from that address.
Models::AdminPayment payment(std::optional<QString> avatarUrl)
{
    Models::AdminPayment p;
    p.id = QStringLiteral("p1");
    p.amount = 4900;
    p.currency = QStringLiteral("RUB");
    p.clientName = QStringLiteral("Анна");
    p.createdAt = QDateTime::currentDateTimeUtc().addDays(-3);
    p.avatarUrl = avatarUrl;
    return p;
}

// The counterpart for the unpaid row, taking the same avatar address as the payment.
Models::AdminUnpaidItem unpaid(std::optional<QString> avatarUrl)
{
    Models::AdminUnpaidItem item;
    item.id = QStringLiteral("lead:1");
    item.source = QStringLiteral("lead");
    item.clientName = QStringLiteral("Диана");
    item.currency = QStringLiteral("rub");
    item.createdAt = QDateTime::currentDateTimeUtc();
    item.avatarUrl = avatarUrl;
    return item;
}

// The card's avatar once it has settled: the picture, or the disc with its number.
Inbox::CachedAvatar *avatarOf(QWidget &card)
{
    // The card must be shown first: a child counts as visible only when its ancestors are, and the
    // disc is later tested with isVisible. The result is null if the card has no child of that
    // name.
    card.show();
    return card.findChild<Inbox::CachedAvatar *>(QStringLiteral("cardAvatar"));
}
} // namespace

TEST(CardAvatars, ThePictureFromTheCacheOrTheNumberedDisc)
{
    StubServer stub;
    // The stub is made current before a card exists, so that picture requests go to it.
    stub.makeCurrent();
    StubReply picture;
    picture.body = png();
    picture.contentType = "image/png";
    stub.on("GET", "/uploads/avatars/anna.png", picture);
    // Declared outside the loop, so it outlives the cards that are given it.
    Actions actions;

    const struct {
        std::optional<QString> url;
        bool picture;
    } cases[] = {
        {QStringLiteral("/uploads/avatars/anna.png"), true},
        {QStringLiteral("/uploads/avatars/gone.png"), false}, // 404
        {std::nullopt, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.url.value_or(QStringLiteral("(none)")).toStdString());
        PaymentCard card(payment(c.url), 7, false, actions);
        UnpaidCard row(unpaid(c.url), 3, false, actions);
        // The casts give both list elements the same type, which the braced list needs for its
        // type to be deduced.
        for (QWidget *w : {static_cast<QWidget *>(&card), static_cast<QWidget *>(&row)}) {
            Inbox::CachedAvatar *avatar = avatarOf(*w);
            ASSERT_NE(avatar, nullptr);
            EXPECT_EQ(avatar->size(), QSize(32, 32));
            // The disc stays a child of the avatar even when a picture is shown. It is hidden, not
            // removed.
            auto *disc = avatar->findChild<GradientDisc *>();
            ASSERT_NE(disc, nullptr) << "the disc is the fallback";
            if (c.picture) {
                // The picture arrives asynchronously, so the test spins until it is there or the
                // wait runs out.
                EXPECT_TRUE(spinUntil([&] { return avatar->hasImage(); }));
                EXPECT_TRUE(disc->isHidden());
            } else {
                // No event announces that a picture will not come. Checking at once would pass
                // even if one were still on its way, so pending work is finished first.
                waitUntilIdle();
                EXPECT_FALSE(avatar->hasImage());
                EXPECT_TRUE(disc->isVisible());
            }
        }
    }
}
