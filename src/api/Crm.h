#pragma once

// CRM clients: the client list, the client card's main bundle, and the lists
// read under one client's address (payments, course summaries, timeline,
// messenger channels, learning comments).

#include "api/Api.h"
#include "records/Client.h"
#include "records/ClientCourseSummary.h"
#include "records/ClientEvent.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

namespace Api {

struct ClientBundleDeal {
    QString id;
    std::optional<QString> dealNumber;
    QString status; // "" when the server sends none
    std::optional<QDateTime> createdAt;
    std::optional<QString> product; // title of the first position that has one
};

struct ClientBundleEnrollment {
    QString id;
    QString courseTitle; // "Курс" when the server sends none
    std::optional<QString> streamName;
    std::optional<QString> status;
    std::optional<QDateTime> startedAt;
    int64_t totalLessons = 0;
    int64_t completedLessons = 0;
    int64_t progressPercent = 0;
};

struct ClientBundleComment {
    QString id;
    QString text;
    QString authorName; // "" when the server sends none
    std::optional<QDateTime> createdAt;
};

struct ClientBundleTask {
    QString id;
    QString title;
    std::optional<QDateTime> dueDate;
    bool completed = false;
};

struct ClientBundleLead {
    QString id;
    std::optional<QString> number;
    std::optional<QString> status;
    std::optional<QString> landingSlug;
    std::optional<QDateTime> createdAt;
};

// One client as the client card shows it.
struct ClientBundle {
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    std::optional<QString> unick;
    std::optional<QString> email;
    QStringList phones;
    std::optional<QDateTime> createdAt;
    std::optional<QString> customerStatus;
    QMap<QString, QString> socialNetworks; // network -> non-empty value
    double ltv = 0;
    double ltv2 = 0;
    QList<ClientBundleDeal> deals;
    QList<ClientBundleEnrollment> enrollments;
    QList<ClientBundleComment> comments;
    QList<ClientBundleTask> tasks;
    QStringList tags;
    QList<ClientBundleLead> rawLeads;
};

// The ids of the card's comments that may be the comment of `text` this
// user wrote at `startedAt` (the same text, made no earlier than a little
// before; an invalid `startedAt`: made at any time), as the write check
// looks for one.
QList<QString> commentCopies(const ClientBundle &bundle, const QString &text, const QDateTime &startedAt);

struct ClientPagePayment {
    QString id;
    double amount = 0; // in currency
    QString currency;  // "RUB" when the server sends none
    QString status;    // "" when the server sends none
    std::optional<QString> provider;
    std::optional<QDateTime> createdAt;
    std::optional<QString> description;
    std::optional<QString> dealNumber;
};

// A messenger connection of the school through which the client can be written to.
struct ClientChannel {
    QString id; // always equal to instance
    QString instance;
    QString label;
    std::optional<QString> threadId;
    bool existingThread = false;
};

// The client's learning-platform comments of one course.
struct CourseCommentsGroup {
    struct Comment {
        QString id;
        QString text;
        QString authorName; // "" when nothing names the author
        bool isStaff = false;
        std::optional<QDateTime> createdAt;
        std::optional<QString> resourceTitle;
    };

    QString courseId;
    QString courseTitle; // "Курс" when the server sends none
    QList<Comment> comments;
};

// GET /api/crm/clients: one page of at most 5000 clients, newest first; "q"
// and "tag" only when given and not empty.
QCoro::Task<QList<Models::AdminClient>> clients(QString token, std::optional<QString> search = std::nullopt,
                                                std::optional<QString> tag = std::nullopt);
// GET /api/crm/clients/{id}.
QCoro::Task<ClientBundle> clientBundle(QString id, QString token);

QCoro::Task<QList<ClientPagePayment>> clientPayments(QString id, QString token);
QCoro::Task<QList<Models::ClientCourseSummary>> courses(QString clientId, QString token);
QCoro::Task<QList<Models::ClientEvent>> timeline(QString clientId, QString token);
QCoro::Task<QList<ClientChannel>> availableChannels(QString clientId, QString token);
QCoro::Task<QList<CourseCommentsGroup>> clientAllComments(QString id, QString token);

} // namespace Api
