#pragma once

// Starts the demo school service executable on a free loopback port for an
// end-to-end test and stops it when destroyed.

#include <QProcess>
#include <QString>

namespace TestSupport {

class DemoProcess {
public:
    DemoProcess();
    ~DemoProcess();

    bool start();
    QString baseUrl() const { return m_baseUrl; }
    QString log() const { return m_log; }
    void makeCurrent() const; // points the service settings at it
    qint64 pid() const { return m_process.processId(); }

private:
    QProcess m_process;
    QString m_baseUrl;
    QString m_log;
};

} // namespace TestSupport
