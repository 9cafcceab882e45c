// Homework end to end against the demo school: a curator grades a report and
// the queue keeps the grade; a student reads her task and form and sends a
// report with a photo, which then waits in the queue.
#include "DemoSignIn.h"
#include "Await.h"
#include "DemoProcess.h"
#include "api/AssignmentsApi.h"
#include "api/Auth.h"
#include "api/StudentLearning.h"

#include <gtest/gtest.h>

using namespace TestSupport;

// The steps build on each other on one server: the staff half must leave a graded report before it
// reads the queue again, and the student half needs the ids of her course, lesson and task in that
// order. Each ASSERT guards the dereference or first() after it.
TEST(HomeworkDemo, CuratorGradesAndStudentSubmits)
{
    DemoProcess demo;
    QString staff;
    ASSERT_NO_FATAL_FAILURE(startSignedIn(demo, staff));

    const auto queue = await(AssignmentsApi::reviewQueue(staff));
    ASSERT_TRUE(queue.ok()) << queue.errorText.toStdString();
    ASSERT_FALSE(queue.value->isEmpty());
    const auto pending = std::find_if(queue.value->begin(), queue.value->end(),
                                      [](const auto &i) { return i.status == QStringLiteral("submitted"); });
    ASSERT_NE(pending, queue.value->end());
    // Both the form and its question list are optional, so both are tested before
    // orderedQuestions().first() is used.
    ASSERT_TRUE(pending->maskConfig && pending->maskConfig->questions);
    EXPECT_EQ(pending->maskConfig->orderedQuestions().first().id, QStringLiteral("q1"));
    const QString id = pending->id;

    // The valid grade goes first and the refused one second. The queue read after both must still
    // show "passed", so it also proves that the 422 changed nothing.
    ASSERT_TRUE(await(AssignmentsApi::grade(id, QStringLiteral("passed"), QStringLiteral("Отлично!"), staff)).ok());
    const auto bad = await(AssignmentsApi::grade(id, QStringLiteral("maybe"), QString(), staff));
    EXPECT_EQ(bad.errorText, QStringLiteral("Не удалось сохранить оценку (422)"));
    const auto after = await(AssignmentsApi::reviewQueue(staff));
    ASSERT_TRUE(after.ok());
    for (const auto &i : *after.value)
        if (i.id == id) {
            EXPECT_EQ(i.status, QStringLiteral("passed"));
            EXPECT_EQ(i.feedback, QStringLiteral("Отлично!"));
        }

    const auto student = await(Api::login(QStringLiteral("student@lumera.demo"), QStringLiteral("demo-student")));
    ASSERT_TRUE(student.ok());
    const QString token = student.value->token;
    // A valid sign-in is not enough for the queue: with the student's token the server answers
    // 403, and the number lands in the error text.
    EXPECT_EQ(await(AssignmentsApi::reviewQueue(token)).errorText, QStringLiteral("Не удалось загрузить задания (403)"));
    const auto courses = await(Api::clientCourses(student.value->userId, token));
    ASSERT_TRUE(courses.ok() && !courses.value->isEmpty());
    const auto lessons = await(Api::courseLessons(courses.value->first().id, token));
    ASSERT_TRUE(lessons.ok() && !lessons.value->isEmpty());
    const auto tasks = await(AssignmentsApi::lessonTasks(lessons.value->first().id, token));
    ASSERT_TRUE(tasks.ok());
    ASSERT_EQ(tasks.value->size(), 1);
    ASSERT_TRUE(tasks.value->first().task);
    const QString taskId = tasks.value->first().task->id;
    const auto form = await(AssignmentsApi::maskConfig(taskId, token));
    // Two separate questions: ok() says the request succeeded, has_value() says the task has a
    // form at all.
    ASSERT_TRUE(form.ok() && form.value->has_value());
    EXPECT_EQ((*form.value)->questions->size(), 4);

    const QVariantMap answers{{QStringLiteral("q1"), QVariantMap{{QStringLiteral("value"), QStringLiteral("Сказка")}}}};
    // The quote inside the file name is deliberate input: it must not end the name early in the
    // upload, and it comes back as %22 in the last check.
    const QList<AssignmentsApi::UploadFile> files{
        {QStringLiteral("q4_кроватка\".jpg"), QStringLiteral("image/jpeg"), QByteArray("\xFF\xD8\xFF", 3)}};
    // The service keeps the photos of the student's earlier report: the new
    // one carries them and adds the new file after them.
    const auto before = await(AssignmentsApi::detail(taskId, token));
    ASSERT_TRUE(before.ok() && before.value->has_value());
    const auto &earlier = (*before.value)->userResponse;
    // Zero when there is no earlier report or it has no attachments. With 2 photos kept, the new
    // report must hold 3.
    const qsizetype kept = earlier && earlier->attachments ? earlier->attachments->size() : 0;
    const auto sent = await(AssignmentsApi::submit(taskId, answers, files, token));
    ASSERT_TRUE(sent.ok()) << sent.errorText.toStdString();
    const auto detail = await(AssignmentsApi::detail(taskId, token));
    ASSERT_TRUE(detail.ok() && detail.value->has_value());
    const auto &mine = (*detail.value)->userResponse;
    ASSERT_TRUE(mine);
    EXPECT_EQ(mine->status, QStringLiteral("submitted"));
    // The answers are stored as compact JSON text keyed by question id, so this exact match also
    // fixes the spacing.
    EXPECT_EQ(mine->responseText, QStringLiteral(R"({"q1":{"value":"Сказка"}})"));
    ASSERT_TRUE(mine->attachments);
    ASSERT_EQ(mine->attachments->size(), kept + 1);
    // last() finds the new file only because the kept ones come before it.
    EXPECT_EQ(mine->attachments->last().filename, QStringLiteral("q4_кроватка%22.jpg"));
}
