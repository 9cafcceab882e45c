#include "courses/CoursesView.h"
#include "nav/SectionRegistry.h"

void registerCoursesSection(Nav::SectionRegistry &registry)
{
    registry.registerSection(Nav::Section::courses, [](const Nav::SectionContext &c) -> QWidget * {
        return new Courses::CoursesView(c.session, nullptr, c.parent);
    });
}
