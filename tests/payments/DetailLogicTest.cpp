/*
 * Feeds the payment detail helpers plain values and compares the amounts, texts, links and flags
 * they return; no widget is built and no state is shared between tests. Much of it pins edge
 * cases, such as an absent provider, a negative amount, or the difference between an empty and a
 * missing string.
 */
#include "payments/DetailLogic.h"

#include <gtest/gtest.h>

using namespace Payments;

TEST(DetailLogic, FeeTable)
{
    // Net is the amount less tax and commission: 10000 by Tinkoff loses 6% (600) and 3% (300) and
    // leaves 9100. A zero amount still names the commission, and the signs follow a negative one.
    struct Case {
        std::optional<QString> provider;
        double amount, tax, commission, net;
        const char *label;
    } cases[] = {
        {"Tinkoff", 10000, 600, 300, 9100, "Комиссия Т-Банка 3%"},
        {"T-BANK", 10000, 600, 300, 9100, "Комиссия Т-Банка 3%"},
        {"LAVA", 10000, 0, 1500, 8500, "Комиссия Lava 15%"},
        {"tbank-pro", 10000, 0, 0, 10000, ""},  // only contains a name
        {std::nullopt, 10000, 0, 0, 10000, ""},
        {"tbank", 0, 0, 0, 0, "Комиссия Т-Банка 3%"},
        {"lava", -100, 0, -15, -85, "Комиссия Lava 15%"},
    };
    for (const auto &c : cases) {
        const Fees f = paymentFees(c.amount, c.provider);
        EXPECT_DOUBLE_EQ(f.tax, c.tax) << c.provider.value_or("-").toStdString();
        EXPECT_DOUBLE_EQ(f.commission, c.commission);
        EXPECT_DOUBLE_EQ(f.net, c.net);
        EXPECT_EQ(f.commissionLabel, QString::fromUtf8(c.label));
    }
}

TEST(DetailLogic, StatusLabels)
{
    EXPECT_EQ(paymentStatusLabel("Confirmed"), "Оплачен");
    EXPECT_EQ(paymentStatusLabel("pending"), "В обработке");
    EXPECT_EQ(paymentStatusLabel("chargeback"), "Chargeback");
    EXPECT_TRUE(isPaidStatus("PAID"));
    EXPECT_FALSE(isPaidStatus("pending"));
}

TEST(DetailLogic, RobotsAndCheckin)
{
    Models::AdminUnpaidItem bonusOnly;
    bonusOnly.checkinBonusPoints = 40;
    EXPECT_EQ(checkinSummary(bonusOnly), "бонус 40");
    // A bonus alone gets a summary but does not list the item among the robots; granted access
    // does.
    EXPECT_TRUE(robotItems({bonusOnly}).isEmpty());
    bonusOnly.checkinAccessGranted = true;
    EXPECT_EQ(checkinSummary(bonusOnly), "доступ выдан · бонус 40");
    EXPECT_EQ(robotItems({bonusOnly}).size(), 1);
    Models::AdminUnpaidItem none;
    EXPECT_EQ(checkinSummary(none), std::nullopt);
}

TEST(DetailLogic, ContactLinksAreSafe)
{
    EXPECT_EQ(telUrl("+7 (912) 345-67-89").toString(), "tel:+79123456789");
    EXPECT_EQ(smsUrl("8 912 345+67").toString(), "sms:8912345+67"); // every "+" stays where it was
    EXPECT_EQ(telUrl("звоните").toString(), "tel:");
    // Every digit of any script (as its ASCII digit) and every "+", in order.
    EXPECT_EQ(dialablePhone(QStringLiteral("+٩١٢")), "+912");
    EXPECT_EQ(dialablePhone(QStringLiteral("+7 (９１２) доб.+3")), "+7912+3");
    EXPECT_EQ(dialablePhone(QString::fromUtf8("8\xF0\x9D\x9F\x97 ½")), "89"); // MATHEMATICAL BOLD DIGIT NINE; no fraction
    EXPECT_EQ(telUrl("+٩١٢ 34").toString(QUrl::FullyEncoded), "tel:+91234");
    // The question mark is encoded as %3F, so the text after it stays part of the address and does
    // not become a query that adds a bcc.
    const QUrl mail = mailtoUrl("a@b.ru?bcc=x@y");
    EXPECT_EQ(mail.scheme(), "mailto");
    EXPECT_FALSE(mail.hasQuery());
    EXPECT_EQ(mail.toString(QUrl::FullyEncoded), "mailto:a@b.ru%3Fbcc=x@y");
    EXPECT_EQ(mailtoUrl("anna@example.ru").toString(), "mailto:anna@example.ru");
    EXPECT_FALSE(mailtoUrl("a@b.ru\r\nSubject: x").toString(QUrl::FullyEncoded).contains('\n'));
}

TEST(DetailLogic, TechBlock)
{
    Models::AdminUnpaidItem i;
    i.geoCountry = "RU";
    i.deviceType = "mobile";
    EXPECT_FALSE(hasTechBlock(i));
    i.ip = "";
    EXPECT_TRUE(hasTechBlock(i));
    // A null QString still counts as a present value and keeps its separator, while nullopt is
    // left out.
    EXPECT_EQ(joinPresent(QString(), QStringLiteral("RU"), ", "), ", RU");
    EXPECT_EQ(joinPresent(QStringLiteral("Казань"), std::nullopt, ", "), "Казань");
}
