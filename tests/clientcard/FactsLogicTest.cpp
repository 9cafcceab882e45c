// The facts column's rules and the cabinet access texts.
#include "clientcard/ClientCardLogic.h"
#include "clientcard/FactsLogic.h"

#include <QRegularExpression>
#include <QUrlQuery>
#include <gtest/gtest.h>

using namespace ClientCard;

namespace {

// Feeds fixed inputs to the free functions behind the facts column and compares the exact texts,
// tones and numbers they return, with no store, widget or server involved. Two small builders
// supply payments and credentials that differ only in what a test varies. Functions that depend on
// the present time take it as an argument, so the tests pass a fixed moment and do not depend on
// the clock.
Api::ClientPagePayment payment(const char *status, double amount, const char *currency = "RUB")
{
    Api::ClientPagePayment p;
    p.status = QString::fromLatin1(status);
    p.amount = amount;
    p.currency = QString::fromLatin1(currency);
    return p;
}

// Only the email varies. The version 3 is what appears as "P3" in the texts that name it.
Credentials credentials(std::optional<QString> email)
{
    return Credentials{QStringLiteral("https://school.example/login"), std::move(email), QStringLiteral("tavi-0042-abcd"), 3};
}

} // namespace

TEST(FactsLogic, PaymentsSummaryAndDots)
{
    const QList<Api::ClientPagePayment> payments{payment("paid", 1000), payment("succeeded", 2000), payment("Paid", 500),
                                                 payment("pending", 300)};
    // Only "paid" and "succeeded" count: 1000 + 2000 makes 3000, and 2 of 4 are paid. "Paid" with
    // a capital is left out, as is the pending one. Both the thousands gap and the gap before the
    // sign are no-break spaces, so an ordinary space in the expected text would not match.
    EXPECT_EQ(paymentsSummary(payments), QStringLiteral("3\u00A0000\u00A0₽ · 2 из 4 оплачено"));
    // No payments give a line of zeros, not an empty text.
    EXPECT_EQ(paymentsSummary({}), QStringLiteral("0\u00A0₽ · 0 из 0 оплачено"));
    EXPECT_EQ(paymentTone("paid"), Tone::green);
    EXPECT_EQ(paymentTone("Paid"), Tone::red) << "case matters for the dot";
    EXPECT_EQ(paymentTone("pending"), Tone::orange);

    // Another currency keeps its sign and stays out of the rouble sum.
    const QList<Api::ClientPagePayment> mixed{payment("paid", 1000), payment("paid", 50, "USD")};
    // The dollar payment still counts as one of the two paid ones, although its 50 is not in the
    // sum.
    EXPECT_EQ(paymentsSummary(mixed), QStringLiteral("1\u00A0000\u00A0₽ · 2 из 2 оплачено"));
    EXPECT_EQ(paymentAmount(mixed[1]), QStringLiteral("50\u00A0$"));
    EXPECT_EQ(paymentAmount(mixed[0]), QStringLiteral("1\u00A0000\u00A0₽"));
}

