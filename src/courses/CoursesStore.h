#pragma once

// The courses section's state: the last loaded list, the busy flag, the last
// failure, and the search and sort the user chose (kept while the view lives).

#include "courses/CoursesLogic.h"
#include "shell/ListStore.h"

#include <QCoroTask>
#include <functional>

namespace Courses {

class CoursesStore : public Lumera::ListStore {
    Q_OBJECT
public:
    using Fetch = std::function<QCoro::Task<QList<Models::CourseItem>>(QString token)>;

    // `fetch` empty: Api::coursesList.
    explicit CoursesStore(Session &session, Fetch fetch = {}, QObject *parent = nullptr);

    const QList<Models::CourseItem> &courses() const { return m_courses; }
    const QList<SortKey> &sortOrder() const { return m_sortOrder; }

    void pressColumn(Column column);

    // The matching courses in the server's order (the boxes count these).
    QList<Models::CourseItem> filtered() const { return Courses::filtered(m_courses, m_query); }
    // The table's rows: filtered, then sorted.
    QList<Models::CourseItem> rows() const;

    // Without a token: nothing changes. A failure keeps the list. Only the
    // latest load of the signed-in account publishes.
    QCoro::Task<void> load();

private:
    bool listEmpty() const override { return m_courses.isEmpty(); }

    Fetch m_fetch;
    QCollator m_collator = textCollator();
    QList<Models::CourseItem> m_courses;
    QList<SortKey> m_sortOrder = startOrder();
};

} // namespace Courses
