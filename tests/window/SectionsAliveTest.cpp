// Every section once shown lives as long as the window: left for any number
// of other sections and for any time, it comes back as the same widget, with
// its rows, filter, scroll and selection, and without loading again.
#include "Await.h"
#include "TestSession.h"
#include "robot/RobotPanes.h"
#include "robot/RobotStore.h"
#include "robot/RobotView.h"
#include "window/DashboardView.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <QStringListModel>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <array>
#include <gtest/gtest.h>

using namespace Window;
using namespace TestSupport;

namespace {

// Walks the window through its sections and checks that pages left behind are neither deleted nor
// built again. The robots section runs its real page against stubbed server replies, which shows
// that it does not load twice; the others walked through, and the clients section, get a simple
// list page whose builds are counted. A test shows a section, notes its state, calls
// visitTheOthers() and compares after returning.
const QByteArray kRobotBase = "/api/crm/lead-follow-up/";

// A page with what most sections have: a filter field over a long list.
class FilterPage : public QWidget {
public:
    // Typing "1" leaves 157 of the 400 rows, so the filtered list is still long enough to scroll.
    explicit FilterPage(QWidget *parent) : QWidget(parent)
    {
        QStringList rows;
        for (int i = 0; i < 400; ++i)
            rows << QStringLiteral("Строка %1").arg(i);
        auto *source = new QStringListModel(rows, this);
        proxy = new QSortFilterProxyModel(this);
        proxy->setSourceModel(source);
        filter = new QLineEdit(this);
        list = new QListView(this);
        list->setModel(proxy);
        list->setSelectionMode(QAbstractItemView::ExtendedSelection);
        // Sent for typing only, so the tests filter with key clicks and not with setText().
        connect(filter, &QLineEdit::textEdited, proxy, &QSortFilterProxyModel::setFilterFixedString);
        auto *layout = new QVBoxLayout(this);
        layout->addWidget(filter);
        layout->addWidget(list);
    }

    // Sorted, because the selection model gives its indexes in no promised order.
    QStringList selectedTexts() const
    {
        QStringList out;
        for (const QModelIndex &index : list->selectionModel()->selectedIndexes())
            out << index.data().toString();
        out.sort();
        return out;
    }

    QSortFilterProxyModel *proxy;
    QLineEdit *filter;
    QListView *list;
};

// The robots section is left out of the replaced ones on purpose: its test needs the registered
// page and its store.
class SectionsAlive : public ::testing::Test {
protected:
    // Six light sections to walk through, more than any bound on kept pages.
    static constexpr std::array kOthers{Section::atlas,   Section::funnel,      Section::courses,
                                        Section::more,    Section::assignments, Section::individual};

    void SetUp() override
    {
        auto &stub = ts.stub();
        QJsonArray cases;
        // The 300 cases here are the row count the robots test waits for.
        for (int i = 0; i < 300; ++i)
            cases.append(QJsonObject{{"name", QStringLiteral("Клиент %1").arg(i)}, {"phone", "+79001234567"}});
        // Set before the view exists, so the reply is ready whenever a page first asks for it.
        stub.on("GET", kRobotBase + "cases", StubReply::json(QJsonDocument(cases).toJson(QJsonDocument::Compact)));

        Nav::SectionRegistry &registry = Nav::SectionRegistry::shared();
        QList<Section> faked(kOthers.begin(), kOthers.end());
        faked << Section::clients;
        for (Section s : faked) {
            // The registry outlives the test, so the factory in place is remembered for TearDown.
            saved.insert(s, registry.sectionFactory(s));
            registry.registerSection(s, [this, s](const Nav::SectionContext &c) -> QWidget * {
                // Counts builds, which tells a page that was kept from one that was replaced by an
                // equal one.
                ++built[s];
                return new FilterPage(c.parent);
            });
        }
        DashboardOptions options;
        options.defaults = &defaults;
        view = std::make_unique<DashboardView>(session, options);
        view->resize(1280, 800);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get(), TestSupport::deadlineMs()));
    }

    // Pages go first, while the fixture they count into still exists; then the shared registry
    // gets its factories back, so later tests in the process do not call into a dead fixture.
    void TearDown() override
    {
        view.reset();
        for (auto it = saved.cbegin(); it != saved.cend(); ++it)
            Nav::SectionRegistry::shared().registerSection(it.key(), it.value());
    }

    // Walks through every other section, then lets the event loop run past
    // any timer a hidden page might be waiting on.
    void visitTheOthers()
    {
        for (Section s : kOthers) {
            view->setSection(s);
            // Each section gets a turn of the event loop, so it is really shown and the one before
            // it really hidden.
            QApplication::processEvents();
        }
        // A page dropped with deleteLater() would otherwise linger and look alive. Delivering the
        // deletion here makes a QPointer to it turn null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
    }

    TestSession ts;
    Session &session = ts.session();
    MemoryDefaults defaults;
    QHash<Section, Nav::SectionFactory> saved;
    std::unique_ptr<DashboardView> view;
    QHash<Section, int> built;
};

} // namespace

