#pragma once

// The learning-progress section's state: the students (from the disk cache
// at first, then from the service), the busy flag, the last failure, and the
// search and order the user chose.

#include "learning/LearningLogic.h"
#include "shell/LoadGuard.h"
#include "shell/Session.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <functional>
#include <optional>

namespace Learning {

class LearningStore : public QObject {
    Q_OBJECT
public:
    using Fetch = std::function<QCoro::Task<QList<Models::LearningStudent>>(QString token)>;

    static inline const QString kCacheKey = QStringLiteral("learningStudents");

    using CachedStudents = std::optional<QList<Models::LearningStudent>>;
    // Reads and maps the cache file at `path`; runs on a worker thread. A file
    // that exists but does not read is reported in the log once and left as it is.
    static CachedStudents readCache(const QString &path);
    // What stores read their cache with from now on; an empty one restores
    // readCache (tests hold the read back with it).
    using CacheReader = std::function<CachedStudents(const QString &path)>;
    static void setCacheReader(CacheReader reader);

    // `fetch` empty: Api::learningStudents.
    explicit LearningStore(Session &session, Fetch fetch = {}, QObject *parent = nullptr);

    const QList<Models::LearningStudent> &students() const { return m_students; }
    bool loading() const { return m_loading; }
    const std::optional<QString> &errorText() const { return m_errorText; }
    const QString &query() const { return m_query; }
    SortMode sort() const { return m_sort; }

    void setQuery(const QString &query);
    void setSort(SortMode sort);

    LtvMap ltvById() const;
    // The matching students in the chosen order.
    QList<Models::LearningStudent> filtered() const;

    // Without a token: nothing changes. With no list shown, the cache is read
    // on a worker while the list loads; it is shown when it lands first. A
    // failure keeps the list; success replaces it and the cache.
    QCoro::Task<void> load();
    // The cache read is still on its way. When it lands after a sign-out,
    // another account's sign-in or a load that set the list, it is dropped.
    bool readingCache() const { return m_cacheRead != nullptr; }

signals:
    void changed();
    // The cache read ended (whether its list was taken or not).
    void cacheReadEnded();

private:
    void signedOut();
    void startCacheRead();

    QPointer<Session> m_session;
    Fetch m_fetch;
    Lumera::Generation m_loads;
    QList<Models::LearningStudent> m_students;
    quint64 m_listSet = 0; // counts the list set by a load or a sign-out
    QObject *m_cacheRead = nullptr;
    bool m_loading = true;
    std::optional<QString> m_errorText;
    QString m_query;
    SortMode m_sort = SortMode::coursesDesc;
};

} // namespace Learning
