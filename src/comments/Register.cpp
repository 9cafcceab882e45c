/*
 * Ties the comments section to a factory that builds a new inbox view from the context's session
 * and parent.
 */
#include "comments/CommentsInboxView.h"
#include "nav/SectionRegistry.h"

void registerCommentsSection(Nav::SectionRegistry &registry)
{
    registry.registerSection(Nav::Section::comments, [](const Nav::SectionContext &c) -> QWidget * {
        return new Comments::CommentsInboxView(c.session, c.parent);
    });
}
