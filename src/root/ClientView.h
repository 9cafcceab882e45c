#pragma once

// The student's root (her screens come with the student mode).

#include "root/RootPlaceholder.h"

class ClientView : public RootPlaceholder {
    Q_OBJECT
public:
    explicit ClientView(Session *session, QWidget *parent = nullptr)
        : RootPlaceholder(session, QStringLiteral("Лумера"), parent)
    {
    }
};
