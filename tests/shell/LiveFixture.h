/*
 * Gives session tests a fixture that runs against a local stub server at a fixed time. SetUp makes
 * the stub current, pins the clock and turns the notification switches on; a test then registers
 * answers on `stub`, most of them built with the JSON helpers here, and calls signedIn() to get a
 * running Session. Notes the session raises are gathered in `notes`, and countTo() tells how often
 * a path was requested. The clock reads `now` at each call, so a test moves time by assigning to
 * it.
 */
#pragma once

// A signed-in Session against the scripted stub server, with the clock fixed
// by the test and the desktop notifications collected instead of shown.

#include "Await.h"
#include "CachesRestored.h"
#include "ShellFixture.h"
#include "StubServer.h"
#include "base/Clock.h"
#include "base/MoscowTime.h"
#include "shell/NotifSettings.h"
#include "shell/Session.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <memory>

namespace TestSupport {

// A Moscow wall-clock moment, in UTC.
inline QDateTime moscow(int y, int mo, int d, int h = 12, int mi = 0, int s = 0)
{
    // The zone is applied first and the result converted, so noon on 15 March 2025 comes back as
    // 09:00 UTC.
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Lumera::Msk::zone()).toUTC();
}

inline QByteArray itemsBody(const QJsonArray &items)
{
    return QJsonDocument(QJsonObject{{"items", items}}).toJson(QJsonDocument::Compact);
}

inline QJsonObject paymentJson(const QString &id, double cash, const QDateTime &paidAt,
                               const QString &client = QStringLiteral("Анна Петрова"))
{
    return QJsonObject{{"id", id},
                       {"cashAmount", cash},
                       {"paidAt", paidAt.toUTC().toString(Qt::ISODate)},
                       {"clientName", client}};
}

inline QJsonObject unpaidJson(const QString &id, const QString &source, const QString &client,
                              std::optional<QString> product = std::nullopt)
{
    QJsonObject o{{"id", id}, {"source", source}, {"clientName", client}, {"status", "open"},
                  {"createdAt", "2025-03-10T10:00:00Z"}};
    // Without a product the key is left out altogether; it is not sent as null.
    if (product)
        o.insert("product", *product);
    return o;
}

inline QJsonObject threadJson(const QString &id, int unread, const QDateTime &lastAt,
                              const QString &client = QStringLiteral("Мария"))
{
    // Qt::ISODate writes whole seconds, so two threads need times at least a second apart to be
    // told apart by `lastAt`.
    return QJsonObject{{"id", id},       {"channel", "tg"}, {"clientName", client}, {"lastSnippet", "Здравствуйте"},
                       {"unread", unread}, {"lastAt", lastAt.toUTC().toString(Qt::ISODate)}};
}

inline QJsonObject commentJson(const QString &id, bool readByTeacher, bool hasUnreadReplies = false,
                               const QString &lesson = QStringLiteral("Урок 1"))
{
    // The thread id is derived from the comment id: "c1" belongs to "th-c1".
    return QJsonObject{{"id", id},
                       {"threadId", "th-" + id},
                       {"body", "Вопрос"},
                       {"readByTeacher", readByTeacher},
                       {"hasUnreadReplies", hasUnreadReplies},
                       {"student", QJsonObject{{"firstName", "Ольга"}}},
                       {"lesson", QJsonObject{{"title", lesson}}}};
}

class LiveFixture : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        stub.makeCurrent();
        now = moscow(2025, 3, 15, 12, 0);
        TestSupport::setClock([this] { return now; });
        NotifSettings &n = NotifSettings::shared();
        n.setMaster(true);
        n.setSales(true);
        n.setLeads(true);
        n.setMessengers(true);
        n.setComments(true);
    }
    void TearDown() override
    {
        // The clock function captures this fixture, so it has to be replaced before the fixture is
        // destroyed.
        TestSupport::setClock({});
        ShellFixture::TearDown();
    }

    std::unique_ptr<Session> signedIn(const QString &role = QStringLiteral("admin"),
                                      const QString &token = QStringLiteral("tk"))
    {
        // The token, role and user id are stored before the Session is built, so they are in place
        // whenever it looks for them.
        keychain->items.insert(QStringLiteral("mac_token"), token);
        QSettings().setValue(QStringLiteral("mac_role"), role);
        QSettings().setValue(QStringLiteral("mac_userId"), QStringLiteral("u1"));
        auto session = std::make_unique<Session>();
        // As at a start: the cached lists have landed.
        EXPECT_TRUE(cachesRestored(*session));
        // The sink is set only after the cached lists have landed, and it writes into this
        // fixture, so the session must not outlive it.
        session->setNoteSink([this](const NewItems::Note &note) { notes.append(note); });
        return session;
    }

    // Answers the payments feed with one page of these items.
    void answerPayments(const QJsonArray &items, int delayMs = 0)
    {
        StubReply r = StubReply::json(itemsBody(items));
        r.delayMs = delayMs;
        stub.on("GET", "/api/admin/sales/deals", r);
    }

    // Counts what the stub has received so far; to check an upper limit, wait until the reloads
    // have ended first.
    qsizetype countTo(const QByteArray &path) const { return stub.requestsTo(path).size(); }

    StubServer stub;
    QDateTime now;
    QList<NewItems::Note> notes;
};

} // namespace TestSupport
