/*
 * Keeps the fetched lists beside the loading flag, the error and the chosen filter. The changed()
 * signal carries no detail, so a listener rereads whatever it shows.
 */
#pragma once

// The client detail sheet's data: the timeline, the courses and the
// channels, loaded one after another when the sheet is shown.

#include "api/Crm.h"
#include "localai/DetailLogic.h"
#include "records/ClientCourseSummary.h"
#include "records/ClientEvent.h"
#include "shell/LoadGuard.h"

#include <QCoroTask>
#include <QObject>
#include <optional>

namespace LocalAI {

class DetailModel : public QObject {
    Q_OBJECT
public:
    DetailModel(QString clientId, QString token, QObject *parent = nullptr);

    const QList<Models::ClientEvent> &events() const { return m_events; }
    const QList<Models::ClientCourseSummary> &courses() const { return m_courses; }
    const QList<Api::ClientChannel> &channels() const { return m_channels; }
    bool loading() const { return m_loading; }
    const std::optional<QString> &error() const { return m_error; }

    Filter filter() const { return m_filter; }
    void setFilter(Filter filter);
    // Computed anew from the full list at each call, so a new filter needs no reload.
    QList<Models::ClientEvent> filteredEvents() const { return LocalAI::filteredEvents(m_events, m_filter); }

    QCoro::Task<void> loadAll();

signals:
    void changed();

private:
    QString m_clientId;
    QString m_token;
    QList<Models::ClientEvent> m_events;
    QList<Models::ClientCourseSummary> m_courses;
    QList<Api::ClientChannel> m_channels;
    // True from construction: before the first loadAll() the model reports loading, not an empty
    // result.
    bool m_loading = true;
    // Set only by a failed timeline call and cleared when the next loadAll() starts.
    std::optional<QString> m_error;
    Filter m_filter = Filter::all;
    Lumera::Generation m_loads;
};

} // namespace LocalAI
