/*
 * Registers the factory of the learning section's view, which gets no store and so makes its own.
 */
#include "learning/LearningView.h"
#include "nav/SectionRegistry.h"

void registerLearningSection(Nav::SectionRegistry &registry)
{
    registry.registerSection(Nav::Section::learning, [](const Nav::SectionContext &c) -> QWidget * {
        return new Learning::LearningView(c.session, c.navigator, nullptr, c.parent);
    });
}
