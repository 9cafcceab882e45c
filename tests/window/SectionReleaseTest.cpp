// A section left for a while drops its page and, shown again, looks as it
// did: the same filter, scroll position and selection.
#include "ManualScheduler.h"
#include "Await.h"
#include "TestSession.h"
#include "base/BusyAction.h"
#include "window/DashboardView.h"

#include <QHash>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QScrollBar>
#include <QSet>
#include <QSortFilterProxyModel>
#include <QStringListModel>
#include <QTest>
#include <QVBoxLayout>
#include <array>
#include <gtest/gtest.h>

using namespace Window;
using namespace TestSupport;

namespace {

// A page with what most sections have: a filter field over a long list.
class FilterPage : public QWidget {
public:
    // Rows are numbered 0 to 399. Typing "1" leaves the 157 whose number contains that digit: 100
    // from 100 to 199 and 19 from each of the other three hundreds.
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
        // textEdited is sent for typing but not for setText(), so putting the text back with
        // setText() alone would leave all 400 rows in view.
        connect(filter, &QLineEdit::textEdited, proxy, &QSortFilterProxyModel::setFilterFixedString);
        auto *layout = new QVBoxLayout(this);
        layout->addWidget(filter);
        layout->addWidget(list);
        busy = new Lumera::BusyAction(this);
    }

    // Texts, not indexes, because an index belongs to the model of one page and means nothing on a
    // rebuilt one. They are sorted since the selection model promises no order.
    QStringList selectedTexts() const
    {
        QStringList out;
        for (const QModelIndex &index : list->selectionModel()->selectedIndexes())
            out << index.data().toString();
        out.sort();
        return out;
    }

    // All four objects are children of the page and are deleted with it.
    QSortFilterProxyModel *proxy;
    QLineEdit *filter;
    QListView *list;
    Lumera::BusyAction *busy;
};

// What the user set on a page: the filter, the scroll position, the selection.
struct Marks {
    QString filter;
    // The row count after filtering, not that of the source list.
    int rows = 0;
    int scroll = 0;
    QStringList selected;
};

// The filter goes first, because the scroll range and the row numbers 7 and 9 both refer to the
// filtered list. With "1" typed, these rows are "Строка 16" and "Строка 18".
Marks markPage(FilterPage *page)
{
    QTest::keyClicks(page->filter, QStringLiteral("1"));
    // Lets the list lay out its filtered rows, so the scroll bar's maximum is up to date before
    // half of it is taken.
    QApplication::processEvents();
    QScrollBar *bar = page->list->verticalScrollBar();
    EXPECT_GT(bar->maximum(), 40);
    bar->setValue(bar->maximum() / 2);
    QItemSelection chosen;
    chosen.select(page->proxy->index(7, 0), page->proxy->index(7, 0));
    chosen.select(page->proxy->index(9, 0), page->proxy->index(9, 0));
    page->list->selectionModel()->select(chosen, QItemSelectionModel::ClearAndSelect);
    return Marks{page->filter->text(), page->proxy->rowCount(), bar->value(), page->selectedTexts()};
}

// Text, rows and selection must match at once. The scroll position gets time, since a new list can
// scroll only after layout has given its bar a range.
void expectMarks(FilterPage *page, const Marks &marks)
{
    EXPECT_EQ(page->filter->text(), marks.filter);
    EXPECT_EQ(page->proxy->rowCount(), marks.rows); // the filter ran again
    EXPECT_TRUE(TestSupport::spinUntil([&] { return page->list->verticalScrollBar()->value() == marks.scroll; }))
        << page->list->verticalScrollBar()->value() << " instead of " << marks.scroll;
    EXPECT_EQ(page->selectedTexts(), marks.selected);
}

// Replaces the factories of five sections with ones that build a FilterPage and count their calls,
// and runs the view's release delay on a clock moved by hand.
class SectionRelease : public ::testing::Test {
protected:
    static constexpr Section kSection = Section::robots;
    // Sections with light pages to walk through.
    static constexpr std::array kOthers{Section::atlas, Section::funnel, Section::courses, Section::more};
    // Counted on the manual clock, so the tests do not wait for real seconds.
    static constexpr int kDelayMs = 5000;

    void SetUp() override
    {
        Nav::SectionRegistry &registry = Nav::SectionRegistry::shared();
        QList<Section> faked{kSection};
        for (Section s : kOthers)
            faked << s;
        for (Section s : faked) {
            // The registry is shared by the whole process, so the present factory is kept first
            // and put back in TearDown. The replacement captures this fixture and must not stay
            // registered after it.
            saved.insert(s, registry.sectionFactory(s));
            registry.registerSection(s, [this, s](const Nav::SectionContext &c) -> QWidget * {
                ++built[s];
                return new FilterPage(c.parent);
            });
        }
        DashboardOptions options;
        options.defaults = &defaults;
        view = std::make_unique<DashboardView>(session, options);
        // From here on a page left behind comes due when advance() moves the clock, not when real
        // time passes.
        view->setSectionRelease(&clock, kDelayMs);
        view->resize(1280, 800);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    }

    // The view goes before the factories are restored and before the members it was given: the
    // session, the defaults and the clock.
    void TearDown() override
    {
        view.reset();
        for (auto it = saved.cbegin(); it != saved.cend(); ++it)
            Nav::SectionRegistry::shared().registerSection(it.key(), it.value());
    }

    // Null both when the section has no page at the moment and when its page is not a FilterPage.
    FilterPage *page() const { return dynamic_cast<FilterPage *>(view->sectionWidget(kSection)); }

