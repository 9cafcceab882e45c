// A view's content follows its data while shown and waits while hidden:
// changes to a hidden view are made once when it shows again, a re-show
// without a change makes nothing, changes of one turn are made once with
// setNextTurn, and a view hidden by its owner lets its rows go.
#include "Await.h"
#include "ui/ShownUpdates.h"

#include <QCoreApplication>
#include <QWidget>
#include <gtest/gtest.h>

using Ui::ShownUpdates;

namespace {

struct Counted {
    QWidget window;
    QWidget *view = new QWidget(&window);
    int rebuilds = 0;
    int releases = 0;
    ShownUpdates *updates = new ShownUpdates(view, [this] { ++rebuilds; });

    // Lets every zero-time shot of this turn run.
    static void nextTurns()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
};

} // namespace

TEST(ShownUpdates, AHiddenViewCatchesUpOnceWhenShown)
{
    for (const bool nextTurn : {false, true}) {
        SCOPED_TRACE(nextTurn ? "next turn" : "at once");
        Counted c;
        c.updates->setNextTurn(nextTurn);
        c.updates->changed();
        c.updates->changed();
        c.updates->changed();
        Counted::nextTurns();
        EXPECT_EQ(c.rebuilds, 0) << "hidden: nothing is made";
        EXPECT_TRUE(c.updates->isStale());

        c.window.show();
        EXPECT_EQ(c.rebuilds, 1) << "shown: made once, before it paints";
        EXPECT_FALSE(c.updates->isStale());
        Counted::nextTurns();
        EXPECT_EQ(c.rebuilds, 1);

        c.window.hide();
        c.window.show();
        Counted::nextTurns();
        EXPECT_EQ(c.rebuilds, 1) << "a re-show with nothing changed makes nothing";
    }
}

TEST(ShownUpdates, AShownViewFollowsAtOnceOrOncePerTurn)
{
    Counted now;
    now.window.show();
    now.updates->changed();
    EXPECT_EQ(now.rebuilds, 1);
    now.updates->changed();
    EXPECT_EQ(now.rebuilds, 2);

    Counted later;
    later.updates->setNextTurn(true);
    later.window.show();
    later.updates->changed();
    later.updates->changed();
    later.updates->changed();
    EXPECT_EQ(later.rebuilds, 0) << "never inside the signal that brought the change";
    ASSERT_TRUE(TestSupport::spinUntil([&] { return later.rebuilds > 0; }));
    Counted::nextTurns();
    EXPECT_EQ(later.rebuilds, 1) << "the changes of one turn are made once";

    // Made by hand before the turn ends: the waiting one is not made again.
    later.updates->changed();
    later.updates->now();
    Counted::nextTurns();
    EXPECT_EQ(later.rebuilds, 2);

    // Hidden before the turn ends: it waits for the next show.
    later.updates->changed();
    later.window.hide();
    Counted::nextTurns();
    EXPECT_EQ(later.rebuilds, 2);
    later.window.show();
    EXPECT_EQ(later.rebuilds, 3);
}

TEST(ShownUpdates, AViewHiddenByItsOwnerLetsItsRowsGo)
{
    Counted c;
    c.updates->setHiddenRule(ShownUpdates::Hidden::byOwner);
    c.updates->setRelease([&c] { ++c.releases; });

    // Inside a window not shown (yet or any more) the view still counts as shown.
    c.updates->changed();
    EXPECT_EQ(c.rebuilds, 1);
    EXPECT_EQ(c.releases, 0);

    c.view->hide();
    EXPECT_EQ(c.releases, 1) << "hidden by its owner: its rows go";
    c.updates->changed();
    c.updates->changed();
    EXPECT_EQ(c.rebuilds, 1);
    c.view->hide();
    EXPECT_EQ(c.releases, 1);

    c.view->show();
    EXPECT_EQ(c.rebuilds, 2) << "shown by its owner, inside a hidden window: rebuilt once";
    c.window.show();
    EXPECT_EQ(c.rebuilds, 2);

    // Shown on screen and hidden by its owner: gone, and back when shown.
    c.view->hide();
    EXPECT_EQ(c.releases, 2);
    c.view->show();
    EXPECT_EQ(c.rebuilds, 3);
    // The window hidden is not the owner hiding the view: nothing goes.
    c.window.hide();
    c.window.show();
    EXPECT_EQ(c.releases, 2);
    EXPECT_EQ(c.rebuilds, 3);
}

TEST(ShownUpdates, AHoldingCallerDecidesWhatToMakeWhileShown)
{
    Counted c;
    EXPECT_TRUE(c.updates->holdIfHidden());
    c.window.show();
    EXPECT_EQ(c.rebuilds, 1);
    EXPECT_FALSE(c.updates->holdIfHidden());
    EXPECT_EQ(c.rebuilds, 1) << "shown: holding makes nothing by itself";
}

TEST(ShownUpdates, AViewWithoutAWidgetIsNeverHidden)
{
    QObject owner;
    int rebuilds = 0;
    auto *updates = new ShownUpdates(&owner, [&rebuilds] { ++rebuilds; });
    updates->setNextTurn(true);
    EXPECT_FALSE(updates->isHidden());
    updates->changed();
    updates->changed();
    EXPECT_EQ(rebuilds, 0);
    ASSERT_TRUE(TestSupport::spinUntil([&] { return rebuilds > 0; }));
    Counted::nextTurns();
    EXPECT_EQ(rebuilds, 1);
}
