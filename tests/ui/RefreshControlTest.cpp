// The refresh line follows the session: the caption appears once data has
// loaded, the button refreshes payments and unpaid items and refuses while a
// refresh runs.
#include "Await.h"
#include "TestSession.h"
#include "shell/Session.h"
#include "ui/Buttons.h"
#include "ui/RefreshControl.h"

#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

using namespace TestSupport;
using Ui::RefreshControl;

// The session's setters are called directly here, so the caption and the button are checked
// against exact states instead of the timing of a real refresh.
TEST(RefreshControlTest, CaptionAndButtonFollowTheSession)
{
    TestSession ts;
    Session &session = ts.session();
    RefreshControl control(session);
    control.show();
    EXPECT_FALSE(control.caption()->isVisible()); // nothing loaded yet: only the button
    session.setLastUpdatedAt(QDateTime::currentDateTimeUtc());
    EXPECT_TRUE(control.caption()->isVisible());
    EXPECT_TRUE(control.caption()->text().startsWith(QStringLiteral("обновлено только что · ")));
    EXPECT_EQ(control.button()->toolTip(), QStringLiteral("Обновить продажи и неоплаченные сейчас"));
    QTest::mouseClick(control.button(), Qt::LeftButton);
    // The count is read straight after the click with no wait, so the unpaid request has to be
    // counted by the time the click returns.
    EXPECT_EQ(ts.calls(TestSession::kUnpaidPath), 1);
    session.setSalesRefreshing(true);
    EXPECT_FALSE(control.button()->isEnabled());
    EXPECT_EQ(control.button()->symbol(), QStringLiteral("arrow.triangle.2.circlepath"));
    // A disabled Qt button drops the click, so the count has to stay at 1 from the earlier click.
    QTest::mouseClick(control.button(), Qt::LeftButton);
    EXPECT_EQ(ts.calls(TestSession::kUnpaidPath), 1);
    session.setSalesRefreshing(false);
    EXPECT_TRUE(control.button()->isEnabled());
    EXPECT_EQ(control.button()->symbol(), QStringLiteral("arrow.clockwise"));
}

TEST(RefreshControlTest, AFailedRefreshKeepsTheLastTimeAndSaysItFailed)
{
    TestSession ts;
    Session &session = ts.session();
    ts.stub().on("GET", "/api/admin/sales/deals", StubReply::json("{}", 503));
    ts.stub().on("GET", TestSession::kUnpaidPath, StubReply::json("{}", 503));
    RefreshControl control(session);
    control.show();
    // Two hours back keeps the caption clear of the "just now" wording. A current time would let a
    // wrongly moved time pass unnoticed in the caption checks below.
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-2 * 3600);
    session.setLastUpdatedAt(before);
    const QString caption = control.caption()->text();
    EXPECT_FALSE(control.failedNote()->isVisible());

    QTest::mouseClick(control.button(), Qt::LeftButton);
    // Both conditions are needed: the refreshing flag alone is also down before a refresh starts,
    // while the visible note shows that this one ran and failed.
    ASSERT_TRUE(spinUntil([&] { return !session.salesRefreshing() && control.failedNote()->isVisible(); }));
    EXPECT_EQ(control.failedNote()->text(), QStringLiteral("Не удалось обновить"));
    EXPECT_EQ(session.lastUpdatedAt(), before);
    EXPECT_EQ(control.caption()->text(), caption);
    EXPECT_TRUE(control.caption()->isVisible()) << "the last good time stays in sight beside the note";
    EXPECT_FALSE(control.caption()->text().startsWith(QStringLiteral("обновлено только что")));

    // The next refresh that gets its lists through clears the note.
    ts.stub().on("GET", "/api/admin/sales/deals", StubReply::json(R"({"items":[]})"));
    // Only the deals reply is stubbed anew. The unpaid path gets no new stub, yet the note must go
    // and the time must move.
    QTest::mouseClick(control.button(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return !session.salesRefreshing(); }));
    EXPECT_FALSE(control.failedNote()->isVisible());
    EXPECT_TRUE(control.caption()->text().startsWith(QStringLiteral("обновлено только что")));
}
