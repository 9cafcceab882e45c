/*
 * Registers a factory that builds the assignments section's review view from the context's session
 * and parent widget.
 */
#include "homework/AssignmentsView.h"
#include "nav/SectionRegistry.h"

void registerHomeworkSection(Nav::SectionRegistry &registry)
{
    registry.registerSection(Nav::Section::assignments, [](const Nav::SectionContext &c) -> QWidget * {
        return new Homework::AdminAssignmentsReviewView(c.session, c.parent);
    });
}
