// The comments inbox rules: filters and counts, days, the smart order, j/k,
// "e", the day filter after the chip row goes, bubble looks and drafts.
#include "comments/CommentsLogic.h"

#include <gtest/gtest.h>

using namespace Comments;
using Api::ECComment;

namespace {

QDateTime at(int minute)
{
    return QDateTime(QDate(2026, 12, 1), QTime(10, minute), Qt::UTC);
}

// The flags go by position: read, unread replies, replied, then day, score and minute. Calls such
// as c("a", false, false, true) are easy to misread, and two swapped flags still compile.
ECComment c(const QString &id, bool read = false, bool unreadReplies = false, bool replied = false,
            std::optional<int64_t> day = std::nullopt, int64_t score = 0, int minute = 0)
{
    ECComment x;
    x.id = id;
    x.threadId = QStringLiteral("t-") + id;
    x.readByTeacher = read;
    x.hasUnreadReplies = unreadReplies;
    x.hasReply = replied;
    x.dayNum = day;
    x.triageScore = score;
    x.createdAt = at(minute);
    return x;
}

QStringList ids(const QList<ECComment> &list)
{
    QStringList out;
    for (const auto &x : list)
        out << x.id;
    return out;
}

} // namespace

TEST(CommentsLogic, FilterTable)
{
    // The rows bear out two rules. A comment is unread when it isn't read or has an unread reply.
    // It is unanswered when it is neither read nor replied to, so {true, true, false} is unread
    // but not unanswered.
    struct Case { bool read, unreadReplies, replied; bool unread, unanswered; };
    const Case cases[] = {
        {false, false, false, true, true},
        {false, false, true, true, false},   // answered, not read
        {true, false, false, false, false},  // read, no reply: not "Без ответа"
        {true, true, false, true, false},    // read with an unread reply
        {true, true, true, true, false},
        {true, false, true, false, false},
    };
    for (const auto &k : cases) {
        const ECComment x = c(QStringLiteral("a"), k.read, k.unreadReplies, k.replied);
        SCOPED_TRACE(testing::Message() << k.read << k.unreadReplies << k.replied);
        EXPECT_EQ(admits(Filter::unread, x), k.unread);
        EXPECT_EQ(needsAttention(x), k.unread);
        EXPECT_EQ(admits(Filter::unanswered, x), k.unanswered);
        EXPECT_TRUE(admits(Filter::all, x));
    }
    // A title is matched whole, with its capital letter and its full stop; anything else gives no
    // filter rather than a default one.
    EXPECT_EQ(filterFromRawValue(QStringLiteral("Все")), Filter::all);
    EXPECT_EQ(filterFromRawValue(QStringLiteral("Непрочит.")), Filter::unread);
    EXPECT_FALSE(filterFromRawValue(QStringLiteral("все")));
    EXPECT_FALSE(filterFromRawValue(QStringLiteral("Непрочит")));
}

TEST(CommentsLogic, CountsOverAllDaysAndBareTitles)
{
    // A count of zero is left out, so an empty list gives the bare title.
    EXPECT_EQ(labelWithCount(Filter::unread, {}), QStringLiteral("Непрочит."));
    // Unread are a and c, which gives 2. Only a has neither been read nor replied to, which gives
    // 1. The days come out sorted, 1 before 3, and c, having none, adds nothing.
    const QList<ECComment> items{c("a", false, false, false, 3), c("b", true, false, false, 1),
                                 c("c", false, false, true)};
    EXPECT_EQ(labelWithCount(Filter::unread, items), QStringLiteral("Непрочит. 2"));
    EXPECT_EQ(labelWithCount(Filter::unanswered, items), QStringLiteral("Без ответа 1"));
    EXPECT_EQ(labelWithCount(Filter::all, items), QStringLiteral("Все 3"));
    EXPECT_EQ(days(items), (QList<int64_t>{1, 3}));
}

TEST(CommentsLogic, DayFilterAndSmartOrder)
{
    // The last two numbers are score and minute: old5 has 5 and 1, nine has 9 and 2, new5 and
    // same1 both have 5 and 3.
    const QList<ECComment> items{c("old5", false, false, false, 2, 5, 1), c("nine", false, false, false, std::nullopt, 9, 2),
                                 c("new5", false, false, false, 2, 5, 3), c("same1", false, false, false, 1, 5, 3)};
    // The higher score comes first, then the newer comment, and a full tie keeps the order of the
    // input, so new5 stays ahead of same1. With the smart order off only time counts, and nine
    // drops to third.
    EXPECT_EQ(ids(filtered(items, Filter::all, std::nullopt, true)), (QStringList{"nine", "new5", "same1", "old5"}));
    EXPECT_EQ(ids(filtered(items, Filter::all, std::nullopt, false)), (QStringList{"new5", "same1", "nine", "old5"}));
    // Day 0 stands for comments without a day, which is different from no day filter at all.
    EXPECT_EQ(ids(filtered(items, Filter::all, 0, true)), (QStringList{"nine"}));
    EXPECT_EQ(ids(filtered(items, Filter::all, 2, true)), (QStringList{"new5", "old5"}));
    EXPECT_TRUE(filtered(items, Filter::all, 7, true).isEmpty());
}

