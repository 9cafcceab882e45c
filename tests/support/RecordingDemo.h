#pragma once

// The demo school served in this process, on a thread of its own, kept
// still (no live events but those the client's own writes cause), with every
// request it got recorded as it arrived: what a walk over a window did to the
// school can be read back, the writes among it.

#include "SchoolThread.h"
#include "base/Config.h"

#include <QMutex>
#include <QMutexLocker>

namespace TestSupport {

class RecordingDemo {
public:
    RecordingDemo()
        : m_school(1, [this](const Httpd::Request &r) {
              const QMutexLocker lock(&m_mutex);
              m_requests.append(r.method + ' ' + r.path);
              m_targets.append(r.method + ' ' + r.target);
          })
    {
    }

    // Points the process-wide service settings at it.
    void makeCurrent() const
    {
        Lumera::Config c;
        c.baseURL = m_school.baseUrl();
        c.schoolSlug = QStringLiteral("demo");
        Lumera::Config::set(c);
    }

    // Every request so far, as "METHOD /path".
    QList<QByteArray> requests() const
    {
        const QMutexLocker lock(&m_mutex);
        return m_requests;
    }
    // The same with their queries, as "METHOD /path?query".
    QList<QByteArray> targets() const
    {
        const QMutexLocker lock(&m_mutex);
        return m_targets;
    }
    // The requests that change something (all but GET and HEAD) from the
    // `from`th request on.
    QList<QByteArray> writesSince(qsizetype from) const
    {
        QList<QByteArray> writes;
        const QList<QByteArray> all = requests();
        for (qsizetype i = from; i < all.size(); ++i)
            if (!all[i].startsWith("GET ") && !all[i].startsWith("HEAD "))
                writes.append(all[i]);
        return writes;
    }
    qsizetype count() const
    {
        const QMutexLocker lock(&m_mutex);
        return m_requests.size();
    }

private:
    mutable QMutex m_mutex;
    QList<QByteArray> m_requests;
    QList<QByteArray> m_targets;
    Demo::SchoolThread m_school; // last: it goes first, and no request then reaches the record
};

} // namespace TestSupport
