// The inbox screens' pure rules: chips, the list search, the compact switch,
// day groups, fingerprints, size and duration texts, the composer's trimming.
#include "inbox/InboxLogic.h"

#include <QTimeZone>
#include <gtest/gtest.h>
#include <cstdlib>
#include <ctime>
#include <limits>

using namespace Inbox;
using Models::AdminChatChannel;
using Models::AdminChatThread;
using Models::ThreadMessage;

namespace {

// Builds a thread from the fields that search and chips look at. Without a chip argument the
// thread belongs to no chip, and the channel is wa unless a test says otherwise.
AdminChatThread thread(const QString &id, const QString &name, const QString &snippet,
                       std::optional<QString> chip = std::nullopt, AdminChatChannel channel = AdminChatChannel::wa)
{
    AdminChatThread t;
    t.id = id;
    t.clientName = name;
    t.lastSnippet = snippet;
    t.chip = chip;
    t.channel = channel;
    return t;
}

// Reduces a list to its ids, so one comparison checks both which threads are left and their order.
QStringList ids(const QList<AdminChatThread> &list)
{
    QStringList out;
    for (const auto &t : list)
        out << t.id;
    return out;
}

// The text defaults to a placeholder because the day-group tests depend on the id and the time
// alone.
ThreadMessage message(const QString &id, const QDateTime &at, const QString &text = QStringLiteral("x"))
{
    ThreadMessage m;
    m.id = id;
    m.direction = QStringLiteral("inbound");
    m.text = text;
    m.createdAt = at;
    return m;
}

// Runs a block with TZ set (west of Moscow), restoring it afterwards.
struct ScopedTz {
    explicit ScopedTz(const char *tz)
    {
        // The value is copied into a string, because the pointer from getenv() may become invalid
        // once setenv() changes the variable.
        if (const char *old = std::getenv("TZ"))
            saved = old;
        setenv("TZ", tz, 1);
        // Makes the C library read TZ again; changing the variable alone may leave the old zone in
        // use.
        tzset();
    }
    ~ScopedTz()
    {
        // An unset TZ and an empty one mean different things, so a variable that was not set
        // before is removed instead of being set to an empty string.
        if (saved)
            setenv("TZ", saved->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    std::optional<std::string> saved;
};

} // namespace

// A query is searched for as one piece in the name, a space and the snippet, after case,
// diacritics and ё have been folded. So "смирнова здрав" matches across the joint of "Алёна
// Смирнова" and "Здравствуйте", while "курса " fails because a question mark follows the word.
TEST(InboxSearch, FoldsCaseDiacriticsAndYo)
{
    const QList<AdminChatThread> threads{
        thread("1", QStringLiteral("Алёна Смирнова"), QStringLiteral("Здравствуйте")),
        thread("2", QStringLiteral("José"), QStringLiteral("Café au lait")),
        thread("3", QStringLiteral("Ирина"), QString()),
        thread("4", QStringLiteral("Ольга"), QStringLiteral("Когда старт курса?")),
    };
    const struct {
        const char *query;
        QStringList expected;
    } cases[] = {
        {"", {"1", "2", "3", "4"}},
        {"алена", {"1"}},          // ё typed as е
        {"АЛЁНА", {"1"}},          // case, ё
        {"алЕна смир", {"1"}},
        {"jose", {"2"}},           // diacritics
        {"CAFE", {"2"}},
        {" ", {"1", "2", "3", "4"}}, // one space: the name and snippet are joined by one
        {"смирнова здрав", {"1"}},  // spans the end of the name and the start of the snippet
        {"(без текста)", {}},      // the placeholder is display only
        {"курса", {"4"}},
        {"курса ", {}},            // not trimmed
    };
    // None of these threads has a chip, so "all" must let them through and leave the query as the
    // only filter.
    for (const auto &c : cases)
        EXPECT_EQ(ids(filtered(threads, QStringLiteral("all"), QString::fromUtf8(c.query))), c.expected) << c.query;
}

// Tells whether the search text has to be cleared before a dialog can be shown. That takes a
// non-empty text and an id missing from the matches; an id that is not loaded counts as missing
// too.
TEST(InboxSearch, HidesADialogAskedForByName)
{
    const QList<AdminChatThread> threads{
        thread("1", QStringLiteral("Алёна"), QStringLiteral("Здравствуйте")),
        thread("2", QStringLiteral("Ольга"), QStringLiteral("Когда старт?")),
    };
    const struct {
        const char *id;
        const char *query;
        bool hides;
    } cases[] = {
        {"1", "", false},      // no text hides nothing
        {"1", "алена", false}, // the text finds her
        {"2", "алена", true},  // the text hides the other one
        {"2", "старт", false}, // found by the snippet
        {"9", "", false},      // not loaded, but no text to clear
        {"9", "алена", true},  // not loaded: the text goes
    };
    for (const auto &c : cases)
        EXPECT_EQ(searchHidesThread(threads, QString::fromUtf8(c.id), QString::fromUtf8(c.query)), c.hides)
            << c.id << " " << c.query;
}

// Four chips are listed even without dialogs: w1, w2, t1, t2. The others appear while some dialog
// carries them, with the unfamiliar "zz" after "e1" and "live", whatever order the dialogs come
// in.
TEST(InboxChips, OrderAlwaysShownAndDisappearing)
{
    QList<AdminChatThread> threads{
        thread("a", "A", "", QStringLiteral("live")),
        thread("b", "B", "", QStringLiteral("e1")),
        thread("c", "C", "", QStringLiteral("zz")),
        thread("d", "D", "", QStringLiteral("w1")),
    };
    EXPECT_EQ(chips(threads), (QStringList{"w1", "w2", "t1", "t2", "e1", "live", "zz"}));
    // "all" counts the whole list and ignores chips; the other keys count exact matches, so w2 is
    // listed with 0.
    EXPECT_EQ(chipCount(threads, "all"), 4);
    EXPECT_EQ(chipCount(threads, "w1"), 1);
    EXPECT_EQ(chipCount(threads, "w2"), 0);

    // The chosen chip's key leaves the list: its chip goes, the filter stays
    // and shows nothing; always-shown chips stay.
    EXPECT_EQ(ids(filtered(threads, "e1", "")), QStringList{"b"});
    // Removes "b", the only dialog with chip e1.
    threads.removeAt(1);
    EXPECT_FALSE(chips(threads).contains("e1"));
    EXPECT_TRUE(ids(filtered(threads, "e1", "")).isEmpty());
    threads.clear();
    EXPECT_EQ(chips(threads), (QStringList{"w1", "w2", "t1", "t2"}));

    // A dialog chip "all" is one more chip at the end, with the full count.
    threads = {thread("x", "X", "", QStringLiteral("all")), thread("y", "Y", "", QStringLiteral("t1"))};
    // A chip that is literally named "all" collides with the key for no filter, and the key wins:
    // the count is 2, not 1, and both dialogs pass.
    EXPECT_EQ(chips(threads).last(), "all");
    EXPECT_EQ(chipCount(threads, "all"), 2);
    EXPECT_EQ(ids(filtered(threads, "all", "")), (QStringList{"x", "y"}));
}

// The open dialog is found by id in the full list. An unknown id and no id at all both give an
// empty result, so a caller must check before dereferencing.
TEST(InboxChips, CurrentIsLookedUpAmongAllDialogs)
{
    const QList<AdminChatThread> threads{thread("a", "A", "", QStringLiteral("w1")),
                                         thread("b", "B", "", QStringLiteral("t1"))};
    EXPECT_EQ(current(threads, QStringLiteral("b"))->id, "b"); // hidden by a chip filter, still open
    EXPECT_FALSE(current(threads, QStringLiteral("zz")));
    EXPECT_FALSE(current(threads, std::nullopt));
}

// The limit itself is not compact: 639 is, 640 is not.
TEST(InboxLayout, CompactBelow640)
{
    const struct {
        int width;
        bool compact;
    } cases[] = {{0, true}, {480, true}, {639, true}, {640, false}, {641, false}, {1440, false}};
    for (const auto &c : cases)
        EXPECT_EQ(isCompact(c.width), c.compact) << c.width;
}

// A unit is used up to and including 1024 of it: 1024 bytes stay in bytes and 1025 become 1 КБ;
// 1048576 is still 1024 КБ, and one byte more gives 1.0 МБ. Megabytes have one decimal, so 1572864
// gives 1.5. A negative size is printed as bytes.
TEST(ChatTexts, SizeText)
{
    const struct {
        int64_t bytes;
        const char *text;
    } cases[] = {
        {0, "0 Б"},          {1024, "1024 Б"},     {1025, "1 КБ"},        {1048576, "1024 КБ"},
        {1048577, "1.0 МБ"}, {1572864, "1.5 МБ"},  {-5, "-5 Б"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(sizeText(c.bytes), QString::fromUtf8(c.text)) << c.bytes;
}

// Seconds are cut, not rounded, and minutes do not roll over into hours: 65.9 gives 1:05, and 3725
// is 62 minutes and 5 seconds. Missing, zero, negative, non-finite or huge values give the word
// instead of a time.
TEST(ChatTexts, DurationText)
{
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        std::optional<double> seconds;
        const char *text;
    } cases[] = {
        {65.9, "1:05"},  {5, "0:05"},        {3725, "62:05"},      {0.4, "0:00"},
        {std::nullopt, "голосовое"},         {0, "голосовое"},     {-3, "голосовое"},
        {std::nan(""), "голосовое"},         {inf, "голосовое"},   {1e300, "голосовое"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(durationText(c.seconds), QString::fromUtf8(c.text)) << c.seconds.value_or(-1);
    // The elapsed time starts at 0:00, where durationText() would give the word for the same zero.
    EXPECT_EQ(elapsedText(0), "0:00");
    EXPECT_EQ(elapsedText(1.5), "0:01");
    EXPECT_EQ(elapsedText(60), "1:00");
}

// Days are cut at Moscow midnight, whatever zone the process runs in. In New York "late" falls at
// 17:30 on 5 March, so grouping by local time would put it with the older messages instead of
// under "Вчера".
TEST(ChatDays, MoscowDayGroupsWestOfMoscow)
{
    // Set before the first date is made, so the whole test runs under the foreign zone.
    ScopedTz tz("America/New_York");
    const QTimeZone utc = QTimeZone::utc();
    const QDateTime now(QDate(2025, 3, 7), QTime(12, 0), utc);
    const QList<ThreadMessage> messages{
        message("today", QDateTime(QDate(2025, 3, 7), QTime(9, 0), utc)),
        // 22:30 UTC on 5 March is 01:30 on 6 March in Moscow: "Вчера".
        message("late", QDateTime(QDate(2025, 3, 5), QTime(22, 30), utc)),
        message("old", QDateTime(QDate(2025, 3, 5), QTime(10, 0), utc)),
        message("early", QDateTime(QDate(2025, 3, 5), QTime(9, 0), utc)),
        message("same", QDateTime(QDate(2025, 3, 5), QTime(10, 0), utc)),
    };
    // The messages come in mixed order, while the groups and the messages in them come out oldest
    // first.
    const QList<DayGroup> groups = dayGroups(messages, now);
    ASSERT_EQ(groups.size(), 3);
    EXPECT_EQ(groups[0].label, QStringLiteral("5 марта"));
    EXPECT_EQ(groups[1].label, QStringLiteral("Вчера"));
    EXPECT_EQ(groups[2].label, QStringLiteral("Сегодня"));
    QStringList first;
    for (const auto &m : groups[0].messages)
        first << m.id;
    EXPECT_EQ(first, (QStringList{"early", "old", "same"})); // equal times keep their order
    EXPECT_EQ(groups[1].messages.at(0).id, "late");
}

// The fingerprint joins the id, the number of attachments and the text length in visible
// characters. The thumb with its skin tone is two code points but one character, so with the
// space, "o" and "k" the length is 4, where QString::size() would give 7.
TEST(ChatDays, FingerprintCountsCharactersAsSeen)
{
    ThreadMessage a = message("m1", QDateTime::currentDateTimeUtc(), QStringLiteral("👍🏽 ok"));
    a.attachments.append(Models::ThreadAttachment{QStringLiteral("file"), QStringLiteral("https://x/a"), {}, {}, {}, {}});
    EXPECT_EQ(fingerprint({a}), QStringList{"m1|1|4"});
    ThreadMessage b = a;
    b.status = ThreadMessage::Status::failed; // a status change alone is no change
    EXPECT_EQ(fingerprint({a}), fingerprint({b}));
}

// A reply is trimmed of spaces and line breaks on both ends; a caption loses spaces but no line
// breaks. In "  привет  \n" the newline shields the two spaces before it, so the caption becomes
// "привет  \n". Non-breaking spaces are trimmed in both.
TEST(Composer, Trimming)
{
    const struct {
        const char *draft;
        const char *reply;   // what a text reply sends ("" does nothing)
        const char *caption; // what a picked file carries
    } cases[] = {
        {"", "", ""},
        {"   \n\t \n", "", "\n\t \n"},
        {"  привет  \n", "привет", "привет  \n"},
        {" слово\n", "слово", "слово\n"},           // a caption keeps its trailing line break
        {"две\nстроки", "две\nстроки", "две\nстроки"},
        {"\u00a0 ответ\u00a0", "ответ", "ответ"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(replyText(QString::fromUtf8(c.draft)), QString::fromUtf8(c.reply)) << c.draft;
        EXPECT_EQ(captionText(QString::fromUtf8(c.draft)), QString::fromUtf8(c.caption)) << c.draft;
    }
}

// A channel that can be answered has no note, so the note can stand where the composer would be.
// The optimistic message is the bubble shown until the server's copy arrives.
TEST(Composer, ChannelsAndOptimisticMessage)
{
    for (auto ch : {AdminChatChannel::wa, AdminChatChannel::tg, AdminChatChannel::app, AdminChatChannel::max}) {
        EXPECT_TRUE(canAnswer(ch));
        EXPECT_FALSE(channelNote(ch));
    }
    EXPECT_EQ(channelNote(AdminChatChannel::email), QStringLiteral("Ответ по email — только в родной вкладке"));
    EXPECT_EQ(channelNote(AdminChatChannel::instagram), QStringLiteral("Ответ в Instagram — только в родной вкладке"));
    EXPECT_EQ(channelNote(AdminChatChannel::all), QStringLiteral("Канал не поддерживает ответ"));

    const ThreadMessage m = optimisticMessage(QStringLiteral("привет"), QDateTime::currentDateTimeUtc());
    EXPECT_TRUE(m.id.startsWith("temp-"));
    // Five characters of prefix and 36 of a UUID written with hyphens and without braces.
    EXPECT_EQ(m.id.size(), 5 + 36);
    // Upper-casing the whole id and then restoring the prefix must change nothing, which proves
    // that the UUID part is in capitals.
    EXPECT_EQ(m.id, m.id.toUpper().replace("TEMP-", "temp-"));
    EXPECT_TRUE(m.isOutbound());
    EXPECT_EQ(m.status, ThreadMessage::Status::sending);
    // Same text and same empty time still give different ids, so two equal replies remain separate
    // bubbles and can be retried one by one.
    EXPECT_NE(optimisticMessage("a", {}).id, optimisticMessage("a", {}).id);
}

// The type is matched exactly, including case, so "Image" is a plain file. Unknown and empty types
// fall back to file as well, and "voice" is treated as audio.
TEST(ChatAttachments, Kinds)
{
    const struct {
        const char *type;
        AttachmentKind kind;
    } cases[] = {{"image", AttachmentKind::image}, {"audio", AttachmentKind::audio}, {"voice", AttachmentKind::audio},
                 {"video", AttachmentKind::video}, {"file", AttachmentKind::file},   {"Image", AttachmentKind::file},
                 {"", AttachmentKind::file}};
    for (const auto &c : cases) {
        Models::ThreadAttachment a;
        a.type = QString::fromUtf8(c.type);
        EXPECT_EQ(attachmentKind(a), c.kind) << c.type;
    }
}
