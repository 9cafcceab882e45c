/*
 * Turns the filtered students into one flat list of headings and student rows and passes it to the
 * base class's setRows(). The row order is the order of the incoming list within each group, so
 * sorting has to happen before.
 */
#include "learning/LearningListModel.h"

namespace Learning {

void LearningListModel::setStudents(const QList<Models::LearningStudent> &filtered, const LtvMap &ltv)
{
    const Groups groups = split(filtered);
    QList<LearningRow> rows;
    rows.reserve(filtered.size() + 2);
    auto add = [&](const QString &group, const QString &heading, const QList<Models::LearningStudent> &members) {
        if (members.isEmpty())
            return;
        // The "h:" and "s:" prefixes keep the keys apart: a student whose id is "learning" still
        // cannot share a key with that heading.
        rows.append(LearningRow{QStringLiteral("h:") + group, heading, {}, std::nullopt});
        // The LTV text is stored in the row, so a changed value makes the row compare unequal to
        // its old self.
        for (const Models::LearningStudent &s : members)
            rows.append(LearningRow{QStringLiteral("s:") + s.id, QString(), s, ltvText(s.id, ltv)});
    };
    add(QStringLiteral("learning"), learningHeading(groups.learning.size()), groups.learning);
    add(QStringLiteral("notStarted"), notStartedHeading(groups.notStarted.size()), groups.notStarted);
    setRows(std::move(rows));
}

QVariant LearningListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const LearningRow &r = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return r.isHeading() ? r.heading : r.student.name;
    case HeadingRole:
        return r.isHeading();
    default:
        return {};
    }
}

} // namespace Learning
