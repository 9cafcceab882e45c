// The console's page against the stub: header and chips at start, the save
// button waiting for real settings, switches shared by header and settings,
// the tab labels, the proposals' buttons and the analytics rows.
#include "Await.h"
#include "DashboardWindow.h"
#include "StubServer.h"
#include "TestSession.h"
#include "robot/KpiTile.h"
#include "robot/RobotBars.h"
#include "robot/RobotHeader.h"
#include "robot/RobotPanes.h"
#include "robot/RobotParts.h"
#include "robot/RobotStore.h"
#include "robot/CaseRowView.h"
#include "robot/RobotView.h"
#include "ui/Buttons.h"
#include "ui/LazyRows.h"

#include <QApplication>
#include <QSet>
#include <algorithm>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScrollArea>
#include <QScrollBar>
#include <QPushButton>
#include <QTest>
#include <QLabel>
#include <gtest/gtest.h>

using namespace Robot;
using namespace TestSupport;

namespace {

// Ends in a slash, so the tests append bare route names such as "stats" or
// "late-drafts/d1/approve".
const QByteArray kBase = "/api/crm/lead-follow-up/";

// Fixture for the tests that open the page on its own. SetUp registers replies for five GET
// routes; the sixth, config, is left to the test that cares about it. A test that needs other data
// registers the same route again, and the expectations rely on the later registration winning.
class RobotViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto &stub = ts.stub();
        // The values have mixed JSON types. FirstDisplay pins how they are read: 12.7 shows as 12
        // (cut, not rounded), the text "4" as 0, true as 1, and -3 keeps its sign.
        stub.on("GET", kBase + "stats", StubReply::json(R"({"total":12.7,"sent":"4","responded":true,"failed":-3})"));
        stub.on("GET", kBase + "cases", StubReply::json(R"([{"name":"Анна","paymentStatus":"paid"},{"name":""}])"));
        stub.on("GET", kBase + "log", StubReply::json(R"({"logs":[{"action":"payment_confirm_externally"}]})"));
        // Channels that are empty objects still count as channels, while "tg", whose value is a
        // plain number, is dropped. AnalyticsRows checks the three that remain.
        stub.on("GET", kBase + "analytics",
                StubReply::json(R"({"funnel":{"sent":10,"responded":4,"paid":1},"byChannel":{"whatsapp":{"sent":1},"email":{},"Max":{},"tg":3}})"));
        // The second draft has no id. It still gets a card and is counted in the tab label, but it
        // cannot be decided, as ProposalButtons checks.
        stub.on("GET", kBase + "late-drafts", StubReply::json(R"([{"id":"d1","name":"Оля","text":"Привет"},{"name":"Без id"}])"));
    }
    // Builds and shows the page, then waits for its first load. Replies must be registered before
    // this call, or the first load reads the defaults from SetUp. The tab chosen afterwards is the
    // cases tab.
    void open()
    {
        view = std::make_unique<RobotView>(ts.session());
        view->resize(1440, 900);
        view->show();
        // Both conditions are needed. loading() alone could be false before the load has begun,
        // and six requests received do not mean their replies have been handled.
        ASSERT_TRUE(spinUntil([&] { return ts.stub().requests().size() >= 6 && !view->store().loading(); }));
        QApplication::processEvents();
    }

    // Declared before the view, so it is destroyed after it: the session the view was built on
    // outlives the view.
    TestSession ts;
    std::unique_ptr<RobotView> view;
};

} // namespace

