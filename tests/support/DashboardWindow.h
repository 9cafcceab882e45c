#pragma once

// The staff main window for tests: over the given session, its layout
// preferences kept in `defaults` and never sent, at `size`, shown.

#include "NoPrefsServer.h"
#include "nav/UserDefaults.h"
#include "window/DashboardView.h"

#include <QSize>
#include <memory>

namespace TestSupport {

inline std::unique_ptr<Window::DashboardView> shownDashboard(Session &session, Nav::MemoryDefaults &defaults,
                                                             QSize size)
{
    Window::DashboardOptions options;
    options.defaults = &defaults;
    options.backend = std::make_shared<NoServer>();
    auto view = std::make_unique<Window::DashboardView>(session, options);
    view->resize(size);
    view->show();
    return view;
}

} // namespace TestSupport
