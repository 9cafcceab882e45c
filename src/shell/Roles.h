#pragma once

// Who is signed in, and which root screen the main window shows for it.

#include <QString>
#include <QStringList>
#include <optional>

// The staff role names; any other role, also an empty one, is a student.
inline const QStringList staffRoles{
    QStringLiteral("owner"), QStringLiteral("superadmin"), QStringLiteral("admin"),
    QStringLiteral("teacher"), QStringLiteral("manager"),
};

// Only the role is lower-cased; nothing is trimmed.
inline bool isStaffRole(const QString &role)
{
    return staffRoles.contains(role.toLower());
}

enum class RootKind {
    SignIn,  // LoginView
    Staff,   // DashboardView
    Student, // ClientView
};

// Signed in means a token is present, whatever its text (also an empty one).
inline RootKind rootFor(const std::optional<QString> &token, const QString &role)
{
    if (!token)
        return RootKind::SignIn;
    return isStaffRole(role) ? RootKind::Staff : RootKind::Student;
}
