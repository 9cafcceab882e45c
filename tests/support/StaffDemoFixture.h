#pragma once

// A staff member signed in to the demo school in a private home: the token in
// the keychain, the admin role in the user defaults, a session over them, and
// a folder for the pictures the screens are saved as (1440×900).

#include "../shell/ShellFixture.h"
#include "DemoSignIn.h"
#include "shell/Session.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

namespace TestSupport {

class StaffDemoFixture : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        ASSERT_NO_FATAL_FAILURE(startSignedIn(demo, token));
        keychain->items.insert(QStringLiteral("mac_token"), token);
        QSettings().setValue(QStringLiteral("mac_role"), QStringLiteral("admin"));
        if (!userId.isEmpty())
            QSettings().setValue(QStringLiteral("mac_userId"), userId);
        session = std::make_unique<Session>();
        if (!startupLoads)
            session->setStartupLoader({});
        dir = QDir(QStringLiteral(LUMERA_SCREENSHOT_DIR));
        ASSERT_TRUE(dir.mkpath(QStringLiteral(".")));
    }

    // Lets the widget settle, then saves its picture as `name`.png.
    void save(QWidget &w, const QString &name)
    {
        for (int i = 0; i < settleRounds; ++i)
            QApplication::processEvents();
        const QPixmap pm = w.grab();
        EXPECT_EQ(pm.deviceIndependentSize().toSize(), QSize(1440, 900));
        EXPECT_TRUE(pm.save(dir.filePath(name + QStringLiteral(".png"))));
    }

    DemoProcess demo;
    QString token;
    std::unique_ptr<Session> session;
    QDir dir;
    int settleRounds = 5;
    // The session's own loads at start: off unless a test sets this before SetUp.
    bool startupLoads = false;
    // The signed-in staff member's id in the user defaults, when set before SetUp.
    QString userId;
};

} // namespace TestSupport
