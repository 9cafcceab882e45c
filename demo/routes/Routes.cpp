/*
 * Puts the routes of the separate resources on one router, in the order dispatch will try them;
 * the first route matching both path and method answers, so moving a call can change which handler
 * serves an overlapping path.
 */
#include "Routes.h"

namespace Demo {

void addAllRoutes(Router &router)
{
    addAuthRoutes(router);
    addHomeworkRoutes(router);
    addLearningRoutes(router);
    addSalesRoutes(router);
    addFunnelRoutes(router);
    addCommsRoutes(router);
    addDealRoutes(router); // ahead of the CRM routes, so that this /api/deals answers
    addServiceRoutes(router);
    addInboxRoutes(router);
    addInboxMediaRoutes(router);
    addLessonMediaRoutes(router);
    addLiveRoutes(router);
    addCrmRoutes(router);
    addAccessLinkRoutes(router);
    addClientCardRoutes(router);
    addFollowUpRoutes(router);
    addRobotRoutes(router);
    addAdviceRoutes(router);
    addPreferenceRoutes(router);
    addSearchRoutes(router);
    addAiRoutes(router);
}

} // namespace Demo