TEST(FactsLogic, ContactsFallbackAndSocialValues)
{
    Models::AdminClient client;
    client.phone = QStringLiteral("+7 900 000-00-00");
    Api::ClientBundle bundle;
    EXPECT_EQ(phoneList(client, bundle), QStringList{*client.phone}) << "empty phones fall back to the client's";
    // With neither a bundle nor a phone on the client the list is empty; it does not hold one
    // empty entry.
    EXPECT_TRUE(phoneList(Models::AdminClient{}, std::nullopt).isEmpty());
    // Once the bundle has phones of its own they are all listed, and the client's phone is not
    // added as a fourth.
    bundle.phones = {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")};
    EXPECT_EQ(phoneList(client, bundle).size(), 3);

    bundle.socialNetworks = {{QStringLiteral("telegram"), QStringLiteral("@anna")},
                             {QStringLiteral("vk"), QStringLiteral("anna.vk")},
                             {QStringLiteral("myspace"), QStringLiteral("x")}};
    const auto rows = socialRows(bundle);
    ASSERT_EQ(rows.size(), 2) << "unknown keys are hidden";
    EXPECT_EQ(rows[0].label, QStringLiteral("Telegram"));
    // A value that already starts with "@" is not given a second one, while the VK name below,
    // stored without it, gains one.
    EXPECT_EQ(rows[0].value, QStringLiteral("@anna"));
    EXPECT_EQ(rows[1].label, QStringLiteral("VK"));
    EXPECT_EQ(rows[1].value, QStringLiteral("@anna.vk"));
    EXPECT_TRUE(socialRows(std::nullopt).isEmpty());
}

TEST(FactsLogic, DealBadges)
{
    // Unlike the payment dot, the deal badge ignores case: "PAID" and "Won" are both recognised. A
    // status it does not know is shown as it came, in the secondary tone, and an empty one gives
    // an empty label.
    const struct {
        QString status, label;
        Tone tone;
    } cases[] = {
        {QStringLiteral("PAID"), QStringLiteral("Оплачено"), Tone::green},
        {QStringLiteral("Won"), QStringLiteral("Оплачено"), Tone::green},
        {QStringLiteral("new"), QStringLiteral("Ожидает"), Tone::orange},
        {QStringLiteral("canceled"), QStringLiteral("Отменена"), Tone::red},
        {QStringLiteral("Refunded"), QStringLiteral("Refunded"), Tone::secondary},
        {QString(), QString(), Tone::secondary},
    };
    for (const auto &c : cases) {
        const Badge b = dealStatusBadge(c.status);
        EXPECT_EQ(b.label, c.label) << c.status.toStdString();
        EXPECT_EQ(b.tone, c.tone) << c.status.toStdString();
    }
}

TEST(FactsLogic, ListLimitsAndEnrolments)
{
    EXPECT_EQ(kListLimit, 8);
    EXPECT_EQ(kTaskLimit, 6);
    EXPECT_EQ(kEnrollmentLimit, 5);
    // Exactly at the limit nothing is hidden, so there is no label at all.
    EXPECT_EQ(enrollmentsMoreLabel(5, false), std::nullopt);
    // The number is what stays hidden: 6 enrolments less the 5 shown leaves 1.
    EXPECT_EQ(enrollmentsMoreLabel(6, false), QStringLiteral("Ещё (1)"));
    // Once the list is unfolded, the same 6 enrolments give the label that folds it again.
    EXPECT_EQ(enrollmentsMoreLabel(6, true), QStringLiteral("Свернуть"));
    EXPECT_EQ(clampedPercent(140), 100);
    EXPECT_EQ(clampedPercent(-3), 0);
    EXPECT_EQ(clampedPercent(25), 25);
}

TEST(FactsLogic, WholeNumberReader)
{
    // The reader is strict: one optional sign, then digits 0 to 9 and nothing else. A leading
    // space, two signs or digits of another script all give the fallback 720, and so does a number
    // too large for 64 bits, instead of a wrapped value.
    const struct {
        QString text;
        qint64 value;
    } cases[] = {
        {QStringLiteral("48"), 48},
        {QStringLiteral(" 48"), 720},
        {QStringLiteral("+48"), 48},
        {QStringLiteral("-5"), -5},
        {QString(), 720},
        {QStringLiteral("abc"), 720},
        {QStringLiteral("4 8"), 720},
        {QStringLiteral("+-4"), 720},
        {QStringLiteral("99999999999999999999"), 720},
        {QStringLiteral("١٢"), 720}, // digits of another script
    };
    for (const auto &c : cases)
        EXPECT_EQ(wholeNumberOr(c.text, 720), c.value) << c.text.toStdString();
}

TEST(FactsLogic, GeneratedPasswordsFollowThePattern)
{
    // The letters leave out l and o. The length of 14 checked below is "tavi-" (5), four digits, a
    // dash and four letters.
    static const QRegularExpression pattern(QStringLiteral("^tavi-[0-9]{4}-[abcdefghijkmnpqrstuvwxyz]{4}$"));
    QSet<QString> seen;
    for (int i = 0; i < 200; ++i) {
        const QString p = generateRandomPassword();
        EXPECT_EQ(p.size(), 14);
        EXPECT_TRUE(pattern.match(p).hasMatch()) << p.toStdString();
        seen.insert(p);
    }
    // The pattern allows 10,000 × 331,776 passwords, so repeats among 200 should be very rare. The
    // margin keeps a chance repeat from failing the test, while a constant or barely varying
    // result still does.
    EXPECT_GT(seen.size(), 190);
}

TEST(FactsLogic, CredentialTextsWithoutAnEmail)
{
    // Without an email the copied text drops its login line, while the WhatsApp and Telegram texts
    // keep the line with nothing after the colon.
    const auto c = credentials(std::nullopt);
    EXPECT_EQ(credentialsText(c), QStringLiteral("Данные для входа в личный кабинет:\n\nСсылка: https://school.example/login\n"
                                                  "Пароль: tavi-0042-abcd"));
    EXPECT_EQ(whatsAppText(c), QStringLiteral("Ваши данные для входа в личный кабинет\n\nСсылка: https://school.example/login\n"
                                               "Логин: \nПароль (P3): tavi-0042-abcd\n\nЕсли возникнут вопросы - напишите нам!"));
    EXPECT_EQ(telegramText(c), QStringLiteral("Данные для входа\n\nСсылка: https://school.example/login\nЛогин: \n"
                                               "Пароль (P3): tavi-0042-abcd"));
    const auto withEmail = credentials(QStringLiteral("a+b@x.ru"));
    EXPECT_TRUE(credentialsText(withEmail).contains(QStringLiteral("\nЛогин: a+b@x.ru\n")));
    EXPECT_TRUE(emailBody(withEmail).endsWith(QStringLiteral("С уважением,\nКоманда поддержки")));
}

TEST(FactsLogic, MailtoAndShareAddressesEncodeTheirText)
{
    const auto c = credentials(QStringLiteral("a+b@x.ru"));
    // The address and the text follow different rules: the plus in the address stays as it is,
    // while one in the query has to be encoded.
    const QUrl mail = credentialsMailto(*c.email, c);
    ASSERT_TRUE(mail.isValid());
    const QString encoded = mail.toString(QUrl::FullyEncoded);
    EXPECT_TRUE(encoded.startsWith(QStringLiteral("mailto:a+b@x.ru?subject=")));
    // Cuts off the address at the first question mark, so its legitimate plus does not upset the
    // check on the query.
    const QString query = encoded.mid(encoded.indexOf(QLatin1Char('?')) + 1);
    EXPECT_FALSE(query.contains(QLatin1Char('\n')));
    EXPECT_FALSE(query.contains(QLatin1Char('+'))) << "a plus in the body would read as a space";
    EXPECT_TRUE(query.contains(QStringLiteral("%0A")));
    // Decoding must give back the very same body, which would fail if something were lost or
    // encoded twice.
    EXPECT_EQ(QUrlQuery(mail).queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded), emailBody(c));

    const QUrl share = telegramShareUrl(QStringLiteral("https://t.me/share/url"), c);
    ASSERT_TRUE(share.isValid());
    // %D0%94 is the letter "Д" in UTF-8, the first of the message: the whole text travels in the
    // url parameter.
    EXPECT_TRUE(share.toString(QUrl::FullyEncoded).startsWith(QStringLiteral("https://t.me/share/url?url=%D0%94")));
    EXPECT_EQ(QUrl::fromPercentEncoding(share.toString(QUrl::FullyEncoded).section(QStringLiteral("?url="), 1).toUtf8()),
              telegramText(c));
}

