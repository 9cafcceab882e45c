/*
 * Builds the real feed cards and the paid journey view from hand-filled records and checks what
 * they show and which actions they call. Text tests read QLabels out of the widget tree; the tap
 * test clicks the name, the amount and the row, and compares the calls that reach the actions
 * object handed to the card. The journey test turns each child into a short word by its labels and
 * compares the sequence. The picture test paints each shape directly and allows a small colour
 * difference from the rendered widget.
 */
#include "QuietFeedActions.h"
#include "payments/FeedActions.h"
#include "payments/JourneyNodes.h"
#include "payments/PaymentCard.h"
#include "payments/UnpaidCard.h"

#include <QLabel>
#include <QLayout>
#include <QTest>
#include <gtest/gtest.h>

using namespace Payments;

namespace {
using NoActions = TestSupport::QuietFeedActions;

// The search goes through the whole object tree, so labels nested at any depth count, hidden ones
// too, and equal texts are repeated.
QStringList texts(QWidget *w)
{
    QStringList out;
    for (auto *l : w->findChildren<QLabel *>())
        out << l->text();
    return out;
}
} // namespace

TEST(UnpaidRow, RobotsTextOnlyWhenThereIsOne)
{
    NoActions actions;
    Models::AdminUnpaidItem item;
    item.id = "1";
    item.source = "payment_failed";
    item.clientName = "Диана";
    item.currency = "rub";
    item.createdAt = QDateTime::currentDateTimeUtc();
    // No amount and no robot fields are set, so the card has to show the dash and no label that
    // starts with the robots' dot.
    UnpaidCard bare(item, 1, false, actions);
    for (const QString &t : texts(&bare))
        EXPECT_FALSE(t.startsWith(QStringLiteral("· "))) << t.toStdString();
    EXPECT_TRUE(texts(&bare).contains(QStringLiteral("—"))) << "no amount shows a dash";
    EXPECT_FALSE(texts(&bare).contains(QStringLiteral("RUB"))) << "roubles in any case hide the code";

    item.checkinAccessGranted = true;
    item.checkinEmailSent = true;
    UnpaidCard withRobots(item, 1, false, actions);
    EXPECT_TRUE(texts(&withRobots).contains(QStringLiteral("· Checkin: доступ·письмо")));
}

namespace {
// Logs the three actions below in call order as a word and a key, such as "payment p1", so a test
// can compare a whole click with one list; any other action keeps the behaviour inherited from
// NoActions.
struct RecordingActions : NoActions {
    QStringList calls;
    std::optional<Models::AdminClient> client;
    void toggleExpanded(const QString &key) override { calls << "toggle " + key; }
    void showPayment(const Models::AdminPayment &p) override { calls << "payment " + p.id; }
    void openClient(const Models::AdminClient &c) override
    {
        client = c;
        calls << "client " + c.id;
    }
};

QLabel *labelWithText(QWidget *root, const QString &text)
{
    for (auto *l : root->findChildren<QLabel *>())
        if (l->text() == text)
            return l;
    return nullptr;
}
} // namespace

