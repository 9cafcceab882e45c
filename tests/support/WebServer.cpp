/*
 * Runs a real nginx on loopback as an https front for the tests' upstream servers. start() makes
 * the certificates with openssl, writes a configuration with one port per site and waits until
 * nginx listens; url() then gives a site's address. trust() needs the authority file that start()
 * made, and the destructor puts back the trust settings it changed. Everything nginx reads or
 * writes lies in one temporary folder, and its logs there serve reload() and the counting methods.
 * Failed steps leave their explanation in m_reason.
 */
#include "WebServer.h"

#include "platform/MediaPlayer.h"

#include "Await.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QSslCertificate>
#include <QTcpServer>
#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace TestSupport {

namespace {

// nginx is taken from this fixed path, while openssl is a bare name and is looked up in PATH.
const QString kNginx = QStringLiteral("/usr/sbin/nginx");
const QString kOpenssl = QStringLiteral("openssl");

// A file that cannot be opened reads as empty, so a log nginx has not created yet counts as one
// with no lines.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// A port nobody listens on now (nginx may still lose it to another process
// before it binds: start() then tries other ports).
quint16 freePort()
{
    // Port 0 makes the system pick a free port. The probe closes on return, which frees the port
    // for nginx; 0 is returned when not even the probe could listen.
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

// Gives the file stem shared by a certificate and its key: otherName stands for other.pem and
// other.key, the names makeCertificates() writes.
QString certificateName(WebServer::Certificate c)
{
    switch (c) {
    case WebServer::Certificate::good:
        return QStringLiteral("good");
    case WebServer::Certificate::otherName:
        return QStringLiteral("other");
    case WebServer::Certificate::selfSigned:
        return QStringLiteral("self");
    case WebServer::Certificate::expired:
        return QStringLiteral("expired");
    }
    return QStringLiteral("good");
}

} // namespace

WebServer::WebServer() = default;

WebServer::~WebServer()
{
    // SIGTERM comes first because the nginx master then stops its workers itself. SIGKILL, used
    // once the deadline has passed, gives it no chance to do so.
    if (m_process.state() != QProcess::NotRunning) {
        // Fast shutdown: open connections (event streams too) are closed.
        ::kill(pid_t(m_process.processId()), SIGTERM);
        if (!m_process.waitForFinished(deadlineMs())) {
            m_process.kill();
            m_process.waitForFinished(deadlineMs());
        }
    }
    // Set only when trust() has run; otherwise the process-wide settings were never touched and
    // are left alone.
    if (m_savedDefault) {
        QSslConfiguration::setDefaultConfiguration(*m_savedDefault);
        Platform::MediaPlayer::setCaFile(m_savedMediaCa);
    }
}

bool WebServer::openssl(const QStringList &args)
{
    QProcess p;
    // The callers pass bare file names such as ca.key, which resolve in the temporary folder
    // because of this.
    p.setWorkingDirectory(m_dir.path());
    p.start(kOpenssl, args);
    if (!p.waitForStarted(deadlineMs())) {
        m_reason = QStringLiteral("openssl could not be started: %1").arg(p.errorString());
        return false;
    }
    p.waitForFinished(deadlineMs());
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        m_reason = QStringLiteral("openssl %1 failed: %2").arg(args.join(u' '), QString::fromUtf8(p.readAllStandardError()));
        return false;
    }
    return true;
}

