/*
 * Builds the school, its routes and its server on one worker thread, where requests, callers' work
 * and teardown also run, so the school needs no lock. Each hop is a blocking queued call to
 * m_context. Calling run() from that thread, for example inside `work`, would deadlock.
 */
#include "SchoolThread.h"

#include "Routes.h"

namespace Demo {

SchoolThread::SchoolThread(int scale, std::function<void(const Httpd::Request &)> seen)
{
    m_thread.start();
    m_context.moveToThread(&m_thread);
    QMetaObject::invokeMethod(
        &m_context,
        [this, scale, seen = std::move(seen)] {
            m_school = std::make_unique<School>(20261216, scale);
            addAllRoutes(m_router);
            holdSchoolStill();
            m_server = new Httpd::Server;
            m_server->setHandler([this, seen](const Httpd::Request &r, Httpd::Responder *responder) {
                if (seen)
                    seen(r);
                m_router.dispatch(r, responder, *m_school);
            });
            m_server->listen(0);
            m_port = m_server->port();
        },
        Qt::BlockingQueuedConnection);
}

SchoolThread::~SchoolThread()
{
    QMetaObject::invokeMethod(
        &m_context,
        [this] {
            // The request handler dereferences m_school, so the server goes before the school.
            delete m_server;
            m_school.reset();
        },
        Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

void SchoolThread::run(const std::function<void(School &)> &work)
{
    QMetaObject::invokeMethod(&m_context, [&] { work(*m_school); }, Qt::BlockingQueuedConnection);
}

} // namespace Demo
