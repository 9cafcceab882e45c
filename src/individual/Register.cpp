/*
 * Registers a factory that builds the section's view under the context's parent and forwards its
 * openClient signal to the navigator.
 */
#include "individual/IndividualClientsView.h"
#include "nav/SectionRegistry.h"

void registerIndividualSection(Nav::SectionRegistry &registry)
{
    registry.registerSection(Nav::Section::individual, [](const Nav::SectionContext &c) -> QWidget * {
        auto *view = new Individual::IndividualClientsView(c.session, c.parent);
        // The slot captures this pointer rather than `c`, a reference that may not outlive the
        // factory call.
        Nav::Navigator *navigator = &c.navigator;
        QObject::connect(view, &Individual::IndividualClientsView::openClient, navigator,
                         [navigator](const Models::AdminClient &client) { navigator->openClient(client); });
        return view;
    });
}