TEST_F(SectionsAlive, ARealSectionLeftForSixOthersIsTheSameWidgetWithItsRowsAndLoadsNothingAgain)
{
    view->setSection(Section::robots);
    QPointer<QWidget> robots = view->sectionWidget(Section::robots);
    ASSERT_TRUE(robots);
    auto *console = dynamic_cast<Robot::RobotView *>(robots.data());
    ASSERT_NE(console, nullptr);
    // Waits for the rows and for the end of loading, so that the number of calls read next is
    // final.
    ASSERT_TRUE(spinUntil([&] { return console->casesPane()->rowCount() == 300 && !console->store().loading(); }));
    const int caseLoads = ts.calls(kRobotBase + "cases");
    ASSERT_EQ(caseLoads, 1);

    visitTheOthers();
    // Six others were visited, and none of them may have pushed out an earlier one.
    for (Section s : kOthers)
        EXPECT_NE(view->sectionWidget(s), nullptr) << qPrintable(sectionId(s));
    // Fatal, because console points to the same widget and is used below.
    ASSERT_TRUE(robots) << "a hidden section's page was dropped";

    view->setSection(Section::robots);
    EXPECT_EQ(view->sectionWidget(Section::robots), robots.data());
    EXPECT_EQ(console->casesPane()->rowCount(), 300);
    // Still one call: coming back shows the rows already there.
    EXPECT_EQ(ts.calls(kRobotBase + "cases"), caseLoads);
}

TEST_F(SectionsAlive, ReturningShowsTheSameFilterScrollAndSelection)
{
    view->setSection(Section::clients);
    QPointer<FilterPage> page = dynamic_cast<FilterPage *>(view->sectionWidget(Section::clients));
    ASSERT_TRUE(page);
    QTest::keyClicks(page->filter, QStringLiteral("1"));
    const int filtered = page->proxy->rowCount();
    ASSERT_LT(filtered, 400);
    QApplication::processEvents();
    QScrollBar *bar = page->list->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 40);
    bar->setValue(bar->maximum() / 2);
    const int scroll = bar->value();
    QItemSelection chosen;
    // Row numbers of the filtered list: 7 is "Строка 16" and 9 is "Строка 18".
    chosen.select(page->proxy->index(7, 0), page->proxy->index(7, 0));
    chosen.select(page->proxy->index(9, 0), page->proxy->index(9, 0));
    page->list->selectionModel()->select(chosen, QItemSelectionModel::ClearAndSelect);
    const QStringList selected = page->selectedTexts();

    visitTheOthers();
    view->setSection(Section::clients);
    ASSERT_TRUE(page);
    // The text, rows and selection could match on a rebuilt page too; the same pointer and a build
    // count of 1 rule that out.
    EXPECT_EQ(view->sectionWidget(Section::clients), page.data());
    EXPECT_EQ(built.value(Section::clients), 1);
    EXPECT_EQ(page->filter->text(), QStringLiteral("1"));
    EXPECT_EQ(page->proxy->rowCount(), filtered);
    // Read without waiting, since a page that was only hidden has kept its scroll range.
    EXPECT_EQ(page->list->verticalScrollBar()->value(), scroll);
    EXPECT_EQ(page->selectedTexts(), selected);
}

TEST_F(SectionsAlive, EverySectionShownStaysBuiltWhileTheWindowLives)
{
    for (Section s : Window::allSections)
        view->setSection(s);
    // Shows the six others a second time, so a page dropped in the first round would be built
    // again and counted as 2.
    visitTheOthers();
    for (Section s : Window::allSections)
        EXPECT_NE(view->sectionWidget(s), nullptr) << qPrintable(sectionId(s));
    // Only replaced sections have a build count; the real pages are checked for presence above.
    for (Section s : kOthers)
        EXPECT_EQ(built.value(s), 1) << qPrintable(sectionId(s));
}
