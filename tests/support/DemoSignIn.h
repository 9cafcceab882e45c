#pragma once

// Starts the demo school, makes it the server the client talks to, and signs
// the demo's staff member in, giving the token. Both fail the test (fatally)
// when any step fails: call them under ASSERT_NO_FATAL_FAILURE.

#include "Await.h"
#include "DemoProcess.h"
#include "api/Auth.h"

#include <gtest/gtest.h>

namespace TestSupport {

// Signs the demo's staff member in to the current service, giving the token.
inline void signInStaff(QString &token)
{
    const auto login = await(Api::login(QStringLiteral("admin@lumera.demo"), QStringLiteral("demo-admin")));
    ASSERT_TRUE(login.ok()) << login.errorText.toStdString();
    token = login.value->token;
}

inline void startSignedIn(DemoProcess &demo, QString &token)
{
    ASSERT_TRUE(demo.start()) << demo.log().toStdString();
    demo.makeCurrent();
    signInStaff(token);
}

} // namespace TestSupport
