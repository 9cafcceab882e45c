/*
 * Registers the factory that builds the sales view from a section's session and parent.
 */
#include "nav/SectionRegistry.h"
#include "sales/SalesView.h"

void registerSalesSection(Nav::SectionRegistry &registry)
{
    registry.registerSection(Nav::Section::sales, [](const Nav::SectionContext &c) -> QWidget * {
        return new Sales::SalesView(c.session, c.parent);
    });
}
