#pragma once

// The learning-progress list's rules: the lifetime-value lookup, the search,
// the five orders, the two groups and the small texts of a row.

#include "records/Client.h"
#include "records/Learning.h"

#include <QHash>
#include <QList>
#include <QString>
#include <optional>

namespace Learning {

enum class SortMode { coursesDesc, firstOld, firstNew, lastNew, ltvDesc };

// The menu's titles, in this order.
QList<SortMode> sortModes();
QString sortTitle(SortMode mode);

using LtvMap = QHash<QString, double>;
// One entry per client id, the client's ltv or 0; the first client of a shared id wins.
LtvMap ltvById(const QList<Models::AdminClient> &clients);

// Name and course titles folded, e-mail only lower-cased; the phone is not searched.
bool matches(const Models::LearningStudent &student, const QString &foldedKey);
// The matching students ordered by `mode` (stable; absent dates last both ways).
QList<Models::LearningStudent> filtered(const QList<Models::LearningStudent> &students, const QString &query,
                                        SortMode mode, const LtvMap &ltv);

struct Groups {
    QList<Models::LearningStudent> learning;   // started
    QList<Models::LearningStudent> notStarted;
};
Groups split(const QList<Models::LearningStudent> &filtered);

QString learningHeading(qsizetype count);   // "Учатся · N"
QString notStartedHeading(qsizetype count); // "Оплатили, но не начали · N"
// "курс" for exactly 1, else "курса".
QString coursesWord(qint64 count);
// Titles joined by " · ".
QString coursesLine(const QStringList &courses);
// "LTV " + rub() when the map has a positive value for the id.
std::optional<QString> ltvText(const QString &studentId, const LtvMap &ltv);

} // namespace Learning
