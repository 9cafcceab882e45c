// A section left for a while drops its page and, shown again, looks as it
// did: the same filter, scroll position and selection.
#include "ManualScheduler.h"
#include "TestSession.h"
#include "base/BusyAction.h"
#include "window/DashboardView.h"

#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <QStringListModel>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace Window;
using namespace TestSupport;

namespace {

// A page with what most sections have: a filter field over a long list.
class FilterPage : public QWidget {
public:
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
        connect(filter, &QLineEdit::textEdited, proxy, &QSortFilterProxyModel::setFilterFixedString);
        auto *layout = new QVBoxLayout(this);
        layout->addWidget(filter);
        layout->addWidget(list);
        busy = new Lumera::BusyAction(this);
    }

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
    Lumera::BusyAction *busy;
};

class SectionRelease : public ::testing::Test {
protected:
    static constexpr Section kSection = Section::robots;
    static constexpr int kDelayMs = 5000;

    void SetUp() override
    {
        Nav::SectionRegistry &registry = Nav::SectionRegistry::shared();
        saved = registry.sectionFactory(kSection);
        registry.registerSection(kSection, [this](const Nav::SectionContext &c) -> QWidget * {
            ++built;
            return new FilterPage(c.parent);
        });
        DashboardOptions options;
        options.defaults = &defaults;
        view = std::make_unique<DashboardView>(session, options);
        view->setSectionRelease(&clock, kDelayMs);
        view->resize(1280, 800);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    }

    void TearDown() override
    {
        view.reset();
        Nav::SectionRegistry::shared().registerSection(kSection, saved);
    }

    FilterPage *page() const { return dynamic_cast<FilterPage *>(view->sectionWidget(kSection)); }

    // Moves the clock and lets the dropped page go.
    void advance(int ms)
    {
        clock.advance(ms);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

    ManualScheduler clock;
    TestSession ts;
    Session &session = ts.session();
    MemoryDefaults defaults;
    Nav::SectionFactory saved;
    std::unique_ptr<DashboardView> view;
    int built = 0;
};

} // namespace

TEST_F(SectionRelease, ReturningAfterThePageWasDroppedShowsTheSameFilterScrollAndSelection)
{
    view->setSection(kSection);
    FilterPage *first = page();
    ASSERT_NE(first, nullptr);
    QTest::keyClicks(first->filter, QStringLiteral("1"));
    ASSERT_LT(first->proxy->rowCount(), 400);
    ASSERT_GT(first->proxy->rowCount(), 100);
    const int filtered = first->proxy->rowCount();
    QApplication::processEvents();
    QScrollBar *bar = first->list->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 40);
    bar->setValue(bar->maximum() / 2);
    const int scroll = bar->value();
    QItemSelection chosen;
    chosen.select(first->proxy->index(7, 0), first->proxy->index(7, 0));
    chosen.select(first->proxy->index(9, 0), first->proxy->index(9, 0));
    first->list->selectionModel()->select(chosen, QItemSelectionModel::ClearAndSelect);
    const QStringList selected = first->selectedTexts();
    ASSERT_EQ(selected.size(), 2);

    QPointer<QWidget> gone = first;
    view->setSection(Section::atlas);
    advance(kDelayMs - 1);
    EXPECT_TRUE(gone) << "dropped before its time";
    advance(1);
    EXPECT_FALSE(gone) << "kept after its time";
    EXPECT_EQ(view->sectionWidget(kSection), nullptr);

    view->setSection(kSection);
    FilterPage *again = page();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(built, 2);
    EXPECT_EQ(again->filter->text(), QStringLiteral("1"));
    EXPECT_EQ(again->proxy->rowCount(), filtered); // the filter ran again
    EXPECT_TRUE(QTest::qWaitFor([&] { return again->list->verticalScrollBar()->value() == scroll; }, 5000))
        << again->list->verticalScrollBar()->value() << " instead of " << scroll;
    EXPECT_EQ(again->selectedTexts(), selected);
    EXPECT_FALSE(view->state().released.contains(kSection));

    // Shown, the page stays however long.
    advance(10 * kDelayMs);
    EXPECT_EQ(page(), again);
}

TEST_F(SectionRelease, APageWithAWriteUnderWayStaysUntilItEnds)
{
    view->setSection(kSection);
    QPointer<FilterPage> first = page();
    ASSERT_TRUE(first);
    auto ticket = first->busy->begin();
    view->setSection(Section::atlas);
    advance(3 * kDelayMs);
    EXPECT_TRUE(first);
    ticket.release();
    advance(kDelayMs);
    EXPECT_FALSE(first);
}

TEST_F(SectionRelease, TheInboxKeepsItsPage)
{
    view->setSection(Section::inbox);
    QPointer<QWidget> inbox = view->sectionWidget(Section::inbox);
    ASSERT_TRUE(inbox);
    view->setSection(Section::atlas);
    advance(10 * kDelayMs);
    EXPECT_TRUE(inbox);
    EXPECT_EQ(view->sectionWidget(Section::inbox), inbox.data());
}
