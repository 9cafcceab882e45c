// The kit's rules: times in Moscow, ages, colours, the web-admin addresses,
// the chart's scale and labels, history words and lines, source lines, number rows.
#include "api/Api.h"
#include "base/Clock.h"
#include "base/Config.h"
#include "comms/CommsFormat.h"
#include "platform/ExternalUrl.h"

#include <gtest/gtest.h>
#include <time.h>

using namespace Comms;

namespace {

// Pins down the text, colour, address and chart rules of the comms kit by calling its free
// functions directly, with no window and no service. The time tests run in a fixture that fixes
// the clock and moves the process to another time zone, so a result that leaned on the machine's
// local time would differ. The remaining tests build small structs by hand, change a field or two
// and compare the resulting line, row or number. Clock, time zone, configuration and external
// opener are shared by the whole process, so whatever a test replaces there it puts back.
QDateTime utc(int y, int mo, int d, int h, int mi, int s = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC);
}

QString isoOf(const QDateTime &t)
{
    return t.toString(Qt::ISODate);
}

// Clock fixed at 2025-03-07 12:00 Moscow (09:00 UTC), the machine west of Moscow.
class CommsTimes : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Kept for TearDown, because the environment belongs to the whole process and other tests
        // run in it.
        m_oldTz = qgetenv("TZ");
        qputenv("TZ", "America/New_York");
        // Makes the C library read the changed TZ; setting the variable alone need not affect
        // local time conversions already set up.
        tzset();
        // Reads m_now at each call and holds a pointer to the fixture, so TearDown has to remove
        // it before the fixture is gone.
        Lumera::setClock([this] { return m_now; });
    }
    void TearDown() override
    {
        Lumera::setClock({});
        // qgetenv gives an empty array for an unset variable too, so an empty value is put back as
        // unset.
        if (m_oldTz.isEmpty())
            qunsetenv("TZ");
        else
            qputenv("TZ", m_oldTz);
        tzset();
    }
    QDateTime m_now = utc(2025, 3, 7, 9, 0);
    QByteArray m_oldTz;
};

} // namespace

