#pragma once

// The rows of the learning-progress list: the two group headings and the
// students under them, one flat list updated by id.

#include "base/IdListModel.h"
#include "learning/LearningLogic.h"

namespace Learning {

struct LearningRow {
    QString key;         // "h:<group>" or "s:<student id>"
    QString heading;     // a heading row's text; empty for a student
    Models::LearningStudent student;
    std::optional<QString> ltv; // "LTV …"
    bool operator==(const LearningRow &) const = default;
    bool isHeading() const { return !heading.isEmpty(); }
};

class LearningListModel : public Lumera::IdListModel<LearningRow> {
    Q_OBJECT
public:
    enum Role { StudentRole = Qt::UserRole + 1, HeadingRole };

    using Lumera::IdListModel<LearningRow>::IdListModel;

    // "Учатся" then "Оплатили, но не начали", each only when it has members.
    void setStudents(const QList<Models::LearningStudent> &filtered, const LtvMap &ltv);

    QString keyOf(const LearningRow &row) const override { return row.key; }
    QVariant data(const QModelIndex &index, int role) const override;
};

} // namespace Learning