TEST_F(RobotViewTest, FirstDisplay)
{
    ts.stub().on("GET", kBase + "config", StubReply::json(R"({"isActive":true,"maxAttempts":2.9,"escalationDelay":"5"})"));
    open();
    // Exactly six, where open() accepts six or more: a route asked twice at start fails here.
    EXPECT_EQ(ts.stub().requests().size(), 6);
    int yesterday = 0;
    // Adds 1 for a GET whose whole query is the yesterday filter. Three of the six requests carry
    // it; the others are sent without that exact query.
    for (const auto &r : ts.stub().requests())
        yesterday += r.method == "GET" && r.query == "date=yesterday";
    EXPECT_EQ(yesterday, 3);
    EXPECT_EQ(view->periodBar()->caption(), QStringLiteral("Вчера"));
    EXPECT_TRUE(view->periodBar()->chips()[1]->isChosen());

    const auto tiles = view->kpiRow()->tiles();
    ASSERT_EQ(tiles.size(), 6);
    EXPECT_EQ(tiles[0]->valueText(), "12");
    EXPECT_EQ(tiles[1]->valueText(), "0");
    EXPECT_EQ(tiles[2]->valueText(), "1");
    EXPECT_EQ(tiles[5]->valueText(), "-3");

    // The label's count comes from the loaded data, not from cards: the proposals tab is not shown
    // yet and has no cards built.
    EXPECT_EQ(view->tabsBar()->button(Tab::late)->text(), QStringLiteral("Предложения ИИ (2)"));
    EXPECT_EQ(view->tabsBar()->button(Tab::log)->trailing(), QStringLiteral("(1)"));
    EXPECT_EQ(view->casesPane()->rowCount(), 2);
    EXPECT_FALSE(view->casesPane()->spinnerShown());

    // The setting 2.9 shows as 2, cut like the 12.7 in the statistics.
    EXPECT_EQ(view->configPane()->tileValue(0), "2");
    EXPECT_EQ(view->configPane()->tileValue(2), "0");
    EXPECT_TRUE(view->header()->saveButton()->isEnabled());

    // Tapping the chosen chip sends nothing; a tab change loads nothing.
    ts.stub().clear();
    QTest::mouseClick(view->periodBar()->chips()[1], Qt::LeftButton);
    QTest::mouseClick(view->tabsBar()->button(Tab::log), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(ts.calls(kBase + "stats"), 0);
    // Wider than the check before it: neither click may reach the server on any route. The
    // recorded requests were cleared first, so those of the opening load do not count.
    EXPECT_TRUE(ts.stub().requests().isEmpty());
    EXPECT_EQ(view->store().tab(), Tab::log);
    EXPECT_EQ(view->logPane()->rowCount(), 1);
}

// Walks the settings through a failed read, a good one, a change, a save and an unsaved change.
// The steps build on each other: the save needs the reload to have succeeded, and the last reload
// needs the switch left unsaved.
TEST_F(RobotViewTest, SwitchesAreSharedAndSaveWaitsForSettings)
{
    ts.stub().on("GET", kBase + "config", StubReply::json(R"({"message":"Сбой"})", 500));
    open();
    EXPECT_FALSE(view->header()->saveButton()->isEnabled());
    EXPECT_FALSE(view->configPane()->saveButton()->isEnabled());
    EXPECT_TRUE(view->header()->failureLabel()->isVisibleTo(view.get())); // the failed read is told
    // The page shows its own text, not the "Сбой" that came in the server's reply.
    EXPECT_EQ(view->header()->failureLabel()->text(), kLoadFailedText);

    // Both switches start off, so each later true can come only from a click or from the save's
    // reply.
    ts.stub().on("GET", kBase + "config", StubReply::json(R"({"isActive":false,"dryRun":false})"));
    ASSERT_TRUE(await(view->store().reloadAll()).ok());
    EXPECT_TRUE(view->header()->saveButton()->isEnabled());
    EXPECT_FALSE(view->header()->failureLabel()->isVisibleTo(view.get()));

    // Clicked in the settings pane and read back from the store and the header: both switches show
    // one state held by the store.
    QTest::mouseClick(view->configPane()->activeSwitch(), Qt::LeftButton);
    EXPECT_TRUE(view->store().isActive());
    EXPECT_TRUE(view->header()->activeSwitch()->isChecked());

    StubReply slow = StubReply::json(R"({"isActive":true,"dryRun":false})");
    // Holds the reply back for 200 ms so that the checks right after the click find the save still
    // running. With an instant reply they could miss the busy state.
    slow.delayMs = 200;
    ts.stub().on("PUT", kBase + "config", slow);
    QTest::mouseClick(view->header()->saveButton(), Qt::LeftButton);
    // The header's button was pressed, yet the pane's button is checked: both follow the same
    // saving state.
    EXPECT_EQ(view->configPane()->saveButton()->text(), QStringLiteral("Сохраняю…"));
    EXPECT_FALSE(view->configPane()->saveButton()->isEnabled());
    ASSERT_TRUE(spinUntil([&] { return !view->store().savingConfig(); }));
    EXPECT_EQ(view->header()->saveButton()->text(), QStringLiteral("Сохранить"));
    EXPECT_EQ(ts.stub().requestsTo(kBase + "config").last().method, "PUT");

    // A switch flipped and not saved returns to the server's value on reload.
    QTest::mouseClick(view->header()->dryRunSwitch(), Qt::LeftButton);
    EXPECT_TRUE(view->store().dryRun());
    QTest::mouseClick(view->header()->refreshButton(), Qt::LeftButton);
    // Waiting for loading() alone could succeed before the reload starts. dryRun is true at this
    // point, so its return to false shows that the server's settings have been applied.
    ASSERT_TRUE(spinUntil([&] { return !view->store().loading() && !view->store().dryRun(); }));
}

// A proposal may be decided once, however often it is pressed. The delayed reply keeps the first
// decision under way while the second click and the direct call to the store arrive.
TEST_F(RobotViewTest, ProposalButtons)
{
    StubReply slow = StubReply::json("{}");
    slow.delayMs = 200;
    ts.stub().on("POST", kBase + "late-drafts/d1/approve", slow);
    open();
    // Cards exist only while their tab is shown, so the tab is switched before any button is
    // looked up.
    view->store().setTab(Tab::late);
    LatePane *late = view->latePane();
    ASSERT_EQ(late->cardCount(), 2);
    EXPECT_FALSE(late->emptyTextShown());
    EXPECT_FALSE(late->sendButton(1)->isEnabled()); // no id: nothing to decide

    QTest::mouseClick(late->sendButton(0), Qt::LeftButton);
    QTest::mouseClick(late->sendButton(0), Qt::LeftButton);
    // Goes round the button, so a disabled button is not enough: the store itself has to ignore a
    // second decision for an id it is still deciding.
    view->store().startDecision(QStringLiteral("d1"), true); // a second press past the button
    ASSERT_TRUE(spinUntil([&] { return !view->store().isDeciding(QStringLiteral("d1")) && !view->store().loading(); }));
    EXPECT_EQ(ts.stub().requestsTo(kBase + "late-drafts/d1/approve").size(), 1);

    // With the list now empty, the reload must bring up the empty text and set the label's count
    // to 0, without leaving the tab.
    ts.stub().on("GET", kBase + "late-drafts", StubReply::json("[]"));
    ASSERT_TRUE(await(view->store().reloadAll()).ok());
    EXPECT_TRUE(late->emptyTextShown());
    EXPECT_EQ(view->tabsBar()->button(Tab::late)->text(), QStringLiteral("Предложения ИИ (0)"));
}

TEST_F(RobotViewTest, SendingAProposalLeavesThePageWhereItWas)
{
    QJsonArray drafts;
    for (int i = 0; i < 12; ++i)
        drafts.append(QJsonObject{{"id", QStringLiteral("d%1").arg(i)}, {"name", QStringLiteral("Клиент %1").arg(i)},
                                  {"text", QStringLiteral("Здравствуйте! Напоминаю про оплату курса.")}});
    // The same twelve drafts are returned after the decision too, so the list keeps its length and
    // a changed scroll value would not come from a shorter page.
    ts.stub().on("GET", kBase + "late-drafts", StubReply::json(QJsonDocument(drafts).toJson(QJsonDocument::Compact)));
    StubReply slow = StubReply::json("{}");
    slow.delayMs = 100;
    ts.stub().on("POST", kBase + "late-drafts/d0/approve", slow);
    open();
    view->resize(640, 480);
    view->store().setTab(Tab::late);
    view->activateWindow();
    // Keyboard focus needs an active window, and a QScrollArea scrolls to follow focus as it moves
    // between its children. Without real focus this test would miss a jump caused by that.
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get(), TestSupport::deadlineMs()));
    QApplication::processEvents();
    auto *scroll = view->findChild<QScrollArea *>();
    ASSERT_NE(scroll, nullptr);
    // A page that fits the window has no scroll range. Its value would stay 0 whatever happened,
    // and the comparison below would prove nothing.
    ASSERT_TRUE(spinUntil([&] { return scroll->verticalScrollBar()->maximum() > 0; }));
    const int before = scroll->verticalScrollBar()->value();

    QPushButton *send = view->latePane()->sendButton(0);
    ASSERT_NE(send, nullptr);
    QTest::mouseClick(send, Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return !view->store().isDeciding(QStringLiteral("d0")) && !view->store().loading(); }));
    QApplication::processEvents();
    EXPECT_EQ(ts.stub().requestsTo(kBase + "late-drafts/d0/approve").size(), 1);
    EXPECT_EQ(scroll->verticalScrollBar()->value(), before);
    // The tabs are still in view.
    const QRect tabs(view->tabsBar()->mapTo(scroll->viewport(), QPoint(0, 0)), view->tabsBar()->size());
    // Some overlap with the viewport is enough; the tabs need not be wholly in view.
    EXPECT_TRUE(scroll->viewport()->rect().intersects(tabs));
}

