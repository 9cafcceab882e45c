#pragma once

// The staff window at 1440×900 over a test session, for fixtures that save
// pictures of it: `showDashboard()` from SetUp, then `shot()` and `save()`.

#include "Await.h"
#include "DashboardWindow.h"
#include "PictureDir.h"
#include "TestSession.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace TestSupport {

class DashboardShots {
protected:
    // Makes the picture folder `pictures` and shows the window, with twelve
    // lesson comments waiting. Fails (fatally) when either cannot be done.
    void showDashboard(const QString &pictures)
    {
        ASSERT_NO_FATAL_FAILURE(makePictureDir(dir, pictures));
        ts.setUnreadComments(12);
        view = shownDashboard(session, defaults, QSize(1440, 900));
    }

    void settle()
    {
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
    }

    QString save(const QString &name, const QPixmap &picture)
    {
        const QString path = dir.filePath(name + QStringLiteral(".png"));
        EXPECT_TRUE(picture.save(path)) << path.toStdString();
        return path;
    }

    // The window once it has settled, at its full size.
    QPixmap shot()
    {
        settle();
        const QPixmap pm = view->grab();
        EXPECT_EQ(pm.deviceIndependentSize().toSize(), QSize(1440, 900));
        return pm;
    }

    QDir dir;
    TestSession ts;
    Session &session = ts.session();
    Nav::MemoryDefaults defaults;
    std::unique_ptr<Window::DashboardView> view;
};

} // namespace TestSupport
