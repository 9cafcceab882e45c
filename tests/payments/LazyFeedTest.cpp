#include "payments/LazyFeed.h"

#include <QLabel>
#include <QScrollBar>
#include <gtest/gtest.h>

using namespace Payments;

namespace {

QList<FeedRow> rows(int count, const QSet<QString> &tall = {})
{
    QList<FeedRow> out;
    for (int i = 0; i < count; ++i) {
        FeedRow r;
        r.kind = FeedRow::Kind::payment;
        r.key = QStringLiteral("p%1").arg(i);
        r.expanded = tall.contains(r.key);
        out.append(r);
    }
    return out;
}

LazyFeed::Factory factory(int *built)
{
    return [built](const FeedRow &row, QWidget *parent) -> QWidget * {
        ++*built;
        auto *w = new QLabel(row.key, parent);
        w->setFixedHeight(row.expanded ? 300 : 60);
        return w;
    };
}

} // namespace

TEST(LazyFeed, BuildsOnlyTheRowsNearTheViewForThousands)
{
    int built = 0;
    LazyFeed feed(factory(&built));
    feed.resize(800, 600);
    feed.setRows(rows(4000));
    feed.show();
    EXPECT_LT(feed.builtCount(), 40);
    EXPECT_GT(feed.builtCount(), 8);
    EXPECT_GT(feed.verticalScrollBar()->maximum(), 4000 * 60);
    feed.scrollToKey(QStringLiteral("p2941"));
    EXPECT_LT(feed.builtCount(), 40);
    EXPECT_TRUE(feed.widgetFor(QStringLiteral("p2941")) != nullptr);
    EXPECT_EQ(feed.widgetFor(QStringLiteral("p0")), nullptr);
}

TEST(LazyFeed, ExpandingAndReloadingKeepTheScrollPosition)
{
    int built = 0;
    LazyFeed feed(factory(&built));
    feed.resize(800, 600);
    feed.setRows(rows(1000));
    feed.show();
    feed.scrollToKey(QStringLiteral("p500"));
    feed.verticalScrollBar()->setValue(feed.rowTop(QStringLiteral("p500"))); // p500 at the top
    QWidget *top = feed.widgetFor(QStringLiteral("p500"));
    ASSERT_TRUE(top);
    EXPECT_EQ(top->y(), 0);

    // A row above the view grows, one inside grows: p500 stays where it is.
    feed.setRows(rows(1000, {QStringLiteral("p499"), QStringLiteral("p501")}));
    top = feed.widgetFor(QStringLiteral("p500"));
    ASSERT_TRUE(top);
    EXPECT_EQ(top->y(), 0);
    EXPECT_EQ(feed.widgetFor(QStringLiteral("p501"))->height(), 300);

    // A live reload puts new rows on top: still the same row at the top.
    QList<FeedRow> reloaded = rows(3);
    for (auto &r : reloaded)
        r.key = QStringLiteral("new") + r.key;
    reloaded += rows(1000, {QStringLiteral("p499"), QStringLiteral("p501")});
    const int before = built;
    feed.setRows(reloaded);
    EXPECT_EQ(feed.widgetFor(QStringLiteral("p500"))->y(), 0);
    EXPECT_EQ(built, before) << "unchanged rows keep their widgets";
}

TEST(LazyFeed, ARowThatOnlyRenumberedIsReboundInPlaceWhenTheViewCan)
{
    // The same rows with other numbers: the rebind decides whether the
    // built widget stays (brought up to date) or is built again.
    for (const bool canRebind : {true, false}) {
        SCOPED_TRACE(canRebind ? "rebound" : "rebuilt");
        int built = 0;
        LazyFeed feed(factory(&built));
        QList<std::pair<QString, int>> rebound;
        feed.setRebind([&](QWidget *, const FeedRow &was, const FeedRow &now) {
            EXPECT_EQ(was.key, now.key);
            rebound.append({now.key, now.number});
            return canRebind;
        });
        feed.resize(800, 600);
        feed.setRows(rows(20));
        feed.show();
        QWidget *first = feed.widgetFor(QStringLiteral("p0"));
        ASSERT_TRUE(first);
        const int before = built;

        QList<FeedRow> renumbered = rows(20);
        for (int i = 0; i < renumbered.size(); ++i)
            renumbered[i].number = 100 + i;
        feed.setRows(renumbered);
        ASSERT_FALSE(rebound.isEmpty());
        EXPECT_EQ(rebound.first(), std::make_pair(QStringLiteral("p0"), 100));
        EXPECT_EQ(feed.widgetFor(QStringLiteral("p0")) == first, canRebind);
        EXPECT_EQ(built - before, canRebind ? 0 : feed.builtCount());

        // Settled: the same rows again ask nothing more.
        const auto asked = rebound.size();
        feed.setRows(renumbered);
        EXPECT_EQ(rebound.size(), asked);
    }
}

TEST(LazyFeed, LayingOutAndScrollingKeepTheRowsShared)
{
    // The feed lays out the very rows it was given: thousands of rows are
    // never copied by a layout pass, a scroll or the next set of rows.
    int built = 0;
    LazyFeed feed(factory(&built));
    feed.resize(800, 600);
    const QList<FeedRow> given = rows(4000);
    feed.setRows(given);
    feed.show();
    EXPECT_EQ(feed.rows().constData(), given.constData());
    feed.scrollToKey(QStringLiteral("p2000"));
    feed.verticalScrollBar()->setValue(feed.verticalScrollBar()->value() + 250);
    EXPECT_EQ(feed.rows().constData(), given.constData());

    const QList<FeedRow> next = rows(3000);
    feed.setRows(next);
    EXPECT_EQ(feed.rows().constData(), next.constData());
    EXPECT_TRUE(feed.widgetFor(QStringLiteral("p2000")) != nullptr) << "the first visible row stays in view";
}

TEST(LazyFeed, RowsBackInViewShowTheirKeptWidgetsUnlessTheyChanged)
{
    int built = 0;
    LazyFeed feed(factory(&built));
    feed.resize(800, 600);
    feed.setRows(rows(400));
    feed.show();
    QWidget *first = feed.widgetFor(QStringLiteral("p0"));
    ASSERT_TRUE(first);

    // Far down and back: the first rows' widgets were kept aside, not rebuilt.
    feed.scrollToKey(QStringLiteral("p200"));
    EXPECT_EQ(feed.widgetFor(QStringLiteral("p0")), nullptr);
    EXPECT_FALSE(first->isVisible());
    EXPECT_LE(feed.spareCount(), int(LazyFeed::kSpares));
    const int before = built;
    feed.verticalScrollBar()->setValue(0);
    EXPECT_EQ(feed.widgetFor(QStringLiteral("p0")), first);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(built, before);

    // A row that changed while it was kept aside is built anew when it shows.
    feed.scrollToKey(QStringLiteral("p200"));
    feed.setRows(rows(400, {QStringLiteral("p0")}));
    feed.verticalScrollBar()->setValue(0);
    QWidget *again = feed.widgetFor(QStringLiteral("p0"));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->height(), 300);
    EXPECT_GT(built, before);

    // Scrolling through every row keeps at most the bound aside.
    for (int key = 0; key < 400; key += 20)
        feed.scrollToKey(QStringLiteral("p%1").arg(key));
    EXPECT_LE(feed.spareCount(), int(LazyFeed::kSpares));
    EXPECT_LT(feed.builtCount(), 40);
}
