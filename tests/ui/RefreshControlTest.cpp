// The refresh line follows the session: the caption appears once data has
// loaded, the button refreshes payments and unpaid items and refuses while a
// refresh runs.
#include "TestSession.h"
#include "shell/Session.h"
#include "ui/Buttons.h"
#include "ui/RefreshControl.h"

#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

using namespace TestSupport;
using Ui::RefreshControl;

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
    EXPECT_EQ(ts.calls(TestSession::kUnpaidPath), 1);
    session.setSalesRefreshing(true);
    EXPECT_FALSE(control.button()->isEnabled());
    EXPECT_EQ(control.button()->symbol(), QStringLiteral("arrow.triangle.2.circlepath"));
    QTest::mouseClick(control.button(), Qt::LeftButton);
    EXPECT_EQ(ts.calls(TestSession::kUnpaidPath), 1);
    session.setSalesRefreshing(false);
    EXPECT_TRUE(control.button()->isEnabled());
    EXPECT_EQ(control.button()->symbol(), QStringLiteral("arrow.clockwise"));
}
