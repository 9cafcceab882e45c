// A learning-platform student's education as the CRM's client calls ask for
// it: the learning list hands out platform user ids, which name no CRM client
// in the sample school, so the courses summary and the lesson comments of
// such an id come from the learning data.
#include "Routes.h"
#include "SampleLearning.h"
#include "SampleSchool.h"

#include <QSet>


namespace Demo {

// Returns false without writing a reply when the id is no learning person, which leaves the answer
// to the caller. True means the reply has been written, even if its list is empty.
bool studentCourses(Call &c)
{
    LearningData &d = c.school.learning();
    const QString userId = c.params[0];
    if (!d.person(userId))
        return false;
    QJsonArray items;
    for (const Enrolment &e : d.enrolments) {
        if (e.userId != userId)
            continue;
        // An enrolment whose course no longer resolves is left out of the list.
        const Course *course = d.course(e.courseId);
        if (!course)
            continue;
        int viewed = 0;
        // Completion is stored as one key per user and lesson, "userId|lessonId", so the separator
        // and the order must match those used where the set is filled.
        for (const QString &lessonId : course->lessonIds)
            viewed += d.completed.contains(userId + QLatin1Char('|') + lessonId) ? 1 : 0;
        // The enrolment id is built from the user and course, so it stays the same between
        // requests. Viewed and done carry one number, since only completion is looked up.
        QJsonObject o{{"enrollmentId", QStringLiteral("en-%1-%2").arg(userId, course->id)},
                      {"courseId", course->id},
                      {"courseTitle", course->title},
                      {"status", e.startedAt.isValid() ? QStringLiteral("active") : QStringLiteral("not_started")},
                      {"lessonsTotal", int(course->lessonIds.size())},
                      {"lessonsViewed", viewed},
                      {"lessonsDone", viewed}};
        if (e.startedAt.isValid())
            o.insert("startedAt", iso(e.startedAt));
        items.append(o);
    }
    c.json(QJsonObject{{"items", items}});
    return true;
}

// Follows the same contract as studentCourses: false means nothing was written and the caller must
// answer.
bool studentLessonComments(Call &c)
{
    LearningData &d = c.school.learning();
    const QString userId = c.params[0];
    const Person *person = d.person(userId);
    if (!person)
        return false;
    // Her comments and the answers to them, grouped by the lesson's course.
    QSet<QString> own;
    // Her ids are collected in a pass of their own, so an answer is recognised even if it's stored
    // before the comment it replies to.
    for (const Comment &m : d.comments)
        if (m.authorId == userId)
            own.insert(m.id);
    // QHash has no fixed order, so this list keeps the courses in the order their first comment
    // appears.
    QStringList order;
    QHash<QString, QJsonArray> byCourse;
    for (const Comment &m : d.comments) {
        // Only direct answers pass: a reply to someone else's answer is left out unless she wrote
        // it.
        if (m.authorId != userId && !own.contains(m.parentId))
            continue;
        const auto lesson = d.lessons.constFind(m.lessonId);
        if (lesson == d.lessons.cend())
            continue;
        // Every role other than "client" is shown as staff.
        const bool staff = m.authorRole != QLatin1String("client");
        // Her own name comes from her current record, while others keep the name stored with the
        // comment. Only her email is given.
        const QString name = m.authorId == userId ? (person->firstName + QLatin1Char(' ') + person->lastName).trimmed()
                                                  : m.authorName;
        QJsonObject author{{"firstName", name}, {"email", m.authorId == userId ? person->email : QString()}};
        if (!order.contains(lesson->courseId))
            order << lesson->courseId;
        byCourse[lesson->courseId].append(QJsonObject{{"id", m.id},
                                                      {"text", m.body},
                                                      {"author", author},
                                                      {"authorIsStaff", staff},
                                                      {"createdAt", iso(m.createdAt)},
                                                      {"resourceTitle", lesson->title}});
    }
    QJsonArray groups;
    for (const QString &courseId : order) {
        // Comments of a course that can't be found are still shown, under a general title.
        const Course *course = d.course(courseId);
        groups.append(QJsonObject{{"courseId", courseId},
                                  {"courseTitle", course ? course->title : QStringLiteral("Курс")},
                                  {"comments", byCourse.value(courseId)}});
    }
    c.json(QJsonObject{{"groups", groups}});
    return true;
}

} // namespace Demo
