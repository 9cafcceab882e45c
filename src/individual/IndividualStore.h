#pragma once

// The "Индивидуальные" section's state: the cohort rows as the last load gave
// them, the load flag and the chosen filter. Reads only.

#include "individual/IndividualCohort.h"

#include <QObject>
#include <QPointer>

class Session;

namespace Individual {

class IndividualStore : public QObject {
    Q_OBJECT
public:
    explicit IndividualStore(Session &session, QObject *parent = nullptr);

    const QList<IndividualClientRow> &rows() const { return m_rows; }
    bool loading() const { return m_loading; }
    IndividualFilter filter() const { return m_filter; }
    void setFilter(IndividualFilter filter);
    QList<IndividualClientRow> visible() const { return visibleRows(m_rows, m_filter); }
    CohortCounts counts() const { return countRows(m_rows); }

    // Signed out: nothing happens. Otherwise loads the inbox first when the
    // session holds no dialogs, then the cohort. One load at a time.
    QCoro::Task<void> reload();

signals:
    void changed();

private:
    Session &m_session;
    QList<IndividualClientRow> m_rows;
    bool m_loading = false;
    IndividualFilter m_filter = IndividualFilter::active;
};

} // namespace Individual