TEST(CommentsLogic, DayFilterResetsWhenTheChipRowIsGone)
{
    const QList<ECComment> withDays{c("a", false, false, false, 3)};
    const QList<ECComment> noDays{c("b")};
    EXPECT_EQ(dayFilterAfterChange(3, withDays), 3);
    EXPECT_EQ(dayFilterAfterChange(5, withDays), 5); // "Все" is still there to undo it
    // As soon as no comment has a day the filter is dropped, whatever it was, even 0, which would
    // still match b.
    EXPECT_EQ(dayFilterAfterChange(3, noDays), std::nullopt);
    EXPECT_EQ(dayFilterAfterChange(0, noDays), std::nullopt);
    EXPECT_EQ(dayFilterAfterChange(std::nullopt, noDays), std::nullopt);
}

TEST(CommentsLogic, MoveSelectionClamps)
{
    const QList<ECComment> list{c("a"), c("b"), c("c")};
    // With no selection, or one that is no longer listed, either step lands on the first row. From
    // a real row the step stops at the ends and doesn't wrap round.
    struct Case { std::optional<QString> from; int step; std::optional<QString> to; };
    const Case cases[] = {
        {std::nullopt, 1, "a"}, {std::nullopt, -1, "a"}, {"gone", 1, "a"},
        {"a", 1, "b"}, {"a", -1, "a"}, {"c", 1, "c"}, {"c", -1, "b"},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.from.value_or("-").toStdString());
        EXPECT_EQ(moveSelection(list, k.from, k.step), k.to);
    }
    EXPECT_EQ(moveSelection({}, QStringLiteral("a"), 1), std::nullopt);
}

TEST(CommentsLogic, MarkDoneAndAdvance)
{
    const QList<ECComment> one{c("only")};
    const QList<ECComment> three{c("a"), c("b"), c("c")};
    // No value means there is nowhere to go, and the selection is left alone.
    EXPECT_EQ(nextAfterDone(one, QStringLiteral("only")), std::nullopt);          // stays
    EXPECT_EQ(nextAfterDone(three, QStringLiteral("a")), QStringLiteral("b"));
    EXPECT_EQ(nextAfterDone(three, QStringLiteral("c")), QStringLiteral("b"));    // last: the one before
    EXPECT_EQ(nextAfterDone(three, QStringLiteral("gone")), QStringLiteral("b")); // missing: position 1
    // A missing id takes whatever stands at position 1, and a list of one has nothing there.
    EXPECT_EQ(nextAfterDone(one, QStringLiteral("gone")), std::nullopt);
}

TEST(CommentsLogic, SelectedFallsBackToTheWholeList)
{
    const QList<ECComment> items{c("a", true), c("b")};
    // Only b passes the unread filter. The read comment a is still found through the full list, so
    // an open comment doesn't vanish when the filter stops admitting it.
    const auto list = filtered(items, Filter::unread, std::nullopt, false);
    EXPECT_EQ(selected(list, items, QStringLiteral("a"))->id, QStringLiteral("a"));
    EXPECT_FALSE(selected(list, items, QStringLiteral("gone")));
    EXPECT_FALSE(selected(list, items, std::nullopt));
}

TEST(CommentsLogic, BubbleLooks)
{
    // Roles match whole and in any letter case: "ADMIN" counts as staff, while "superadmin"
    // doesn't, though it contains a staff role.
    struct Case { const char *role; bool staff; };
    const Case roles[] = {{"owner", true}, {"Teacher", true}, {"ADMIN", true}, {"manager", true},
                          {"client", false}, {"superadmin", false}, {"", false}};
    for (const auto &r : roles)
        EXPECT_EQ(isStaffRole(QString::fromUtf8(r.role)), r.staff) << r.role;
    // Each level adds 18 pixels, up to three levels: depth 2 gives 36, while 3 and 5 both give 54,
    // so deep threads keep their width.
    const std::pair<int64_t, int> indents[] = {{0, 0}, {1, 18}, {2, 36}, {3, 54}, {5, 54}};
    for (const auto &[depth, px] : indents)
        EXPECT_EQ(bubbleIndent(depth), px) << depth;

    ECComment x = c("a");
    x.lessonTitle = QStringLiteral("День 3");
    // With no course the lesson stands alone, without a stray separator.
    EXPECT_EQ(threadSubtitle(x), QStringLiteral("День 3"));
    x.courseTitle = QStringLiteral("Курс");
    EXPECT_EQ(threadSubtitle(x), QStringLiteral("Курс · День 3"));
}

TEST(CommentsLogic, DraftRules)
{
    // The two functions trim differently: canSend looks past spaces only, while replyText strips
    // line breaks as well. A sender must therefore check that the trimmed text isn't empty and not
    // rely on canSend alone.
    EXPECT_FALSE(canSend(QStringLiteral("   "), false));
    EXPECT_TRUE(canSend(QStringLiteral("\n\n"), false)); // enabled, but sends nothing
    EXPECT_TRUE(replyText(QStringLiteral("\n\n")).isEmpty());
    // A send already running blocks the next one, whatever the text.
    EXPECT_FALSE(canSend(QStringLiteral("да"), true));
    EXPECT_EQ(replyText(QStringLiteral(" \n Спасибо! \n")), QStringLiteral("Спасибо!"));

    // Only a draft that still begins with the sent text loses that part. One rewritten in the
    // meantime is kept whole, so nothing typed during the send is lost.
    EXPECT_EQ(draftAfterSent(QStringLiteral("Ответ"), QStringLiteral("Ответ")), QString());
    EXPECT_EQ(draftAfterSent(QStringLiteral("Ответ"), QStringLiteral("Ответ и ещё")), QStringLiteral(" и ещё"));
    EXPECT_EQ(draftAfterSent(QStringLiteral("Ответ"), QStringLiteral("Другое")), QStringLiteral("Другое"));
}