TEST_F(RobotViewTest, AnalyticsRows)
{
    open();
    AnalyticsPane *pane = view->analyticsPane();
    EXPECT_TRUE(pane->channelHeadingShown());
    // Keys are shown in capitals but stand in the order of the raw keys, where the capital M of
    // "Max" sorts before the small letters of "email" and "whatsapp". Sorting after the change to
    // capitals would put EMAIL first.
    EXPECT_EQ(pane->channelKeys(), (QStringList{"MAX", "EMAIL", "WHATSAPP"}));
    EXPECT_EQ(pane->funnelText(), QStringLiteral("Воронка: отправлено 10 → ответили 4 → оплатили 1"));
}

TEST(RobotClampedTextTest, FourLinesAtMost)
{
    const QFont font = QApplication::font();
    ClampedText tenLines(QStringLiteral("1\n2\n3\n4\n5\n6\n7\n8\n9\n10"), font, Qt::black, 4);
    // The width of 1000 leaves ample room, so it is the limit of four that cuts here. The ellipsis
    // joins the end of the fourth line and does not take a line of its own.
    EXPECT_EQ(tenLines.linesAt(1000), (QStringList{"1", "2", "3", "4…"}));
    ClampedText shortText(QStringLiteral("Привет"), font, Qt::black, 4);
    EXPECT_EQ(shortText.linesAt(1000), QStringList{"Привет"});
    // 1200 characters without a line break, so the lines come from wrapping at 300 pixels and not
    // from breaks in the text as above.
    ClampedText longText(QString(QStringLiteral("слово ")).repeated(200), font, Qt::black, 4);
    const QStringList lines = longText.linesAt(300);
    ASSERT_EQ(lines.size(), 4);
    EXPECT_TRUE(lines.last().endsWith(QStringLiteral("…")));
    // The height asked for matches the lines drawn: four, not the number the whole text would
    // need.
    EXPECT_EQ(longText.heightForWidth(300), QFontMetrics(font).lineSpacing() * 4);
}

