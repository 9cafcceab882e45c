#pragma once

// Every resource's routes (one demo/routes/<Resource>Routes.cpp each).

#include "Router.h"

namespace Demo {

void addAuthRoutes(Router &router);
void addLearningRoutes(Router &router);
void addCrmRoutes(Router &router);
// A learning student's courses and lesson comments under the client paths;
// false when the id names no student (EducationRoutes.cpp).
bool studentCourses(Call &c);
bool studentLessonComments(Call &c);
void addAccessLinkRoutes(Router &router);
void addFollowUpRoutes(Router &router);
void addAdviceRoutes(Router &router);
void addPreferenceRoutes(Router &router);
void addSearchRoutes(Router &router);
void addSalesRoutes(Router &router);
void addDealRoutes(Router &router);
void addServiceRoutes(Router &router);
void addInboxRoutes(Router &router);
void addInboxMediaRoutes(Router &router);
void addLiveRoutes(Router &router);
void addClientCardRoutes(Router &router);
void addFunnelRoutes(Router &router);
void addCommsRoutes(Router &router);
void addRobotRoutes(Router &router);
void addAiRoutes(Router &router);
void addHomeworkRoutes(Router &router);
void addLessonMediaRoutes(Router &router);

// All of them, in the order they are matched.
void addAllRoutes(Router &router);

// Sends a media file as a media server would: "Accept-Ranges: bytes", and a
// single byte range asked for with "Range" as 206 with its "Content-Range"
// (416 when it lies past the end).
void sendMedia(Call &c, const QByteArray &body, const QByteArray &type, const QList<Httpd::Header> &headers);

// Tells the inbox's event-stream listeners that a dialog changed.
void publishInboxEvent(const QString &threadId, const QString &reason);
// Keeps the school still: no generated messages or sales once a listener
// connects (a benchmark sends its own events). Call on the service's thread.
void holdSchoolStill();
// The event-stream listeners connected now. Call on the service's thread.
int liveListeners();

} // namespace Demo
