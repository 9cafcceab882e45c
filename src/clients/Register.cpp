/*
 * Registers the factory that builds the clients section; the empty fetch argument selects its
 * default list call.
 */
#include "clients/ClientsView.h"
#include "nav/SectionRegistry.h"

void registerClientsSection(Nav::SectionRegistry &registry)
{
    registry.registerSection(Nav::Section::clients, [](const Nav::SectionContext &c) -> QWidget * {
        return new Clients::ClientsView(c.session, c.navigator, c.viewStates.clients, {}, c.parent);
    });
}
