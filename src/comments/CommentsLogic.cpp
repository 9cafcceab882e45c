/*
 * Holds the rules of the comments inbox as functions that keep no state: which comments a filter
 * and a day admit, their order, where the selection goes next and what becomes of a draft. The
 * view passes in the session's items and its own choices and shows the result. A missing selection
 * or target is an empty optional, which callers must check.
 */
#include "comments/CommentsLogic.h"

#include <QSet>
#include <algorithm>

namespace Comments {

QString rawValue(Filter filter)
{
    // There is no default case, so a compiler can warn when a new filter has no label.
    switch (filter) {
    case Filter::unread:
        return QStringLiteral("Непрочит.");
    case Filter::unanswered:
        return QStringLiteral("Без ответа");
    case Filter::all:
        break;
    }
    return QStringLiteral("Все");
}

// The reverse of rawValue(). The text must match exactly, so a label with a count, such as "Без
// ответа 2", gives no filter.
std::optional<Filter> filterFromRawValue(const QString &text)
{
    for (Filter f : kFilters)
        if (rawValue(f) == text)
            return f;
    return std::nullopt;
}

bool needsAttention(const Api::ECComment &c)
{
    // A comment already read counts again once it has unread replies.
    return !c.readByTeacher || c.hasUnreadReplies;
}

bool admits(Filter filter, const Api::ECComment &c)
{
    switch (filter) {
    case Filter::unread:
        return needsAttention(c);
    case Filter::unanswered:
        // Marking a comment read settles it here even if nobody has replied.
        return !c.hasReply && !c.readByTeacher;
    case Filter::all:
        break;
    }
    return true;
}

// Counts over all the items given, without regard to the day filter. Three matches give "Непрочит.
// 3", none gives the bare label.
QString labelWithCount(Filter filter, const QList<Api::ECComment> &items)
{
    const auto n = std::count_if(items.begin(), items.end(), [&](const Api::ECComment &c) { return admits(filter, c); });
    return n == 0 ? rawValue(filter) : rawValue(filter) + QLatin1Char(' ') + QString::number(n);
}

// Distinct day numbers in rising order: comments of days 5, 2, 5 and one without a day give 2, 5.
QList<int64_t> days(const QList<Api::ECComment> &items)
{
    QSet<int64_t> seen;
    QList<int64_t> out;
    for (const Api::ECComment &c : items)
        if (c.dayNum && !seen.contains(*c.dayNum)) {
            seen.insert(*c.dayNum);
            out << *c.dayNum;
        }
    std::sort(out.begin(), out.end());
    return out;
}

bool admitsDay(const std::optional<int64_t> &dayFilter, const Api::ECComment &c)
{
    if (!dayFilter)
        return true;
    if (*dayFilter == 0)
        return !c.dayNum.has_value();
    // A comment without a day number never equals a number, so a filter of 3 leaves it out.
    return c.dayNum == *dayFilter;
}

QList<Api::ECComment> filtered(const QList<Api::ECComment> &items, Filter filter,
                               const std::optional<int64_t> &dayFilter, bool triageEnabled)
{
    QList<Api::ECComment> out;
    for (const Api::ECComment &c : items)
        if (admits(filter, c) && admitsDay(dayFilter, c))
            out << c;
    // With triage on, the higher score comes first and equal scores fall back to the newer
    // comment; with it off, only the date counts. Full ties keep the session's order.
    std::stable_sort(out.begin(), out.end(), [triageEnabled](const Api::ECComment &a, const Api::ECComment &b) {
        if (triageEnabled && a.triageScore != b.triageScore)
            return a.triageScore > b.triageScore;
        return a.createdAt > b.createdAt;
    });
    return out;
}

std::optional<Api::ECComment> selected(const QList<Api::ECComment> &list, const QList<Api::ECComment> &items,
                                       const std::optional<QString> &selectedId)
{
    if (!selectedId)
        return std::nullopt;
    // The filtered list is tried first, then all items, so a comment that has left the filter is
    // still found.
    for (const auto *source : {&list, &items})
        for (const Api::ECComment &c : *source)
            if (c.id == *selectedId)
                return c;
    return std::nullopt;
}

std::optional<int64_t> dayFilterAfterChange(const std::optional<int64_t> &dayFilter,
                                            const QList<Api::ECComment> &items)
{
    // The filter is dropped only when no comment has a day left, because the chip row is then
    // hidden and the user could not clear it.
    if (dayFilter && days(items).isEmpty())
        return std::nullopt;
    return dayFilter;
}

namespace {
qsizetype indexOf(const QList<Api::ECComment> &list, const QString &id)
{
    for (qsizetype i = 0; i < list.size(); ++i)
        if (list[i].id == id)
            return i;
    return -1;
}
} // namespace

std::optional<QString> moveSelection(const QList<Api::ECComment> &list, const std::optional<QString> &selectedId,
                                     int step)
{
    if (list.isEmpty())
        return std::nullopt;
    const qsizetype i = selectedId ? indexOf(list, *selectedId) : -1;
    // With nothing selected, or a selection outside the list, either direction starts at the first
    // row.
    if (i < 0)
        return list.first().id;
    // The ends do not wrap: in a list of five, a step of 1 from index 4 stays at 4.
    return list[std::clamp<qsizetype>(i + step, 0, list.size() - 1)].id;
}

// Prefers the row below and takes the one above only at the end: in A, B, C, finishing B gives C
// and finishing C gives B. A list of one gives nothing.
std::optional<QString> nextAfterDone(const QList<Api::ECComment> &list, const QString &currentId)
{
    qsizetype i = indexOf(list, currentId);
    if (i < 0)
        i = 0;
    if (i + 1 < list.size())
        return list[i + 1].id;
    if (i == 0)
        return std::nullopt;
    return list[i - 1].id;
}

bool isStaffRole(const QString &role)
{
    static const QStringList staff{QStringLiteral("owner"), QStringLiteral("admin"), QStringLiteral("teacher"),
                                   QStringLiteral("manager")};
    return staff.contains(role.toLower());
}

int bubbleIndent(int64_t depth)
{
    // Clamped before the cast, so a huge depth cannot overflow int. Depth 2 gives 36 pixels, depth
    // 7 the limit of 54, a negative depth 0.
    return int(std::clamp<int64_t>(depth, 0, 3)) * 18;
}

QString threadSubtitle(const Api::ECComment &c)
{
    QStringList parts;
    for (const QString &p : {c.courseTitle, c.lessonTitle})
        if (!p.isEmpty())
            parts << p;
    return parts.join(QStringLiteral(" · "));
}

QString replyText(const QString &draft)
{
    return draft.trimmed();
}

// Nothing can be sent while a reply is under way. Otherwise one character that is not a space is
// enough, and line breaks count as such.
bool canSend(const QString &draft, bool sending)
{
    if (sending)
        return false;
    for (QChar ch : draft)
        if (!ch.isSpace() || ch == QLatin1Char('\n') || ch == QLatin1Char('\r') || ch == QChar(0x2028)
            || ch == QChar(0x2029) || ch == QChar(0x85) || ch == QChar(0x0B) || ch == QChar(0x0C))
            return true;
    return false;
}

// If "Hi" was sent and the draft now reads "Hi there", " there" remains. A draft that no longer
// begins with the sent text is kept whole.
QString draftAfterSent(const QString &sentDraft, const QString &current)
{
    if (current == sentDraft)
        return QString();
    if (current.startsWith(sentDraft))
        return current.mid(sentDraft.size());
    return current;
}

} // namespace Comments
