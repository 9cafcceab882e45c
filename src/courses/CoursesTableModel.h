/*
 * Adapts the course list to a Qt table: the base class holds the rows, this class gives their
 * identity, columns and cell values.
 */
#pragma once

// The rows of the courses table, updated by id.

#include "base/IdListModel.h"
#include "courses/CoursesLogic.h"

namespace Courses {

class CoursesTableModel : public Lumera::IdListModel<Models::CourseItem> {
    Q_OBJECT
public:
    using Lumera::IdListModel<Models::CourseItem>::IdListModel;

    // The id identifies the row, so a renamed course is still the same one.
    QString keyOf(const Models::CourseItem &course) const override { return course.id; }
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    static QString columnTitle(Column column);
};

} // namespace Courses
