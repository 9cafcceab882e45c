/*
 * Turns the token, role and comment list into the tray's label and menu rows, as plain values with
 * no state kept. Both builders use the same staff check and the same count, so for equal input the
 * icon's number matches the menu's first line.
 */
#include "shell/CommentsMenuModel.h"

#include "base/Graphemes.h"
#include "shell/NewItems.h"
#include "shell/Roles.h"

#include <algorithm>

namespace CommentsMenu {

namespace {

bool signedInStaff(const std::optional<QString> &token, const QString &role)
{
    return token.has_value() && isStaffRole(role);
}

} // namespace

QString commentTitle(const Api::ECComment &comment)
{
    return comment.studentName + QStringLiteral(": ") + Lumera::firstGraphemes(comment.body, kBodyCharacters);
}

Label label(const std::optional<QString> &token, const QString &role, const QList<Api::ECComment> &comments)
{
    // Anyone who is not signed-in staff counts as zero and gets the plain symbol without a title.
    const qsizetype count = signedInStaff(token, role) ? NewItems::commentsNeedingAttention(comments) : 0;
    if (count > 0)
        return {QStringLiteral("text.bubble.fill"), QString::number(count)};
    return {QStringLiteral("text.bubble"), QString()};
}

QList<Entry> entries(const std::optional<QString> &token, const QString &role, const QList<Api::ECComment> &comments)
{
    using Kind = Entry::Kind;
    if (!signedInStaff(token, role))
        return {{Kind::Text, QStringLiteral("Лумера"), {}}};

    QList<Entry> out;
    // Counts the whole list, not just the rows shown: with eight comments needing attention the
    // first line says 8 and five rows follow.
    const qsizetype count = NewItems::commentsNeedingAttention(comments);
    if (count > 0) {
        out << Entry{Kind::Text, QStringLiteral("Непрочитанных: ") + QString::number(count), {}};
        out << Entry{Kind::Divider, {}, {}};
        int listed = 0;
        for (const Api::ECComment &c : comments) {
            if (listed == kListed)
                break;
            // Skipped comments do not use up a place, as listed grows only with a row added.
            if (!NewItems::needsAttention(c))
                continue;
            out << Entry{Kind::Comment, commentTitle(c), c.id};
            ++listed;
        }
    } else {
        out << Entry{Kind::Text, QStringLiteral("Все комментарии разобраны"), {}};
    }
    // Added on both branches, so staff with nothing unread still get these actions.
    out << Entry{Kind::Divider, {}, {}};
    out << Entry{Kind::OpenApp, QStringLiteral("Открыть приложение"), {}};
    out << Entry{Kind::Reload, QStringLiteral("Обновить"), {}};
    return out;
}

} // namespace CommentsMenu
