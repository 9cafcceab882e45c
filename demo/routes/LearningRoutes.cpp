// Learning: courses with lessons and content blocks, enrolments and progress,
// lesson access by stream schedule, lesson comment threads, the education
// centre's comment feed, the students' learning list and the student's chats
// with the school. Generated from the school's seed; writes stay in memory.
#include "Routes.h"
#include "SampleLearning.h"

#include <QDateTime>
#include <QHash>
#include <QRandomGenerator>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <memory>

namespace Demo {

namespace {

// Whole seconds in UTC, such as 2024-05-01T09:00:00Z. Used for courses, lesson threads and chats.
QString iso(const QDateTime &t)
{
    return t.toUTC().toString(Qt::ISODate);
}

// The same with milliseconds, such as 2024-05-01T09:00:00.000Z. The education centre, the learning
// list and unlocksAt use this form, so the two aren't interchangeable for a client that expects
// one of them.
QString isoMs(const QDateTime &t)
{
    return t.toUTC().toString(Qt::ISODateWithMs);
}

// Whether the user may open the lesson now; the schedule follows her stream.
struct LessonAccess {
    bool open = true;
    QString reason;
    QDateTime unlocksAt;
};

// Decides access for the lesson handlers, so the access check, the lesson, its video and its
// completion agree. Staff may open everything; others need an enrolment and a lesson within the
// first open ones of the course.
LessonAccess accessFor(const LearningData &d, const Account &user, const Lesson &lesson)
{
    LessonAccess a;
    if (isStaffAccount(&user))
        return a;
    const Course *course = d.course(lesson.courseId);
    if (!course || !d.enrolled(user.id, course->id)) {
        a.open = false;
        a.reason = QStringLiteral("Курс не оплачен");
        return a;
    }
    const int index = int(course->lessonIds.indexOf(lesson.id));
    // The number of lessons open from the start of the course. A course without an entry in
    // openDays has all its lessons open.
    const int open = d.openDays.value(course->id, int(course->lessonIds.size()));
    // The index counts from 0, so with 3 open lessons the indexes 0, 1 and 2 pass and 3 is the
    // first closed one.
    if (index < open)
        return a;
    a.open = false;
    if (course->id == QLatin1String("c-marathon")) {
        // One marathon day a morning, 9:00 Moscow time.
        QDateTime next = d.now;
        // 6:00 UTC is 9:00 in Moscow; this relies on d.now being in UTC. If that hour is already
        // reached, the next opening is tomorrow: at 05:00 it is today, at exactly 06:00 the day
        // after.
        next.setTime(QTime(6, 0));
        if (next <= d.now)
            next = next.addDays(1);
        // The first closed lesson opens at the next morning hour and each later one a day after
        // that: with open = 3, index 3 adds 0 days and index 5 adds 2.
        a.unlocksAt = next.addDays(index - open);
        a.reason = QStringLiteral("Урок откроется по расписанию потока");
    } else {
        a.reason = QStringLiteral("Сначала выполните домашнее задание к предыдущему уроку");
    }
    return a;
}

// Gives the content in one of two shapes. A lesson marked legacyVideo is sent as a video with html
// taken from its first block, so such a lesson must have at least one block. The others are sent
// as their list of blocks.
QJsonObject lessonContent(const Lesson &l)
{
    if (l.legacyVideo)
        return QJsonObject{{"video", QJsonObject{{"assetId", l.assetId}}},
                           {"html", l.blocks.first().toObject().value("data").toObject().value("html")}};
    return QJsonObject{{"blocks", l.blocks}};
}

int completedIn(const LearningData &d, const QString &userId, const Course &c)
{
    int done = 0;
    // Completed lessons are kept as "user id|lesson id", the same key that completeLesson()
    // inserts. Going through the course's own lessons leaves out what the user completed in other
    // courses.
    for (const QString &l : c.lessonIds)
        done += d.completed.contains(userId + QLatin1Char('|') + l) ? 1 : 0;
    return done;
}

// The furthest completed lesson in course order, not the one completed most recently; the store
// holds no time of completion. Empty when nothing is completed.
QString lastLessonOf(const LearningData &d, const QString &userId, const Course &c)
{
    QString last;
    for (const QString &l : c.lessonIds)
        if (d.completed.contains(userId + QLatin1Char('|') + l))
            last = l;
    return last;
}

double progressOf(const LearningData &d, const QString &userId, const Course &c)
{
    // Avoids dividing by zero for a course without lessons.
    if (c.lessonIds.isEmpty())
        return 0;
    // Per cent with one decimal: 1 of 3 lessons gives 333.33, rounded to 333, then 33.3.
    return std::round(1000.0 * completedIn(d, userId, c) / double(c.lessonIds.size())) / 10.0;
}

// One comment in the flat form of the lesson threads. Replies aren't nested here; the client puts
// them in place by parentId, which is absent on a top-level comment.
QJsonObject threadCommentJson(const Comment &c)
{
    QJsonObject o{{"id", c.id},
                  {"authorName", c.authorName},
                  {"authorRole", c.authorRole},
                  {"body", c.body},
                  {"createdAt", iso(c.createdAt)}};
    if (!c.parentId.isEmpty())
        o.insert("parentId", c.parentId);
    return o;
}

// Collects the replies to one comment and, by calling itself, the replies to those. The recursion
// ends because addThreadComment() accepts only a parent that already exists, so new replies can't
// form a circle. Each level goes through all comments again.
QJsonArray replyTree(const LearningData &d, const QString &parentId)
{
    QJsonArray out;
    for (const Comment &c : d.comments) {
        if (c.parentId != parentId)
            continue;
        QJsonObject o{{"id", c.id}, {"authorRole", c.authorRole}, {"body", c.body}, {"createdAt", isoMs(c.createdAt)}};
        // The author's name is sent in one of two shapes, either inside a User object or as
        // authorName. For the object the first word is the first name and the rest the last name,
        // so a name of one word gives an empty last name.
        if (c.nameInUserObject) {
            const QStringList parts = c.authorName.split(QLatin1Char(' '));
            o.insert("User", QJsonObject{{"firstName", parts.value(0)}, {"lastName", parts.mid(1).join(QLatin1Char(' '))}});
        } else {
            o.insert("authorName", c.authorName);
        }
        o.insert("replies", replyTree(d, c.id));
        out.append(o);
    }
    return out;
}

// Lets staff ask about anyone and other users only about themselves. A missing userId is an empty
// string, so for a student it is refused and not taken as the student's own id.
bool ownOrStaff(const Call &c, const QString &userId)
{
    return isStaffAccount(c.user) || userId == c.user->id;
}

// ---- handlers

void educationCentreComments(Call &c)
{
    LearningData &d = c.school.learning();
    QJsonArray items;
    QList<const Comment *> tops;
    for (const Comment &cm : d.comments)
        if (cm.parentId.isEmpty() && cm.authorRole == QLatin1String("client"))
            tops << &cm;
    std::sort(tops.begin(), tops.end(), [](const Comment *a, const Comment *b) { return a->createdAt > b->createdAt; });
    for (const Comment *cm : tops) {
        const Lesson lesson = d.lessons.value(cm->lessonId);
        const Course *course = d.course(lesson.courseId);
        const Person *p = d.person(cm->authorId);
        // The author's id is sent even when no person is found for it; the names and the email are
        // added only if there is one.
        QJsonObject student{{"id", cm->authorId}};
        if (p) {
            if (!p->firstName.isEmpty())
                student.insert("firstName", p->firstName);
            if (!p->lastName.isEmpty())
                student.insert("lastName", p->lastName);
            student.insert("email", p->email);
        }
        const QJsonArray replies = replyTree(d, cm->id);
        items.append(QJsonObject{
            {"id", cm->id},
            {"threadId", cm->threadId},
            {"body", cm->body},
            {"createdAt", isoMs(cm->createdAt)},
            {"readByTeacher", cm->readByTeacher},
            {"hasUnreadReplies", cm->hasUnreadReplies},
            {"hasReply", !replies.isEmpty()},
            {"student", student},
            {"lesson", QJsonObject{{"id", lesson.id}, {"title", lesson.title}}},
            {"course", QJsonObject{{"id", lesson.courseId}, {"title", course ? course->title : QString()}}},
            {"triage", QJsonObject{{"score", cm->triageScore}, {"flags", QJsonArray::fromStringList(cm->triageFlags)}}},
            {"replies", replies},
        });
    }
    c.json(QJsonObject{{"items", items}, {"triageEnabled", true}});
}

// Sets the read mark of a top-level comment; the id of a reply gives a 404, since the marks are
// shown per thread. Read must be a real boolean, so a missing field or the text "true" is refused
// and not taken as false.
void markCommentRead(Call &c)
{
    const QJsonValue read = c.body().value("read");
    if (!read.isBool())
        return c.error(400, QStringLiteral("Поле read обязательно"));
    LearningData &d = c.school.learning();
    for (Comment &cm : d.comments) {
        if (cm.id == c.params[0] && cm.parentId.isEmpty()) {
            cm.readByTeacher = read.toBool();
            // Reading the thread also covers its replies. Marking it as unread doesn't bring the
            // reply flag back.
            if (cm.readByTeacher)
                cm.hasUnreadReplies = false;
            return c.json(QJsonObject{{"ok", true}});
        }
    }
    c.error(404, QStringLiteral("Комментарий не найден"));
}

void listCourses(Call &c)
{
    LearningData &d = c.school.learning();
    QJsonArray items;
    for (const Course &course : d.courses) {
        // Counted from the enrolments on each request, so the number can't drift from them.
        int students = 0;
        for (const Enrolment &e : d.enrolments)
            students += e.courseId == course.id ? 1 : 0;
        QJsonObject o{{"id", course.id},
                      {"title", course.title},
                      {"status", course.status},
                      {"studentsCount", students},
                      {"lessonsCount", int(course.lessonIds.size())},
                      {"salesSum", course.salesSum},
                      {"archivedAt", course.archived ? QJsonValue(iso(d.now.addDays(-30))) : QJsonValue()}};
        if (!course.theme.isEmpty())
            o.insert("theme", course.theme);
        items.append(o);
    }
    c.json(QJsonObject{{"items", items}, {"total", items.size()}});
}

// Lists all people with their enrolments, including those who have none; for them enrollments is
// an empty array and coursesCount is 0.
void listStudents(Call &c)
{
    LearningData &d = c.school.learning();
    QJsonArray items;
    for (const Person &p : d.people) {
        QJsonArray enrolments;
        for (const Enrolment &e : d.enrolments) {
            if (e.userId != p.id)
                continue;
            const Course *course = d.course(e.courseId);
            QJsonObject o{{"courseId", e.courseId}, {"courseTitle", course ? course->title : QString()}};
            // The key is sent in either case, as null when the course hasn't been started, whereas
            // empty names are left out altogether.
            o.insert("startedAt", e.startedAt.isValid() ? QJsonValue(isoMs(e.startedAt)) : QJsonValue());
            enrolments.append(o);
        }
        QJsonObject o{{"userId", p.id},
                      {"email", p.email},
                      {"phones", QJsonArray{p.phone}},
                      {"coursesCount", enrolments.size()},
                      {"hasStartedLearning", p.started},
                      {"enrollments", enrolments}};
        if (!p.firstName.isEmpty())
            o.insert("firstName", p.firstName);
        if (!p.lastName.isEmpty())
            o.insert("lastName", p.lastName);
        items.append(o);
    }
    c.json(QJsonObject{{"items", items}, {"total", items.size()}});
}

// The learning overview of one user: progress per enrolled course, plus deposit and bonus. An
// enrolment whose course can't be found is skipped. Students get a 403 for another user's id.
void studentDashboard(Call &c)
{
    const QString userId = c.query(QStringLiteral("userId"));
    if (!ownOrStaff(c, userId))
        return c.error(403, QStringLiteral("Недостаточно прав"));
    LearningData &d = c.school.learning();
    QJsonArray enrolments;
    for (const Enrolment &e : d.enrolments) {
        const Course *course = d.course(e.courseId);
        if (e.userId != userId || !course)
            continue;
        // The id is the course id with its first two characters replaced, so c-marathon becomes
        // en-marathon.
        QJsonObject o{{"id", QStringLiteral("en-") + course->id.mid(2)},
                      {"courseId", course->id},
                      {"courseTitle", course->title},
                      {"courseProgress", progressOf(d, userId, *course)},
                      {"lessonsCount", int(course->lessonIds.size())},
                      {"completedLessons", completedIn(d, userId, *course)}};
        if (!course->streamId.isEmpty())
            o.insert("streamId", course->streamId);
        const QString last = lastLessonOf(d, userId, *course);
        if (!last.isEmpty())
            o.insert("lastLessonId", last);
        enrolments.append(o);
    }
    // Only this sample student has money on the account. The deposit is sent as text and the bonus
    // as a number.
    const bool me = userId == QLatin1String("u-student-1");
    c.json(QJsonObject{
        {"deposit", QJsonObject{{"balance", me ? QStringLiteral("1500.00") : QStringLiteral("0")}, {"currency", "RUB"}}},
        {"bonus", QJsonObject{{"balance", me ? 350 : 0}}},
        {"enrollments", enrolments},
    });
}

// The enrolled courses in another shape than studentDashboard(): the lessons come as a list of ids
// under "Lessons", and the progress is text, so 33.3 is sent as "33.3". Both take their figures
// from the same helpers and so agree.
void availableCourses(Call &c)
{
    const QString userId = c.query(QStringLiteral("userId"));
    if (!ownOrStaff(c, userId))
        return c.error(403, QStringLiteral("Недостаточно прав"));
    LearningData &d = c.school.learning();
    QJsonArray items;
    for (const Course &course : d.courses) {
        if (!d.enrolled(userId, course.id))
            continue;
        QJsonArray lessons;
        for (const QString &l : course.lessonIds)
            lessons.append(QJsonObject{{"id", l}});
        QJsonObject o{{"id", course.id},
                      {"title", course.title},
                      {"courseProgress", QString::number(progressOf(d, userId, course))},
                      {"Lessons", lessons},
                      {"completedLessons", completedIn(d, userId, course)}};
        if (!course.streamId.isEmpty())
            o.insert("streamId", course.streamId);
        const QString last = lastLessonOf(d, userId, course);
        if (!last.isEmpty())
            o.insert("lastLessonId", last);
        items.append(o);
    }
    c.json(QJsonObject{{"items", items}, {"total", items.size()}});
}

void courseLessons(Call &c)
{
    LearningData &d = c.school.learning();
    const Course *course = d.course(c.params[0]);
    if (!course)
        return c.error(404, QStringLiteral("Курс не найден"));
    if (!isStaffAccount(c.user) && !d.enrolled(c.user->id, course->id))
        return c.error(403, QStringLiteral("Курс не оплачен"));
    // Listed as stored by the course editor, not by position.
    QJsonArray items;
    QStringList ids = course->lessonIds;
    // With three or more lessons the first two change places, so a, b, c is sent as b, a, c. The
    // client has to sort by position. ids is a copy, and the course keeps its own order, which
    // accessFor() depends on.
    if (ids.size() > 2)
        ids.swapItemsAt(0, 1);
    for (const QString &id : ids) {
        const Lesson &l = d.lessons[id];
        items.append(QJsonObject{{"id", l.id}, {"title", l.title}, {"position", l.position}, {"content", lessonContent(l)}});
    }
    c.json(QJsonObject{{"items", items}});
}

// Tells whether a given user may open a lesson. A closed lesson is a normal answer with hasAccess
// false, not an error; 403 means only that the caller may not ask about this user.
void lessonAccess(Call &c)
{
    const QString userId = c.query(QStringLiteral("userId"));
    if (!ownOrStaff(c, userId))
        return c.error(403, QStringLiteral("Недостаточно прав"));
    LearningData &d = c.school.learning();
    const auto it = d.lessons.constFind(c.params[0]);
    if (it == d.lessons.constEnd())
        return c.error(404, QStringLiteral("Урок не найден"));
    // When staff ask about a student's account, the check has to run as that account, because
    // accessFor() opens every lesson to staff.
    const Account *asUser = c.user;
    for (const Account &a : c.school.accounts)
        if (a.id == userId)
            asUser = &a;
    const LessonAccess a = accessFor(d, *asUser, *it);
    // The reasons are an array in either case, empty for an open lesson and with one text for a
    // closed one.
    QJsonObject o{{"hasAccess", a.open}, {"reasons", a.reason.isEmpty() ? QJsonArray() : QJsonArray{a.reason}}};
    if (a.unlocksAt.isValid())
        o.insert("unlocksAt", isoMs(a.unlocksAt));
    c.json(o);
}

// Marks a lesson as completed for the caller. Staff have no exception here, unlike in
// ownOrStaff(), and a lesson that is still closed can't be marked.
void completeLesson(Call &c)
{
    const QString userId = c.body().value("userId").toString();
    if (userId != c.user->id)
        return c.error(403, QStringLiteral("Можно отметить только свой урок"));
    LearningData &d = c.school.learning();
    const auto it = d.lessons.constFind(c.params[0]);
    if (it == d.lessons.constEnd())
        return c.error(404, QStringLiteral("Урок не найден"));
    if (!accessFor(d, *c.user, *it).open)
        return c.error(403, QStringLiteral("Урок пока закрыт"));
    // Marking a lesson twice doesn't raise the progress, since completedIn() only asks whether the
    // key is present.
    d.completed.insert(userId + QLatin1Char('|') + it->id);
    c.json(QJsonObject{{"ok", true}, {"lessonId", it->id}});
}

// The lesson with its content. The access rule is applied here again, so a client that skips the
// access check still gets a 403 for a closed lesson.
void lesson(Call &c)
{
    LearningData &d = c.school.learning();
    const auto it = d.lessons.constFind(c.params[0]);
    if (it == d.lessons.constEnd())
        return c.error(404, QStringLiteral("Урок не найден"));
    if (!accessFor(d, *c.user, *it).open)
        return c.error(403, QStringLiteral("Урок пока закрыт"));
    c.json(QJsonObject{{"id", it->id}, {"title", it->title}, {"courseId", it->courseId}, {"content", lessonContent(*it)}});
}

void lessonVideo(Call &c)
{
    LearningData &d = c.school.learning();
    const auto it = d.lessons.constFind(c.params[0]);
    if (it == d.lessons.constEnd())
        return c.error(404, QStringLiteral("Урок не найден"));
    if (!accessFor(d, *c.user, *it).open)
        return c.error(403, QStringLiteral("Урок пока закрыт"));
    // The asset may be left out, in which case the lesson's own is used. Any other asset gives a
    // 404, so access to one lesson doesn't lead to the video of another.
    const QString asked = c.query(QStringLiteral("assetId"));
    const QString asset = asked.isEmpty() ? it->assetId : asked;
    if (it->assetId.isEmpty() || asset != it->assetId)
        return c.error(404, QStringLiteral("Видео не найдено"));
    c.json(QJsonObject{{"manifestUrl", QStringLiteral("/media/hls/") + asset + QStringLiteral("/master.m3u8")},
                       {"expiresIn", 3600}});
}

// A thread isn't stored anywhere: its id is "t-" plus the lesson's id, and every existing lesson
// has one, even with no comments yet.
void lessonThread(Call &c)
{
    LearningData &d = c.school.learning();
    const auto it = d.lessons.constFind(c.params[0]);
    if (it == d.lessons.constEnd())
        return c.error(404, QStringLiteral("Урок не найден"));
    c.json(QJsonObject{{"id", QStringLiteral("t-") + it->id}, {"lessonId", it->id}});
}

void threadComments(Call &c)
{
    LearningData &d = c.school.learning();
    const QString threadId = c.params[0];
    // Takes the "t-" off again and looks for the lesson, so a thread exists exactly when its
    // lesson does.
    if (!threadId.startsWith(QLatin1String("t-")) || !d.lessons.contains(threadId.mid(2)))
        return c.error(404, QStringLiteral("Обсуждение не найдено"));
    QList<const Comment *> list;
    for (const Comment &cm : d.comments)
        if (cm.threadId == threadId)
            list << &cm;
    // Oldest first unless "newest" is asked for. Comments with the same time stay in stored order
    // in both cases.
    const bool newest = c.query(QStringLiteral("sort")) == QLatin1String("newest");
    std::stable_sort(list.begin(), list.end(), [newest](const Comment *a, const Comment *b) {
        return newest ? a->createdAt > b->createdAt : a->createdAt < b->createdAt;
    });
    bool ok = false;
    const int limit = c.query(QStringLiteral("limit")).toInt(&ok);
    QJsonArray items;
    for (const Comment *cm : list) {
        // The limit is applied after sorting, so it keeps the oldest or the newest ones depending
        // on the order asked for. A missing, unreadable, zero or negative limit sends everything.
        if (ok && limit > 0 && items.size() >= limit)
            break;
        items.append(threadCommentJson(*cm));
    }
    c.json(QJsonObject{{"items", items}});
}

// Adds a comment or, with a parentId, a reply. Everything is checked before an id is taken or data
// is changed, so a refused request leaves no trace.
void addThreadComment(Call &c)
{
    LearningData &d = c.school.learning();
    const QString threadId = c.params[0];
    if (!threadId.startsWith(QLatin1String("t-")) || !d.lessons.contains(threadId.mid(2)))
        return c.error(404, QStringLiteral("Обсуждение не найдено"));
    const QJsonObject b = c.body();
    const QString text = b.value("text").toString().trimmed();
    if (text.isEmpty())
        return c.error(400, QStringLiteral("Комментарий пустой"));
    const QString parentId = b.value("parentId").toString();
    Comment *parent = nullptr;
    for (Comment &cm : d.comments)
        if (cm.id == parentId && cm.threadId == threadId)
            parent = &cm;
    if (!parentId.isEmpty() && !parent)
        return c.error(400, QStringLiteral("Комментарий для ответа не найден"));
    Comment cm;
    cm.id = d.newId(QStringLiteral("cm-"));
    cm.threadId = threadId;
    cm.lessonId = threadId.mid(2);
    cm.parentId = parentId;
    cm.authorId = c.user->id;
    cm.authorName = (c.user->firstName + QLatin1Char(' ') + c.user->lastName).trimmed();
    // Anyone who isn't staff is stored as "client", the value that the comment feed and the unread
    // mark below look for.
    cm.authorRole = isStaffAccount(c.user) ? c.user->role : QStringLiteral("client");
    // Stored as sent; the trimmed copy served only to refuse an empty comment.
    cm.body = b.value("text").toString();
    cm.createdAt = QDateTime::currentDateTimeUtc();
    // A student's new reply waits for the teachers again.
    QString rootId = parentId;
    // Climbs from the parent to the top of the thread, because the feed shows the unread mark on
    // the top-level comment only. For a reply to B, which itself answers A, the first round finds
    // B and moves to A, and the second marks A. A new top-level comment has no parent and skips
    // the loop.
    while (!rootId.isEmpty()) {
        Comment *root = nullptr;
        for (Comment &x : d.comments)
            if (x.id == rootId)
                root = &x;
        if (!root || root->parentId.isEmpty()) {
            if (root && cm.authorRole == QLatin1String("client"))
                root->hasUnreadReplies = true;
            break;
        }
        rootId = root->parentId;
    }
    // Appended only after the climb, since growing the list may move its elements and leave the
    // pointers into it dangling.
    d.comments << cm;
    c.json(threadCommentJson(cm), 201);
}

void listChats(Call &c)
{
    LearningData &d = c.school.learning();
    QJsonArray items;
    for (const Chat &chat : d.chats) {
        if (chat.userId != c.user->id)
            continue;
        QJsonObject o{{"id", chat.id}, {"name", chat.name}, {"unreadCount", chat.unread}};
        // Goes backwards and stops at the first hit, so d.messages has to stay in order of time;
        // sendChatMessage() keeps it by appending. A chat without messages has no lastMessage.
        for (auto it = d.messages.crbegin(); it != d.messages.crend(); ++it) {
            if (it->chatId == chat.id) {
                o.insert("lastMessage", QJsonObject{{"content", it->content}, {"createdAt", iso(it->createdAt)}});
                break;
            }
        }
        items.append(o);
    }
    c.json(QJsonObject{{"items", items}});
}

void chatMessages(Call &c)
{
    LearningData &d = c.school.learning();
    Chat *chat = nullptr;
    // The chat must belong to the caller. Someone else's chat gives the same 404 as an unknown id.
    for (Chat &x : d.chats)
        if (x.id == c.params[0] && x.userId == c.user->id)
            chat = &x;
    if (!chat)
        return c.error(404, QStringLiteral("Диалог не найден"));
    // Fetching the messages is what marks the chat as read, so this GET changes data and the next
    // listChats() shows 0.
    chat->unread = 0;
    bool ok = false;
    const int limit = c.query(QStringLiteral("limit")).toInt(&ok);
    QList<const Message *> list;
    for (const Message &m : d.messages)
        if (m.chatId == chat->id)
            list << &m;
    if (ok && limit > 0 && list.size() > limit)
        list = list.mid(list.size() - limit); // the latest ones
    QJsonArray items;
    for (const Message *m : list) {
        QJsonObject o{{"id", m->id}, {"content", m->content}, {"createdAt", iso(m->createdAt)}, {"isSystem", m->isSystem}};
        // A message without a sender is sent without the key, not with an empty id.
        if (!m->senderId.isEmpty())
            o.insert("senderId", m->senderId);
        items.append(o);
    }
    c.json(QJsonObject{{"items", items}});
}

// Adds the caller's message to a chat of their own. The unread count isn't touched, as it counts
// what the student hasn't read. Content must be a JSON string; a number or a missing field gives a
// 400.
void sendChatMessage(Call &c)
{
    LearningData &d = c.school.learning();
    const Chat *chat = nullptr;
    for (const Chat &x : d.chats)
        if (x.id == c.params[0] && x.userId == c.user->id)
            chat = &x;
    if (!chat)
        return c.error(404, QStringLiteral("Диалог не найден"));
    const QJsonValue content = c.body().value("content");
    if (!content.isString())
        return c.error(400, QStringLiteral("Поле content обязательно"));
    Message m{d.newId(QStringLiteral("msg-")), chat->id, c.user->id, content.toString(),
              QDateTime::currentDateTimeUtc(), false};
    d.messages << m;
    c.json(QJsonObject{{"id", m.id}, {"content", m.content}, {"createdAt", iso(m.createdAt)}, {"senderId", m.senderId}}, 201);
}

} // namespace

// The staff routes show data of all students. Those registered with user() serve the student's
// side, and their handlers narrow the data themselves: by ownOrStaff(), by enrolment and schedule,
// or by the owner of the chat. A new handler in that group needs a check of its own.
void addLearningRoutes(Router &router)
{
    // ---- staff: education centre, courses table, learning list
    router.staff("GET", QStringLiteral("/api/lms/education-center/comments"), educationCentreComments);
    router.staff("PATCH", QStringLiteral("/api/lms/education-center/comments/:id/mark-read"), markCommentRead);
    router.staff("GET", QStringLiteral("/api/courses"), listCourses);
    router.staff("GET", QStringLiteral("/api/enrollments/students-filtered"), listStudents);

    // ---- the student's learning
    router.user("GET", QStringLiteral("/api/client/dashboard"), studentDashboard);
    router.user("GET", QStringLiteral("/api/client/available-courses"), availableCourses);
    router.user("GET", QStringLiteral("/api/courses/:id/lessons"), courseLessons);
    router.user("GET", QStringLiteral("/api/lessons/:id/access-check"), lessonAccess);
    router.user("POST", QStringLiteral("/api/lesson-progress/:id/complete"), completeLesson);
    router.user("GET", QStringLiteral("/api/lessons/:id"), lesson);
    router.user("GET", QStringLiteral("/api/lessons/:id/video/access"), lessonVideo);

    // ---- lesson comment threads
    router.user("GET", QStringLiteral("/api/lessons/:id/thread"), lessonThread);
    router.user("GET", QStringLiteral("/api/threads/:id/comments"), threadComments);
    router.user("POST", QStringLiteral("/api/threads/:id/comments"), addThreadComment);

    // ---- the student's chats with the school
    router.user("GET", QStringLiteral("/api/messages/chats"), listChats);
    router.user("GET", QStringLiteral("/api/messages/chats/:id/messages"), chatMessages);
    router.user("POST", QStringLiteral("/api/messages/chats/:id/messages"), sendChatMessage);
}

} // namespace Demo
