#pragma once

// The learning-progress section's state: the students (from the disk cache
// at first, then from the service), the busy flag, the last failure, and the
// search and order the user chose.

#include "learning/LearningLogic.h"
#include "shell/ListStore.h"

#include <QCoroTask>
#include <functional>
#include <optional>

namespace Learning {

class LearningStore : public Lumera::ListStore {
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
    SortMode sort() const { return m_sort; }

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
    // The cache read ended (whether its list was taken or not).
    void cacheReadEnded();

private:
    bool listEmpty() const override { return m_students.isEmpty(); }
    void signedOut();
    void startCacheRead();

    Fetch m_fetch;
    QList<Models::LearningStudent> m_students;
    quint64 m_listSet = 0; // counts the list set by a load or a sign-out
    QObject *m_cacheRead = nullptr;
    SortMode m_sort = SortMode::coursesDesc;
};

} // namespace Learning
