#pragma once

// The CRM side of the sample school: per-client comments, tasks, cabinet
// access links and the follow-up robot's late drafts (made once per client
// from the seed, on first use), password versions, saved advice and the
// accounts' preferences. Writes stay in memory. Also the queries over the
// sample school that the CRM's route files share.

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>

namespace Demo {

class School;
struct SampleSchool;

struct CrmData {
    QSet<QString> generated;                          // clients whose card data exists
    QHash<QString, QList<QJsonObject>> comments;      // client id -> CRM comments, oldest first
    QHash<QString, QList<QJsonObject>> tasks;         // client id -> tasks
    QHash<QString, QList<QJsonObject>> links;         // client id -> access links, oldest first
    QHash<QString, QString> linkOwner;                // link id -> client id
    QList<QJsonObject> drafts;                        // late drafts of every client
    QHash<QString, int> passwordVersions;             // user id -> version (passwords are not kept)
    QHash<QString, QJsonObject> preferences;          // account id -> preferences
    QHash<QString, QList<QJsonObject>> adviceAnswers; // client id -> submitted advice
    QList<QJsonObject> messengerMessages;             // what staff asked the messenger gateway to send
    QJsonObject robotConfig;                          // the follow-up robot's saved settings
    int nextId = 1;

    QString newId(const QString &prefix) { return prefix + QString::number(nextId++); }
};

// Makes the card data of one client (once), or of every client with a lead.
void ensureClient(CrmData &d, School &school, const QString &clientId);
void ensureAllDrafts(CrmData &d, School &school);

// A new cabinet access link of a client, valid for `hours`.
QJsonObject newLink(CrmData &d, const QString &clientId, const QDateTime &created, int hours, int maxUses);
// The client's raw leads among the unpaid items.
QList<const QJsonObject *> leadsOf(SampleSchool &s, const QString &clientId);
// A stable hash of a text (FNV-1a of its UTF-8), for per-client seeds.
quint32 fnv(const QString &text);

// ---- queries over the sample school shared by the CRM's routes

struct Account;
struct SampleThread;

// A client's course enrolment, following her paid course deals.
struct ClientEnrolment {
    QString id;
    QString courseId;
    QString title;
    QString stream;
    QString status;
    QDateTime startedAt;
    int total = 0;
    int viewed = 0;
    int done = 0;
};
QList<ClientEnrolment> enrolmentsOf(SampleSchool &s, const QString &clientId);
QList<const QJsonObject *> dealsOf(SampleSchool &s, const QString &clientId);
QList<const SampleThread *> threadsOf(SampleSchool &s, const QString &clientId);
QString dealProduct(const QJsonObject &deal);  // the first position's title
double dealTotal(const QJsonObject &deal);
// Whether the client matches a search text (names and e-mail folded, or phone digits).
bool clientMatches(const QJsonObject &c, const QString &q);
QString fold(const QString &text);             // case-folded, ё as е
QString digits(const QString &text);
QString authorOf(const Account *a);            // "First Last"
bool blank(const QString &text);               // empty after trimming

} // namespace Demo