// Each piece of the payment card does its own action only; the free area of
// the row opens the detail sheet, or with a journey toggles the card.
TEST(PaymentRow, TapsGoWhereTheyBelong)
{
    Models::AdminPayment p;
    p.id = "p1";
    p.clientName = "Вера";
    p.clientPhone = "+79001234567";
    p.ltv = 12000;
    p.amount = 4900;
    p.currency = "RUB";
    p.createdAt = QDateTime::currentDateTimeUtc();

    struct Case {
        // Missing and empty ids are separate cases with one expected result: without a usable id a
        // tap on the name calls nothing.
        std::optional<QString> clientId;
        bool journey;
        QStringList name, amount, row;
    } cases[] = {
        {std::nullopt, false, {}, {"payment p1"}, {"payment p1"}},
        {QString(), false, {}, {"payment p1"}, {"payment p1"}},
        {QStringLiteral("c1"), false, {"client c1"}, {"payment p1"}, {"payment p1"}},
        {QStringLiteral("c1"), true, {"client c1"}, {"payment p1"}, {"toggle p1"}},
    };
    for (const Case &c : cases) {
        // A fresh recorder for each case, declared before the card so that it is destroyed after
        // the widget that uses it.
        RecordingActions actions;
        if (c.journey) {
            Models::AdminUnpaidItem item;
            item.id = "u1";
            // The journey needs an item of the same client; it is put into the actions before the
            // card is built, and changes only the row's tap, from "payment p1" to "toggle p1".
            item.clientId = c.clientId;
            item.source = "payment_failed";
            item.createdAt = p.createdAt.addDays(-1);
            actions.items = {item};
        }
        Models::AdminPayment payment = p;
        payment.clientId = c.clientId;
        PaymentCard card(payment, 1, false, actions);
        card.resize(700, card.sizeHint().height());
        // Showing the card and running the event loop lets the layout give the children their real
        // sizes, which the click positions below depend on.
        card.show();
        QApplication::processEvents();
        const std::string label = (c.clientId ? c.clientId->toStdString() : "none") + (c.journey ? " journey" : "");

        QLabel *name = labelWithText(&card, "Вера");
        ASSERT_NE(name, nullptr);
        QTest::mouseClick(name, Qt::LeftButton);
        EXPECT_EQ(actions.calls, c.name) << label;
        if (!c.name.isEmpty()) {
            ASSERT_TRUE(actions.client);
            EXPECT_EQ(actions.client->firstName, QStringLiteral("Вера"));
            EXPECT_EQ(actions.client->phone, QStringLiteral("+79001234567"));
            EXPECT_EQ(actions.client->ltv, std::optional<double>(12000));
        }

        actions.calls.clear();
        QLabel *amount = labelWithText(&card, payment.amountFormatted());
        ASSERT_NE(amount, nullptr);
        QTest::mouseClick(amount, Qt::LeftButton);
        EXPECT_EQ(actions.calls, c.amount) << label;

        actions.calls.clear();
        QWidget *row = card.layout()->itemAt(0)->widget();
        ASSERT_NE(row, nullptr);
        QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(row->width() / 2, 4)); // the row's padding
        EXPECT_EQ(actions.calls, c.row) << label;
    }
}

// The paid journey's children stand in their fixed order: the cabinet robot,
// login, access, bonus, the payment, the failed attempts newest first, the
// deal, the follow-up robot, and the lead at the bottom.
TEST(PaymentJourney, ChildrenInTheirOrder)
{
    const QDateTime paidAt(QDate(2026, 12, 10), QTime(12, 0), Qt::UTC);
    // Times are given as minutes before the payment at 12:00 UTC, so 90 means 10:30; the product
    // names are distinct because they serve to recognise the rows later.
    auto item = [&](const char *id, const char *source, const char *product, int minutesBefore) {
        Models::AdminUnpaidItem i;
        i.id = id;
        i.clientId = "c1";
        i.source = source;
        i.product = QString::fromUtf8(product);
        i.createdAt = paidAt.addSecs(-60 * minutesBefore);
        return i;
    };
    Models::AdminUnpaidItem lead = item("l", "lead", "Продукт лида", 180);
    lead.recoveryStatus = "sent";
    lead.recoverySentAt = paidAt.addSecs(-60 * 170);
    // Its product text differs from the bare "Оплачено" that marks the payment row, and lookups
    // compare whole labels, so the two cannot be confused.
    Models::AdminUnpaidItem paid = item("p", "paid", "Оплачено уже", 0);
    paid.tarvelStatus = "touch";
    paid.tarvelSentAt = paidAt.addSecs(60);
    paid.checkinAccessGranted = true;
    paid.checkinBonusPoints = 50;
    // Oldest first, the reverse of how the two attempts are expected in the view, so passing the
    // list through unchanged would fail.
    const QList<Models::AdminUnpaidItem> items{lead, item("d", "deal", "Продукт сделки", 120),
                                               item("f1", "payment_failed", "Попытка ранняя", 90),
                                               item("f2", "payment_failed", "Попытка поздняя", 60), paid};
    Models::AdminPayment payment;
    payment.id = "pay";
    payment.clientId = "c1";
    payment.clientName = "Вера";
    payment.amount = 4900;
    payment.currency = "RUB";
    payment.createdAt = paidAt;

    NoActions actions;
    std::unique_ptr<QWidget> view(paymentJourneyView(payment, items, actions, nullptr));
    QStringList order;
    QLayout *col = view->layout();
    ASSERT_NE(col, nullptr);
    for (int i = 0; i < col->count(); ++i) {
        // Layout items that hold no widget, such as spacers, give null here and are no part of the
        // order.
        QWidget *child = col->itemAt(i)->widget();
        if (!child)
            continue;
        const QStringList t = texts(child);
        const auto has = [&](const char *text) { return t.contains(QString::fromUtf8(text)); };
        // The first match names the row. A child that fits none is kept with its texts after a
        // question mark, so an extra row breaks the comparison and shows what it was.
        if (has("Тарвел")) order << "robot";
        else if (has("Вход в кабинет")) order << "login";
        else if (has("Доступ к обучению")) order << "access";
        else if (has("Бонусы")) order << "bonus";
        else if (has("Оплачено")) order << "payment";
        else if (has("Попытка поздняя")) order << "failed late";
        else if (has("Попытка ранняя")) order << "failed early";
        else if (has("Продукт сделки")) order << "deal";
        else if (has("Нюфа · доводчик")) order << "follow-up";
        else if (has("Продукт лида")) order << "lead";
        else order << "? " + t.join('|');
    }
    EXPECT_EQ(order, (QStringList{"robot", "login", "access", "bonus", "payment", "failed late", "failed early", "deal",
                                  "follow-up", "lead"}));
}

