/*
 * Registers the communications section with a factory that builds its view from the context's
 * session and parent.
 */
#include "comms/CommsCenterView.h"
#include "nav/SectionRegistry.h"

void registerCommsSection(Nav::SectionRegistry &registry)
{
    registry.registerSection(Nav::Section::comms, [](const Nav::SectionContext &c) -> QWidget * {
        return new Comms::CommsCenterView(c.session, {}, c.parent);
    });
}
