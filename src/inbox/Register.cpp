/*
 * Registers how the inbox section's widget is built; the client callback captures the navigator's
 * pointer, so it doesn't depend on the context reference.
 */
#include "inbox/InboxView.h"
#include "nav/SectionRegistry.h"

void registerInboxSection(Nav::SectionRegistry &registry)
{
    registry.registerSection(Nav::Section::inbox, [](const Nav::SectionContext &c) -> QWidget * {
        Nav::Navigator *navigator = &c.navigator; // the window's, alive as long as the section
        return new Inbox::InboxView(
            c.session, [navigator](const Models::AdminClient &client) { navigator->openClient(client); }, c.parent);
    });
}
