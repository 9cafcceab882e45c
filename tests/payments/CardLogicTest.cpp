/*
 * Checks the plain functions behind the payment and unpaid cards: labels, colours, phone numbers,
 * elapsed times and the two client journeys. Small tables pair an input with the expected text,
 * and hand-built lists of items are passed to unpaidJourney, paymentJourney and robotItemOf. Times
 * are offsets in seconds from one fixed instant, so results do not depend on the clock. Several
 * tests build on each other's rules: the journeys give a starting time, and elapsedLabel decides
 * whether it becomes a figure. Many cases pin what happens to missing, empty or unknown values.
 */
#include "payments/CardLogic.h"

#include <QTimeZone>
#include <gtest/gtest.h>

using namespace Payments;
using Models::AdminUnpaidItem;

namespace {
// Times are in UTC from a fixed base, so at(5400) is exactly 90 minutes after at(0) in any time
// zone.
QDateTime at(qint64 seconds) { return QDateTime::fromSecsSinceEpoch(1'700'000'000 + seconds, QTimeZone::utc()); }

// Items share the client id c1, so a list of them reads as one client's history.
AdminUnpaidItem item(const QString &id, const QString &source, qint64 t, const QString &name = QStringLiteral("Анна"))
{
    AdminUnpaidItem i;
    i.id = id;
    i.source = source;
    i.createdAt = at(t);
    i.clientName = name;
    i.clientId = QStringLiteral("c1");
    return i;
}
} // namespace

TEST(CardLogic, StatusAndReasonLabels)
{
    // The source must match exactly: "Lead" gets no translation. The status ignores case, as
    // "Negotiating" shows, but is not trimmed, so " new" comes back as it is. A status known for
    // one source can be unknown for another.
    struct Case {
        const char *source, *status, *label;
    } cases[] = {
        {"lead", "NEW", "Новая"},        {"lead", " new", " new"},          {"Lead", "new", "new"},
        {"paid", "new", "new"},          {"deal", "Negotiating", "В работе"}, {"deal", "offered ", "offered "},
        {"deal", "contacted", "contacted"}, {"lead", "failed", "failed"},   {"payment_failed", "Cancelled", "Отменена"},
        {"payment_failed", "expired", "Ссылка истекла"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(unpaidStatusRu(c.source, c.status), QString::fromUtf8(c.label)) << c.source << "/" << c.status;

    EXPECT_EQ(unpaidReasonRu(std::nullopt), std::nullopt);
    // An empty reason counts as missing, while one made of blanks is passed through untouched.
    // Known codes ignore case, and unknown ones keep their spelling.
    EXPECT_EQ(unpaidReasonRu(QString()), std::nullopt);
    EXPECT_EQ(unpaidReasonRu(QStringLiteral("  ")), "  ");
    EXPECT_EQ(unpaidReasonRu(QStringLiteral("Do_Not_Honor")), "Банк отклонил");
    EXPECT_EQ(unpaidReasonRu(QStringLiteral("cancelled")), "Отменена клиентом");
    EXPECT_EQ(unpaidReasonRu(QStringLiteral("Weird")), "Weird");
}

TEST(CardLogic, SourceColours)
{
    EXPECT_EQ(unpaidSourceColor("payment_failed").named, NamedColor::red);
    // A failed payment is red as a plain colour, yet its gradient starts from a grey label colour,
    // so neither can be derived from the other.
    EXPECT_EQ(unpaidSourceGradient("payment_failed").first.named, NamedColor::quaternaryLabel);
    // An unknown or empty source falls back to the secondary colour. The match is case-sensitive,
    // so "Lead" ends up there too.
    EXPECT_EQ(unpaidSourceColor("").named, NamedColor::secondary);
    EXPECT_EQ(unpaidSourceColor("lead").rgb, QColor(130, 90, 170));
    EXPECT_EQ(unpaidSourceGradient("deal").second.rgb, QColor(212, 160, 24));
    EXPECT_EQ(unpaidSourceColor("Lead").named, NamedColor::secondary);
}

TEST(CardLogic, PrettyPhone)
{
    // Reformatting applies to eleven digits starting with 8 or 7, and a leading 8 becomes +7. Ten
    // digits, eleven starting with 1, or twelve starting with 380 are returned exactly as typed.
    struct Case {
        std::optional<QString> in, out;
    } cases[] = {
        {std::nullopt, std::nullopt},
        {QString(), std::nullopt},
        {"8 (912) 345-67-89", "+7 (912) 345-67-89"},
        {"+7 912 345 67 89", "+7 (912) 345-67-89"},
        {"912 345 67 89", "912 345 67 89"},
        {"+1 912 345 67 89", "+1 912 345 67 89"},
        {"+380 44 123 4567", "+380 44 123 4567"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(prettyPhone(c.in), c.out) << c.in.value_or("-").toStdString();
}

TEST(CardLogic, RobotsJoin)
{
    AdminUnpaidItem i = item("1", "lead", 0);
    // With no robot data the text is a dash, not an empty string.
    EXPECT_EQ(robots(i), "—");
    i.checkinAccessGranted = true;
    i.checkinEmailSent = true;
    EXPECT_EQ(robots(i), "Checkin: доступ·письмо");
    i.tarvelStatus = "sent";
    // An empty status is treated like a missing one, so this robot adds nothing to the text until
    // it gets a real status.
    i.recoveryStatus = "";
    EXPECT_EQ(robots(i), "Тарвел: sent  Checkin: доступ·письмо");
    i.recoveryStatus = "delivered";
    i.checkinEnteredApp = true;
    // Order is fixed by the function, not by when fields were set: the app entry was set last but
    // comes first in its group. Robots are parted by two spaces, and details within one by a
    // middle dot.
    EXPECT_EQ(robots(i), "Тарвел: sent  Доводчик: delivered  Checkin: вошёл·доступ·письмо");
    EXPECT_EQ(ltvText(45000), QStringLiteral("LTV 45\u00A0000"));
}

TEST(CardLogic, ChatLabels)
{
    EXPECT_EQ(chatChannelLabel("Telegram"), "TG");
    EXPECT_EQ(chatChannelLabel("vk"), "VK");
    Models::AdminChatPreviewMessage m;
    // For an incoming message the direction decides: it is the client's even though the author
    // says operator, and its delivery status gives no mark.
    m.out = false;
    m.author = "operator";
    m.status = "delivered";
    EXPECT_EQ(chatSender(m).text, "Клиентка");
    EXPECT_EQ(deliveryMark(m), std::nullopt);
    m.out = true;
    m.author.reset();
    // An outgoing message without an author is signed as "we", in the brand colour.
    EXPECT_EQ(chatSender(m).text, "Мы");
    EXPECT_EQ(chatSender(m).color.named, NamedColor::brand);
    m.author = "Nyufa";
    m.authorSub = "линия 2";
    // The sub-line is set but not shown for this author, whereas for tarvel below it is appended
    // after a dot.
    EXPECT_EQ(chatSender(m).text, "Нюфа");
    m.author = "tarvel";
    EXPECT_EQ(chatSender(m).text, "Тарвел · линия 2");
    m.status = "DELIVERED";
    EXPECT_EQ(deliveryMark(m), "доставлено");
    m.status = "Queued";
    // Statuses are compared without case. One with no translation is shown in lower case.
    EXPECT_EQ(deliveryMark(m), "queued");
    EXPECT_EQ(oneLine("a\nb\nc"), "a b c");
    EXPECT_EQ(chatTotalText(42), "Переписка · 42");
    EXPECT_EQ(expandToggleText(false, 3), "Подробнее · 3");
    EXPECT_EQ(expandToggleText(true, 3), "Свернуть");
}

TEST(CardLogic, UnpaidJourneyOrder)
{
    // A lead, a deal and three failures, given oldest first.
    QList<AdminUnpaidItem> journey = {item("lead", "lead", 0), item("deal", "deal", 20), item("f1", "payment_failed", 100),
                                      item("f2", "payment_failed", 200), item("f3", "payment_failed", 300),
                                      item("deal2", "deal", 400), item("paid", "paid", 500)};
    const UnpaidJourney j = unpaidJourney(journey);
    QStringList order;
    for (const auto &s : j.steps)
        order << s.item.id;
    // Steps run newest first. Of the two deals the one at 20 s is listed, while the later one at
    // 400 s and the item with source "paid" are left out.
    EXPECT_EQ(order, (QStringList{"f3", "f2", "f1", "deal", "lead"}));
    // Time is counted from the lead, not from the previous step: f3 at 300 s starts from 0 s, not
    // from f2 at 200 s.
    EXPECT_EQ(j.steps[0].since, at(0));
    EXPECT_EQ(j.steps[3].since, at(0));
    // The lead is the starting point, so it has nothing to be measured from.
    EXPECT_EQ(j.steps[4].since, std::nullopt);
    EXPECT_EQ(j.clientName, "Анна");
    EXPECT_EQ(elapsedLabel(*j.steps[3].since, j.steps[3].item.createdAt), std::nullopt); // 20 s: no figure

    // Without a lead nothing is timed; an empty journey has the robot row alone.
    const UnpaidJourney noLead = unpaidJourney({item("f", "payment_failed", 10)});
    EXPECT_EQ(noLead.steps.size(), 1);
    EXPECT_EQ(noLead.steps[0].since, std::nullopt);
    EXPECT_TRUE(unpaidJourney({}).steps.isEmpty());
    EXPECT_EQ(unpaidJourney({}).clientName, QString());
}

TEST(CardLogic, RobotItemIsTheLatestWithAStatus)
{
    QList<AdminUnpaidItem> journey = {item("a", "lead", 0), item("b", "deal", 10), item("c", "deal", 20)};
    // Items without a follow-up status are not candidates, so the result is empty.
    EXPECT_EQ(robotItemOf(journey), std::nullopt);
    journey[0].recoveryStatus = "";
    journey[0].recoverySentAt = at(500);
    journey[1].recoveryStatus = "sent";
    journey[2].recoveryStatus = "sent";
    journey[2].recoverySentAt = at(500);
    // Items a and c were both sent at 500 s and a stands first. The send time decides, not the
    // creation time, since c was created later.
    EXPECT_EQ(robotItemOf(journey)->id, "a"); // ties to the earlier, an empty status counts
    journey[1].recoverySentAt = at(501);
    // One second more on b, 501 against 500, is enough to win.
    EXPECT_EQ(robotItemOf(journey)->id, "b");
    const NyufaInfo one = makeNyufaInfo(robotItemOf(journey), "Анна");
    const NyufaInfo two = makeNyufaInfo(robotItemOf(journey), "Анна");
    // Two infos built from the same item still get different ids, so an id identifies the info and
    // not the item.
    EXPECT_NE(one.id, two.id);
    EXPECT_EQ(one.status, "sent");
    EXPECT_EQ(makeNyufaInfo(std::nullopt, "").status, std::nullopt);
}

TEST(CardLogic, ElapsedLabel)
{
    // Gaps up to 30 s give no label, and from 31 s whole minutes are cut, not rounded: 3599 s is
    // 59 minutes. Zero minutes are dropped after hours, so 3600 s is "+1 ч" and 3660 s adds one
    // minute. Hours do not turn into days: 172800 / 3600 = 48. A negative gap gives none.
    struct Case {
        qint64 seconds;
        std::optional<QString> label;
    } cases[] = {{30, std::nullopt}, {31, "+0 мин"}, {3599, "+59 мин"}, {3600, "+1 ч"},
                 {3660, "+1 ч 1 мин"}, {172800, "+48 ч"}, {-100, std::nullopt}};
    for (const auto &c : cases)
        EXPECT_EQ(elapsedLabel(at(0), at(c.seconds)), c.label) << c.seconds;
    // An invalid start time gives no label either.
    EXPECT_EQ(elapsedLabel(QDateTime(), at(100)), std::nullopt);
}

TEST(CardLogic, NewBadgeWithAnInjectedClock)
{
    Models::AdminPayment p;
    p.status = "Confirmed";
    // The moment is passed in, so the limit can be tested to the second: an age of 17999 s is new,
    // 18000 s is not.
    const QDateTime now = at(100000);
    struct Case {
        qint64 age;
        const char *status;
        bool isNew;
    } cases[] = {{17999, "paid", true}, {18000, "paid", false}, {-60, "PAID", true},
                 {60, "succeeded", false}, {60, "", false}, {60, "Confirmed", true}};
    for (const auto &c : cases) {
        p.status = c.status;
        // A negative age puts the payment in the future: −60 means 60 s after now, and it still
        // counts as new. The status must be paid or confirmed in any case; "succeeded" and an
        // empty one do not qualify.
        p.createdAt = now.addSecs(-c.age);
        EXPECT_EQ(isNewPayment(p, now), c.isNew) << c.age << c.status;
    }
    p.amount = 100;
    p.ltv = 100;
    // A lifetime total equal to this payment means there was no other spending. It must be
    // greater, as 101 against 100, and even then the new-client flag overrides it.
    EXPECT_FALSE(isReturningClient(p));
    p.ltv = 101;
    EXPECT_TRUE(isReturningClient(p));
    p.isNewClient = true;
    EXPECT_FALSE(isReturningClient(p));
}

TEST(CardLogic, LeadActionTexts)
{
    EXPECT_EQ(rawLeadId("lead:42"), "42");
    // The prefix is removed for leads alone; an id of another kind is returned whole.
    EXPECT_EQ(rawLeadId("deal:7"), "deal:7");
    EXPECT_EQ(trimAll(" \n\t задача \n"), "задача");
    AdminUnpaidItem i = item("lead:1", "lead", 0, "Анна");
    // A missing product is shown as a dash, so the subtitle keeps both halves.
    EXPECT_EQ(leadActionSubtitle(i), "Анна · —");
    i.product = "Курс";
    EXPECT_EQ(leadActionSubtitle(i), "Анна · Курс");
    EXPECT_EQ(leadActionTitle(LeadActionKind::note), "Заметка по зацепке");
}

TEST(CardLogic, PaymentJourney)
{
    // Leads at 0 s and 7200 s, a payment at 5400 s: the earlier lead is the one.
    Models::AdminPayment p;
    p.createdAt = at(5400);
    // The list is not in time order: the deals at 100 s and 200 s come after the failures.
    // Expected results therefore depend on the times as well as on the positions.
    QList<AdminUnpaidItem> items = {item("lead1", "lead", 0),           item("f1", "payment_failed", 300),
                                    item("f2", "payment_failed", 1200), item("f3", "payment_failed", 2100),
                                    item("deal1", "deal", 100),         item("deal2", "deal", 200),
                                    item("lead2", "lead", 7200)};
    items[1].checkinBonusPoints = 50;
    items[2].checkinBonusPoints = 120;
    items[3].checkinEmailSent = true;
    items[4].checkinEnteredApp = true;
    const PaymentJourney j = paymentJourney(p, items);
    EXPECT_EQ(j.lead->id, "lead1");
    EXPECT_EQ(elapsedLabel(*j.leadTime, p.createdAt), "+1 ч 30 мин");
    QStringList failures;
    for (const auto &f : j.failures)
        failures << f.item.id + " " + elapsedLabel(*f.since, f.item.createdAt).value_or("-");
    // Failures run newest first and are timed from the lead at 0 s: 2100 / 60 = 35, 1200 / 60 = 20
    // and 300 / 60 = 5 minutes.
    EXPECT_EQ(failures, (QStringList{"f3 +35 мин", "f2 +20 мин", "f1 +5 мин"}));
    // Of the two deals before the payment, the later one at 200 s is taken.
    EXPECT_EQ(j.deal->item.id, "deal2");
    EXPECT_EQ(j.bonusPoints, 120);
    // f3 is chosen although deal1, with the earlier time of 100 s, also has a check-in field set;
    // f3 stands before it in the list. Bonus points alone do not qualify, since f1 and f2 come
    // earlier still.
    EXPECT_EQ(j.checkinItem->id, "f3") << "the oldest item with a check-in flag decides";
    EXPECT_FALSE(j.tarvelClientEntered);
    EXPECT_FALSE(j.nyufaItem);

    // Only a later lead: still used, so nothing is timed.
    const PaymentJourney later = paymentJourney(p, {item("lead2", "lead", 7200)});
    EXPECT_EQ(later.lead->id, "lead2");
    // leadTime is set, but the lead is 1800 s after the payment (5400 − 7200), and elapsedLabel
    // gives nothing for a negative gap.
    EXPECT_EQ(elapsedLabel(*later.leadTime, p.createdAt), std::nullopt);
    // An empty follow-up status gives no line; the empty list gives the payment node alone.
    QList<AdminUnpaidItem> robot = {item("a", "lead", 0)};
    // This item has no send time either, unlike the one robotItemOf picked with an empty status in
    // the test above.
    robot[0].recoveryStatus = "";
    EXPECT_FALSE(paymentJourney(p, robot).nyufaItem);
    const PaymentJourney none = paymentJourney(p, {});
    EXPECT_FALSE(none.lead || none.deal || none.checkinItem || none.tarvelItem);
    // No items means no value, which is different from zero points.
    EXPECT_EQ(bonusPointsIn({}), std::nullopt);
}

TEST(CardLogic, DeviceAndLoginLabels)
{
    // The type outweighs the name: "macos" with the name Windows is still a Mac. The name refines
    // ios into iPad, with iPhone as the default, and decides by itself when the type is missing. A
    // name that is not recognised is shown as it is.
    struct Case {
        std::optional<QString> type, name, label;
    } cases[] = {
        {"ios", "iPad Pro", "iPad"},       {"ios", std::nullopt, "iPhone"},  {"android", "Tab S8", "Android"},
        {"macos", "Windows", "Mac"},       {"web", "Windows 11", "PC"},     {std::nullopt, "Android tablet", "планшет"},
        {std::nullopt, "Smart TV", "Smart TV"}, {std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto &c : cases) {
        AdminUnpaidItem i;
        i.checkinDeviceType = c.type;
        i.checkinDeviceName = c.name;
        EXPECT_EQ(deviceLabel(i), c.label) << c.name.value_or("-").toStdString();
    }
    AdminUnpaidItem i;
    EXPECT_EQ(loginDetail(std::nullopt), "клиент залогинился");
    // An item without login data reads the same as no item at all.
    EXPECT_EQ(loginDetail(i), "клиент залогинился");
    i.checkinLoginMethod = "Password";
    i.checkinDeviceType = "ios";
    // A password login names just the device, while a magic link is mentioned before it.
    EXPECT_EQ(loginDetail(i), "зашёл iPhone");
    i.checkinLoginMethod = "magic_link";
    EXPECT_EQ(loginDetail(i), "зашёл по ссылке · iPhone");
}

TEST(CardLogic, RobotStatusTable)
{
    // Missing and empty statuses mean the same, and known ones ignore case. An unknown status such
    // as "bounced" borrows the words for "not written yet", but unlike a missing one it gets no
    // explanation of why not.
    struct Case {
        std::optional<QString> status;
        const char *label, *human;
        bool whyNot;
    } cases[] = {
        {std::nullopt, "не писала", "ещё не писала", true},
        {"", "не писала", "ещё не писала", true},
        {"PENDING", "в очереди", "в очереди на отправку", true},
        {"Sent", "написала", "написала", false},
        {"read", "прочитано", "прочитано клиентом", false},
        {"replied", "ответили ✓", "клиент ответил ✓", false},
        {"failed", "не отправлено", "не отправлено (сбой)", true},
        {"bounced", "не писала", "ещё не писала", false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(nyufaStatusLabel(c.status), QString::fromUtf8(c.label));
        EXPECT_EQ(nyufaStatusHuman(c.status), QString::fromUtf8(c.human));
        EXPECT_EQ(nyufaExplainsWhyNot(c.status), c.whyNot);
    }
    EXPECT_EQ(nyufaStatusColor(QStringLiteral("FAILED")).named, NamedColor::red);
    EXPECT_EQ(nyufaStatusColor(std::nullopt).named, NamedColor::secondary);
    // Only the opening words are pinned, so the rest of the explanation can be reworded without
    // touching this test.
    EXPECT_TRUE(nyufaWhyNot(QStringLiteral("failed")).startsWith("Была попытка"));
}
