/*
 * Registers the robots section, whose factory builds a RobotView from the context's session and
 * parent.
 */
#include "nav/SectionRegistry.h"
#include "robot/RobotView.h"

void registerRobotSection(Nav::SectionRegistry &registry)
{
    registry.registerSection(Nav::Section::robots, [](const Nav::SectionContext &c) -> QWidget * {
        return new Robot::RobotView(c.session, c.parent);
    });
}
