/*
 * Answers the table view's questions about each course: text, tooltip, colour, weight, alignment
 * and column titles. data() finds the course by row, then chooses by role and column, and takes
 * the worded cells from the courses logic. A Column value doubles as the column number, so the
 * enum's order is the order on screen. An empty QVariant leaves the view its default.
 */
#include "courses/CoursesTableModel.h"

#include "base/Money.h"

#include <QColor>
#include <QFont>
#include <QGuiApplication>
#include <QPalette>

namespace Courses {

namespace {
QColor gold()
{
    return QColor::fromRgbF(212 / 255.0, 160 / 255.0, 24 / 255.0);
}
// The palette is read on each call, so the muted colour follows a palette change at the next
// paint.
QColor secondary()
{
    QColor c = QGuiApplication::palette().color(QPalette::Text);
    c.setAlphaF(0.55);
    return c;
}
} // namespace

QString CoursesTableModel::columnTitle(Column column)
{
    switch (column) {
    case Column::title: return QStringLiteral("Название");
    case Column::theme: return QStringLiteral("Тема");
    case Column::status: return QStringLiteral("Статус");
    case Column::lessons: return QStringLiteral("Уроков");
    case Column::students: return QStringLiteral("Клиентов");
    case Column::sales: return QStringLiteral("Сумма продаж");
    }
    return QString();
}

// A valid parent has no columns, because the rows of a flat table have no children.
int CoursesTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant CoursesTableModel::data(const QModelIndex &index, int role) const
{
    // The row is checked since QList::at() does not tolerate an index outside the list.
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Models::CourseItem &c = m_rows.at(index.row());
    const auto column = static_cast<Column>(index.column());
    switch (role) {
    case Qt::DisplayRole:
        switch (column) {
        case Column::title: return c.title;
        case Column::theme: return themeText(c);
        case Column::status: return statusText(c);
        case Column::lessons: return QString::number(c.lessonsCount);
        case Column::students: return QString::number(c.studentsCount);
        case Column::sales: return salesText(c.salesSum);
        }
        return {};
    case Qt::ToolTipRole:
        // The view may cut a long title short, so the tooltip carries it whole.
        return column == Column::title ? QVariant(c.title) : QVariant();
    case Qt::ForegroundRole:
        if (column == Column::theme || column == Column::status)
            return secondary();
        if (column == Column::sales)
            return c.salesSum > 0 ? gold() : secondary();
        return {};
    case Qt::FontRole: {
        // Only the weight is set, so Qt's standard delegate takes family and size from the view's
        // font.
        QFont f;
        if (column == Column::title)
            f.setWeight(QFont::Medium);
        else if (column == Column::students)
            f.setWeight(QFont::DemiBold);
        else
            return {};
        return f;
    }
    case Qt::TextAlignmentRole:
        if (column == Column::lessons || column == Column::students || column == Column::sales)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return {};
    }
}

QVariant CoursesTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= kColumnCount)
        return {};
    if (role == Qt::DisplayRole)
        return columnTitle(static_cast<Column>(section));
    // Agrees with pressColumn(), where a newly pressed column starts ascending.
    if (role == Qt::InitialSortOrderRole)
        return static_cast<int>(Qt::AscendingOrder);
    return {};
}

} // namespace Courses