bool WebServer::makeCertificates()
{
    // Arguments common to each new key: an elliptic-curve key, stored without a passphrase
    // (-nodes), since nobody is there to type one when nginx loads it.
    const QStringList ec{QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                         QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};
    // The authority, then a request per server certificate.
    if (!openssl(QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + ec
                 + QStringList{QStringLiteral("-keyout"), QStringLiteral("ca.key"), QStringLiteral("-out"),
                               QStringLiteral("ca.pem"), QStringLiteral("-days"), QStringLiteral("30"),
                               QStringLiteral("-subj"), QStringLiteral("/CN=Lumera Test CA")}))
        return false;
    const auto request = [&](const QString &name, const QString &subject, const QString &altNames) {
        return openssl(QStringList{QStringLiteral("req")} + ec
                       + QStringList{QStringLiteral("-keyout"), name + QStringLiteral(".key"), QStringLiteral("-out"),
                                     name + QStringLiteral(".csr"), QStringLiteral("-subj"), subject,
                                     QStringLiteral("-addext"), QStringLiteral("subjectAltName=") + altNames});
    };
    // url() addresses the server by IP, so the certificate has to list the address as an IP entry;
    // a DNS entry alone would not match it.
    const QString local = QStringLiteral("IP:127.0.0.1,DNS:localhost");
    // Each bad certificate is bad in one way. "other" is signed and in date but names another
    // host, and "expired" names the right host and fails by its dates, so a refusal can be put
    // down to a single cause.
    if (!request(QStringLiteral("good"), QStringLiteral("/CN=127.0.0.1"), local)
        || !request(QStringLiteral("other"), QStringLiteral("/CN=other.example"), QStringLiteral("DNS:other.example"))
        || !request(QStringLiteral("expired"), QStringLiteral("/CN=127.0.0.1"), local))
        return false;
    // Signed by the authority with fixed dates (an expired one among them).
    const QString ca = m_dir.filePath(QStringLiteral("ca"));
    // The openssl ca command expects its database and serial file to exist: an empty list of
    // issued certificates and the first serial number, in hex.
    if (!QDir().mkpath(ca) || !writeAll(ca + QStringLiteral("/index.txt"), {})
        || !writeAll(ca + QStringLiteral("/serial"), "1000\n"))
        return false;
    // Two settings matter here. copy_extensions carries the subjectAltName from the request into
    // the certificate, where it would otherwise be dropped. unique_subject = no lets "good" and
    // "expired" both be issued for the subject /CN=127.0.0.1.
    const QByteArray caConfig = QStringLiteral("[ca]\ndefault_ca = d\n[d]\ndir = %1\ndatabase = $dir/index.txt\n"
                                               "serial = $dir/serial\nnew_certs_dir = $dir\ncertificate = %2\n"
                                               "private_key = %3\ndefault_md = sha256\npolicy = p\n"
                                               "copy_extensions = copy\nunique_subject = no\n[p]\ncommonName = supplied\n")
                                    .arg(ca, m_dir.filePath(QStringLiteral("ca.pem")), m_dir.filePath(QStringLiteral("ca.key")))
                                    .toUtf8();
    if (!writeAll(m_dir.filePath(QStringLiteral("ca.cnf")), caConfig))
        return false;
    // Starting a day back keeps the certificate valid at once, even if two clocks disagree a
    // little. The times are in UTC, in the form openssl takes: 20200101000000Z is midnight at the
    // start of 2020.
    const QString now = QDateTime::currentDateTimeUtc().addDays(-1).toString(QStringLiteral("yyyyMMddHHmmss'Z'"));
    const QString later = QDateTime::currentDateTimeUtc().addDays(30).toString(QStringLiteral("yyyyMMddHHmmss'Z'"));
    // -batch signs without asking for confirmation, and -notext keeps the readable dump out of the
    // .pem file.
    const auto sign = [&](const QString &name, const QString &from, const QString &until) {
        return openssl({QStringLiteral("ca"), QStringLiteral("-batch"), QStringLiteral("-notext"),
                        QStringLiteral("-config"), QStringLiteral("ca.cnf"), QStringLiteral("-in"),
                        name + QStringLiteral(".csr"), QStringLiteral("-out"), name + QStringLiteral(".pem"),
                        QStringLiteral("-startdate"), from, QStringLiteral("-enddate"), until});
    };
    if (!sign(QStringLiteral("good"), now, later) || !sign(QStringLiteral("other"), now, later)
        || !sign(QStringLiteral("expired"), QStringLiteral("20200101000000Z"), QStringLiteral("20210101000000Z")))
        return false;
    // Right for the address, signed by nobody the client trusts.
    return openssl(QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + ec
                   + QStringList{QStringLiteral("-keyout"), QStringLiteral("self.key"), QStringLiteral("-out"),
                                 QStringLiteral("self.pem"), QStringLiteral("-days"), QStringLiteral("30"),
                                 QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"),
                                 QStringLiteral("subjectAltName=") + local});
}

