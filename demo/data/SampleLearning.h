#pragma once

// The sample school's learning side: courses with lessons and content blocks,
// enrolments and progress, the students, lesson comment threads and the
// students' chats with the school. Generated from the seed; the routes keep
// their writes in it.

#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <memory>

namespace Demo {

struct Lesson {
    QString id;
    QString courseId;
    QString title;
    int position = 0;
    QJsonArray blocks;        // empty: legacy content with a "video" key
    QString assetId;          // empty: no video
    bool legacyVideo = false;
};

struct Course {
    QString id;
    QString title;
    QString theme;
    QString status;
    bool archived = false;
    double salesSum = 0;
    QString streamId;         // the stream the demo student studies in
    QStringList lessonIds;    // in course order
};

struct Enrolment {
    QString userId;
    QString courseId;
    QDateTime startedAt;      // invalid: not started
};

struct Person {
    QString id;
    QString firstName;
    QString lastName;
    QString email;
    QString phone;
    bool started = false;
};

struct Comment {
    QString id;
    QString threadId;
    QString lessonId;
    QString parentId;
    QString authorId;
    QString authorName;
    QString authorRole;       // "client" for students, a staff role otherwise
    QString body;
    QDateTime createdAt;
    bool readByTeacher = false;
    bool hasUnreadReplies = false;
    int triageScore = 0;
    QStringList triageFlags;
    bool nameInUserObject = false; // sent as {"User": {...}} instead of "authorName"
};

struct Chat {
    QString id;
    QString userId;
    QString name;
    int unread = 0;
};

struct Message {
    QString id;
    QString chatId;
    QString senderId;
    QString content;
    QDateTime createdAt;
    bool isSystem = false;
};

struct LearningData {
    QDateTime now;
    QList<Course> courses;
    QHash<QString, Lesson> lessons;
    QList<Person> people;
    QList<Enrolment> enrolments;
    QList<Comment> comments;
    QList<Chat> chats;
    QList<Message> messages;
    QSet<QString> completed;  // userId + "|" + lessonId
    QHash<QString, int> openDays; // courseId -> lessons open in the student's stream
    int nextId = 1;

    QString newId(const QString &prefix) { return prefix + QString::number(nextId++); }

    const Course *course(const QString &id) const
    {
        for (const Course &c : courses)
            if (c.id == id)
                return &c;
        return nullptr;
    }
    const Person *person(const QString &id) const
    {
        for (const Person &p : people)
            if (p.id == id)
                return &p;
        return nullptr;
    }
    bool enrolled(const QString &userId, const QString &courseId) const
    {
        return std::any_of(enrolments.begin(), enrolments.end(),
                           [&](const Enrolment &e) { return e.userId == userId && e.courseId == courseId; });
    }
};

std::shared_ptr<LearningData> generateLearning(quint32 seed);

} // namespace Demo
