// The student's learning end to end against the demo school service.
#include "Await.h"
#include "DemoProcess.h"
#include "api/Auth.h"
#include "api/StudentLearning.h"

#include <gtest/gtest.h>

using namespace TestSupport;

// Starts the demo service, logs in as a student and feeds ids from one answer into the next
// request: the login's user id and token open the dashboard and the course list, the first
// course's id fetches its lessons, and the first lesson's id goes with that course's stream id
// into the access check. The fatal checks stop the chain as soon as an answer is missing.
TEST(LearningDemo, StudentLoadsHerDashboardAndACoursesLessons)
{
    DemoProcess demo;
    ASSERT_TRUE(demo.start()) << demo.log().toStdString();
    demo.makeCurrent();

    const auto login = await(Api::login(QStringLiteral("student@lumera.demo"), QStringLiteral("demo-student")));
    ASSERT_TRUE(login.ok()) << login.errorText.toStdString();
    const QString token = login.value->token;
    const QString userId = login.value->userId;
    ASSERT_EQ(userId, QStringLiteral("u-student-1"));

    const auto dashboard = await(Api::clientDashboard(userId, token));
    ASSERT_TRUE(dashboard.ok()) << dashboard.errorText.toStdString();
    EXPECT_EQ(dashboard.value->depositBalance, 1500);
    EXPECT_EQ(dashboard.value->bonusBalance, 350);
    EXPECT_EQ(dashboard.value->depositCurrency, QStringLiteral("RUB"));
    ASSERT_FALSE(dashboard.value->courses.isEmpty());

    const auto courses = await(Api::clientCourses(userId, token));
    ASSERT_TRUE(courses.ok()) << courses.errorText.toStdString();
    // The dashboard's courses are already known to be non-empty, so equal sizes also make first()
    // below valid.
    ASSERT_EQ(courses.value->size(), dashboard.value->courses.size());
    const Models::ClientCourse &course = courses.value->first();
    EXPECT_GT(course.lessonsCount, 0);
    EXPECT_TRUE(course.streamId.has_value());

    const auto lessons = await(Api::courseLessons(course.id, token));
    ASSERT_TRUE(lessons.ok()) << lessons.errorText.toStdString();
    ASSERT_EQ(lessons.value->size(), course.lessonsCount);
    // Starting at 1 pairs each lesson with the one before it; equal positions are accepted.
    for (qsizetype i = 1; i < lessons.value->size(); ++i)
        EXPECT_LE(lessons.value->at(i - 1).position, lessons.value->at(i).position);
    EXPECT_TRUE(std::any_of(lessons.value->begin(), lessons.value->end(), [](const auto &l) { return l.hasVideo; }));

    const auto access = await(Api::lessonAccessCheck(lessons.value->first().id, userId, course.streamId, token));
    ASSERT_TRUE(access.ok());
    // A successful request can still carry no access record, so the inner optional is checked
    // before it is dereferenced.
    ASSERT_TRUE(access.value->has_value());
    EXPECT_TRUE((*access.value)->hasAccess);

    // Another student's dashboard is not hers to read.
    const auto foreign = await(Api::clientDashboard(QStringLiteral("u-st-001"), token));
    EXPECT_EQ(foreign.errorText, QStringLiteral("Ошибка сервера (403)"));
}
