#pragma once

// The courses table's rules: the derived sort keys, the cell texts, the
// search, the summary totals and the header-driven sort order.

#include "records/Learning.h"

#include <QCollator>
#include <QList>
#include <QString>
#include <Qt>

namespace Courses {

enum class Column { title, theme, status, lessons, students, sales };
inline constexpr int kColumnCount = 6;

struct SortKey {
    Column column;
    Qt::SortOrder order;
    friend bool operator==(const SortKey &, const SortKey &) = default;
};

// The start order: the most students first.
QList<SortKey> startOrder();
// A header click: that column becomes the primary key, ascending, or, when it
// already is the primary key, its direction flips. Earlier keys stay as tie-breakers.
QList<SortKey> pressColumn(QList<SortKey> order, Column column);

// The theme, or empty.
QString themeSort(const Models::CourseItem &course);
// "3" archived (whatever the status), "1" exactly "published", else "2".
QString statusSort(const Models::CourseItem &course);
// "В архиве", "Опубликован", "Черновик", or the status with each space-separated word capitalised.
QString statusText(const Models::CourseItem &course);
// The theme or "—".
QString themeText(const Models::CourseItem &course);
// rub() of a positive sum, else "—".
QString salesText(double salesSum);

// Courses whose folded title or theme contains the folded, untrimmed query, in their order.
QList<Models::CourseItem> filtered(const QList<Models::CourseItem> &courses, const QString &query);

struct Totals {
    qint64 courses = 0;
    qint64 students = 0;
    double sales = 0; // negative sums count too
};
Totals totals(const QList<Models::CourseItem> &courses);

// Text keys compare in the user's locale, case ignored, digit runs by value.
QCollator textCollator();
// Stable: rows equal under every key keep their order.
QList<Models::CourseItem> sorted(QList<Models::CourseItem> courses, const QList<SortKey> &order,
                                 const QCollator &collator);

// A column that gives way when the table is narrow: its least and ideal widths.
struct GivingColumn {
    int least = 0;
    int ideal = 0;
};
// The widths of the giving columns in `room` (what the fixed columns leave).
// With room for every ideal width the first column takes the rest; with less,
// each gives up part of what it has above its least width, in proportion to
// it, so they fill the room exactly; with less than the least widths, each
// has its least (and the table scrolls sideways).
QList<int> givingWidths(const QList<GivingColumn> &columns, int room);

} // namespace Courses
