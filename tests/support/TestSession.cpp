/*
 * Builds a signed-in Session whose settings, secrets and server belong to the test alone. The
 * constructor puts these in place before it makes the Session, and the destructor ends the Session
 * before it takes the secret store away. The counting methods read the stub's record, at once or
 * after a wait.
 */
#include "TestSession.h"

#include "Await.h"

#include "platform/SecretStore.h"
#include "shell/AuthTokenStore.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSettings>
#include <QUrl>

namespace TestSupport {

TestSession::TestSession()
{
    QCoreApplication::setOrganizationName(QStringLiteral("LumeraTestSession"));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_home.path());
    AuthTokenStore::setStore(std::make_shared<Platform::MemorySecretStore>());
    m_stub.fallback([](const Httpd::Request &req) {
        if (req.method == "GET")
            return StubReply::json(R"({"items":[]})");
        return StubReply::json("{}");
    });
    m_stub.makeCurrent();
    m_session = std::make_unique<Session>();
    // Emptied before the token goes in, so no start-up loader is left by the time the session is
    // signed in.
    m_session->setStartupLoader({});
    m_session->setRole(QStringLiteral("admin"));
    m_session->setToken(QStringLiteral("tok"));
}

TestSession::~TestSession()
{
    // Members are destroyed after this body, when the store would already be gone, so the session
    // is ended by hand first.
    m_session.reset();
    AuthTokenStore::setStore(nullptr);
}

int TestSession::callsNow(const QByteArray &path) const
{
    int n = 0;
    for (const Httpd::Request &r : m_stub.requests()) {
        QByteArray p = r.path;
        const qsizetype q = p.indexOf('?');
        if (q >= 0)
            p.truncate(q);
        if (p == path)
            ++n;
    }
    return n;
}

int TestSession::calls(const QByteArray &path)
{
    waitUntilIdle();
    return callsNow(path);
}

int TestSession::clientReloads()
{
    // Called for its wait; the count is dropped. Of three requests, one of them with a tag, the
    // result is 2.
    calls(kClientsPath);
    int n = 0;
    for (const Httpd::Request &r : m_stub.requestsTo(kClientsPath))
        n += r.queryItems().hasQueryItem(QStringLiteral("tag")) ? 0 : 1;
    return n;
}

void TestSession::setUnreadComments(int count)
{
    QList<Api::ECComment> items;
    for (int i = 0; i < count; ++i) {
        Api::ECComment c;
        c.id = QStringLiteral("ec%1").arg(i);
        // Each comment opens a thread of its own, so none reads as the answer to another.
        c.threadId = c.id;
        c.body = QStringLiteral("вопрос");
        c.createdAt = QDateTime::currentDateTimeUtc();
        items.append(c);
    }
    m_session->setEcItems(items);
}

} // namespace TestSupport
