// The new-item passes: what is announced, what is only remembered, and the
// unread counts behind the launcher badge.
#include "base/Graphemes.h"
#include "shell/NewItems.h"

#include <gtest/gtest.h>

using namespace NewItems;

namespace {

Models::AdminPayment payment(const QString &id)
{
    Models::AdminPayment p;
    p.id = id;
    p.clientName = QStringLiteral("Клиентка ") + id;
    p.amount = 14900;
    p.currency = QStringLiteral("RUB");
    p.originalAmount = 14900;
    p.status = QStringLiteral("paid");
    return p;
}

Models::AdminUnpaidItem unpaid(const QString &id, const QString &source, std::optional<QString> product = std::nullopt)
{
    Models::AdminUnpaidItem u;
    u.id = id;
    u.source = source;
    u.clientName = QStringLiteral("Дарья");
    u.product = std::move(product);
    return u;
}

// Only the minute varies, on a fixed day and hour in UTC, so a higher `minute` means a newer last
// message. It must stay within 0 to 59, or the time is invalid.
Models::AdminChatThread thread(const QString &id, int unread, int minute)
{
    Models::AdminChatThread t;
    t.id = id;
    t.channel = Models::AdminChatChannel::wa;
    t.clientName = QStringLiteral("Мария");
    t.lastSnippet = QStringLiteral("Добрый день");
    t.unread = unread;
    t.lastAt = QDateTime(QDate(2025, 3, 15), QTime(10, minute), Qt::UTC);
    return t;
}

// A comment needs attention when it is unread by the teacher or has unread replies; the two flags
// let a test pick either reason.
Api::ECComment comment(const QString &id, bool read, bool unreadReplies = false)
{
    Api::ECComment c;
    c.id = id;
    c.threadId = QStringLiteral("th-") + id;
    c.body = QStringLiteral("Вопрос");
    c.readByTeacher = read;
    c.hasUnreadReplies = unreadReplies;
    c.studentName = QStringLiteral("Ольга");
    c.lessonTitle = QStringLiteral("Урок 3");
    return c;
}

// The `auto` parameter makes this a template that takes payments, leads, threads and comments
// alike, as long as the items have an `id`.
QStringList ids(const auto &list)
{
    QStringList out;
    for (const auto &item : list)
        out << item.id;
    return out;
}

} // namespace

TEST(NewItemsPass, FirstPassOnlyRemembersThenAtMostFiveAreAnnounced)
{
    // The caller owns `seen` and `seeded`, and the pass updates both. With `seeded` false it
    // stores the ids, sets the flag and returns nothing, so a first load does not announce old
    // payments.
    QSet<QString> seen;
    bool seeded = false;
    const QList<Models::AdminPayment> old{payment("a"), payment("b")};
    EXPECT_TRUE(paymentsPass(old, seen, seeded, true).isEmpty());
    EXPECT_TRUE(seeded);
    EXPECT_EQ(seen, (QSet<QString>{"a", "b"}));

    // Seven new payments in one pass: five notifications, all seven remembered.
    QList<Models::AdminPayment> next;
    for (const char *id : {"n1", "n2", "n3", "n4", "n5", "n6", "n7"})
        next << payment(QString::fromLatin1(id));
    // The known payments follow the seven new ones, so `seen` ends at 7 + 2 = 9, and the five
    // announced are the first new ones in list order.
    next << old;
    EXPECT_EQ(ids(paymentsPass(next, seen, seeded, true)), (QStringList{"n1", "n2", "n3", "n4", "n5"}));
    EXPECT_EQ(seen.size(), 9);
    EXPECT_TRUE(paymentsPass(next, seen, seeded, true).isEmpty()) << "the other two are never announced";

    // A switch that is off still marks items seen.
    next.prepend(payment("quiet"));
    // With the switch off, "quiet" is not returned but its id is stored, so turning the switch on
    // again does not bring up what came in meanwhile.
    EXPECT_TRUE(paymentsPass(next, seen, seeded, false).isEmpty());
    EXPECT_TRUE(paymentsPass(next, seen, seeded, true).isEmpty());
}

TEST(NewItemsPass, LeadsAreOnlyUnpaidItemsOfTheSourceLead)
{
    QSet<QString> seen;
    // Starting as seeded skips the silent first pass, so this single call already announces.
    bool seeded = true;
    // The source is compared with its case: "Lead" is no lead. Items of other sources are not put
    // into `seen` either, which is why it holds only "1" and "4".
    const QList<Models::AdminUnpaidItem> list{unpaid("1", "lead", QStringLiteral("Курс «Сон малыша»")),
                                              unpaid("2", "deal"), unpaid("3", "Lead"), unpaid("4", "lead")};
    const auto fresh = leadsPass(list, seen, seeded, true);
    EXPECT_EQ(ids(fresh), (QStringList{"1", "4"}));
    EXPECT_EQ(seen, (QSet<QString>{"1", "4"}));

    EXPECT_EQ(leadNote(fresh[0]), (Note{"Новая зацепка", "Дарья · Курс «Сон малыша»", std::nullopt, std::nullopt}));
    EXPECT_EQ(leadNote(fresh[1]).body, QStringLiteral("Дарья")) << "no product, the name alone";
}

