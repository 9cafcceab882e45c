#pragma once

// The demo school served in this process, on a thread of its own, kept still
// (no live events but those its users cause or the caller makes): for tests
// and benchmarks that read back what the school got, or script its events.

#include "HttpServer.h"
#include "Router.h"
#include "School.h"

#include <QObject>
#include <QString>
#include <QThread>
#include <functional>
#include <memory>

namespace Demo {

class SchoolThread {
public:
    // `seen`, when given, is called on the school's thread with every request
    // before it is answered.
    explicit SchoolThread(int scale = 1, std::function<void(const Httpd::Request &)> seen = {});
    ~SchoolThread();
    SchoolThread(const SchoolThread &) = delete;
    SchoolThread &operator=(const SchoolThread &) = delete;

    quint16 port() const { return m_port; }
    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }
    // Runs `work` with the school on its own thread; returns when it is done.
    void run(const std::function<void(School &)> &work);

private:
    QThread m_thread;
    QObject m_context;
    std::unique_ptr<School> m_school;
    Router m_router;
    Httpd::Server *m_server = nullptr;
    quint16 m_port = 0;
};

} // namespace Demo
