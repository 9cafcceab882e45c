#pragma once

// The staff main window's root (its sections come with the main window).

#include "shell/RootPlaceholder.h"

class DashboardView : public RootPlaceholder {
    Q_OBJECT
public:
    explicit DashboardView(Session *session, QWidget *parent = nullptr)
        : RootPlaceholder(session, QStringLiteral("Лумера · сотрудники"), parent)
    {
    }
};
