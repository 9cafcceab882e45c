#pragma once

// Starts the demo school, makes it the server the client talks to, and signs
// a demo account in. Each fails the test (fatally) when any step fails: call
// them under ASSERT_NO_FATAL_FAILURE where the test must stop there.

#include "Await.h"
#include "DemoProcess.h"
#include "api/Auth.h"
#include "shell/Session.h"

#include <gtest/gtest.h>

namespace TestSupport {

// Signs the demo's staff member in to the current service, giving the token.
inline void signInStaff(QString &token)
{
    const auto login = await(Api::login(QStringLiteral("admin@lumera.demo"), QStringLiteral("demo-admin")));
    ASSERT_TRUE(login.ok()) << login.errorText.toStdString();
    token = login.value->token;
}

// Starts the demo school and makes it the server the client talks to.
inline void startDemo(DemoProcess &demo)
{
    ASSERT_TRUE(demo.start()) << demo.log().toStdString();
    demo.makeCurrent();
}

inline void startSignedIn(DemoProcess &demo, QString &token)
{
    ASSERT_NO_FATAL_FAILURE(startDemo(demo));
    signInStaff(token);
}

// Starts the demo school and gives `session` the staff member's token.
inline void startStaffSession(DemoProcess &demo, Session &session)
{
    QString token;
    ASSERT_NO_FATAL_FAILURE(startSignedIn(demo, token));
    session.setToken(token);
}

// Signs `session` in with a demo account; it holds a token afterwards.
inline void signInSession(Session &session, const QString &email, const QString &password)
{
    const auto done = await(session.login(email, password));
    ASSERT_TRUE(done.ok()) << done.errorText.toStdString();
    ASSERT_TRUE(session.token().has_value());
}

} // namespace TestSupport