QString WebServer::configuration(const QList<Site> &sites) const
{
    const QString d = m_dir.path();
    QString c;
    // Workers run as the user that starts nginx; as root nginx would switch
    // them to "nobody", who cannot read this folder.
    if (::geteuid() == 0)
        c += QStringLiteral("user root;\n");
    // The temporary paths point into the folder so that nginx needs no rights to its system
    // directories. The error log must stay at notice level, because reload() waits for messages of
    // that level. With buffering off, pieces of an event stream reach the client as they come.
    c += QStringLiteral("worker_processes 1;\n"
                        "pid %1/nginx.pid;\n"
                        "error_log %1/error.log notice;\n"
                        "events { worker_connections 1024; }\n"
                        "http {\n"
                        "  access_log %1/access.log;\n"
                        "  client_body_temp_path %1/tmp/body;\n"
                        "  proxy_temp_path %1/tmp/proxy;\n"
                        "  fastcgi_temp_path %1/tmp/fastcgi;\n"
                        "  uwsgi_temp_path %1/tmp/uwsgi;\n"
                        "  scgi_temp_path %1/tmp/scgi;\n"
                        "  default_type application/octet-stream;\n"
                        "  proxy_http_version 1.1;\n"
                        "  proxy_set_header Connection \"\";\n"
                        "  proxy_buffering off;\n")
             .arg(d);
    for (const Site &s : sites) {
        const QString cert = certificateName(s.certificate);
        c += QStringLiteral("  server {\n"
                            "    listen 127.0.0.1:%1 ssl%2;\n"
                            "    ssl_certificate %3/%4.pem;\n"
                            "    ssl_certificate_key %3/%4.key;\n")
                 .arg(m_ports.value(s.name))
                 .arg(s.http2 ? QStringLiteral(" http2") : QString())
                 .arg(d, cert);
        if (!s.sslProtocols.isEmpty())
            c += QStringLiteral("    ssl_protocols %1;\n").arg(s.sslProtocols);
        // The event stream has its own location with an hour's timeout, so a site with a short
        // proxyReadTimeout still keeps a quiet stream open. After keepaliveRequests requests nginx
        // closes a connection, and the client has to open a new one.
        c += QStringLiteral("    keepalive_requests %1;\n"
                            "    proxy_read_timeout %2;\n"
                            "    location /api/messages/events { proxy_pass %3; proxy_read_timeout 1h; }\n")
                 .arg(s.keepaliveRequests)
                 .arg(s.proxyReadTimeout, s.upstream);
        // Added as it is, outside arg(), so a % in it is left alone. It must not hold a plain
        // "location /" of its own: nginx refuses a duplicate of the one added next.
        c += s.locations;
        c += QStringLiteral("    location / { proxy_pass %1; }\n  }\n").arg(s.upstream);
    }
    c += QStringLiteral("}\n");
    return c;
}

bool WebServer::start(const QList<Site> &sites)
{
    if (!m_dir.isValid()) {
        m_reason = QStringLiteral("no temporary folder for nginx");
        return false;
    }
    if (!QFile::exists(kNginx)) {
        m_reason = QStringLiteral("%1 is not installed (Debian's nginx package, see scripts/packages.txt)").arg(kNginx);
        return false;
    }
    // The certificates are made once, before the attempts, since they do not depend on the ports.
    if (!QDir().mkpath(m_dir.filePath(QStringLiteral("tmp"))) || !makeCertificates())
        return false;
    const QString conf = m_dir.filePath(QStringLiteral("nginx.conf"));
    const QString pidFile = m_dir.filePath(QStringLiteral("nginx.pid"));
    // A port taken between the probe and nginx's bind: again with others.
    for (int attempt = 0; attempt < 5; ++attempt) {
        // Each attempt picks new ports and so has to write the configuration anew.
        m_ports.clear();
        for (const Site &s : sites)
            m_ports.insert(s.name, freePort());
        if (!writeAll(conf, configuration(sites).toUtf8())) {
            m_reason = QStringLiteral("cannot write %1").arg(conf);
            return false;
        }
        // A pid file left by an earlier attempt would end the wait below before this nginx is
        // listening.
        QFile::remove(pidFile);
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        // nginx goes with this process, however it ends.
        m_process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        // "daemon off" keeps nginx as the direct child, so processId() is the master that the
        // destructor and reload() signal. -e sends even the messages from before the configuration
        // is read to the folder's log.
        m_process.start(kNginx, {QStringLiteral("-p"), m_dir.path(), QStringLiteral("-c"), conf, QStringLiteral("-e"),
                                 m_dir.filePath(QStringLiteral("error.log")), QStringLiteral("-g"),
                                 QStringLiteral("daemon off;")});
        if (!m_process.waitForStarted(deadlineMs())) {
            m_reason = QStringLiteral("nginx could not be started: %1").arg(m_process.errorString());
            return false;
        }
        // The pid file is written once the listening sockets are open.
        spinUntil([&] { return QFile::exists(pidFile) || m_process.state() == QProcess::NotRunning; });
        // Both are checked, since the wait also ends when nginx has exited, or when its time is
        // up.
        if (m_process.state() == QProcess::Running && QFile::exists(pidFile))
            return true;
        m_process.waitForFinished(deadlineMs());
        const QString said = QString::fromUtf8(m_process.readAllStandardError()) + errorLog();
        m_reason = QStringLiteral("nginx did not start: %1").arg(said.trimmed());
        // Only a lost port is worth another attempt; a bad configuration, say, would fail the same
        // way on any port.
        if (!said.contains(QLatin1String("Address already in use")))
            return false;
    }
    return false;
}

