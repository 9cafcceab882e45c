// The dialog list under the pointer: a live update neither moves the rows
// under a pressed pointer nor chooses a dialog the user did not press, and
// the list filters by the inbox's own search text.
#include "../shell/ShellFixture.h"
#include "Await.h"
#include "Fixtures.h"
#include "inbox/AttachmentCache.h"
#include "inbox/InboxView.h"
#include "inbox/ThreadDelegate.h"
#include "inbox/ThreadListModel.h"
#include "nav/ViewState.h"
#include "shell/Session.h"

#include <QApplication>
#include <QListView>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace TestSupport;
using namespace Inbox;

namespace {

class InboxPointer : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        ASSERT_TRUE(cacheDir.isValid());
        session = std::make_unique<Session>();
        session->setThreads(order({"a", "b", "c", "d"}));
        cache = std::make_unique<AttachmentCache>(cacheDir.path() + QStringLiteral("/att"));
        view = std::make_unique<InboxView>(*session, [](const Models::AdminClient &) {}, nullptr, cache.get());
        view->resize(1100, 700);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get(), TestSupport::deadlineMs()));
    }
    void TearDown() override
    {
        view.reset();
        session.reset();
        ShellFixture::TearDown();
    }

    static QList<Models::AdminChatThread> order(const QStringList &ids)
    {
        QList<Models::AdminChatThread> out;
        for (const QString &id : ids)
            out << makeThread(id, QStringLiteral("Клиентка ") + id, QStringLiteral("текст"));
        return out;
    }
    QPoint rowCenter(int row) const
    {
        return view->list()->visualRect(view->model().index(row)).center();
    }
    QString idAt(QPoint at) const
    {
        return view->list()->indexAt(at).data(ThreadListModel::IdRole).toString();
    }

    QTemporaryDir cacheDir;
    std::unique_ptr<Session> session;
    std::unique_ptr<AttachmentCache> cache;
    std::unique_ptr<InboxView> view;
};

} // namespace

TEST_F(InboxPointer, ALiveResortWaitsForTheReleaseAndThePressedDialogOpens)
{
    QWidget *viewport = view->list()->viewport();
    const QPoint at = rowCenter(2);
    ASSERT_EQ(idAt(at), QStringLiteral("c"));
    QTest::mousePress(viewport, Qt::LeftButton, {}, at);
    // A new message moves "d" to the top while the button is down.
    session->setThreads(order({"d", "a", "b", "c"}));
    EXPECT_EQ(idAt(at), QStringLiteral("c")) << "the pressed row stays under the pointer";
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, at);
    EXPECT_EQ(session->selectedThreadId(), QStringLiteral("c"));
    // Released: the new order shows, the chosen dialog still chosen.
    ASSERT_TRUE(TestSupport::spinUntil([&] { return idAt(rowCenter(0)) == QStringLiteral("d"); }));
    EXPECT_EQ(view->list()->currentIndex().data(ThreadListModel::IdRole).toString(), QStringLiteral("c"));
    EXPECT_EQ(session->selectedThreadId(), QStringLiteral("c"));
}

TEST_F(InboxPointer, ADialogLeavingTheListChoosesNoOtherOne)
{
    QTest::mouseClick(view->list()->viewport(), Qt::LeftButton, {}, rowCenter(1));
    ASSERT_EQ(session->selectedThreadId(), QStringLiteral("b"));
    // "b" was hidden on another device: its row goes, no neighbour opens.
    session->setThreads(order({"a", "c", "d"}));
    EXPECT_EQ(session->selectedThreadId(), QStringLiteral("b"));
    // Nor does a chip that leaves it out.
    session->setThreads(order({"a", "b", "c", "d"}));
    view->setChipFilter(QStringLiteral("wa"));
    EXPECT_EQ(session->selectedThreadId(), QStringLiteral("b"));
}

TEST_F(InboxPointer, TheListFiltersByTheWindowsOneSearchText)
{
    session->setClientQuery(QStringLiteral("Клиентка a"));
    EXPECT_EQ(view->model().rowCount(), 1);
    session->setClientQuery(QString());
    EXPECT_EQ(view->model().rowCount(), 4);

    // A search that leaves the open dialog out chooses no other one.
    QTest::mouseClick(view->list()->viewport(), Qt::LeftButton, {}, rowCenter(0));
    ASSERT_EQ(session->selectedThreadId(), QStringLiteral("a"));
    session->setClientQuery(QStringLiteral("Клиентка d"));
    EXPECT_EQ(view->model().rowCount(), 1);
    EXPECT_EQ(session->selectedThreadId(), QStringLiteral("a"));
}

// On a machine whose locale is not Russian the list and the bubbles still
// name the month in Russian.
TEST(InboxDates, RussianNamesWhateverTheMachineLocale)
{
    const QDateTime moment(QDate(2026, 12, 16), QTime(9, 30), Qt::LocalTime);
    EXPECT_EQ(ThreadDelegate::dayText(moment).remove(QLatin1Char(' ')).remove(QLatin1Char('.')),
              QStringLiteral("16дек"));
    EXPECT_FALSE(ThreadDelegate::dayText(moment).contains(QStringLiteral("Dec")));
}