    // Moves the clock and lets the dropped page go.
    void advance(int ms)
    {
        clock.advance(ms);
        // A widget dropped with deleteLater() goes only when its DeferredDelete event is
        // delivered, which processEvents() does not do when called outside a running event loop.
        // So advance(0) is useful too: it clears dropped pages without moving the clock.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

    // Declared ahead of view, like the session and defaults below, so that it is destroyed after
    // it.
    ManualScheduler clock;
    TestSession ts;
    Session &session = ts.session();
    MemoryDefaults defaults;
    QHash<Section, Nav::SectionFactory> saved;
    std::unique_ptr<DashboardView> view;
    // Factory calls per section: 1 after the first showing, 2 once a dropped page has been built
    // anew.
    QHash<Section, int> built;

    // Relies on sectionWidget() returning null for a section without a page, so asking does not
    // build one.
    QSet<Section> builtSections() const
    {
        QSet<Section> out;
        for (Section s : Window::allSections)
            if (view->sectionWidget(s))
                out.insert(s);
        return out;
    }
};

} // namespace

TEST_F(SectionRelease, ReturningAfterThePageWasDroppedShowsTheSameFilterScrollAndSelection)
{
    view->setSection(kSection);
    FilterPage *first = page();
    ASSERT_NE(first, nullptr);
    QTest::keyClicks(first->filter, QStringLiteral("1"));
    ASSERT_LT(first->proxy->rowCount(), 400);
    // 157 rows are left, enough for the list to scroll and for rows 7 and 9 to exist.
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

    // QPointer turns null when the widget is deleted, which shows the drop without touching the
    // old page.
    QPointer<QWidget> gone = first;
    view->setSection(Section::atlas);
    // Pins the exact moment: at 4999 ms the page is still there, at 5000 ms it is gone.
    advance(kDelayMs - 1);
    EXPECT_TRUE(gone) << "dropped before its time";
    advance(1);
    EXPECT_FALSE(gone) << "kept after its time";
    EXPECT_EQ(view->sectionWidget(kSection), nullptr);

    view->setSection(kSection);
    FilterPage *again = page();
    ASSERT_NE(again, nullptr);
    // One build for the first showing and one for this return.
    EXPECT_EQ(built.value(kSection), 2);
    EXPECT_EQ(again->filter->text(), QStringLiteral("1"));
    EXPECT_EQ(again->proxy->rowCount(), filtered); // the filter ran again
    EXPECT_TRUE(TestSupport::spinUntil([&] { return again->list->verticalScrollBar()->value() == scroll; }))
        << again->list->verticalScrollBar()->value() << " instead of " << scroll;
    EXPECT_EQ(again->selectedTexts(), selected);
    // The record kept for a released section is taken out once its page is back.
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
    // The ticket marks the page as busy for as long as it is held.
    auto ticket = first->busy->begin();
    view->setSection(Section::atlas);
    advance(3 * kDelayMs);
    EXPECT_TRUE(first);
    ticket.release();
    // Allows a full delay after the release; the test does not fix how soon within it the page
    // goes.
    advance(kDelayMs);
    EXPECT_FALSE(first);
}

TEST_F(SectionRelease, TheInboxKeepsItsPage)
{
    view->setSection(Section::inbox);
    QPointer<QWidget> inbox = view->sectionWidget(Section::inbox);
    ASSERT_TRUE(inbox);
    view->setSection(Section::atlas);
    // Ten times the delay that drops other pages. The inbox is not among the replaced sections, so
    // this is its registered page.
    advance(10 * kDelayMs);
    EXPECT_TRUE(inbox);
    EXPECT_EQ(view->sectionWidget(Section::inbox), inbox.data());
}

TEST_F(SectionRelease, OnlyTheLatestShownSectionsKeepTheirPagesAndAnOlderOneComesBackAsItWas)
{
    // Keeps kOthers[i] in range in the loop below, whatever the bound is set to within this limit.
    static_assert(DashboardView::kBuiltSectionsKept < int(kOthers.size()));
    view->setSection(kSection);
    const Marks marks = markPage(page());
    QPointer<QWidget> gone = page();
    // The inbox keeps its page whatever the count.
    view->setSection(Section::inbox);
    QSet<Section> expected{Section::inbox};
    // Shows exactly as many other sections as may be kept, which makes kSection one too many. The
    // inbox is expected on top of that number, so it does not use up a place.
    for (int i = 0; i < DashboardView::kBuiltSectionsKept; ++i) {
        view->setSection(kOthers[i]);
        expected.insert(kOthers[i]);
    }
    // The clock stands still here, so it is the count and not the delay that drops the page.
    advance(0);
    EXPECT_FALSE(gone) << "the oldest page is still built";
    EXPECT_EQ(builtSections(), expected);

    view->setSection(kSection);
    FilterPage *again = page();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(built.value(kSection), 2);
    expectMarks(again, marks);
    // Coming back made kSection the latest, so one of the others has to give up its place.
    advance(0);
    // Now the first of the others is the oldest.
    expected.remove(kOthers[0]);
    expected.insert(kSection);
    EXPECT_EQ(builtSections(), expected);
}

TEST_F(SectionRelease, APageWithAWriteUnderWayOutlivesTheCountUntilItEnds)
{
    view->setSection(kSection);
    QPointer<FilterPage> first = page();
    auto ticket = first->busy->begin();
    for (Section s : kOthers)
        view->setSection(s);
    // All four others have been shown, more than the bound allows, so only the ticket keeps the
    // page.
    advance(0);
    EXPECT_TRUE(first);
    ticket.release();
    advance(kDelayMs);
    EXPECT_FALSE(first);
}
