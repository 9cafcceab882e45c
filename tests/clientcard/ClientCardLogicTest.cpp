// The client card's pure rules: names and marks, the texts that are sent,
// the change history's day groups and paging, and dialog ids.
#include "ZoneScope.h"
#include "clientcard/ClientCardLogic.h"

#include <QTimeZone>
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

using namespace ClientCard;

namespace {

// Both names are optionals so a test can tell a missing name (nullopt) from one that is present
// but empty. The fallback rules treat the two differently.
Models::AdminClient clientNamed(std::optional<QString> first, std::optional<QString> last)
{
    Models::AdminClient c;
    c.id = QStringLiteral("c1");
    c.firstName = std::move(first);
    c.lastName = std::move(last);
    return c;
}

Api::ClientBundle bundleWithStatus(std::optional<QString> status)
{
    Api::ClientBundle b;
    b.customerStatus = std::move(status);
    return b;
}

// The id doubles as the title, and the kind is fixed because the grouping test tells entries apart
// by id and time alone.
Models::ClientEvent eventAt(const QString &id, const QDateTime &at)
{
    Models::ClientEvent e;
    e.id = id;
    e.at = at;
    e.kind = Models::ClientEventKind::messageIn;
    e.title = id;
    return e;
}

} // namespace

TEST(ClientCardLogic, TagNormalisation)
{
    // The outer whitespace goes first, then a single leading #. What is left is not trimmed again,
    // so "# word" keeps its space and "##a" keeps its second #. An empty result becomes nullopt,
    // meaning nothing is sent.
    const struct {
        QString typed;
        std::optional<QString> sent;
    } cases[] = {
        {QStringLiteral("  #vip\t"), QStringLiteral("vip")},
        {QStringLiteral("##a"), QStringLiteral("#a")},
        {QStringLiteral("# word"), QStringLiteral(" word")},
        {QStringLiteral("#"), std::nullopt},
        {QStringLiteral("   "), std::nullopt},
        {QStringLiteral("plain"), QStringLiteral("plain")},
        {QStringLiteral("a#b"), QStringLiteral("a#b")},
    };
    for (const auto &c : cases) {
        // The loop runs on after a failed EXPECT, so the trace is what names the failing row.
        SCOPED_TRACE(c.typed.toStdString());
        EXPECT_EQ(normalizedTag(c.typed), c.sent);
    }
}

TEST(ClientCardLogic, StatusLabel)
{
    // Missing, empty and exactly "prospect" all give the default label. That match is
    // case-sensitive, so "Prospect" is shown as it came, while "vip" matches in any case but only
    // as the whole word: "vipka" stays unchanged.
    const struct {
        std::optional<QString> status;
        QString label;
    } cases[] = {
        {std::nullopt, QStringLiteral("Клиент")},
        {QString(), QStringLiteral("Клиент")},
        {QStringLiteral("prospect"), QStringLiteral("Клиент")},
        {QStringLiteral("Prospect"), QStringLiteral("Prospect")},
        {QStringLiteral("vIp"), QStringLiteral("VIP")},
        {QStringLiteral("VIP"), QStringLiteral("VIP")},
        {QStringLiteral("vipka"), QStringLiteral("vipka")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.status.value_or("<none>").toStdString());
        EXPECT_EQ(statusLabel(bundleWithStatus(c.status)), c.label);
    }
    // No bundle at all reads the same as a bundle without a status.
    EXPECT_EQ(statusLabel(std::nullopt), QStringLiteral("Клиент"));
}

TEST(ClientCardLogic, NamesAndMarksFallBackToTheClient)
{
    Models::AdminClient client = clientNamed(QStringLiteral("Анна"), QStringLiteral("Петрова"));
    // Both marks sit on the client here, so the checks below show which of them may be read from
    // the client when no bundle is given.
    client.tags = QStringList{kFavoriteTag, kDeferredTag};
    client.phone = QStringLiteral("+7 900");
    EXPECT_EQ(displayName(client, std::nullopt), QStringLiteral("Анна Петрова"));
    EXPECT_TRUE(isFavorite(client, std::nullopt));
    EXPECT_FALSE(isDeferred(std::nullopt)) << "the client's own tags do not count for deferred";
    EXPECT_EQ(clientPhone(client, std::nullopt), QStringLiteral("+7 900"));

    // Once a bundle is present its fields win over the client's, each by its own rule.
    Api::ClientBundle bundle;
    bundle.firstName = QStringLiteral("Аня");
    bundle.lastName = QString(); // present but empty: no fallback
    // The bundle's tags replace the client's instead of merging with them: the client still
    // carries kFavoriteTag, yet isFavorite turns false.
    bundle.tags = {kDeferredTag};
    // With several phones the first one is shown.
    bundle.phones = {QStringLiteral("+7 901"), QStringLiteral("+7 902")};
    EXPECT_EQ(displayName(client, bundle), QStringLiteral("Аня"));
    EXPECT_FALSE(isFavorite(client, bundle));
    EXPECT_TRUE(isDeferred(bundle));
    EXPECT_EQ(clientPhone(client, bundle), QStringLiteral("+7 901"));

    // Two empty names leave nothing to join, so the email stands in.
    Models::AdminClient empty = clientNamed(QString(), QString());
    empty.email = QStringLiteral("a@b.ru");
    EXPECT_EQ(displayName(empty, std::nullopt), QStringLiteral("a@b.ru"));
}

