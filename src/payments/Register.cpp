/*
 * Hooks the payments section and its two detail sheets into the registry as factories. Each
 * factory runs when the registry calls it, builds its widget under the context's parent and wires
 * the sheet's callbacks to the navigator.
 */
#include "nav/SectionRegistry.h"
#include "payments/PaymentDetailView.h"
#include "payments/PaymentsSection.h"
#include "payments/PaymentsView.h"
#include "payments/UnpaidDetailView.h"

void registerPaymentsSection(Nav::SectionRegistry &registry)
{
    registry.registerSection(Nav::Section::payments, [](const Nav::SectionContext &c) -> QWidget * {
        return Payments::makePaymentsSection(c.session, c.navigator, c.viewStates, c.parent);
    });
    // The sheets close themselves first, then hand over to the window.
    registry.registerSheet(Nav::Sheet::payment, [](const Nav::SectionContext &c, const Nav::SheetRequest &r) -> QWidget * {
        // A request without a payment yields no widget; the check has to come before the
        // dereference below.
        if (!r.payment)
            return nullptr;
        // The callbacks run after this factory has returned, so they capture the navigator's
        // address, not the context reference. The navigator must outlive the sheet.
        Nav::Navigator *nav = &c.navigator;
        Payments::PaymentDetailView::Callbacks callbacks;
        callbacks.close = [nav] { nav->closeSheet(); };
        callbacks.openClient = [nav](const Models::AdminClient &client) { nav->openClient(client); };
        callbacks.openUnpaid = [nav](const Models::AdminUnpaidItem &item) { nav->showUnpaid(item); };
        return new Payments::PaymentDetailView(*r.payment, c.session, std::move(callbacks), c.parent);
    });
    registry.registerSheet(Nav::Sheet::unpaid, [](const Nav::SectionContext &c, const Nav::SheetRequest &r) -> QWidget * {
        if (!r.unpaid)
            return nullptr;
        Nav::Navigator *nav = &c.navigator;
        Payments::UnpaidDetailView::Callbacks callbacks;
        callbacks.close = [nav] { nav->closeSheet(); };
        callbacks.openClient = [nav](const Models::AdminClient &client) { nav->openClient(client); };
        return new Payments::UnpaidDetailView(*r.unpaid, std::move(callbacks), c.parent);
    });
}
