/*
 * Puts the payments section together: one feed view, a header block for each of its two tabs, and
 * the revenue block's switches connected to the feed.
 */
#include "payments/PaymentsSection.h"

#include "nav/ViewState.h"
#include "payments/PaymentsView.h"
#include "sales/RevenueBlock.h"
#include "sales/UnpaidHero.h"

namespace Payments {

PaymentsView *makePaymentsSection(Session &session, Nav::Navigator &navigator, Nav::ViewStates &states,
                                  QWidget *parent)
{
    // The view and the revenue block work on the same state, which must outlive them. Both blocks
    // are children of the view and go with it.
    auto *view = new PaymentsView(session, navigator, states.payments, parent);
    // The block stores the switches in the window's state first, then tells the feed.
    auto *revenue = new Sales::RevenueBlock(session, states, view);
    revenue->setObjectName(QStringLiteral("revenueBlock"));
    QObject::connect(revenue, &Sales::RevenueBlock::foreignOnlyRequested, view, &PaymentsView::setForeignOnly);
    QObject::connect(revenue, &Sales::RevenueBlock::payLayoutRequested, view, &PaymentsView::payLayoutChanged);
    auto *unpaid = new Sales::UnpaidHero(session, view);
    unpaid->setObjectName(QStringLiteral("unpaidHero"));
    view->setPaidHeader(revenue);
    view->setUnpaidHeader(unpaid);
    return view;
}

} // namespace Payments
