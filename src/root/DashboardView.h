#pragma once

// The staff main window's root.

#include "window/DashboardView.h"

using DashboardView = Window::DashboardView;
