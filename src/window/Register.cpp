/*
 * Registers factories for the atlas and more sections; each builds its view with a callback that
 * sends a chosen section back to the navigator.
 */
#include "nav/SectionRegistry.h"
#include "window/AtlasView.h"
#include "window/MoreView.h"

// The window's own two directory sections.
void registerWindowSections(Nav::SectionRegistry &registry)
{
    registry.registerSection(Nav::Section::atlas, [](const Nav::SectionContext &c) -> QWidget * {
        // The callback keeps the navigator's address rather than `c`, so the navigator must
        // outlive the view.
        Nav::Navigator *nav = &c.navigator;
        return new Window::AtlasView([nav](Nav::Section s) { nav->showSection(s); }, c.parent);
    });
    registry.registerSection(Nav::Section::more, [](const Nav::SectionContext &c) -> QWidget * {
        Nav::Navigator *nav = &c.navigator;
        return new Window::MoreView(c.session, [nav](Nav::Section s) { nav->showSection(s); }, nullptr, c.parent);
    });
}