TEST(ClientCardLogic, PaymentsSummaryCountsExactPaidStatuses)
{
    QList<Api::ClientPagePayment> payments;
    // The first element spells out std::pair so the list's type can be deduced; the plain braces
    // after it take that type.
    for (const auto &[status, amount] : {std::pair{"paid", 1000.0}, {"succeeded", 2500.0}, {"Paid", 700.0},
                                         {"pending", 300.0}}) {
        Api::ClientPagePayment p;
        p.status = QString::fromLatin1(status);
        p.amount = amount;
        payments << p;
    }
    // Only "paid" and "succeeded" add to the sum, 1000 + 2500 = 3500. "Paid" fails the exact match
    // and "pending" is not paid, but both still count in the total of 4. The spaces in the amount
    // are no-break ones, so an ordinary space there fails the comparison.
    EXPECT_EQ(paymentsSummary(payments), QStringLiteral("3\u00A0500\u00A0₽ · 2 из 4 оплачено"));
}

TEST(ClientCardLogic, ShortId)
{
    // The dashes are removed before the cut: "abcdefgh" is cut to six characters and upper-cased.
    // Cutting first would leave fewer than six. A shorter id is not padded.
    EXPECT_EQ(shortId(QStringLiteral("ab-c-def-gh")), QStringLiteral("ABCDEF"));
    EXPECT_EQ(shortId(QStringLiteral("a-b")), QStringLiteral("AB"));
}

TEST(ClientCardLogic, MessagesToSend)
{
    EXPECT_EQ(trimmedMessage(QStringLiteral("\n\n")), std::nullopt) << "line breaks only send nothing";
    EXPECT_EQ(trimmedMessage(QStringLiteral(" \t ")), std::nullopt);
    EXPECT_EQ(trimmedMessage(QStringLiteral("\n привет \n")), QStringLiteral("привет"));
    // The button trims spaces and tabs only, so line breaks enable it.
    EXPECT_TRUE(hasText(QStringLiteral("\n\n")));
    EXPECT_FALSE(hasText(QStringLiteral(" \t")));
}

TEST(ClientCardLogic, HistoryPaging)
{
    struct Step {
        int shown;
        std::optional<QString> label;
    };
    // 130 entries: 50 of 110, 50 of 60, 10 of 10, then everything.
    const Step steps[] = {
        {20, QStringLiteral("Показать ещё 50 из 110")},
        {70, QStringLiteral("Показать ещё 50 из 60")},
        {120, QStringLiteral("Показать ещё 10 из 10")},
        {170, std::nullopt},
    };
    // Starting from the real constants and asserting each step pins them to 20 and 50 as well as
    // checking the labels.
    int shown = kHistoryFirstPage;
    for (const Step &s : steps) {
        ASSERT_EQ(shown, s.shown);
        EXPECT_EQ(historyMoreLabel(130, shown), s.label);
        // The count may run past the total: after 120 it becomes 170 of 130, and the label must
        // then vanish instead of offering a negative rest.
        shown += kHistoryPageStep;
    }
    EXPECT_EQ(historyMoreLabel(25, 20), QStringLiteral("Показать ещё 5 из 5"));
    EXPECT_EQ(historyMoreLabel(20, 20), std::nullopt);
    EXPECT_EQ(historyMoreLabel(3, 20), std::nullopt);
}

TEST(ClientCardLogic, GroupByDayInTheLocalZoneWestOfMoscow)
{
    // The zone must change before the next line reads it, since the times below are built in that
    // zone.
    TestSupport::ZoneScope zone("America/New_York");
    const QTimeZone local = QTimeZone::systemTimeZone();
    const QDate day(2026, 3, 10);
    // 23:30 local is already the next day in Moscow: it must stay with its local day.
    const auto e1 = eventAt("late", QDateTime(day, QTime(23, 30), local).toUTC());
    // New York is on summer time here, so 23:30 on the 10th is 03:30 UTC on the 11th and this
    // entry is 04:01 UTC on the 11th. Grouping by UTC date would put both on one day.
    const auto e2 = eventAt("next", QDateTime(day.addDays(1), QTime(0, 1), local).toUTC());
    const auto e3 = eventAt("morning", QDateTime(day, QTime(8, 0), local).toUTC());
    const auto e4 = eventAt("next2", QDateTime(day.addDays(1), QTime(9, 0), local).toUTC());

    // The days alternate 10, 11, 10, 11. Comparing each entry only with its neighbour would give
    // four groups instead of two.
    const auto groups = groupByDay({e1, e2, e3, e4});
    ASSERT_EQ(groups.size(), 2);
    EXPECT_EQ(groups[0].dayStart.date(), day);
    ASSERT_EQ(groups[0].events.size(), 2);
    EXPECT_EQ(groups[0].events[0].id, "late");
    EXPECT_EQ(groups[0].events[1].id, "morning") << "same-day entries merge under the first one's group";
    EXPECT_EQ(groups[1].dayStart.date(), day.addDays(1));
    EXPECT_EQ(groups[1].events.size(), 2);
    EXPECT_TRUE(groupByDay({}).isEmpty());
}

