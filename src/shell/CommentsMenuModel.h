#pragma once

// What the tray's menu of unread lesson comments shows: a signed-in staff
// user sees how many comments need attention and the first five of them;
// anyone else sees the app's name only.

#include "api/Learning.h"

#include <QList>
#include <QString>
#include <optional>

namespace CommentsMenu {

inline constexpr int kListed = 5;
inline constexpr int kBodyCharacters = 60;

// The tray icon: a symbol, and the count as its title (empty: the symbol alone).
struct Label {
    QString symbol;
    QString title;
    friend bool operator==(const Label &, const Label &) = default;
};

struct Entry {
    enum class Kind {
        Text,    // an inert line
        Divider,
        Comment, // brings the app to the front
        OpenApp, // "Открыть приложение"
        Reload,  // "Обновить"
    };
    Kind kind = Kind::Text;
    QString text;
    QString commentId; // Comment only
    friend bool operator==(const Entry &, const Entry &) = default;
};

Label label(const std::optional<QString> &token, const QString &role, const QList<Api::ECComment> &comments);
QList<Entry> entries(const std::optional<QString> &token, const QString &role, const QList<Api::ECComment> &comments);

// "<student>: " and the first 60 characters (as the user sees them) of the body.
QString commentTitle(const Api::ECComment &comment);

} // namespace CommentsMenu
