#pragma once

// The generated sample school, kept as the service's own JSON objects: clients,
// deals with positions, payments and comments, the paid-deals feed, unpaid
// items with journeys, and inbox dialogs with messages. Deterministic for a seed.

#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QRandomGenerator>
#include <QString>

namespace Demo {

struct SampleThread {
    QJsonObject row;          // the inbox row ("id", "channel", "clientName", ...)
    QJsonArray messages;      // oldest first
    bool hidden = false;
};

// A file sent from the inbox, kept in memory and served back under its key.
struct SampleUpload {
    QByteArray bytes;
    QString mimeType;
    QString fileName;
};

struct SampleSchool {
    // `scale` multiplies the clients, paid deals and dialogs (1: the usual school).
    explicit SampleSchool(quint32 seed, QDateTime now = QDateTime::currentDateTimeUtc(), int scale = 1);

    QDateTime now;
    QList<QJsonObject> clients;          // CRM clients
    QHash<QString, int> clientIndex;     // id -> index in clients
    QList<QJsonObject> deals;            // deals with "items", "payments", "comments", "client"
    QHash<QString, int> dealIndex;
    QList<QJsonObject> salesFeed;        // paid deals, newest paid first
    QList<QJsonObject> unpaid;           // leads, open deals, failed payments, closed by payment
    QList<SampleThread> threads;         // inbox dialogs
    QHash<QString, int> threadIndex;
    QHash<QString, SampleUpload> uploads; // inbox media by key ("/uploads/inbox/<key>")
    int failStatus = 0;                   // the next `failCount` replies or uploads fail with it
    int failCount = 0;

    QJsonObject *client(const QString &id);
    QJsonObject *deal(const QString &id);
    SampleThread *thread(const QString &id);
    QString newId(const QString &prefix);

    // Adds an inbound message to a dialog (used by the live parts of the demo).
    void addInbound(SampleThread &thread, const QString &text, const QDateTime &at);
    QJsonObject outbound(const QString &text, const QDateTime &at, const QJsonArray &attachments = {});
    // The status the next reply or upload fails with (0: none); counts it down.
    int takeInboxFailure();

    QRandomGenerator rng;

private:
    void makeClients(int count);
    void makeDeals(int paidCount, int openCount);
    void makeUnpaid();
    void makeThreads(int count);
    // A picture, a file and a voice message in the newest dialogs (SampleInbox.cpp).
    void attachInboxSamples();
    int m_nextId = 100000;
};

// The offers deal positions sell ("refId" of a position), in catalogue order.
struct SampleOffer {
    QString id;
    QString title;
    double price = 0;
};
QList<SampleOffer> sampleOffers();

QString iso(const QDateTime &t);
QString personName(const QJsonObject &client);

} // namespace Demo