TEST(FactsLogic, HumanTimeUntil)
{
    const QDateTime now = QDateTime(QDate(2026, 12, 16), QTime(12, 0), Qt::UTC);
    // Times are cut down to whole units, never rounded up: 90 minutes is 1 hour, and 2 days 20
    // hours is 2 days. Under an hour there is no number, only "скоро" ahead and "недавно" behind,
    // and the present moment itself counts as ahead.
    const struct {
        qint64 seconds;
        QString text;
    } cases[] = {
        {30 * 60, QStringLiteral("скоро")},
        {0, QStringLiteral("скоро")},
        {-60, QStringLiteral("недавно")},
        {90 * 60, QStringLiteral("через 1 ч.")},
        {-(3 * 3600 + 600), QStringLiteral("3 ч. назад")},
        {2 * 86400 + 20 * 3600, QStringLiteral("через 2 дн.")},
        {-(86400 + 23 * 3600), QStringLiteral("1 дн. назад")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(humanTimeUntil(now.addSecs(c.seconds), now), c.text) << c.seconds;
}

TEST(FactsLogic, AccessLinkStatusAndSummary)
{
    const QDateTime now = QDateTime(QDate(2026, 12, 16), QTime(12, 0), Qt::UTC);
    Api::AccessLink link;
    link.maxUses = 50;
    link.currentUses = 3;
    link.expiresAt = now.addDays(3);
    link.isActive = true;
    // An active link shows what is left: 50 allowed less 3 used gives 47.
    auto s = linkStatus(link, now);
    EXPECT_EQ(s.badge, QStringLiteral("Работает"));
    EXPECT_EQ(s.uses, QStringLiteral("осталось 47/50"));
    EXPECT_EQ(s.expiryLine, QStringLiteral("истекает через 3 дн."));

    link.isActive = false;
    link.isExpired = true;
    link.expiresAt = now.addDays(-2);
    // A link that no longer works shows the uses made, 3 of 50, instead of the uses left.
    s = linkStatus(link, now);
    EXPECT_EQ(s.badge, QStringLiteral("Истекла"));
    EXPECT_EQ(s.uses, QStringLiteral("3/50"));
    EXPECT_EQ(s.expiryLine, QStringLiteral("истекла 2 дн. назад"));

    link.isExpired = false;
    // The expiry date is still two days past, yet with the flag gone the link no longer reads as
    // expired: the flags decide, not the date.
    s = linkStatus(link, now);
    EXPECT_EQ(s.badge, QStringLiteral("Отозвана")) << "no flags at all";
    EXPECT_EQ(s.tone, Tone::red);
    EXPECT_EQ(s.expiryLine, QStringLiteral("использована полностью"));
    link.isUsed = true;
    EXPECT_EQ(linkStatus(link, now).badge, QStringLiteral("Использована"));

    Api::AccessLink active;
    active.isActive = true;
    // The two spent links count in the total but not among the active ones.
    EXPECT_EQ(accessSummary({active, link, link}), QStringLiteral("1 активных ссылок · 3 всего"));

    // Channels that did not deliver are left out of the list. When none did, the link is still
    // reported as created.
    EXPECT_EQ(longLinkResult({true, false, true}), QStringLiteral("Ссылка отправлена: email + Telegram. Действует 30 дней."));
    EXPECT_EQ(longLinkResult({}), QStringLiteral("Ссылка создана, но ни один канал не доставил."));
}
