// The "Индивидуальные" section on the real Session against the demo school:
// first load on show, tiles, filter, a click on a card opens the client, and
// a screenshot at 1440×900.
#include "../shell/ShellFixture.h"
#include "Await.h"
#include "DemoSignIn.h"
#include "individual/IndividualClientsView.h"
#include "individual/IndividualStore.h"
#include "individual/SummaryTile.h"
#include "shell/Session.h"
#include "ui/Theme.h"

#include <QApplication>
#include <QDir>
#include <QListView>
#include <QTest>
#include <gtest/gtest.h>

using namespace TestSupport;
using namespace Individual;

// Shows the section's widget as a user would and compares what it displays with its own store. The
// expected numbers come from store().counts(), not from literals, so the check holds whatever
// clients the demo school has. Tiles and list are read from the same view, then the store's filter
// is changed directly and both are read again.
class IndividualViewOnDemo : public ShellFixture {};

TEST_F(IndividualViewOnDemo, LoadsOnShowFiltersAndOpensAClient)
{
    DemoProcess demo;
    QString token;
    ASSERT_NO_FATAL_FAILURE(startSignedIn(demo, token));
    Session session;
    session.setToken(token);

    IndividualClientsView view(session);
    Ui::Theme::applyTo(&view);
    view.resize(1440, 900);
    view.show();
    // Both conditions matter: loading() being false does not by itself show that rows have
    // arrived.
    ASSERT_TRUE(spinUntil([&] { return !view.store().loading() && !view.store().rows().isEmpty(); }));
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();

    const auto counts = view.store().counts();
    ASSERT_EQ(view.tiles().size(), 5);
    EXPECT_EQ(view.tiles()[0]->title(), QStringLiteral("Всего"));
    EXPECT_EQ(view.tiles()[0]->value(), counts.total);
    EXPECT_EQ(view.tiles()[1]->value(), counts.active);
    EXPECT_EQ(view.tiles()[2]->value(), counts.waiting);
    EXPECT_EQ(view.tiles()[3]->value(), counts.expired);
    EXPECT_EQ(view.tiles()[4]->value(), counts.noDialog);
    // No filter has been set yet, so this pins the starting filter: the list opens on active
    // clients, not on the total.
    EXPECT_EQ(view.list()->model()->rowCount(), counts.active);

    QDir dir(QStringLiteral(LUMERA_SCREENSHOT_DIR));
    dir.mkpath(QStringLiteral("."));
    EXPECT_TRUE(view.grab().save(dir.filePath(QStringLiteral("individual.png"))));

    std::optional<Models::AdminClient> opened;
    QObject::connect(&view, &IndividualClientsView::openClient, [&](const Models::AdminClient &c) { opened = c; });
    const QModelIndex first = view.list()->model()->index(0, 0);
    // The click lands 30 px right and 8 px down from the card's corner, in viewport coordinates,
    // which visualRect() uses too.
    QTest::mouseClick(view.list()->viewport(), Qt::LeftButton, {}, view.list()->visualRect(first).topLeft() + QPoint(30, 8));
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->id, view.store().visible().first().id);

    // the filter changes the cards, never the tiles
    view.store().setFilter(IndividualFilter::all);
    EXPECT_EQ(view.list()->model()->rowCount(), counts.total);
    EXPECT_EQ(view.tiles()[0]->value(), counts.total);
    view.store().setFilter(IndividualFilter::waiting);
    EXPECT_EQ(view.list()->model()->rowCount(), counts.waiting);
    // The empty text can be checked only when nobody is waiting, which depends on the demo data.
    if (counts.waiting == 0) {
        EXPECT_EQ(view.emptyTextShown(), QStringLiteral("Сейчас никто не ждёт ответа."));
    }
}
