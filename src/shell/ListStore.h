#pragma once

// What a section's list store has in common: the list is loaded for the
// signed-in account, with a busy flag and the last failure, and filtered by
// the search text the user typed (kept while the store lives).

#include "shell/ListLoad.h"
#include "shell/LoadGuard.h"
#include "shell/Session.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <optional>
#include <utility>

namespace Lumera {

class ListStore : public QObject {
    Q_OBJECT
public:
    bool loading() const { return m_loading; }
    const std::optional<QString> &errorText() const { return m_errorText; }
    const QString &query() const { return m_query; }
    void setQuery(const QString &query);

    // What the section shows in place of its list: the spinner while the
    // first list is on its way, the failure while there is none to show.
    enum class Page { spinner, failed, list };
    Page page() const;

signals:
    void changed();

protected:
    ListStore(Session &session, QObject *parent);

    virtual bool listEmpty() const = 0;
    // The session's token; none once signed out or when the session is gone.
    std::optional<QString> signedInToken() const;
    // One load under `guard` (see Lumera::loadList): `fetch` gives the list,
    // `keep` takes it in; every step is announced with changed().
    template<typename Fetch, typename Keep>
    QCoro::Task<void> loadList(const LoadGuard &guard, Fetch fetch, Keep keep)
    {
        return Lumera::loadList(guard, m_loading, m_errorText, std::move(fetch), std::move(keep),
                                [this] { emit changed(); });
    }

    QPointer<Session> m_session;
    Generation m_loads;
    bool m_loading = true;
    std::optional<QString> m_errorText;
    QString m_query;
};

} // namespace Lumera
