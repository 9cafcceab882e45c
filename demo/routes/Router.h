#pragma once

// The demo service's router: method + path pattern -> a named handler.
//
// Adding routes: one file per resource, demo/routes/<Resource>Routes.cpp.
//
//     namespace Demo {
//     namespace {
//     void listPayments(Call &c)            // one named function per route
//     {
//         SampleSchool &s = c.school.sample();
//         ...
//         c.json(QJsonObject{{"items", items}});
//     }
//     } // namespace
//
//     void addPaymentRoutes(Router &router)
//     {
//         router.staff("GET", QStringLiteral("/api/payments"), listPayments);
//     }
//     } // namespace Demo
//
// then declare addPaymentRoutes in Routes.h, call it from addAllRoutes
// (Routes.cpp; the first matching route wins, so order matters where patterns
// overlap) and list the file in demo/CMakeLists.txt. Generated data and state
// that outlives a request belong in demo/data, reached through `c.school`.
//
// Access is the route's, checked here once before the handler runs:
//   open(...)   no session needed
//   user(...)   any signed-in account (401 "Требуется авторизация" otherwise)
//   staff(...)  a signed-in staff account (and 403 "Недостаточно прав" for a student)
// The session is the bearer token of the Authorization header; a route
// registered with TokenIn::Query reads it from "access_token" instead (an
// event source cannot send headers).

#include "HttpServer.h"
#include "School.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace Demo {

struct Call {
    const Httpd::Request &req;
    Httpd::Responder *resp;
    QStringList params;        // the ":name" segments of the route, decoded
    const Account *user = nullptr; // the signed-in account (null on open routes)
    School &school;

    QJsonObject body() const;  // the JSON body as an object (empty when not one)
    QString query(const QString &name) const { return req.queryValue(name); }

    void json(const QJsonObject &obj, int status = 200) const;
    void json(const QJsonArray &arr, int status = 200) const;
    void error(int status, const QString &message) const;
    void noContent() const { resp->send(204, QByteArray(), {}, QByteArray()); }
};

using Handler = void (*)(Call &);

enum class Access { Open, User, Staff };
enum class TokenIn { Header, Query };

class Router {
public:
    // pattern: "/api/crm/clients/:id/payments"; ":x" matches one segment.
    void add(const QByteArray &method, const QString &pattern, Handler handler, Access access,
             TokenIn tokenIn = TokenIn::Header);
    void open(const QByteArray &method, const QString &pattern, Handler handler)
    {
        add(method, pattern, handler, Access::Open);
    }
    void user(const QByteArray &method, const QString &pattern, Handler handler)
    {
        add(method, pattern, handler, Access::User);
    }
    void staff(const QByteArray &method, const QString &pattern, Handler handler)
    {
        add(method, pattern, handler, Access::Staff);
    }

    void dispatch(const Httpd::Request &req, Httpd::Responder *resp, School &school) const;

private:
    struct Route {
        QByteArray method;
        QStringList segments;
        Handler handler;
        Access access;
        TokenIn tokenIn;
    };
    QList<Route> m_routes;
};

} // namespace Demo
