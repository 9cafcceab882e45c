// The thread pane's replies indent by their depth, at most three steps, and
// never further than the pane has room for: however deep a thread goes and
// however narrow the pane, no bubble runs past the conversation's right edge
// and the conversation never scrolls sideways; a deeper reply never stands
// left of a shallower one.
#include "comments/CommentThreadPane.h"

#include <QFrame>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

using namespace Comments;

namespace {

// A student's question answered back and forth six levels deep, with the
// demo school's longest staff name.
Api::ECComment deepThread()
{
    Api::ECComment c;
    c.id = QStringLiteral("c1");
    c.threadId = QStringLiteral("t1");
    c.studentName = QStringLiteral("Валентина Кузнецова");
    c.courseTitle = QStringLiteral("Счастливая беременность");
    c.lessonTitle = QStringLiteral("Отёки и как с ними справляться");
    c.body = QStringLiteral("Малыш часто срыгивает после кормления, что делать?");
    c.createdAt = QDateTime(QDate(2026, 12, 24), QTime(6, 14), Qt::UTC);
    for (int depth = 1; depth <= 6; ++depth) {
        Api::ECReply r;
        r.id = QStringLiteral("r%1").arg(depth);
        const bool staff = depth % 2 == 1;
        r.authorName = staff ? QStringLiteral("Куратор Вера Андреевна") : c.studentName;
        r.authorRole = staff ? QStringLiteral("teacher") : QStringLiteral("client");
        r.body = QStringLiteral("Фонтаном — это повод показать малыша педиатру в ближайшие дни.");
        r.createdAt = c.createdAt.addSecs(depth * 1800);
        r.depth = depth;
        c.replies.append(r);
    }
    return c;
}

struct Placed {
    int left = 0;
    int right = 0;
};

} // namespace

TEST(CommentThreadIndent, RepliesStopIndentingWhereThePaneEnds)
{
    CommentThreadPane pane;
    pane.setComment(deepThread());
    pane.show();
    QScrollArea *scroll = pane.findChild<QScrollArea *>();
    ASSERT_TRUE(scroll);

    // The pane's least width beside the list, a middling one and a wide one.
    for (const int width : {380, 460, 900}) {
        pane.resize(width, 700);
        QTest::qWait(0);
        QCoreApplication::processEvents();
        QWidget *viewport = scroll->viewport();
        const QList<QFrame *> bubbles = scroll->widget()->findChildren<QFrame *>(QStringLiteral("bubble"));
        ASSERT_EQ(bubbles.size(), 7) << width;
        EXPECT_EQ(scroll->horizontalScrollBar()->maximum(), 0) << "the conversation scrolls sideways at " << width;
        EXPECT_LE(scroll->widget()->width(), viewport->width()) << width;
        QList<Placed> placed;
        for (QFrame *bubble : bubbles) {
            const QPoint at = bubble->mapTo(viewport, QPoint(0, 0));
            placed.append({at.x(), at.x() + bubble->width()});
            EXPECT_LE(at.x() + bubble->width(), viewport->width() - 12 + 1)
                << "a bubble of depth " << placed.size() - 1 << " runs " << at.x() + bubble->width() - viewport->width()
                << " px past the right edge (inset 12) of a pane " << width << " wide";
            EXPECT_GE(bubble->width(), bubble->minimumSizeHint().width() - 1) << width;
        }
        // Depth 0, 1, 2, 3 and more step right; a deeper one never stands left of its parent.
        for (int i = 1; i < placed.size(); ++i)
            EXPECT_GE(placed[i].left, placed[i - 1].left) << "depth " << i << " at " << width;
        if (width == 900) {
            // With room to spare: 18 points a level, three levels at most.
            for (int i = 0; i < placed.size(); ++i)
                EXPECT_EQ(placed[i].left - placed[0].left, std::min(i, 3) * 18) << "depth " << i;
        }
    }
}
