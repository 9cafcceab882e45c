#pragma once

// The staff main window over a test session that talks to the stub, active at
// 1280×800, with the command palette at hand. A test's SetUp fills the
// session, then calls openWindow().

#include "Await.h"
#include "DashboardWindow.h"
#include "StubServer.h"
#include "TestSession.h"
#include "window/CommandPalette.h"
#include "window/Overlays.h"

#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace TestSupport {

class WindowFixture : public ::testing::Test {
protected:
    void openWindow()
    {
        view = shownDashboard(session, defaults, QSize(1280, 800));
        view->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(view.get(), TestSupport::deadlineMs()));
    }

    Window::CommandPalette *palette() const
    {
        return qobject_cast<Window::CommandPalette *>(view->paletteSlot()->content());
    }
    // Ctrl+K sent to `target`: the palette opens with its field focused.
    void pressCtrlK(QWidget *target)
    {
        QTest::keyClick(target, Qt::Key_K, Qt::ControlModifier);
        ASSERT_TRUE(view->navigation().paletteOpen);
        ASSERT_TRUE(spinUntil([&] { return palette()->field()->hasFocus(); }));
    }

    StubServer stub;
    TestSession ts;
    Session &session = ts.session();
    Nav::MemoryDefaults defaults;
    std::unique_ptr<Window::DashboardView> view;
};

} // namespace TestSupport
