/*
 * Ties the two funnel pages to their sections: each entry is a factory that makes the page from
 * the context's session and parent when called.
 */
#include "funnel/FunnelAnalyticsView.h"
#include "funnel/PulseView.h"
#include "nav/SectionRegistry.h"

void registerFunnelSections(Nav::SectionRegistry &registry)
{
    registry.registerSection(Nav::Section::funnel, [](const Nav::SectionContext &c) -> QWidget * {
        return new Funnel::FunnelAnalyticsView(c.session, c.parent);
    });
    registry.registerSection(Nav::Section::pulse, [](const Nav::SectionContext &c) -> QWidget * {
        return new Funnel::PulseView(c.session, c.parent);
    });
}
