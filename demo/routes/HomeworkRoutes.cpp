// Homework: the tasks of the first lessons of every course with their answer
// forms, the students' reports (text, checkbox and number answers, photos, one
// PDF), the education centre's review queue and grading. Grades and new
// reports are kept for the life of the service.

#include "Routes.h"
#include "SampleLearning.h"
#include "SampleSchool.h"

#include <QHash>
#include <QJsonDocument>
#include <QRegularExpression>

namespace Demo {
namespace {

QString isoMs(const QDateTime &t)
{
    return t.toUTC().toString(Qt::ISODateWithMs);
}

// A task is built once when the data is seeded and isn't changed afterwards. Its id is "task-"
// plus the lesson's id, and questions holds the answer form as ready JSON that maskConfig() and
// submissions() pass on as it stands.
struct Task {
    QString id;
    QString lessonId;
    QString title;
    QString description;
    QJsonArray questions;
};

// One sending of a homework. Sending again appends a new Report and leaves the old one in place,
// so the list order is the history, and the last match for a student and task is the current
// report.
struct Report {
    QString id;
    QString taskId;
    QString userId;
    QString status;
    // For seeded reports this is compact JSON text keyed by question id, such as
    // {"q1":{"value":"..."}}. submit() stores whatever text the client sent without parsing it.
    QString textAnswer;
    QJsonArray attachments;
    QDateTime submittedAt;
    // Empty means no feedback, and the JSON then leaves the key out.
    QString feedback;
};

struct Homework {
    QList<Task> tasks;
    QList<Report> reports;
    // Number of the next report id. Seeding and submit() both take from it, so a new report can't
    // reuse the id of a seeded one.
    int next = 1;
};

// The questions stand in the array as order 2, 1, 3, 4, and the text of q1 has spaces around it. A
// client that wants the form in sequence has to sort by order. Only q1 and q2 carry the required
// flag; on q3 and q4 the key is absent, not false.
QJsonArray sleepForm()
{
    return QJsonArray{
        QJsonObject{{"id", "q2"}, {"type", "checkbox"}, {"order", 2}, {"required", true},
                    {"questionText", "Что помогает малышу уснуть?"},
                    {"options", QJsonArray{QJsonObject{{"id", "o1"}, {"text", "Тёмная комната"}},
                                           QJsonObject{{"id", "o2"}, {"text", "Белый шум"}},
                                           QJsonObject{{"id", "o3"}, {"text", "Укачивание"}}}}},
        QJsonObject{{"id", "q1"}, {"type", "text"}, {"order", 1}, {"required", true},
                    {"questionText", "  Опишите вечерний ритуал  "}},
        QJsonObject{{"id", "q3"}, {"type", "number"}, {"order", 3}, {"questionText", "Сколько часов спал малыш?"},
                    {"answerTemplate", "[ ] часов"}},
        QJsonObject{{"id", "q4"}, {"type", "file"}, {"order", 4}, {"maxFiles", 5},
                    {"questionText", "Фото места для сна"}},
    };
}

QJsonObject photo(const QString &name)
{
    return QJsonObject{{"url", "/uploads/chat/" + name}, {"filename", name}, {"mimetype", "image/jpeg"}};
}

// Builds the homework of a school on the first call and returns the same object afterwards, so the
// handlers share one set of tasks and reports. The hash holds a pointer to each Homework, so a
// returned reference stays good when another school is added and the hash moves its slots.
Homework &homework(School &school)
{
    static QHash<const School *, std::shared_ptr<Homework>> all;
    auto &slot = all[&school];
    if (slot)
        return *slot;
    // The slot is filled before seeding, so a school with no lessons also keeps its empty Homework
    // and isn't seeded again on the next call.
    slot = std::make_shared<Homework>();
    Homework &h = *slot;
    LearningData &d = school.learning();
    for (const Course &course : d.courses) {
        // Takes the first two lessons of a course, or fewer if it has fewer. The template argument
        // is needed because the literal 2 is an int and size() is a qsizetype.
        for (int i = 0; i < std::min<qsizetype>(2, course.lessonIds.size()); ++i) {
            const Lesson lesson = d.lessons.value(course.lessonIds[i]);
            h.tasks << Task{"task-" + lesson.id, lesson.id, "Дневник сна: " + lesson.title,
                            "Заполните дневник и пришлите фото.", sleepForm()};
        }
    }
    // Without tasks the remainder n % h.tasks.size() below would divide by zero.
    if (h.tasks.isEmpty())
        return h;
    const QStringList statuses{"submitted", "submitted", "submitted", "passed", "failed", "submitted", "graded",
                               "submitted"};
    const QStringList rituals{"Купание, сказка, колыбельная.\nСвет гасим в 20:30.", "Тёплая ванна и массаж.",
                              "Кормление и укачивание на руках.", "Читаем книжку, потом белый шум."};
    int n = 0;
    // One report per person until the statuses run out, so at most eight, and fewer when the
    // school has fewer people. A person gets no more than one seeded report.
    for (const Person &p : d.people) {
        if (n >= statuses.size())
            break;
        // Deals the tasks out in turn: with six tasks, reports 0 to 5 take one each and report 6
        // goes back to the first.
        const Task &task = h.tasks[n % h.tasks.size()];
        Report r;
        r.id = "sub-" + QString::number(h.next++);
        r.taskId = task.id;
        r.userId = p.id;
        r.status = statuses[n];
        // The keys match the question ids of sleepForm(), and the checkbox answer lists option
        // ids. The number answer is sent as text and runs 9, 10, 11, 9 and so on. The value of q4
        // is empty because its photos are in attachments.
        const QJsonObject answers{{"q1", QJsonObject{{"value", rituals[n % rituals.size()]}}},
                                  {"q2", QJsonObject{{"value", QJsonArray{"o3", "o1"}}}},
                                  {"q3", QJsonObject{{"value", QString::number(9 + n % 3)}}},
                                  {"q4", QJsonObject{{"value", ""}}}};
        r.textAnswer = QString::fromUtf8(QJsonDocument(answers).toJson(QJsonDocument::Compact));
        r.attachments = QJsonArray{photo(QStringLiteral("q4_crib-%1.jpg").arg(n)),
                                   photo(QStringLiteral("q4_room-%1.jpg").arg(n)),
                                   photo(QStringLiteral("extra-%1.jpg").arg(n)),
                                   QJsonObject{{"url", "/uploads/files/diary.pdf"}, {"filename", "diary.pdf"},
                                               {"mimetype", "application/pdf"}}};
        // Reports lie five hours apart, counted back from the sample's own clock: n = 0 is 2 hours
        // old, n = 1 is 7 hours and n = 3 is 17 hours.
        r.submittedAt = d.now.addSecs(-3600 * (n * 5 + 2));
        if (r.status == QLatin1String("failed"))
            r.feedback = QStringLiteral("Добавьте, пожалуйста, фото кроватки.");
        h.reports << r;
        ++n;
    }
    return h;
}

// The pointer leads into h.tasks, which doesn't change after seeding, so handlers may hold it
// while they append reports. Returns null for an unknown id.
const Task *findTask(const Homework &h, const QString &id)
{
    for (const Task &t : h.tasks)
        if (t.id == id)
            return &t;
    return nullptr;
}

QJsonObject taskJson(const Task &t)
{
    return QJsonObject{{"id", t.id}, {"title", t.title}, {"description", t.description}, {"type", "homework"},
                       {"isMandatory", true}};
}

QJsonObject responseJson(const Report &r)
{
    QJsonObject o{{"id", r.id}, {"responseText", r.textAnswer}, {"attachments", r.attachments},
                  {"submittedAt", isoMs(r.submittedAt)}, {"status", r.status}};
    if (!r.feedback.isEmpty())
        o.insert("feedback", r.feedback);
    return o;
}

// A lesson without homework, or an unknown lesson id, gives an empty list and not a 404.
void lessonTasks(Call &c)
{
    Homework &h = homework(c.school);
    QJsonArray items;
    for (const Task &t : h.tasks)
        if (t.lessonId == c.params.value(0))
            items.append(QJsonObject{{"id", "link-" + t.id}, {"task", taskJson(t)}});
    c.json(QJsonObject{{"items", items}});
}

// Returns the task together with the caller's own reports: all of them in submissionHistory, and
// the current one again as userResponse. Before the first report the history is an empty array and
// userResponse is absent.
void assignment(Call &c)
{
    Homework &h = homework(c.school);
    const Task *t = findTask(h, c.params.value(0));
    if (!t)
        return c.error(404, QStringLiteral("Задание не найдено"));
    QJsonObject o = taskJson(*t);
    QJsonArray history;
    const Report *latest = nullptr;
    for (const Report &r : h.reports)
        if (r.taskId == t->id && r.userId == c.user->id) {
            history.append(responseJson(r));
            // Later matches overwrite earlier ones. Since submit() only appends, the last match is
            // the newest.
            latest = &r;
        }
    if (latest)
        o.insert("userResponse", responseJson(*latest));
    o.insert("submissionHistory", history);
    c.json(o);
}

void maskConfig(Call &c)
{
    const Task *t = findTask(homework(c.school), c.params.value(0));
    if (!t)
        return c.error(404, QStringLiteral("Задание не найдено"));
    c.json(QJsonObject{{"questions", t->questions}});
}

// The parts of a multipart body: name, file name (empty for text parts) and bytes.
struct Part {
    QByteArray name;
    QByteArray filename;
    QByteArray type;
    QByteArray data;
};

// Cuts a multipart body into its parts by searching for the boundary. It stops at the closing
// boundary or at the first part that is cut short, and returns the parts read so far. A content
// type without a boundary gives an empty list, so the caller sees no error in either case.
QList<Part> parts(const QByteArray &contentType, const QByteArray &body)
{
    QList<Part> out;
    const int at = contentType.indexOf("boundary=");
    if (at < 0)
        return out;
    const QByteArray boundary = "--" + contentType.mid(at + 9).trimmed();
    int pos = body.indexOf(boundary);
    while (pos >= 0) {
        pos += boundary.size();
        // Two dashes right after the boundary mark the end of the body.
        if (body.mid(pos, 2) == "--")
            break;
        pos += 2; // CR LF
        const int headEnd = body.indexOf("\r\n\r\n", pos);
        const int next = body.indexOf("\r\n" + boundary, headEnd);
        if (headEnd < 0 || next < 0)
            break;
        Part part;
        for (const QByteArray &line : body.mid(pos, headEnd - pos).split('\n')) {
            const QByteArray l = line.trimmed();
            static const QRegularExpression name(QStringLiteral("name=\"([^\"]*)\""));
            static const QRegularExpression file(QStringLiteral("filename=\"([^\"]*)\""));
            if (l.toLower().startsWith("content-disposition:")) {
                const QString s = QString::fromUtf8(l);
                part.name = name.match(s).captured(1).toUtf8();
                part.filename = file.match(s).captured(1).toUtf8();
            } else if (l.toLower().startsWith("content-type:")) {
                part.type = l.mid(13).trimmed();
            }
        }
        // The data starts after the four bytes of the blank line and ends before the CR LF that
        // belongs to the next boundary. With headEnd = 100 and next = 150 it is the 46 bytes from
        // 104 to 149.
        part.data = body.mid(headEnd + 4, next - headEnd - 4);
        out << part;
        // Skips only the CR LF, so pos is again at the start of a boundary, as the loop expects.
        pos = next + 2;
    }
    return out;
}

// Adds a new report for the caller and answers 201 with its id. The text answer starts empty and
// comes only from this request; only the attachments are carried over from the earlier report.
void submit(Call &c)
{
    Homework &h = homework(c.school);
    const Task *t = findTask(h, c.params.value(0));
    if (!t)
        return c.error(404, QStringLiteral("Задание не найдено"));
    Report r;
    r.id = "sub-" + QString::number(h.next++);
    r.taskId = t->id;
    r.userId = c.user->id;
    r.status = QStringLiteral("submitted");
    r.submittedAt = QDateTime::currentDateTimeUtc();
    // A report sent again keeps the files already uploaded with the student's
    // current one (the form shows them as uploaded and counts them as answers);
    // the new photos are added to them.
    for (const Report &earlier : std::as_const(h.reports))
        if (earlier.taskId == t->id && earlier.userId == c.user->id)
            r.attachments = earlier.attachments;
    int fileNo = 0;
    for (const Part &p : parts(c.req.header("content-type"), c.req.body)) {
        if (p.name == "textAnswer") {
            r.textAnswer = QString::fromUtf8(p.data);
        } else if (p.name == "files") {
            // Stored under a name of our own; the sent one is only shown.
            r.attachments.append(QJsonObject{{"url", QStringLiteral("/uploads/chat/%1-%2.jpg").arg(r.id).arg(++fileNo)},
                                             {"filename", QString::fromUtf8(p.filename)},
                                             {"mimetype", QString::fromUtf8(p.type)}});
        }
    }
    h.reports << r;
    c.json(QJsonObject{{"id", r.id}, {"status", r.status}}, 201);
}

// Lists the reports of all students in stored order, each with its task, form, lesson, course and
// student, so the review queue needs no further requests. Course and student are left out when
// they can't be found.
void submissions(Call &c)
{
    Homework &h = homework(c.school);
    LearningData &d = c.school.learning();
    QJsonArray items;
    for (const Report &r : h.reports) {
        // Not checked for null: a report takes its taskId from an existing task, both in seeding
        // and in submit(), and tasks aren't removed.
        const Task *t = findTask(h, r.taskId);
        const Lesson lesson = d.lessons.value(t->lessonId);
        const Course *course = d.course(lesson.courseId);
        QJsonObject o{{"id", r.id}, {"assignmentId", t->id}, {"assignmentTitle", t->title},
                      {"assignmentType", "homework"}, {"status", r.status}, {"textAnswer", r.textAnswer},
                      {"attachments", r.attachments}, {"submittedAt", isoMs(r.submittedAt)},
                      {"lesson", QJsonObject{{"id", lesson.id}, {"title", lesson.title}}},
                      {"maskConfig", QJsonObject{{"questions", t->questions}}}};
        if (course)
            o.insert("course", QJsonObject{{"id", course->id}, {"title", course->title}});
        if (!r.feedback.isEmpty())
            o.insert("feedback", r.feedback);
        if (const Person *p = d.person(r.userId))
            o.insert("student", QJsonObject{{"id", p->id}, {"firstName", p->firstName}, {"lastName", p->lastName},
                                            {"email", p->email}});
        items.append(o);
    }
    c.json(QJsonObject{{"items", items}});
}

// Sets the result of one report. Only "passed" and "failed" are accepted, although seeded reports
// also carry "submitted" and "graded". A graded report may be graded again; the new status and
// feedback replace the old ones, and a missing feedback clears it.
void grade(Call &c)
{
    Homework &h = homework(c.school);
    const QJsonObject body = c.body();
    const QString status = body.value("status").toString();
    if (status != QLatin1String("passed") && status != QLatin1String("failed"))
        return c.error(422, QStringLiteral("Неизвестный статус"));
    // Iterates by non-const reference, because the change must land in the stored report for
    // assignment() and submissions() to show it.
    for (Report &r : h.reports)
        if (r.id == c.params.value(0)) {
            r.status = status;
            r.feedback = body.value("feedback").toString();
            return c.json(QJsonObject{{"id", r.id}, {"status", r.status}});
        }
    c.error(404, QStringLiteral("Отчёт не найден"));
}

} // namespace

void addHomeworkRoutes(Router &router)
{
    router.user("GET", QStringLiteral("/api/lessons/:id/tasks"), lessonTasks);
    router.user("GET", QStringLiteral("/api/assignments/:id"), assignment);
    router.user("GET", QStringLiteral("/api/assignments/:id/mask-config"), maskConfig);
    router.user("POST", QStringLiteral("/api/assignments/:id/submit"), submit);
    router.staff("GET", QStringLiteral("/api/lms/education-center/submissions"), submissions);
    router.staff("PATCH", QStringLiteral("/api/lms/education-center/submissions/:id/grade"), grade);
}

} // namespace Demo
