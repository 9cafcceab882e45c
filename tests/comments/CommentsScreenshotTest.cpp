// The comments inbox at 1440×900 with a thread open; saved under
// <build>/screenshots/.
#include "Await.h"
#include "TestSession.h"

#include "comments/CommentsInboxView.h"

#include <QDir>
#include <QListWidget>
#include <QTest>
#include <gtest/gtest.h>

using namespace TestSupport;

namespace {

// Fills the session with four made-up comments, opens the first one's thread in the inbox view and
// saves a grab of the window as a PNG. comment() builds one item from a few arguments, and the
// test then gives the first item three replies before handing the list over. The view is shown, c1
// is selected and the event loop settles before the grab. The picture is not compared with
// anything: what is checked is that the directory can be made and the file saved.
Api::ECComment comment(const QString &id, const QString &name, const QString &body, int hoursAgo, bool read,
                       std::optional<int64_t> day, int64_t score, QStringList flags)
{
    Api::ECComment c;
    c.id = id;
    c.threadId = QStringLiteral("th-") + id;
    c.studentName = name;
    c.body = body;
    // Ages count back from a fixed instant, so the data is the same on each run: hoursAgo 3 gives
    // 17:00 UTC that day, 30 gives 14:00 UTC the day before.
    c.createdAt = QDateTime(QDate(2026, 12, 15), QTime(20, 0), Qt::UTC).addSecs(-3600 * hoursAgo);
    c.readByTeacher = read;
    // One argument drives both flags, so a comment made as read also counts as answered.
    c.hasReply = read;
    c.dayNum = day;
    c.triageScore = score;
    c.triageFlags = flags;
    c.courseTitle = QStringLiteral("Сон малыша");
    c.lessonTitle = day ? QStringLiteral("День %1. Режим").arg(*day) : QStringLiteral("Вводный урок");
    return c;
}

} // namespace

TEST(CommentsScreenshot, InboxWithAThread)
{
    TestSession ts;
    Api::ECComment first = comment("c1", QStringLiteral("Анна Петрова"),
                                   QStringLiteral("Малыш просыпается каждые два часа, что делать? Мы пробовали белый шум."),
                                   3, false, 2, 9, {QStringLiteral("attention"), QStringLiteral("question")});
    // The depths are 1, 2 and 5, so the last bubble lies beyond the three steps at which indenting
    // stops.
    Api::ECReply r1{QStringLiteral("r1"), QStringLiteral("Мария Куратор"), QStringLiteral("Teacher"),
                    QStringLiteral("Анна, здравствуйте! Расскажите, во сколько вы укладываете малыша?"),
                    first.createdAt.addSecs(1800), 1};
    Api::ECReply r2{QStringLiteral("r2"), QStringLiteral("Анна Петрова"), QStringLiteral("client"),
                    QStringLiteral("В 21:00, после купания."), first.createdAt.addSecs(3600), 2};
    Api::ECReply r3{QStringLiteral("r3"), QStringLiteral("Мария Куратор"), QStringLiteral("teacher"),
                    QStringLiteral("Попробуйте сдвинуть на 20:30 и затемнить комнату."), first.createdAt.addSecs(5400), 5};
    first.replies = {r1, r2, r3};
    ts.session().setEcTriageEnabled(true);
    ts.session().setEcItems({first,
                             comment("c2", QStringLiteral("Вера Смирнова"), QStringLiteral("Спасибо за урок!"), 30, false,
                                     1, 2, {QStringLiteral("waiting")}),
                             comment("c3", QStringLiteral("Ольга"), QStringLiteral("А можно ли давать соску ночью?"), 5,
                                     false, std::nullopt, 5, {QStringLiteral("question")}),
                             comment("c4", QStringLiteral("Ирина К."), QStringLiteral("Всё получилось."), 50, true, 3, 0, {})});
    Comments::CommentsInboxView view(ts.session());
    view.resize(1440, 900);
    view.show();
    // c1 is the item that carries replies, so its thread fills the pane.
    view.setSelectedId(QStringLiteral("c1"));
    view.list()->setFocus();
    waitUntilIdle();
    QDir dir(QStringLiteral(LUMERA_SCREENSHOT_DIR));
    ASSERT_TRUE(dir.mkpath(QStringLiteral(".")));
    EXPECT_TRUE(view.grab().save(dir.filePath(QStringLiteral("comments-inbox.png"))));
}
