// The client card inside the main window against the demo school: it opens
// from the clients section and from the command palette, a different client
// gets a card of its own, and the back button closes it.
#include "Await.h"
#include "DemoSignIn.h"
#include "NoPrefsServer.h"
#include "TestSession.h"
#include "api/Crm.h"
#include "clientcard/ClientCardStore.h"
#include "clientcard/ClientHeader.h"
#include "clientcard/ClientPageView.h"
#include "clients/ClientsView.h"
#include "nav/UserDefaults.h"
#include "ui/Buttons.h"
#include "window/DashboardView.h"

#include <QTest>
#include <gtest/gtest.h>

using namespace TestSupport;
using ClientCard::ClientPageView;

TEST(ClientCardWindow, OpensFromClientsAndPaletteAndGoesBack)
{
    TestSession ts;
    DemoProcess demo;
    QString token;
    ASSERT_NO_FATAL_FAILURE(startSignedIn(demo, token));
    Session &session = ts.session();
    session.setToken(token);
    const auto list = await(Api::clients(token));
    ASSERT_TRUE(list.ok());
    ASSERT_GT(list.value->size(), 5);
    session.setClients(list.value->mid(0, 5));

    Nav::MemoryDefaults defaults;
    Window::DashboardOptions options;
    options.defaults = &defaults;
    options.backend = std::make_shared<NoServer>();
    Window::DashboardView view(session, options);
    view.resize(1440, 900);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view, TestSupport::deadlineMs()));
    view.setSection(Window::Section::clients);
    auto *clients = qobject_cast<Clients::ClientsView *>(view.sectionWidget(Window::Section::clients));
    ASSERT_TRUE(clients);
    QApplication::processEvents();

    // From the clients table.
    const QRect row = clients->table()->visualRect(clients->table()->model()->index(1, 1));
    QTest::mouseClick(clients->table()->viewport(), Qt::LeftButton, {}, row.center());
    auto *card = qobject_cast<ClientPageView *>(view.overlayPageWidget());
    ASSERT_TRUE(card) << "the client overlay is the client card";
    const QString firstId = card->store().client().id;
    ASSERT_TRUE(spinUntil([&] { return !card->store().isLoading(); }));
    EXPECT_TRUE(card->store().bundle().has_value()) << "the card loads with the signed-in token";
    EXPECT_FALSE(card->store().payments().isEmpty() && card->store().events().isEmpty());

    // From the palette, on top of the open card: a new card for the other client.
    const Models::AdminClient other = list.value->at(3);
    view.paletteChoseClient(other);
    QApplication::processEvents();
    auto *second = qobject_cast<ClientPageView *>(view.overlayPageWidget());
    ASSERT_TRUE(second);
    EXPECT_EQ(second->store().client().id, other.id);
    EXPECT_NE(second->store().client().id, firstId);
    ASSERT_TRUE(spinUntil([&] { return !second->store().isLoading(); }));
    EXPECT_TRUE(second->store().bundle().has_value());

    // The header's back button closes it.
    QAbstractButton *back = nullptr;
    for (auto *b : second->header()->findChildren<Ui::IconButton *>())
        if (b->toolTip() == QStringLiteral("Назад"))
            back = b;
    ASSERT_TRUE(back);
    back->click();
    ASSERT_TRUE(spinUntil([&] { return !qobject_cast<ClientPageView *>(view.overlayPageWidget()); }));
    EXPECT_FALSE(view.navigation().detailClient.has_value());
}