TEST_F(RobotViewTest, ListsBuildTheirRowsOnlyWhileTheirTabIsShown)
{
    open();
    EXPECT_EQ(view->store().tab(), Tab::cases);
    EXPECT_EQ(view->casesPane()->rowCount(), 2);
    EXPECT_EQ(view->latePane()->cardCount(), 0);
    EXPECT_EQ(view->logPane()->rowCount(), 0);
    // Baseline for the round trip through the other tabs: rows left behind by any of them would
    // raise the count at the end.
    const int widgetsOnCases = int(view->findChildren<QWidget *>().size());

    view->store().setTab(Tab::late);
    EXPECT_EQ(view->latePane()->cardCount(), 2);
    EXPECT_EQ(view->casesPane()->rowCount(), 0);
    view->store().setTab(Tab::log);
    EXPECT_EQ(view->logPane()->rowCount(), 1);
    EXPECT_EQ(view->latePane()->cardCount(), 0);
    view->store().setTab(Tab::cases);
    // Objects dropped with deleteLater() remain children until their deletion event is delivered.
    // The test body does not return to an event loop, so it sends those events itself before
    // counting.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(view->casesPane()->rowCount(), 2);
    EXPECT_EQ(view->logPane()->rowCount(), 0);
    EXPECT_EQ(int(view->findChildren<QWidget *>().size()), widgetsOnCases);

    // Data arriving for a tab not shown is built when it is shown.
    ts.stub().on("GET", kBase + "log", StubReply::json(R"({"logs":[{"action":"a"},{"action":"b"}]})"));
    view->store().startReload();
    // The log held one entry before, so a size of 2 shows that the new reply has reached the
    // store. The pane must still have no rows at that moment.
    ASSERT_TRUE(spinUntil([&] { return view->store().logs().size() == 2 && !view->store().loading(); }));
    EXPECT_EQ(view->logPane()->rowCount(), 0);
    view->store().setTab(Tab::log);
    EXPECT_EQ(view->logPane()->rowCount(), 2);
}