#include "payments/CardKit.h"
#include "payments/FeedCard.h"
#include "ui/Theme.h"

#include <QImage>
#include <QPainter>

namespace {
// The largest difference of one colour channel between two pictures of one size.
int largestDifference(const QImage &a, const QImage &b)
{
    int most = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            // Alpha is not compared, since both pictures start from an opaque backdrop. For
            // channels (10, 20, 30) and (12, 20, 27) the result is 3.
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            most = std::max({most, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                             std::abs(qBlue(p) - qBlue(q))});
        }
    return most;
}

QImage backdrop(QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(236, 233, 242));
    return image;
}

QImage rendered(QWidget &widget)
{
    QImage image = backdrop(widget.size());
    // Leaving out DrawWindowBackground keeps the widget's background from covering the backdrop;
    // its own paintEvent still runs.
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}
} // namespace

// The card frames and discs are put together from pictures drawn once: on
// screen they look as the shapes drawn in place, at any size (a blend of a
// blend rounds a channel by a step or two at the edges).
TEST(CardPictures, LookAsTheShapesDrawnInPlace)
{
    // The 20 by 20 card is narrower than two corner radii of 12, so the rounded corners meet with
    // no straight edge between.
    for (const QSize size : {QSize(600, 86), QSize(1408, 212), QSize(40, 31), QSize(20, 20)}) {
        FeedCard card;
        card.resize(size);
        QImage expected = backdrop(size);
        QPainter p(&expected);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(Ui::Theme::surface());
        p.setPen(QPen(Ui::Theme::quaternaryText(), 0.5));
        p.drawRoundedRect(QRectF(QRect(QPoint(), size)).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
        p.end();
        EXPECT_LE(largestDifference(rendered(card), expected), 2) << size.width() << "x" << size.height();
    }
    struct Disc {
        QColor from, to, border;
        int size;
    };
    for (const Disc &d : {Disc{QColor(77, 184, 112), QColor(41, 133, 77), {}, 32},
                          Disc{Qt::transparent, Qt::transparent, QColor(60, 60, 67, 100), 17}}) {
        GradientDisc disc(d.from, d.to, d.size);
        if (d.border.isValid())
            disc.setPlain(d.from, d.border);
        QImage expected = backdrop(disc.size());
        QPainter p(&expected);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(disc.rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QLinearGradient g(r.topLeft(), r.bottomRight());
        g.setColorAt(0, d.from);
        g.setColorAt(1, d.to);
        p.setBrush(g);
        p.setPen(d.border.isValid() ? QPen(d.border, 1) : Qt::NoPen);
        // With a border the circle shrinks by another half pixel so the 1 pixel pen stays within
        // r: size 17 gives r 16 wide and a circle 15 wide.
        p.drawEllipse(d.border.isValid() ? r.adjusted(0.5, 0.5, -0.5, -0.5) : r);
        p.end();
        EXPECT_LE(largestDifference(rendered(disc), expected), 2) << d.size;
    }
}
