#include "payments/FeedActions.h"
#include "payments/UnpaidCard.h"

#include <QLabel>
#include <gtest/gtest.h>

using namespace Payments;

namespace {
struct NoActions : FeedActions {
    QList<Models::AdminUnpaidItem> items;
    void toggleExpanded(const QString &) override {}
    void showPayment(const Models::AdminPayment &) override {}
    void showUnpaid(const Models::AdminUnpaidItem &) override {}
    void openClient(const Models::AdminClient &) override {}
    void openLeadAction(const Models::AdminUnpaidItem &, LeadActionKind) override {}
    void showNyufa(const NyufaInfo &) override {}
    void openWebPage(const QString &) override {}
    QString payLayout() const override { return QStringLiteral("nameFirst"); }
    const QList<Models::AdminUnpaidItem> &unpaid() const override { return items; }
    QDateTime now() const override { return QDateTime::currentDateTimeUtc(); }
};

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