QString WebServer::url(const QString &site) const
{
    // A name that was not among the sites passed to start() gives port 0, which no server answers
    // on.
    return QStringLiteral("https://127.0.0.1:%1").arg(m_ports.value(site));
}

void WebServer::trust()
{
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    // Saved on the first call alone: a second call would otherwise take the already widened
    // settings for the original ones, and the destructor would restore those.
    if (!m_savedDefault) {
        m_savedDefault = conf;
        m_savedMediaCa = Platform::MediaPlayer::caFile();
    }
    conf.addCaCertificates(QSslCertificate::fromPath(m_dir.filePath(QStringLiteral("ca.pem"))));
    QSslConfiguration::setDefaultConfiguration(conf);
    // The media players read https themselves: they trust it too, beside
    // what they trusted before (one file holds every authority).
    QByteArray bundle;
    // Built from the saved file, not the current one, so calling trust() again does not add the
    // authority twice. The line break keeps two certificates apart when the file does not end with
    // one.
    if (!m_savedMediaCa.isEmpty()) {
        QFile before(m_savedMediaCa);
        if (before.open(QIODevice::ReadOnly))
            bundle = before.readAll() + '\n';
    }
    QFile own(m_dir.filePath(QStringLiteral("ca.pem")));
    if (own.open(QIODevice::ReadOnly))
        bundle += own.readAll();
    const QString bundlePath = m_dir.filePath(QStringLiteral("media-ca.pem"));
    QFile out(bundlePath);
    if (out.open(QIODevice::WriteOnly))
        out.write(bundle);
    // Closed before the path is handed on, so that the buffered bytes are in the file when a
    // player reads it.
    out.close();
    Platform::MediaPlayer::setCaFile(bundlePath);
}

int WebServer::countInErrorLog(const QString &needle) const
{
    // Counts occurrences, so a line that holds the needle twice adds 2, whereas logged() would add
    // 1 for it.
    return int(errorLog().count(needle));
}

bool WebServer::reload()
{
    // The log still holds the messages of the start and of earlier reloads, so the counts are
    // taken before the signal and must grow past these values.
    const int stopping = countInErrorLog(QStringLiteral("gracefully shutting down"));
    const int started = countInErrorLog(QStringLiteral("start worker process"));
    ::kill(pid_t(m_process.processId()), SIGHUP);
    // SIGHUP returns at once, while nginx swaps its workers later. Both signs are awaited: a new
    // worker started, and the old one told to finish. An nginx that has exited ends the wait early
    // and is reported as a failure below.
    const bool done = spinUntil([&] {
        return m_process.state() == QProcess::NotRunning
            || (countInErrorLog(QStringLiteral("gracefully shutting down")) > stopping
                && countInErrorLog(QStringLiteral("start worker process")) > started);
    });
    if (!done || m_process.state() == QProcess::NotRunning) {
        m_reason = QStringLiteral("nginx did not reload: %1").arg(errorLog());
        return false;
    }
    return true;
}

QString WebServer::errorLog() const
{
    return QString::fromUtf8(readAll(m_dir.filePath(QStringLiteral("error.log"))));
}

QString WebServer::accessLog() const
{
    return QString::fromUtf8(readAll(m_dir.filePath(QStringLiteral("access.log"))));
}

int WebServer::logged(const QString &needle) const
{
    // nginx logs a request when it ends, so an event stream that is still open is not counted yet.
    int n = 0;
    for (const QString &line : accessLog().split(u'\n'))
        n += line.contains(needle) ? 1 : 0;
    return n;
}

} // namespace TestSupport