// Two thousand cases: only the rows near the visible part of the page have
// widgets, the page is as tall as all of them, and the end of the page shows
// the last case in full, laid out as it is when built alone.
TEST_F(RobotViewTest, ManyCasesBuildOnlyTheRowsNearTheVisiblePart)
{
    constexpr int kCases = 2000;
    QJsonArray cases;
    // Phone and deal number vary independently, giving all four row shapes: case 0 has a deal
    // only, case 1 a phone only, case 3 neither and case 4 both. Rows of one shape would hide a
    // mistake in measuring.
    for (int i = 0; i < kCases; ++i) {
        QJsonObject c{{"name", QStringLiteral("Клиент %1").arg(i)}, {"paymentStatus", "paid"}};
        if (i % 3 != 0)
            c.insert("phone", QStringLiteral("+7900%1").arg(i, 7, 10, QLatin1Char('0')));
        if (i % 4 == 0)
            c.insert("dealNumbers", QJsonArray{QStringLiteral("D-%1").arg(i)});
        cases.append(c);
    }
    ts.stub().on("GET", kBase + "cases", StubReply::json(QJsonDocument(cases).toJson(QJsonDocument::Compact)));
    open();
    QApplication::processEvents();
    ASSERT_EQ(view->casesPane()->rowCount(), kCases);
    // Counts real row widgets, unlike rowCount(), which counts the cases whether built or not. The
    // limits of 3 and 40 are loose because the number depends on the height of the window and of
    // the rows.
    const auto built = [&] { return int(view->casesPane()->findChildren<CaseRowView *>().size()); };
    EXPECT_GT(built(), 3);
    EXPECT_LT(built(), 40);

    auto *scroll = view->findChild<QScrollArea *>();
    ASSERT_NE(scroll, nullptr);
    // Rows of every shape, measured before they are seen: the page is as tall as all rows.
    Ui::LazyRows *rows = view->casesPane()->rows();
    // The bottom edge of the last row, taken while that row has no widget, so it rests on measured
    // heights.
    const int expectedHeight = rows->rowTop(kCases - 1) + rows->rowHeight(kCases - 1);
    EXPECT_EQ(rows->height(), expectedHeight);

    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    QApplication::processEvents();
    // Rows that were scrolled away may still await deletion and would be counted by built().
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_LT(built(), 40);
    // If the rows built at the end were taller than measured, the page would grow and the old
    // maximum would no longer be its end.
    EXPECT_EQ(scroll->verticalScrollBar()->value(), scroll->verticalScrollBar()->maximum());
    const CaseRowView *last = nullptr;
    // Looked up by name, so that the widget is shown to carry the data of case 1999 and not merely
    // to stand in its place.
    for (const CaseRowView *row : view->casesPane()->findChildren<CaseRowView *>())
        if (row->row().name == QStringLiteral("Клиент %1").arg(kCases - 1))
            last = row;
    ASSERT_NE(last, nullptr);
    EXPECT_TRUE(last->isVisible());
    const QRect inViewport(last->mapTo(scroll->viewport(), QPoint(0, 0)), last->size());
    EXPECT_TRUE(scroll->viewport()->rect().contains(inViewport)) << inViewport.y() << " " << inViewport.height();
    EXPECT_EQ(last->height(), last->sizeHint().height());
    EXPECT_EQ(rows->height(), expectedHeight); // no row turned out taller or shorter than measured

    // Every built row sits where the column says, none overlapping.
    for (int i = 0; i < kCases; ++i)
        if (QWidget *w = rows->widgetAt(i)) {
            // widgetAt() gives null for a row that is not built, so the loop runs over all indices
            // but checks only the built ones.
            EXPECT_EQ(w->y(), rows->rowTop(i)) << i;
            EXPECT_EQ(w->height(), rows->rowHeight(i)) << i;
        }

    // Back at the top the first case is built again; the list's scroll comes back.
    scroll->verticalScrollBar()->setValue(0);
    QApplication::processEvents();
    ASSERT_NE(rows->widgetAt(0), nullptr);
    EXPECT_EQ(static_cast<CaseRowView *>(rows->widgetAt(0))->row().name, QStringLiteral("Клиент 0"));
    EXPECT_EQ(rows->widgetAt(kCases - 1), nullptr);
}

