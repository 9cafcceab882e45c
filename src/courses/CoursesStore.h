#pragma once

// The courses section's state: the last loaded list, the busy flag, the last
// failure, and the search and sort the user chose (kept while the view lives).

#include "courses/CoursesLogic.h"
#include "shell/LoadGuard.h"
#include "shell/Session.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <functional>
#include <optional>

namespace Courses {

class CoursesStore : public QObject {
    Q_OBJECT
public:
    using Fetch = std::function<QCoro::Task<QList<Models::CourseItem>>(QString token)>;

    // `fetch` empty: Api::coursesList.
    explicit CoursesStore(Session &session, Fetch fetch = {}, QObject *parent = nullptr);

    const QList<Models::CourseItem> &courses() const { return m_courses; }
    bool loading() const { return m_loading; }
    const std::optional<QString> &errorText() const { return m_errorText; }
    const QString &query() const { return m_query; }
    const QList<SortKey> &sortOrder() const { return m_sortOrder; }

    void setQuery(const QString &query);
    void pressColumn(Column column);

    // The matching courses in the server's order (the boxes count these).
    QList<Models::CourseItem> filtered() const { return Courses::filtered(m_courses, m_query); }
    // The table's rows: filtered, then sorted.
    QList<Models::CourseItem> rows() const;

    // Without a token: nothing changes. A failure keeps the list. Only the
    // latest load of the signed-in account publishes.
    QCoro::Task<void> load();

signals:
    void changed();

private:
    QPointer<Session> m_session;
    Fetch m_fetch;
    Lumera::Generation m_loads;
    QCollator m_collator = textCollator();
    QList<Models::CourseItem> m_courses;
    bool m_loading = true;
    std::optional<QString> m_errorText;
    QString m_query;
    QList<SortKey> m_sortOrder = startOrder();
};

} // namespace Courses
