/*
 * Turns a list of courses into what the table and the summary show, through functions that keep no
 * state. filtered() narrows the list, sorted() orders it, totals() sums it, and the text functions
 * word single cells. A sort order is a list of keys, primary first: pressColumn() rewrites it, and
 * sorted() walks it until one key tells two rows apart. givingWidths() stands apart and only
 * divides pixels between columns.
 */
#include "courses/CoursesLogic.h"

#include "base/Money.h"
#include "base/TextFold.h"

#include <QLocale>
#include <algorithm>

namespace Courses {

QList<SortKey> startOrder()
{
    return {SortKey{Column::students, Qt::DescendingOrder}};
}

QList<SortKey> pressColumn(QList<SortKey> order, Column column)
{
    // From students descending, pressing title gives title ascending, then students descending.
    // Pressing title again flips title alone, and pressing students then puts it first, ascending,
    // with title descending behind it.
    if (!order.isEmpty() && order.first().column == column) {
        order.first().order = order.first().order == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
        return order;
    }
    // Dropping the column's older key before prepending keeps a column from appearing twice, so
    // the list cannot grow with every click.
    order.removeIf([column](const SortKey &k) { return k.column == column; });
    order.prepend(SortKey{column, Qt::AscendingOrder});
    return order;
}

QString themeSort(const Models::CourseItem &course)
{
    return course.theme.value_or(QString());
}

QString statusSort(const Models::CourseItem &course)
{
    // Archived is tested first, so an archived course that is still "published" sorts as "3".
    // Ascending order gives published, then the rest, then archived.
    if (course.archived)
        return QStringLiteral("3");
    if (course.status == QLatin1String("published"))
        return QStringLiteral("1");
    return QStringLiteral("2");
}

QString statusText(const Models::CourseItem &course)
{
    if (course.archived)
        return QStringLiteral("В архиве");
    if (course.status == QLatin1String("published"))
        return QStringLiteral("Опубликован");
    if (course.status == QLatin1String("draft"))
        return QStringLiteral("Черновик");
    // An unknown status such as "in REVIEW" becomes "In Review". Double spaces yield empty pieces,
    // which are skipped here and restored by the join.
    QStringList words = course.status.split(QLatin1Char(' '));
    for (QString &w : words) {
        if (!w.isEmpty())
            w = w.left(1).toUpper() + w.mid(1).toLower();
    }
    return words.join(QLatin1Char(' '));
}

QString themeText(const Models::CourseItem &course)
{
    return course.theme.value_or(QStringLiteral("—"));
}

QString salesText(double salesSum)
{
    return salesSum > 0 ? Lumera::rub(salesSum) : QStringLiteral("—");
}

QList<Models::CourseItem> filtered(const QList<Models::CourseItem> &courses, const QString &query)
{
    const QString key = Lumera::foldForSearch(query);
    if (key.isEmpty())
        return courses;
    QList<Models::CourseItem> out;
    for (const Models::CourseItem &c : courses) {
        // The theme is searched through themeSort, so a course without one offers an empty text
        // and not the dash its cell shows.
        if (Lumera::foldForSearch(c.title).contains(key) || Lumera::foldForSearch(themeSort(c)).contains(key))
            out.append(c);
    }
    return out;
}

Totals totals(const QList<Models::CourseItem> &courses)
{
    Totals t;
    t.courses = courses.size();
    for (const Models::CourseItem &c : courses) {
        t.students += c.studentsCount;
        t.sales += c.salesSum;
    }
    return t;
}

QCollator textCollator()
{
    // The C locale ("C.UTF-8", an unset environment) has no collation of its
    // own and would compare code points: titles then sort as in Russian.
    const QLocale user;
    QCollator collator{user.language() == QLocale::C ? QLocale(QLocale::Russian, QLocale::Russia) : user};
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

namespace {
// Gives a negative, zero or positive result as QCollator::compare does, so number and text columns
// share one comparator.
template<typename T>
int compareValues(const T &a, const T &b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

int compareBy(const Models::CourseItem &a, const Models::CourseItem &b, Column column, const QCollator &collator)
{
    switch (column) {
    case Column::title:
        return collator.compare(a.title, b.title);
    case Column::theme:
        return collator.compare(themeSort(a), themeSort(b));
    case Column::status:
        return collator.compare(statusSort(a), statusSort(b));
    case Column::lessons:
        return compareValues(a.lessonsCount, b.lessonsCount);
    case Column::students:
        return compareValues(a.studentsCount, b.studentsCount);
    case Column::sales:
        return compareValues(a.salesSum, b.salesSum);
    }
    return 0;
}
} // namespace

QList<Models::CourseItem> sorted(QList<Models::CourseItem> courses, const QList<SortKey> &order,
                                 const QCollator &collator)
{
    // Descending tests c > 0 instead of reversing the finished list, so full ties keep their
    // incoming order in both directions. They must return false, as std::stable_sort needs a
    // strict ordering.
    std::stable_sort(courses.begin(), courses.end(), [&](const Models::CourseItem &a, const Models::CourseItem &b) {
        for (const SortKey &key : order) {
            const int c = compareBy(a, b, key.column, collator);
            if (c != 0)
                return key.order == Qt::AscendingOrder ? c < 0 : c > 0;
        }
        return false;
    });
    return courses;
}

// Example: least widths 200 and 90, ideals 300 and 150, room 400. The ideals need 450, so 50 must
// go out of 160 spare. The shares are 31 and 18, the pixel left over comes from the first column,
// and the result is 268 and 132.
QList<int> givingWidths(const QList<GivingColumn> &columns, int room)
{
    QList<int> widths;
    qint64 least = 0;
    qint64 ideal = 0;
    for (const GivingColumn &c : columns) {
        least += c.least;
        // An ideal below the least width counts as the least, so a column never starts under its
        // own minimum.
        ideal += std::max(c.least, c.ideal);
        widths.append(std::max(c.least, c.ideal));
    }
    if (widths.isEmpty())
        return widths;
    if (room >= ideal) {
        widths.first() += int(room - ideal);
        return widths;
    }
    if (room <= least) {
        for (int i = 0; i < columns.size(); ++i)
            widths[i] = columns[i].least;
        return widths;
    }
    // Short by less than the columns can give: each gives its share, rounded
    // down, and what the rounding left comes a pixel at a time from the
    // columns that still have some to give, so the widths fill the room.
    const qint64 shortBy = ideal - room;
    // Past the two returns above, room lies strictly between least and ideal, so spare is above
    // zero and the division is defined.
    const qint64 spare = ideal - least;
    qint64 left = shortBy;
    for (int i = 0; i < columns.size(); ++i) {
        const qint64 gives = shortBy * (widths[i] - columns[i].least) / spare;
        widths[i] -= int(gives);
        left -= gives;
    }
    // The loop ends because shortBy is smaller than spare: while pixels are left to take, some
    // column is still above its least width.
    for (int i = 0; left > 0; i = (i + 1) % int(columns.size())) {
        if (widths[i] > columns[i].least) {
            --widths[i];
            --left;
        }
    }
    return widths;
}

} // namespace Courses
