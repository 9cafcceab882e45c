/*
 * Hooks the deals list and the single deal page into the registry as factories. Each builds its
 * widget under the context's parent with the current token, or an empty string without one, and
 * links the widget's signals to the navigator.
 */
#include "deals/DealPageView.h"
#include "deals/DealsListStore.h"
#include "deals/DealsListView.h"
#include "nav/SectionRegistry.h"
#include "shell/Session.h"

void registerDealsSection(Nav::SectionRegistry &registry)
{
    registry.registerSection(Nav::Section::deals, [](const Nav::SectionContext &c) -> QWidget * {
        auto *view = new Deals::DealsListView(c.session.token().value_or(QString()), c.parent);
        // The lambda keeps the navigator's own address and not the reference c, which need not
        // outlive this call.
        Nav::Navigator *navigator = &c.navigator;
        QObject::connect(view, &Deals::DealsListView::openDeal, navigator,
                         [navigator](const QString &dealId) { navigator->openDeal(dealId); });
        Session *session = &c.session;
        // With the view as context object, Qt drops this connection when the view is destroyed, so
        // a later token change can't reach a dead view.
        QObject::connect(session, &Session::tokenChanged, view,
                         [view, session] { view->store().setToken(session->token().value_or(QString())); });
        return view;
    });
    registry.registerOverlay(Nav::Overlay::deal, [](const Nav::SectionContext &c, const Nav::OverlayRequest &r) -> QWidget * {
        auto *page = new Deals::DealPageView(r.dealId, c.session.token().value_or(QString()), c.parent);
        Nav::Navigator *navigator = &c.navigator;
        QObject::connect(page, &Deals::DealPageView::back, navigator, [navigator] { navigator->back(); });
        // the window closes the deal page and opens the client's card
        QObject::connect(page, &Deals::DealPageView::openClient, navigator,
                         [navigator](const Models::AdminClient &client) { navigator->openClient(client); });
        return page;
    });
}
