#pragma once

// The demo school served in this process, on a thread of its own, kept
// still (no live events but those the client's own writes cause), with every
// request it got recorded as it arrived: what a walk over a window did to the
// school can be read back, the writes among it.

#include "HttpServer.h"
#include "Router.h"
#include "Routes.h"
#include "School.h"
#include "base/Config.h"

#include <QMutex>
#include <QMutexLocker>
#include <QThread>
#include <memory>

namespace TestSupport {

class RecordingDemo {
public:
    RecordingDemo()
    {
        m_thread.start();
        m_context.moveToThread(&m_thread);
        QMetaObject::invokeMethod(
            &m_context,
            [this] {
                m_school = std::make_unique<Demo::School>(20261216, 1);
                Demo::addAllRoutes(m_router);
                Demo::holdSchoolStill();
                m_server = new Httpd::Server;
                m_server->setHandler([this](const Httpd::Request &r, Httpd::Responder *responder) {
                    {
                        const QMutexLocker lock(&m_mutex);
                        m_requests.append(r.method + ' ' + r.path);
                    }
                    m_router.dispatch(r, responder, *m_school);
                });
                m_server->listen(0);
                m_port = m_server->port();
            },
            Qt::BlockingQueuedConnection);
    }
    ~RecordingDemo()
    {
        QMetaObject::invokeMethod(
            &m_context,
            [this] {
                delete m_server;
                m_school.reset();
            },
            Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }

    // Points the process-wide service settings at it.
    void makeCurrent() const
    {
        Lumera::Config c;
        c.baseURL = QStringLiteral("http://127.0.0.1:%1").arg(m_port);
        c.schoolSlug = QStringLiteral("demo");
        Lumera::Config::set(c);
    }

    // Every request so far, as "METHOD /path".
    QList<QByteArray> requests() const
    {
        const QMutexLocker lock(&m_mutex);
        return m_requests;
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
    QThread m_thread;
    QObject m_context;
    std::unique_ptr<Demo::School> m_school;
    Demo::Router m_router;
    Httpd::Server *m_server = nullptr;
    quint16 m_port = 0;
    mutable QMutex m_mutex;
    QList<QByteArray> m_requests;
};

} // namespace TestSupport
