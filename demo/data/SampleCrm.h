#pragma once

// The CRM side of the sample school: per-client comments, tasks, cabinet
// access links and the follow-up robot's late drafts (made once per client
// from the seed, on first use), password versions, saved advice and the
// accounts' preferences. Writes stay in memory.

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

} // namespace Demo
