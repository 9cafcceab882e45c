// What a start of the application asks the demo school for, signed in as
// staff, and what a visit of every section of the window adds: the paid
// feed of the last quarter is read once (the statistics' days cover the
// preloaded periods' days) and no page of the feed twice; the figures of
// both are printed.
#include "Await.h"
#include "RecordingDemo.h"
#include "ShellFixture.h"
#include "WindowWalk.h"

#include "api/Auth.h"
#include "base/MoscowTime.h"
#include "root/LumeraApp.h"
#include "root/RootView.h"
#include "shell/AppDelegate.h"
#include "window/DashboardView.h"

#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QUrlQuery>
#include <iostream>

using namespace TestSupport;

namespace {

constexpr char kFeed[] = "GET /api/admin/sales/deals?";

// The pages of the paid feed among `targets`, as "from|to|page".
QStringList feedPages(const QList<QByteArray> &targets)
{
    QStringList pages;
    for (const QByteArray &t : targets) {
        if (!t.startsWith(kFeed))
            continue;
        const QUrlQuery q(QString::fromUtf8(t.mid(int(sizeof(kFeed)) - 1)));
        pages << q.queryItemValue(QStringLiteral("dateFrom")) + QLatin1Char('|')
                     + q.queryItemValue(QStringLiteral("dateTo")) + QLatin1Char('|')
                     + q.queryItemValue(QStringLiteral("page"));
    }
    return pages;
}

class StartRequests : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        demo.makeCurrent();
    }
    void TearDown() override
    {
        app.reset();
        ShellFixture::TearDown();
    }

    RecordingDemo demo;
    std::unique_ptr<LumeraApp> app;
};

} // namespace

TEST_F(StartRequests, AStartReadsTheQuartersFeedOnce)
{
    // Signed in before: the start finds the staff member's token.
    const auto login = await(Api::login(QStringLiteral("admin@lumera.demo"), QStringLiteral("demo-admin")));
    ASSERT_TRUE(login.ok()) << login.errorText.toStdString();
    keychain->items.insert(QStringLiteral("mac_token"), login.value->token);
    {
        QSettings d;
        d.setValue(QStringLiteral("mac_role"), login.value->role);
        d.setValue(QStringLiteral("mac_userId"), login.value->userId);
        d.setValue(QStringLiteral("mac_userName"), login.value->name);
    }
    const qsizetype before = demo.count();

    app = std::make_unique<LumeraApp>();
    app->mainWindow().resize(1280, 800);
    app->show();
    // The window coming forward runs a sales refresh of its own (as the
    // window system times it); the start is the start-up loading alone.
    AppDelegate::onBecomeActive = nullptr;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&app->mainWindow(), deadlineMs()));
    ASSERT_TRUE(spinUntil([&] { return app->mainWindow().kind() == RootKind::Staff; }));
    auto *view = qobject_cast<Window::DashboardView *>(app->mainWindow().current());
    ASSERT_TRUE(view);
    // The start's loads, the preload after them included.
    ASSERT_TRUE(spinUntil([&] { return !app->session().loading(); }));
    waitUntilIdle();
    const QList<QByteArray> start = demo.targets().mid(before);

    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QString stats = Lumera::Msk::dayString(Lumera::Msk::addDays(now, -90));
    const QString days90 = Lumera::Msk::dayString(Lumera::Msk::addDays(now, -89));
    qsizetype quarter = 0;
    const QStringList pages = feedPages(start);
    for (const QString &page : pages)
        quarter += page.startsWith(stats + QLatin1Char('|')) || page.startsWith(days90 + QLatin1Char('|')) ? 1 : 0;
    const QSet<QString> distinct(pages.cbegin(), pages.cend());

    StaffWalk walk(*view);
    walk.sections([&](Window::Section) { waitUntilIdle(); });
    waitUntilIdle();
    const QList<QByteArray> visit = demo.targets().mid(before + start.size());

    std::cout << "[ requests ] a start: " << start.size() << " (the paid feed: " << pages.size()
              << " pages, the last quarter's: " << quarter << "); a visit of every section then: " << visit.size()
              << " (the paid feed: " << feedPages(visit).size() << " pages)" << std::endl;

    EXPECT_FALSE(pages.filter(QRegularExpression(QStringLiteral("^") + days90 + QStringLiteral("\\|"))).size())
        << "the 90-day period is read apart from the statistics' days, which hold it";
    EXPECT_EQ(distinct.size(), pages.size()) << "a page of the feed is read twice: " << pages.join(' ').toStdString();
    EXPECT_EQ(quarter, pages.filter(QRegularExpression(QStringLiteral("^") + stats + QStringLiteral("\\|"))).size());
    EXPECT_GT(quarter, 0) << "the statistics were not read";
}