TEST_F(CommsTimes, Ago)
{
    // Pairs on both sides of each change of unit: 59 and 60 seconds, 59:59 and 60 minutes, 1439
    // and 1440 minutes. Smaller parts are cut off, not rounded, so 2 days 5 hours 30 minutes reads
    // as 2 days 5 hours. The -600 row is a time ten minutes ahead of the clock, which counts as
    // just now.
    const struct {
        qint64 secondsAgo;
        const char *text;
    } cases[] = {
        {59, "только что"},
        {60, "1 мин назад"},
        {59 * 60 + 59, "59 мин назад"},
        {60 * 60, "1 ч 0 мин назад"},
        {125 * 60, "2 ч 5 мин назад"},
        {1439 * 60, "23 ч 59 мин назад"},
        {1440 * 60, "1 дн 0 ч назад"},
        {(2 * 1440 + 5 * 60 + 30) * 60, "2 дн 5 ч назад"},
        {-600, "только что"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(commsAgo(isoOf(m_now.addSecs(-c.secondsAgo))), QString::fromUtf8(c.text)) << c.secondsAgo;
    // A missing, empty or unreadable time gives no value at all, unlike commsTime, which gives a
    // dash.
    EXPECT_FALSE(commsAgo(std::nullopt));
    EXPECT_FALSE(commsAgo(QString()));
    EXPECT_FALSE(commsAgo(QStringLiteral("вчера")));
}

TEST_F(CommsTimes, TimeTurnsOverAtMoscowMidnight)
{
    // 23:59 Moscow yesterday is 20:59 UTC; 00:01 Moscow today is 21:01 UTC of the day before.
    EXPECT_EQ(commsTime(QStringLiteral("2025-03-06T20:59:00Z")), QStringLiteral("6 мар., 23:59"));
    // Today's times stand without a date. 21:01 UTC on the 6th is already the 7th in Moscow, the
    // clock's day, so no date is shown.
    EXPECT_EQ(commsTime(QStringLiteral("2025-03-06T21:01:00Z")), QStringLiteral("00:01"));
    EXPECT_EQ(commsTime(QStringLiteral("2025-03-07T09:00:00.250Z")), commsTime(QStringLiteral("2025-03-07T09:00:00Z")));
    // 21:30 UTC on the 7th is 00:30 on the 8th in Moscow. The UTC date equals the clock's, yet the
    // date is shown, because the days compared are Moscow days.
    EXPECT_EQ(commsTime(QStringLiteral("2025-03-07T21:30:00Z")), QStringLiteral("8 мар., 00:30")); // a later day
    EXPECT_EQ(commsTime(std::nullopt), QStringLiteral("—"));
    EXPECT_EQ(commsTime(QStringLiteral("nope")), QStringLiteral("—"));
}

TEST(CommsKit, Colours)
{
    EXPECT_EQ(commsColor("green"), QColor(0x16, 0xA3, 0x4A));
    EXPECT_EQ(commsColor("yellow"), QColor(0xD9, 0x77, 0x06));
    EXPECT_EQ(commsColor("red"), QColor(0xDC, 0x26, 0x26));
    // Levels match exactly: another case or a leading space already falls to the grey that unknown
    // levels get.
    for (const char *level : {"Green", " green", "", "grey", "blue"})
        EXPECT_EQ(commsColor(QString::fromLatin1(level)), QColor(0x9C, 0xA3, 0xAF)) << level;
}

TEST(CommsKit, WebAddressesStayOnTheSchoolsHost)
{
    // The configuration is shared by the process; the copy is put back once the addresses have
    // been tried.
    const Lumera::Config saved = Lumera::Config::instance();
    Lumera::Config school = saved;
    school.baseURL = QStringLiteral("https://school.example");
    Lumera::Config::set(school);
    EXPECT_EQ(commsWebUrl("/admin/robots/nyufa"), QUrl("https://school.example/admin/robots/nyufa"));
    // The id becomes a single path segment: its slash turns into %2F and its question mark into
    // %3F, so neither can split the path or start a query.
    EXPECT_EQ(commsWebUrl(clientPath(QStringLiteral("a/b?c"))), QUrl("https://school.example/admin/clients/a%2Fb%3Fc"));
    EXPECT_EQ(commsWebUrl(QString()), QUrl("https://school.example")); // an empty link: the school itself
    // Joined straight to the base address, several of these would change the host or port:
    // ".evil.example" lengthens the host name, "@evil.example/x" turns the school's name into user
    // info. A path has to start with one slash, and not with a second slash or a backslash after
    // it.
    for (const char *path : {".evil.example", "@evil.example/x", "//evil.example/x", "admin", ":8080/x", "/\\evil"})
        EXPECT_FALSE(commsWebUrl(QString::fromLatin1(path))) << path;

    QList<QUrl> opened;
    // Collects the addresses instead of opening a browser; true reports each one as opened.
    Platform::setExternalOpener([&](const QUrl &url) {
        opened.append(url);
        return true;
    });
    commsOpenWeb(QStringLiteral("@evil.example/x"));
    commsOpenWeb(QStringLiteral("/admin/robots"));
    commsOpenWeb(QString());
    Platform::setExternalOpener({});
    // Put back before the ASSERT below, which leaves the test on failure and would otherwise keep
    // the changed configuration for later tests.
    Lumera::Config::set(saved);
    // Three calls but two openings: the refused path opens nothing, while the empty one opens the
    // school's own address.
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[0].host(), QStringLiteral("school.example"));
    EXPECT_EQ(opened[1], QUrl("https://school.example"));
}

TEST(CommsChart, ScaleAndBarHeights)
{
    CommsChart chart;
    // The scale never drops below 1 here, with no buckets or with zeros alone, so dividing a value
    // by it stays defined.
    EXPECT_EQ(chartMaxValue(chart), 1.0);
    chart.buckets = {{"a", 0, 0}};
    EXPECT_EQ(chartMaxValue(chart), 1.0);
    EXPECT_EQ(barHeight(0, 1), 0);
    chart.buckets = {{"a", 1, 0}};
    EXPECT_EQ(chartMaxValue(chart), 1.0);
    // The maximum is the largest single value, 200, and not the bucket's sum of 300.
    chart.buckets = {{"a", 100, 200}, {"b", 1, 0}};
    const double max = chartMaxValue(chart);
    EXPECT_EQ(max, 200.0);
    // The full height is 110: 100 of 200 gives 55. One of 200 would be 0.55 and is raised to 2 so
    // that the bar can be seen, while zero and negative values get no bar.
    EXPECT_DOUBLE_EQ(barHeight(200, max), 110);
    EXPECT_DOUBLE_EQ(barHeight(100, max), 55);
    EXPECT_DOUBLE_EQ(barHeight(1, max), 2);
    EXPECT_DOUBLE_EQ(barHeight(-3, max), 0);
}

TEST(CommsChart, LabelThinning)
{
    // Only the number of buckets matters to the cases below: the labelled keys are from March and
    // need not be among the chart's January ones.
    const auto daily = [](int count) {
        CommsChart c;
        c.bucket = QStringLiteral("day");
        for (int i = 0; i < count; ++i)
            c.buckets.append({QStringLiteral("2025-01-%1").arg(i + 1, 2, 10, QLatin1Char('0')), 0, 0});
        return c;
    };
    const auto label = [](const CommsChart &c, const char *key) { return bucketLabel(c, {QString::fromLatin1(key), 0, 0}); };
    // Up to ten daily buckets each day is labelled. From eleven on, the 7th goes blank while the
    // 5th, 10th and 30th keep their labels, and so does a day that is not a number.
    EXPECT_EQ(label(daily(7), "2025-03-07"), QStringLiteral("07.03"));
    EXPECT_EQ(label(daily(10), "2025-03-07"), QStringLiteral("07.03"));
    for (int count : {11, 31}) {
        EXPECT_EQ(label(daily(count), "2025-03-07"), QString()) << count;
        EXPECT_EQ(label(daily(count), "2025-03-05"), QStringLiteral("05.03"));
        EXPECT_EQ(label(daily(count), "2025-03-10"), QStringLiteral("10.03"));
        EXPECT_EQ(label(daily(count), "2025-03-30"), QStringLiteral("30.03"));
        EXPECT_EQ(label(daily(count), "2025-03-xx"), QStringLiteral("xx.03"));
    }
    // A key without a day part is shown as it stands.
    EXPECT_EQ(label(daily(3), "2025-03"), QStringLiteral("2025-03"));

    CommsChart hourly;
    hourly.bucket = QStringLiteral("Day"); // not exactly "day": hourly
    // The hour is the key's last two characters, so a bare "06" works like a full key. Hours 00,
    // 03, 06 and 21 are labelled; 14 and 23, not multiples of three, stay blank, as do an empty
    // key and one without a number.
    for (const char *key : {"2025-03-07T00", "2025-03-07T03", "06", "2025-03-07T21"})
        EXPECT_EQ(label(hourly, key), QString::fromLatin1(key).right(2)) << key;
    for (const char *key : {"2025-03-07T14", "2025-03-07T23", "", "ab"})
        EXPECT_EQ(label(hourly, key), QString()) << key;

    // Today and yesterday get the by-hours title whatever their label; the week's title is built
    // from its own label.
    EXPECT_EQ(chartTitle({"today", "", "сегодня", ""}), QStringLiteral("Сообщения по часам"));
    EXPECT_EQ(chartTitle({"yesterday", "", "вчера", ""}), QStringLiteral("Сообщения по часам"));
    EXPECT_EQ(chartTitle({"week", "", "за 7 дней", ""}), QStringLiteral("Сообщения за 7 дней"));
}

TEST(CommsHistory, WordsDotsAndLines)
{
    // Statuses match by exact case. An unknown one, such as "PENDING" or "queued", is shown as it
    // came with a green dot; failed alone is red and pending alone yellow.
    const struct {
        const char *status, *human, *dot;
    } cases[] = {
        {"sent", "отправлено", "green"},     {"delivered", "доставлено", "green"}, {"read", "прочитано", "green"},
        {"failed", "не ушло", "red"},        {"pending", "ждёт отправки", "yellow"}, {"partial", "частично", "green"},
        {"PENDING", "PENDING", "green"},     {"queued", "queued", "green"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(statusHuman(QString::fromLatin1(c.status)), QString::fromUtf8(c.human));
        EXPECT_EQ(historyDotLevel(QString::fromLatin1(c.status)), QString::fromLatin1(c.dot));
    }
    CommsHistory h;
    h.sourceLabel = QStringLiteral("Нюфа");
    h.toPhone = QStringLiteral("a@b.ru");
    // The e-mail channel puts a preposition before the address; other parts of the line are the
    // same for both channels.
    EXPECT_EQ(metaLine(h, "email"), QStringLiteral("Нюфа · → на a@b.ru"));
    EXPECT_EQ(metaLine(h, "whatsapp"), QStringLiteral("Нюфа · → a@b.ru"));
    // An empty recipient and a missing one are both left out together with the separator, so with
    // no source either the line is empty.
    h.toPhone = QString();
    EXPECT_EQ(metaLine(h, "whatsapp"), QStringLiteral("Нюфа"));
    h.sourceLabel.clear();
    h.toPhone.reset();
    EXPECT_EQ(metaLine(h, "whatsapp"), QString());
}

TEST(CommsSources, StateLineAndOrder)
{
    CommsSource s;
    s.state = QStringLiteral("работает");
    EXPECT_EQ(stateLine(s), QStringLiteral("работает"));
    s.queued = 3;
    // Listed with whatsapp first, yet max comes first in the line: channels follow their keys and
    // not the order given here.
    s.byChannel = {{"whatsapp", 5}, {"max", 2}};
    s.failed = 1;
    EXPECT_EQ(stateLine(s), QStringLiteral("работает · ждут сегодня: 3 · max 2 · whatsapp 5 · не ушло: 1"));
    // A channel count of zero is still written, whereas a failed count of zero drops its part.
    s.byChannel = {{"max", 0}};
    s.failed = 0;
    EXPECT_EQ(stateLine(s), QStringLiteral("работает · ждут сегодня: 3 · max 0"));
    CommsSource empty;
    empty.queued = 2;
    EXPECT_EQ(stateLine(empty), QStringLiteral(" · ждут сегодня: 2"));

    const auto src = [](const char *key, const char *route) {
        CommsSource x;
        x.key = QString::fromLatin1(key);
        x.route = QString::fromLatin1(route);
        return x;
    };
    // The groups have an order of their own: the phone source leads the input, but the queue group
    // comes first. Inside a group the input order stays, b before f, and "Queue" with a capital
    // does not join the queue.
    const auto groups = sourceGroups({src("a", "phone"), src("b", "queue"), src("c", "Queue"), src("d", "email"),
                                      src("e", "instant"), src("f", "queue")});
    ASSERT_EQ(groups.size(), 3);
    EXPECT_EQ(groups[0].first.id, QStringLiteral("queue"));
    ASSERT_EQ(groups[0].second.size(), 2);
    EXPECT_EQ(groups[0].second[0].key, QStringLiteral("b"));
    EXPECT_EQ(groups[0].second[1].key, QStringLiteral("f"));
    EXPECT_EQ(groups[1].first.title, QStringLiteral("Сразу, без очереди"));
    EXPECT_EQ(groups[2].first.title, QStringLiteral("Мимо CRM"));
}

TEST(CommsNumbers, CardRowsAndLines)
{
    CommsNumber n;
    // Row 1 is sent less manual and stops at zero: 10 - 12 gives 0 here, and 12 - 2 gives 10
    // further down.
    n.sent = 10;
    n.manual = 12;
    // Zero is a known count and keeps its row; the reset further down makes the count unknown, and
    // the row goes.
    n.reconnectsToday = 0;
    auto rows = numberRows(n, QStringLiteral("сегодня"));
    ASSERT_EQ(rows.size(), 5);
    EXPECT_EQ(rows[0], (QPair<QString, QString>("Ушло сегодня", "10")));
    EXPECT_EQ(rows[1].second, QStringLiteral("0"));
    EXPECT_EQ(rows[3].first, QStringLiteral("Входящих сегодня"));
    EXPECT_EQ(rows[4], (QPair<QString, QString>("Переподключений сегодня", "0")));
    n.sent = 12;
    n.manual = 2;
    // Non-zero queued and failed counts add rows after the four fixed ones, which moves the rows
    // behind them; hence the indexes 4 and 5 below.
    n.queued = 4;
    n.failed = 1;
    n.reconnectsToday.reset();
    n.lastInAt = QStringLiteral("not a time");
    rows = numberRows(n, QString());
    EXPECT_EQ(rows[1].second, QStringLiteral("10"));
    EXPECT_EQ(rows[4].first, QStringLiteral("Ждут в очереди"));
    EXPECT_EQ(rows[5].first, QStringLiteral("Не ушло"));
    EXPECT_EQ(rows.last(), (QPair<QString, QString>("Последнее входящее", "—")));

    // The line appears above 12 reconnects a day, and the colour turns from yellow to red above
    // 30.
    n.reconnectsToday = 12;
    EXPECT_FALSE(reconnectLine(n));
    n.reconnectsToday = 13;
    EXPECT_EQ(reconnectLine(n), QStringLiteral("переподключалась сегодня: 13"));
    EXPECT_EQ(reconnectColor(30), commsYellow());
    EXPECT_EQ(reconnectColor(31), commsRed());

    CommsChannel grey;
    grey.level = QStringLiteral("grey");
    EXPECT_EQ(emptyNumbersText(grey), QStringLiteral("Канал не подключён."));
    // Only the exact level "grey" reads as not connected; any other spelling gets the text for a
    // channel without numbers.
    grey.level = QStringLiteral("Grey");
    EXPECT_EQ(emptyNumbersText(grey), QStringLiteral("Номеров нет — канал работает без отдельных трубок."));
}

TEST(CommsNumbers, ScreenTitles)
{
    CommsChannel opened;
    opened.label = QStringLiteral("WhatsApp");
    // Until the details have loaded, the titles rest on the channel that was opened and on the
    // word for today.
    EXPECT_EQ(screenWord(std::nullopt), QStringLiteral("сегодня"));
    EXPECT_EQ(screenTitle(opened, std::nullopt), QStringLiteral("WhatsApp"));
    EXPECT_EQ(screenSubtitle(opened, std::nullopt), QStringLiteral("Центр связи · WhatsApp"));
    CommsDetailData d;
    d.channel.label = QStringLiteral("WA");
    // The title switches to the loaded label while the subtitle keeps the opened one. The part
    // after the last separator is empty because d has nothing filled in for it.
    EXPECT_EQ(screenSubtitle(opened, d), QStringLiteral("Центр связи · WhatsApp · "));
    EXPECT_EQ(screenTitle(opened, d), QStringLiteral("WA"));
    CommsNumber n;
    n.name = QStringLiteral("Основной");
    // The empty phone and the two missing places below are skipped without leaving a separator, so
    // only the device and the office follow the channel.
    n.phone = QString();
    n.whereInfo = CommsWhere{"Redmi", "Офис", std::nullopt, std::nullopt};
    d.number = n;
    EXPECT_EQ(screenTitle(opened, d), QStringLiteral("Основной"));
    EXPECT_EQ(screenSubtitle(opened, d), QStringLiteral("Центр связи · WhatsApp · Redmi · Офис"));
}
