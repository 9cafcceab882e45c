#pragma once

// Starts the demo school, makes it the server the client talks to, and signs
// the demo's staff member in, giving the token. Fails the test (fatally)
// when any step fails: call it under ASSERT_NO_FATAL_FAILURE.

#include "Await.h"
#include "DemoProcess.h"
#include "api/Auth.h"

#include <gtest/gtest.h>

namespace TestSupport {

inline void startSignedIn(DemoProcess &demo, QString &token)
{
    ASSERT_TRUE(demo.start()) << demo.log().toStdString();
    demo.makeCurrent();
    const auto login = await(Api::login(QStringLiteral("admin@lumera.demo"), QStringLiteral("demo-admin")));
    ASSERT_TRUE(login.ok()) << login.errorText.toStdString();
    token = login.value->token;
}

} // namespace TestSupport
