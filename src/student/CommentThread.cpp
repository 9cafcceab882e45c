/*
 * Turns the flat list of fetched comments into a two-level thread and holds the text rules of the
 * composer. The functions keep no state: rootComments() picks the top level, threadReplies() is
 * then asked once per root for what goes under it, and the rest work on single values.
 */
#include "student/CommentThread.h"

#include <QHash>
#include <QSet>
#include <algorithm>

namespace Student {

QList<Api::LessonComment> rootComments(const QList<Api::LessonComment> &comments, bool newestFirst)
{
    QList<Api::LessonComment> roots;
    for (const Api::LessonComment &c : comments)
        if (!c.parentId)
            roots.append(c);
    // Both directions compare strictly, so equal times count as ties and the stable sort keeps
    // their order. Sorting one way and reversing the result would flip them.
    std::stable_sort(roots.begin(), roots.end(), [newestFirst](const Api::LessonComment &a, const Api::LessonComment &b) {
        return newestFirst ? a.createdAt > b.createdAt : a.createdAt < b.createdAt;
    });
    return roots;
}

QList<Api::LessonComment> threadReplies(const QList<Api::LessonComment> &comments, const QString &rootId)
{
    // A comment without a parent is stored with an empty string, which ends the walk below.
    QHash<QString, QString> parentOf;   // first comment of each id wins
    for (const Api::LessonComment &c : comments)
        if (!parentOf.contains(c.id))
            parentOf.insert(c.id, c.parentId.value_or(QString()));
    QHash<QString, bool> isRoot;
    for (const Api::LessonComment &c : comments)
        if (!c.parentId)
            isRoot.insert(c.id, true);

    QList<Api::LessonComment> out;
    for (const Api::LessonComment &c : comments) {
        if (!c.parentId)
            continue;
        QString parent = *c.parentId;
        // Starting with the comment's own id stops one that names itself as parent. With B
        // answering A and C answering B, the walk for C goes B, A and matches root A; with X and Y
        // answering each other, X goes to Y, meets X again and is dropped.
        QSet<QString> seen{c.id};
        bool belongs = false;
        while (!parent.isEmpty() && !seen.contains(parent)) {
            if (parent == rootId) {
                // Reaching `rootId` is not enough: it must be the id of a comment without a
                // parent, so asking for an answer's id yields an empty list.
                belongs = isRoot.value(parent, false);
                break;
            }
            seen.insert(parent);
            if (!parentOf.contains(parent))
                break;
            parent = parentOf.value(parent);
        }
        if (belongs)
            out.append(c);
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const Api::LessonComment &a, const Api::LessonComment &b) { return a.createdAt < b.createdAt; });
    return out;
}

std::optional<QString> parentAuthor(const QList<Api::LessonComment> &comments, const std::optional<QString> &parentId)
{
    if (!parentId)
        return std::nullopt;
    for (const Api::LessonComment &c : comments)
        if (c.id == *parentId)
            return c.authorName;
    return std::nullopt;
}

bool isCurator(const QString &authorRole)
{
    static const QStringList roles{QStringLiteral("owner"), QStringLiteral("admin"), QStringLiteral("teacher"),
                                   QStringLiteral("manager")};
    return roles.contains(authorRole.toLower());
}

QJsonObject commentBody(const QString &trimmedText, const std::optional<QString> &parentId)
{
    QJsonObject body{{QStringLiteral("text"), trimmedText}};
    if (parentId)
        body.insert(QStringLiteral("parentId"), *parentId);
    return body;
}

QString draftAfterSend(const QString &now, const QString &sent)
{
    // With "Hi" sent, "Hi there" leaves "there". If the start was edited meanwhile, the prefix no
    // longer matches and the whole text stays.
    if (now.startsWith(sent))
        return trimmedDraft(now.mid(sent.size())).isEmpty() ? QString() : now.mid(sent.size()).trimmed();
    return now;
}

QString trimmedDraft(const QString &text)
{
    // QString::trimmed() removes white space and line breaks at both ends.
    return text.trimmed();
}

} // namespace Student
