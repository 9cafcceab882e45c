/*
 * Runs the demo executable as a child process and learns its address from what it prints. start()
 * has to succeed before makeCurrent(), which copies that address into the process-wide settings.
 */
#include "DemoProcess.h"

#include "Await.h"
#include "base/Config.h"

namespace TestSupport {

DemoProcess::DemoProcess() = default;

DemoProcess::~DemoProcess()
{
    if (m_process.state() != QProcess::NotRunning) {
        // Asks first and kills after three seconds, so a child that ignores the request holds the
        // test up for a bounded time.
        m_process.terminate();
        if (!m_process.waitForFinished(3000)) {
            m_process.kill();
            m_process.waitForFinished(3000);
        }
    }
}

bool DemoProcess::start()
{
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.start(QStringLiteral(LUMERA_DEMO_BIN), {QStringLiteral("--port"), QStringLiteral("0")});
    if (!m_process.waitForStarted(deadlineMs()))
        return false;
    QByteArray out;
    const bool ok = spinUntil(
        [&] {
            out += m_process.readAllStandardOutput();
            m_log += QString::fromUtf8(m_process.readAllStandardError());
            const qsizetype at = out.indexOf("LISTENING ");
            // Output may arrive in pieces, so a line without its newline waits for the next poll.
            if (at < 0 || out.indexOf('\n', at) < 0)
                return false;
            const QByteArray line = out.mid(at + 10, out.indexOf('\n', at) - at - 10).trimmed();
            m_baseUrl = QString::fromLatin1(line);
            return true;
        });
    return ok && !m_baseUrl.isEmpty();
}

void DemoProcess::makeCurrent() const
{
    Lumera::Config c;
    c.baseURL = m_baseUrl;
    c.schoolSlug = QStringLiteral("demo");
    Lumera::Config::set(c);
}

} // namespace TestSupport
