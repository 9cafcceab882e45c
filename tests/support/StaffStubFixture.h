#pragma once

// A staff member signed in against the scripted stub in a private home: the
// token "tk" in the keychain, the admin role and the user id "u1" in the user
// defaults, and a session over them.

#include "../shell/ShellFixture.h"
#include "StubServer.h"
#include "shell/Session.h"

#include <QSettings>
#include <memory>

namespace TestSupport {

class StaffStubFixture : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        stub.makeCurrent();
        keychain->items.insert(QStringLiteral("mac_token"), QStringLiteral("tk"));
        QSettings().setValue(QStringLiteral("mac_role"), QStringLiteral("admin"));
        QSettings().setValue(QStringLiteral("mac_userId"), QStringLiteral("u1"));
        session = std::make_unique<Session>();
    }

    StubServer stub;
    std::unique_ptr<Session> session;
};

} // namespace TestSupport
