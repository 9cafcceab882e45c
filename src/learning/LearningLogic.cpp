/*
 * Plain functions without state that turn students and clients into what the learning list shows.
 * The path is ltvById() for the lookup, filtered() for search and order, then split() for the two
 * groups, whose sizes go into the headings. The lookup serves twice, for the LTV order and for the
 * text of a row, so both should be given the same map.
 */
#include "learning/LearningLogic.h"

#include "base/Money.h"
#include "base/TextFold.h"

#include <algorithm>

namespace Learning {

QList<SortMode> sortModes()
{
    return {SortMode::coursesDesc, SortMode::firstOld, SortMode::firstNew, SortMode::lastNew, SortMode::ltvDesc};
}

QString sortTitle(SortMode mode)
{
    switch (mode) {
    case SortMode::coursesDesc: return QStringLiteral("Курсов: больше");
    case SortMode::firstOld: return QStringLiteral("Первый курс: давние");
    case SortMode::firstNew: return QStringLiteral("Первый курс: свежие");
    case SortMode::lastNew: return QStringLiteral("Последний курс: свежие");
    case SortMode::ltvDesc: return QStringLiteral("LTV: больше");
    }
    return QString();
}

LtvMap ltvById(const QList<Models::AdminClient> &clients)
{
    LtvMap map;
    map.reserve(clients.size());
    for (const Models::AdminClient &c : clients) {
        // The check is needed because QHash::insert replaces an existing value, which would let
        // the last client of a shared id win.
        if (!map.contains(c.id))
            map.insert(c.id, c.ltv.value_or(0.0));
    }
    return map;
}

// The key must already be folded with foldForSearch(), as filtered() does once for the whole list.
// An empty key would match every student, since any string contains the empty one.
bool matches(const Models::LearningStudent &student, const QString &foldedKey)
{
    if (Lumera::foldForSearch(student.name).contains(foldedKey))
        return true;
    // A missing e-mail becomes an empty string, which contains no non-empty key.
    if (student.email.value_or(QString()).toLower().contains(foldedKey))
        return true;
    for (const QString &title : student.courses) {
        if (Lumera::foldForSearch(title).contains(foldedKey))
            return true;
    }
    return false;
}

namespace {
// Present dates first in the given direction; absent ones after all of them.
bool dateBefore(const std::optional<QDateTime> &a, const std::optional<QDateTime> &b, bool newestFirst)
{
    // Two absent dates give false both ways and so count as equal, which the sort needs for a
    // consistent order. With one absent, the present date comes first whatever newestFirst says.
    if (!a || !b)
        return a.has_value() && !b.has_value();
    return newestFirst ? *a > *b : *a < *b;
}
} // namespace

QList<Models::LearningStudent> filtered(const QList<Models::LearningStudent> &students, const QString &query,
                                        SortMode mode, const LtvMap &ltv)
{
    const QString key = Lumera::foldForSearch(query);
    QList<Models::LearningStudent> out;
    // Tested after folding, so a query that folds to nothing also keeps the whole list.
    if (key.isEmpty()) {
        out = students;
    } else {
        for (const Models::LearningStudent &s : students) {
            if (matches(s, key))
                out.append(s);
        }
    }
    // Each comparison is strict, as std::stable_sort requires, and ties keep their incoming order:
    // course counts 3, 5, 3 become 5, then the two 3s as they came.
    auto less = [&](const Models::LearningStudent &a, const Models::LearningStudent &b) {
        switch (mode) {
        case SortMode::coursesDesc: return a.coursesCount > b.coursesCount;
        case SortMode::firstOld: return dateBefore(a.firstStartedAt, b.firstStartedAt, false);
        case SortMode::firstNew: return dateBefore(a.firstStartedAt, b.firstStartedAt, true);
        case SortMode::lastNew: return dateBefore(a.lastStartedAt, b.lastStartedAt, true);
        // A student with no entry in the map ranks together with those whose value is 0.
        case SortMode::ltvDesc: return ltv.value(a.id, 0.0) > ltv.value(b.id, 0.0);
        }
        return false;
    };
    std::stable_sort(out.begin(), out.end(), less);
    return out;
}

Groups split(const QList<Models::LearningStudent> &filtered)
{
    Groups g;
    // Appending in turn keeps the sorted order inside each group.
    for (const Models::LearningStudent &s : filtered)
        (s.started ? g.learning : g.notStarted).append(s);
    return g;
}

QString learningHeading(qsizetype count)
{
    return QStringLiteral("Учатся · ") + QString::number(count);
}

QString notStartedHeading(qsizetype count)
{
    return QStringLiteral("Оплатили, но не начали · ") + QString::number(count);
}

QString coursesWord(qint64 count)
{
    return count == 1 ? QStringLiteral("курс") : QStringLiteral("курса");
}

QString coursesLine(const QStringList &courses)
{
    return courses.join(QStringLiteral(" · "));
}

std::optional<QString> ltvText(const QString &studentId, const LtvMap &ltv)
{
    const auto it = ltv.constFind(studentId);
    // Written as a negated "greater than" so that a NaN is refused too. A client without an ltv is
    // stored as 0 by ltvById() and so gets no text here.
    if (it == ltv.cend() || !(*it > 0))
        return std::nullopt;
    return QStringLiteral("LTV ") + Lumera::rub(*it);
}

} // namespace Learning
