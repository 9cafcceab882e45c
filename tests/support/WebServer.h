#pragma once

// The school's real web server in front of a service: nginx from the system's
// packages, run from a folder of its own (configuration, pid, logs, temp
// files) on free loopback ports, with TLS by a certificate authority the test
// makes and trusts for itself (the machine's trust store is never touched).
// Each site is one server block on a port of its own.
//
//     WebServer web;
//     ASSERT_TRUE(web.start({{"h2", demo.baseUrl()}})) << web.reason().toStdString();
//     web.trust();
//     config.baseURL = web.url("h2");

#include <QList>
#include <QMap>
#include <QProcess>
#include <QSslConfiguration>
#include <QString>
#include <QTemporaryDir>
#include <optional>

namespace TestSupport {

class WebServer {
public:
    // The certificates a site can serve: made for 127.0.0.1 and localhost by
    // the test's authority, or one that is refused for a reason of its own.
    enum class Certificate { good, otherName, selfSigned, expired };

    struct Site {
        QString name;
        QString upstream;                 // "http://127.0.0.1:port": where "location /" goes
        bool http2 = true;                // HTTP/2 offered (ALPN) beside HTTP/1.1
        int keepaliveRequests = 1000;     // nginx's default
        QString proxyReadTimeout = QStringLiteral("60s");
        Certificate certificate = Certificate::good;
        QString sslProtocols;             // empty: nginx's default
        QString locations;                // more location blocks, written before "location /"
    };

    WebServer();
    ~WebServer();
    WebServer(const WebServer &) = delete;
    WebServer &operator=(const WebServer &) = delete;

    // Makes the certificates, writes the configuration and starts nginx;
    // false when anything fails, with reason() saying what.
    bool start(const QList<Site> &sites);
    const QString &reason() const { return m_reason; }

    // https://127.0.0.1:<port> of the site.
    QString url(const QString &site) const;
    quint16 port(const QString &site) const { return m_ports.value(site); }

    // Adds the test's authority to the process's default TLS configuration
    // (restored when the server goes).
    void trust();

    // `nginx -s reload`: new workers start, the old ones shut down gracefully
    // (telling every HTTP/2 connection GOAWAY). Returns once an old worker
    // has begun its shutdown and a new one runs; false when nginx reports
    // neither (reason() says why).
    bool reload();

    qint64 pid() const { return m_process.processId(); }
    QString errorLog() const;
    QString accessLog() const;
    // Lines of the access log that contain `needle`.
    int logged(const QString &needle) const;

private:
    bool makeCertificates();
    bool openssl(const QStringList &args);
    QString configuration(const QList<Site> &sites) const;
    int countInErrorLog(const QString &needle) const;

    QTemporaryDir m_dir;
    QProcess m_process;
    QMap<QString, quint16> m_ports;
    QString m_reason;
    std::optional<QSslConfiguration> m_savedDefault;
    QString m_savedMediaCa;
};

} // namespace TestSupport