TEST(ClientCardLogic, DayLabels)
{
    // Passing a fixed today keeps the result independent of the day the test runs. The year is
    // printed only when it differs from today's.
    const QDate today(2026, 12, 16);
    EXPECT_EQ(dayLabel(today, today), QStringLiteral("Сегодня"));
    EXPECT_EQ(dayLabel(today.addDays(-1), today), QStringLiteral("Вчера"));
    EXPECT_EQ(dayLabel(QDate(2026, 3, 5), today), QStringLiteral("5 марта"));
    EXPECT_EQ(dayLabel(QDate(2025, 3, 5), today), QStringLiteral("5 марта 2025"));
}

TEST(ClientCardLogic, DialogIdNormalisation)
{
    // The short form must stand at the very start for anything to change, so "x:ext:wa:1" is left
    // alone. Once it does, later occurrences are replaced too, as the second row shows. Long forms
    // pass through unchanged, so normalising twice is harmless.
    const struct {
        QString in, out;
    } cases[] = {
        {QStringLiteral("ext:wa:79001234567"), QStringLiteral("ext:whatsapp:79001234567")},
        {QStringLiteral("ext:wa:1:ext:wa:2"), QStringLiteral("ext:whatsapp:1:ext:whatsapp:2")},
        {QStringLiteral("ext:tg:42"), QStringLiteral("ext:telegram:42")},
        {QStringLiteral("ext:whatsapp:1"), QStringLiteral("ext:whatsapp:1")},
        {QStringLiteral("ext:telegram:1"), QStringLiteral("ext:telegram:1")},
        {QStringLiteral("x:ext:wa:1"), QStringLiteral("x:ext:wa:1")},
        {QStringLiteral("thread-7"), QStringLiteral("thread-7")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(normalizedDialogId(c.in), c.out) << c.in.toStdString();
}

TEST(ClientCardLogic, ChannelChips)
{
    // The match is on lower-case letters only; "T1" and "W1" get the envelope like any unmatched
    // channel.
    EXPECT_EQ(channelSymbol("t1"), "paperplane.fill");
    EXPECT_EQ(channelSymbol("w2"), "bubble.left.fill");
    EXPECT_EQ(channelSymbol("T1"), "envelope.fill");
    EXPECT_EQ(channelSymbol("W1"), "envelope.fill");
    EXPECT_EQ(channelSymbol("m1"), "envelope.fill");

    Api::ClientChannel channel;
    // With no label set, the tooltip falls back on "w1", which here is both the id and the
    // instance.
    channel.id = channel.instance = QStringLiteral("w1");
    EXPECT_EQ(channelTooltip(channel), QStringLiteral("w1 · диалога ещё нет"));
    channel.label = QStringLiteral("WhatsApp школы");
    channel.existingThread = true;
    EXPECT_EQ(channelTooltip(channel), QStringLiteral("WhatsApp школы · открыть диалог"));
    // A default-made channel has no existing thread, so only the first of the two is counted.
    EXPECT_EQ(existingDialogs({channel, Api::ClientChannel{}}), 1);
}

TEST(ClientCardLogic, EventRowsAndChatLabel)
{
    EXPECT_TRUE(isFullRow(Models::ClientEventKind::paymentPending));
    EXPECT_FALSE(isFullRow(Models::ClientEventKind::activity));
    EXPECT_FALSE(isFullRow(Models::ClientEventKind::unknown));
    EXPECT_EQ(accentOf(Models::ClientEventKind::paymentSuccess), Accent::green);
    EXPECT_EQ(accentOf(Models::ClientEventKind::paymentFailed), Accent::red);
    // A pending payment gets a full row but no accent, so the two rules have to be kept apart.
    EXPECT_EQ(accentOf(Models::ClientEventKind::paymentPending), Accent::none);

    Models::ClientEvent e;
    e.channel = QStringLiteral("telegram");
    EXPECT_EQ(chatLabelOf(e), QStringLiteral("telegram"));
    // QString() assigned to the optional makes it present but empty, which is not the same as
    // unset.
    e.instanceLabel = QString();
    EXPECT_EQ(chatLabelOf(e), QString()) << "a present but empty label wins";
}