TEST(NewItemsPass, DialogsAreAnnouncedOncePerNewLastMessageWhileUnread)
{
    // Dialogs need a time for each id where payments need only the id, because the same dialog is
    // announced again when a newer message arrives.
    QHash<QString, QDateTime> stamps;
    bool seeded = false;
    EXPECT_TRUE(threadsPass({thread("t1", 2, 0), thread("t2", 0, 0)}, stamps, seeded, true).isEmpty());

    struct Step {
        QList<Models::AdminChatThread> answer;
        QStringList announced;
    };
    // The steps share `stamps` and must run in this order. In the second, t2's minute 5 is stored
    // although the dialog is read, so the same minute stays quiet in the fourth when t2 turns
    // unread. In the last, t1 moves on to minute 9 and is announced, though its unread count fell
    // from 3 to 1.
    const Step steps[] = {
        {{thread("t1", 2, 0), thread("t2", 0, 0)}, {}},                     // nothing moved
        {{thread("t1", 3, 5), thread("t2", 0, 5)}, {"t1"}},                 // t2 moved but is read
        {{thread("t1", 3, 5), thread("t3", 1, 6)}, {"t3"}},                 // a dialog never seen
        {{thread("t2", 1, 5), thread("t1", 3, 4)}, {}},                     // t2's time was already seen; t1 went back
        {{thread("t1", 1, 9)}, {"t1"}},
    };
    for (const Step &s : steps)
        EXPECT_EQ(ids(threadsPass(s.answer, stamps, seeded, true)), s.announced);

    // The last two fields stay empty, unlike in a comment's note, which carries its thread and
    // comment ids.
    EXPECT_EQ(threadNote(thread("t1", 1, 9)),
              (Note{"Сообщение · WA", "Мария: Добрый день", std::nullopt, std::nullopt}));
}

TEST(NewItemsPass, CommentsNeedingAttentionAreAnnouncedOnceWithTheirIds)
{
    QSet<QString> seen;
    bool seeded = false;
    EXPECT_TRUE(commentsPass({comment("c1", false)}, seen, seeded, true).isEmpty());
    // c1 later gets unread replies: its id is seen already. c2 is read: not announced, but remembered.
    const QList<Api::ECComment> list{comment("c1", true, true), comment("c2", true), comment("c3", true, true),
                                     comment("c4", false)};
    // c3 is announced for its unread replies although it is read, c4 because it is unread. c1
    // would qualify too, but the first pass stored its id.
    EXPECT_EQ(ids(commentsPass(list, seen, seeded, true)), (QStringList{"c3", "c4"}));
    EXPECT_EQ(seen, (QSet<QString>{"c1", "c2", "c3", "c4"}));

    Api::ECComment c = comment("c9", false);
    // An empty lesson title makes the note's title fall back to the word "урок".
    c.lessonTitle.clear();
    c.body = QString(300, QLatin1Char('x'));
    const Note note = commentNote(c);
    EXPECT_EQ(note.title, QStringLiteral("Комментарий · урок"));
    // The limit of 120 applies to the comment's text alone; the name and colon in front are not
    // counted, so the whole body is 127 characters long.
    EXPECT_EQ(note.body, QStringLiteral("Ольга: ") + QString(120, QLatin1Char('x'))) << "cut, no ellipsis";
    EXPECT_EQ(note.threadId, QStringLiteral("th-c9"));
    EXPECT_EQ(note.commentId, QStringLiteral("c9"));
}

TEST(NewItemsPass, PaymentNoteAndCharacterCuts)
{
    EXPECT_EQ(paymentNote(payment("p")).title, QStringLiteral("Новая оплата"));
    // Both gaps in the amount are no-break spaces (U+00A0); ordinary spaces would fail the
    // comparison.
    EXPECT_EQ(paymentNote(payment("p")).body, QStringLiteral("Клиентка p — 14\u00A0900\u00A0₽"));

    // Characters as the user sees them: an emoji with a skin tone is one.
    const QString family = QStringLiteral("👍🏽");
    // The emoji is two code points and four UTF-16 units but counts as one character, so a limit
    // of 2 keeps it whole and adds the "a". Cutting by QString length would split it.
    EXPECT_EQ(Lumera::firstGraphemes(family + QStringLiteral("ab"), 2), family + QStringLiteral("a"));
    // A limit beyond the end returns the text unchanged, and a limit of 0 returns an empty one.
    EXPECT_EQ(Lumera::firstGraphemes(QStringLiteral("ёж"), 5), QStringLiteral("ёж"));
    EXPECT_EQ(Lumera::firstGraphemes(QStringLiteral("abc"), 0), QString());
}

TEST(UnreadCounts, CommentsNeedingAttentionPlusUnreadDialogs)
{
    const QList<Api::ECComment> comments{comment("1", false), comment("2", true, true), comment("3", false),
                                         comment("4", true)};
    const QList<Models::AdminChatThread> threads{thread("a", 4, 0), thread("b", 0, 0), thread("c", 1, 0)};
    // Comments 1 and 3 are unread and 2 has unread replies; 4 has neither and is left out.
    EXPECT_EQ(commentsNeedingAttention(comments), 3);
    // Dialogs a and c hold 4 + 1 unread messages, yet the result is 2.
    EXPECT_EQ(unreadDialogs(threads), 2) << "dialogs are counted, not messages";
    EXPECT_EQ(commentsNeedingAttention({}), 0);
}