// The log's rows too: two thousand entries, a page of row widgets.
TEST_F(RobotViewTest, LongLogBuildsOnlyTheRowsNearTheVisiblePart)
{
    QJsonArray logs;
    // Every fifth entry has a long title, 400 of the 2000, so a single height used for every row
    // would give a wrong page height.
    for (int i = 0; i < 2000; ++i)
        logs.append(QJsonObject{{"action", i % 5 == 0 ? QStringLiteral("действие с длинным названием, в две строки") : QStringLiteral("a")}});
    ts.stub().on("GET", kBase + "log", StubReply::json(QJsonDocument(QJsonObject{{"logs", logs}}).toJson(QJsonDocument::Compact)));
    open();
    view->store().setTab(Tab::log);
    QApplication::processEvents();
    EXPECT_EQ(view->logPane()->rowCount(), 2000);
    // The rows are counted through their labels. The limits work out to more than 20 and fewer
    // than 240 labels, far below what 2000 entries would need.
    const auto labels = [&] { return int(view->logPane()->findChildren<QLabel *>().size()); };
    EXPECT_GT(labels(), 4 * 5);
    EXPECT_LT(labels(), 4 * 60);

    auto *scroll = view->findChild<QScrollArea *>();
    ASSERT_NE(scroll, nullptr);
    const int pageHeight = scroll->widget()->height();
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_LT(labels(), 4 * 60);
    EXPECT_EQ(scroll->widget()->height(), pageHeight); // every row as tall as measured before it was seen
}

