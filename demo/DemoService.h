#pragma once

// The demo school service: a router over the small HTTP server, the sample
// school's accounts and sessions, and JSON helpers for the route files.

#include "HttpServer.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QTimeZone>
#include <functional>
#include <memory>
#include <optional>

namespace Demo {

struct Account {
    QString id;
    QString email;
    QString password;
    QString firstName;
    QString lastName;
    QString role;
    QString avatarUrl;

    QJsonObject toJson() const;
};

class School;
struct SampleSchool;

struct Call {
    const Httpd::Request &req;
    Httpd::Responder *resp;
    QStringList params;        // the ":name" segments of the route, decoded
    const Account *user = nullptr; // the signed-in account, for routes that need one
    School &school;

    QJsonObject body() const;  // the JSON body as an object (empty when not one)
    QString query(const QString &name) const { return req.queryValue(name); }

    void json(const QJsonObject &obj, int status = 200) const;
    void json(const QJsonArray &arr, int status = 200) const;
    void error(int status, const QString &message) const;
    void noContent() const { resp->send(204, QByteArray(), {}, QByteArray()); }
};

using Handler = std::function<void(Call &)>;

class Router {
public:
    // pattern: "/api/crm/clients/:id/payments"; ":x" matches one segment.
    void add(const QByteArray &method, const QString &pattern, Handler handler, bool needsAuth = true);
    void dispatch(const Httpd::Request &req, Httpd::Responder *resp, School &school) const;

private:
    struct Route {
        QByteArray method;
        QStringList segments;
        Handler handler;
        bool needsAuth;
    };
    QList<Route> m_routes;
};

class School {
public:
    explicit School(quint32 seed);

    QList<Account> accounts;
    QHash<QString, QString> sessions;    // token -> account id
    QHash<QString, QString> resetCodes;  // e-mail -> code
    QString slug = QStringLiteral("demo");

    const Account *accountByToken(const QString &token) const;
    Account *accountByEmail(const QString &email);
    QString issueToken(const QString &accountId);
    quint32 seed() const { return m_seed; }
    // The generated clients, deals, payments, unpaid items and dialogs (made on first use).
    SampleSchool &sample();

private:
    quint32 m_seed;
    std::shared_ptr<SampleSchool> m_sample;
};

// Shared helpers of the route files.
QTimeZone moscowZone();                      // "Europe/Moscow", else the system zone
QDateTime instant(const QJsonValue &v);      // a stored ISO 8601 timestamp
QDate businessDay(const QJsonValue &v);      // its Moscow calendar day
bool isStaffAccount(const Account *a);       // owner, superadmin, admin, teacher, manager
bool staffOnly(Call &c);                     // answers 403 and returns false for a student

void addAuthRoutes(Router &router);
void addLearningRoutes(Router &router);
void addCrmRoutes(Router &router);
void addSalesRoutes(Router &router);
void addDealRoutes(Router &router);
void addInboxRoutes(Router &router);
void addLiveRoutes(Router &router);
// Tells the inbox's event-stream listeners that a dialog changed.
void publishInboxEvent(const QString &threadId, const QString &reason);

} // namespace Demo