// Leaving the section and coming back: the page, hidden meanwhile, is still
// at the same case deep in a long list, with the rows there built.
TEST_F(RobotViewTest, ScrollDeepInTheCasesStaysWhileThePageIsHidden)
{
    QJsonArray cases;
    for (int i = 0; i < 2000; ++i)
        cases.append(QJsonObject{{"name", QStringLiteral("Клиент %1").arg(i)}, {"phone", "+79001234567"}});
    ts.stub().on("GET", kBase + "cases", StubReply::json(QJsonDocument(cases).toJson(QJsonDocument::Compact)));
    open();
    auto *scroll = view->findChild<QScrollArea *>();
    ASSERT_NE(scroll, nullptr);
    // A scroll bar clamps values beyond its maximum, so the check that 60000 was kept also proves
    // that the page is long enough for this test.
    scroll->verticalScrollBar()->setValue(60000);
    QApplication::processEvents();
    const int value = scroll->verticalScrollBar()->value();
    ASSERT_EQ(value, 60000);
    view->hide();
    QApplication::processEvents();
    view->show();
    ASSERT_TRUE(spinUntil([&] { return scroll->verticalScrollBar()->value() == value; }));
    QApplication::processEvents();
    Ui::LazyRows *rows = view->casesPane()->rows();
    // Turns the page's scroll value into a position within the list. If the list began 500 pixels
    // down the page, 60000 would become 59500.
    const int inRows = value - rows->mapTo(scroll->widget(), QPoint(0, 0)).y();
    int seen = -1;
    // Finds the first row whose bottom edge lies below the top of the viewport, which is the
    // topmost row at least partly in view. The loop stops at the first match.
    for (int i = 0; i < rows->count() && seen < 0; ++i)
        if (rows->rowTop(i) + rows->rowHeight(i) > inRows)
            seen = i;
    ASSERT_GT(seen, 100);
    // The right scroll value is not enough: the place could be blank if the rows there were not
    // built again after the page was shown.
    ASSERT_NE(rows->widgetAt(seen), nullptr);
    EXPECT_EQ(static_cast<CaseRowView *>(rows->widgetAt(seen))->row().name, QStringLiteral("Клиент %1").arg(seen));
    EXPECT_LT(rows->builtCount(), 40);
}

// Two thousand proposals: a few cards built; the last one, reached by
// scrolling, sends its own decision; Tab goes down the cards in order, and
// the scroll follows it to cards not built before.
TEST_F(RobotViewTest, ManyProposalsBuildOnlyTheCardsNearTheVisiblePartAndKeepTheirButtons)
{
    constexpr int kDrafts = 2000;
    QJsonArray drafts;
    for (int i = 0; i < kDrafts; ++i) {
        QJsonObject d{{"id", QStringLiteral("d%1").arg(i)}, {"name", QStringLiteral("Клиент %1").arg(i)}};
        // Gives cards of three heights: no text for multiples of 3, 200 words for the other
        // multiples of 7, and five words for the rest. So draft 0 has none, draft 1 has five,
        // draft 7 has 200 and draft 21 has none.
        if (i % 3 != 0)
            d.insert("text", QString(QStringLiteral("слово ")).repeated(i % 7 == 0 ? 200 : 5));
        drafts.append(d);
    }
    ts.stub().on("GET", kBase + "late-drafts", StubReply::json(QJsonDocument(drafts).toJson(QJsonDocument::Compact)));
    ts.stub().on("POST", kBase + "late-drafts/d1999/skip", StubReply::json("{}"));
    open();
    view->store().setTab(Tab::late);
    QApplication::processEvents();
    LatePane *late = view->latePane();
    const auto built = [&] { return int(late->findChildren<QPushButton *>(QStringLiteral("send")).size()); };
    ASSERT_EQ(late->cardCount(), kDrafts);
    EXPECT_GT(built(), 3);
    EXPECT_LT(built(), 40);

    // Tab from the first card's buttons walks the cards in order.
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get(), TestSupport::deadlineMs()));
    late->skipButton(0)->setFocus(Qt::OtherFocusReason);
    QStringList order;
    // The focused button is noted before each press, so the list starts with the skip button of
    // card 0. Events are processed after each press to let the list build the cards ahead before
    // the next Tab looks for them.
    for (int i = 0; i < 60; ++i) {
        QWidget *focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        order << focus->objectName();
        QTest::keyClick(focus, Qt::Key_Tab);
        QApplication::processEvents();
    }
    for (int i = 0; i < 60; ++i)
        EXPECT_EQ(order[i], i % 2 == 0 ? QStringLiteral("skip") : QStringLiteral("send")) << i;
    int focused = -1;
    for (int i = 0; i < kDrafts; ++i)
        if (QWidget *card = late->cards()->widgetAt(i); card && card->isAncestorOf(QApplication::focusWidget()))
            focused = i;
    // Each card takes two presses, so 60 presses from the skip button of card 0 end on card 30.
    EXPECT_EQ(focused, 30);
    EXPECT_EQ(late->cards()->widgetAt(0), nullptr); // scrolled past with the focus
    EXPECT_LT(built(), 40);

    auto *scroll = view->findChild<QScrollArea *>();
    ASSERT_NE(scroll, nullptr);
    const int pageHeight = scroll->widget()->height();
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_LT(built(), 40);
    EXPECT_EQ(scroll->widget()->height(), pageHeight); // every card as tall as measured before it was seen
    QPushButton *skip = late->skipButton(kDrafts - 1);
    ASSERT_NE(skip, nullptr);
    EXPECT_TRUE(skip->isEnabled());
    const QRect inViewport(skip->mapTo(scroll->viewport(), QPoint(0, 0)), skip->size());
    EXPECT_TRUE(scroll->viewport()->rect().contains(inViewport));
    QTest::mouseClick(skip, Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return !view->store().isDeciding(QStringLiteral("d1999")) && !view->store().loading(); }));
    // The request must carry the last card's own id; a card showing one draft but acting for
    // another would post elsewhere.
    EXPECT_EQ(ts.stub().requestsTo(kBase + "late-drafts/d1999/skip").size(), 1);
}

// The six figures stand in one row, sharing the width equally, wherever one
// row gives every tile room for its content; only a narrower page stacks them
// in rows of equal length. Every tile keeps room for its whole value.
TEST_F(RobotViewTest, TheFiguresStandInOneRowWhereverTheyFit)
{
    ts.stub().on("GET", kBase + "stats",
                 StubReply::json(R"({"total":12345,"sent":812,"responded":96,"paid":41,"escalated":7,"failed":3})"));
    Nav::MemoryDefaults defaults;
    struct Case {
        // Window size and the number of rows the six tiles should take in it: one row of six, or
        // two rows of three.
        QSize window;
        int rows;
    } cases[] = {
        {{1280, 800}, 1},
        {{1024, 700}, 1},
        {{480, 360}, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1×%2").arg(c.window.width()).arg(c.window.height()).toStdString());
        auto window = shownDashboard(ts.session(), defaults, c.window);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get(), TestSupport::deadlineMs()));
        window->setSection(Nav::Section::robots);
        auto *robot = qobject_cast<RobotView *>(window->sectionWidget(Nav::Section::robots));
        ASSERT_TRUE(robot);
        // Waits for the real figure before measuring, because the room a tile needs is judged with
        // its value in place.
        ASSERT_TRUE(spinUntil([&] { return robot->kpiRow()->tiles().first()->valueText() == QStringLiteral("12345"); }));
        waitUntilIdle();
        QApplication::processEvents();
        const QList<KpiTile *> tiles = robot->kpiRow()->tiles();
        ASSERT_EQ(tiles.size(), 6);
        // Tiles in one row share the same y, so the number of distinct values is the number of
        // rows.
        QSet<int> tops;
        QSet<int> widths;
        for (const KpiTile *tile : tiles) {
            tops.insert(tile->y());
            widths.insert(tile->width());
            EXPECT_GE(tile->width(), tile->leastWidth()) << tile->title().toStdString();
        }
        EXPECT_EQ(int(tops.size()), c.rows) << "row width " << robot->kpiRow()->width();
        // A width that does not divide by six leaves tiles a pixel apart: gaps aside, 1000 pixels
        // give tiles of 166 and 167.
        EXPECT_LE(int(widths.size()), 2) << "the tiles share the width equally"; // a pixel of rounding
        if (c.rows == 1) {
            const int row = robot->kpiRow()->width();
            // Two distinct widths could still be far apart, so the difference itself is limited to
            // one pixel.
            EXPECT_LE(*std::max_element(widths.begin(), widths.end()) - *std::min_element(widths.begin(), widths.end()), 1);
            // QRect::right() is x + width - 1, so a tile reaching the very edge of a 1000 pixel
            // row gives 999. The limit of 998 allows one pixel of rounding.
            EXPECT_GE(tiles.last()->geometry().right(), row - 2);
        }
    }
}
