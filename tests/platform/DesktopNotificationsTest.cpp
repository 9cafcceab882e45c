// Desktop notifications over D-Bus against a fake notification server on the
// test session bus: what is sent, replacement, and the signals coming back.
#include "Await.h"
#include "FakeNotificationServer.h"
#include "platform/DesktopNotifications.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace TestSupport;
using Platform::DesktopNotification;
using Platform::DesktopNotifications;

namespace {

// Pairs the base class's fake server with a real client. Each test calls start() with the
// capabilities the server should announce, and the client pointer is null until then.
class Notifications : public NotificationBusTest {
protected:
    void start(QStringList capabilities)
    {
        // The server comes up before the client is made. A fatal failure inside a helper ends only
        // that helper, so the macro is needed here, and again around start() in each test, to stop
        // the caller as well.
        ASSERT_NO_FATAL_FAILURE(startServer(std::move(capabilities)));
        client = std::make_unique<DesktopNotifications>();
    }
    // A notification with a text reply: action id "REPLY", button title, submit button text and
    // placeholder. The reply tests check where each of these ends up.
    static DesktopNotification comment(const QString &identifier, const QString &title)
    {
        DesktopNotification n;
        n.identifier = identifier;
        n.title = title;
        n.body = QStringLiteral("Текст");
        n.textReply = Platform::TextReplyAction{QStringLiteral("REPLY"), QStringLiteral("Ответить"),
                                                QStringLiteral("Отправить"), QStringLiteral("Ваш ответ")};
        return n;
    }
    std::unique_ptr<DesktopNotifications> client;
};

} // namespace

TEST_F(Notifications, PostsTitleBodyClickActionAndHints)
{
    ASSERT_NO_FATAL_FAILURE(start({QStringLiteral("body"), QStringLiteral("actions")}));
    // The spy is attached before the post, so the signal cannot be missed.
    QSignalSpy posted(client.get(), &DesktopNotifications::posted);
    DesktopNotification n;
    n.identifier = QStringLiteral("n1");
    n.title = QStringLiteral("Новая оплата");
    n.body = QStringLiteral("Анна · 5 000 ₽");
    n.hints.insert(QStringLiteral("sound-name"), QStringLiteral("message-new-instant"));
    client->post(n);
    ASSERT_TRUE(waitPosted(1));
    const auto &p = server->posted.first();
    EXPECT_EQ(p.summary, n.title);
    EXPECT_EQ(p.body, n.body);
    // In the notification protocol 0 means a new notification that replaces none.
    EXPECT_EQ(p.replacesId, 0u);
    // Actions travel as a flat list of key and label pairs. "default" is the key for a click on
    // the notification itself, and its label is empty.
    EXPECT_EQ(p.actions, (QStringList{QStringLiteral("default"), QString()}));
    EXPECT_EQ(p.hints.value(QStringLiteral("sound-name")).toString(), QStringLiteral("message-new-instant"));
    // The server having the post is not enough. The client learns the number it was given only
    // from the answer, and needs it to match the signals below.
    ASSERT_TRUE(spinUntil([&] { return posted.count() == 1; }));

    QSignalSpy clicked(client.get(), &DesktopNotifications::actionInvoked);
    // The server's signals name a notification by number, and may concern one this client never
    // posted; such a number must be ignored.
    server->invokeAction(p.id + 1000, QStringLiteral("default")); // not ours
    server->invokeAction(p.id, QStringLiteral("default"));
    // Signals arrive in order: once ours is here, the stranger's was dropped.
    ASSERT_TRUE(spinUntil([&] { return clicked.count() >= 1; }));
    ASSERT_EQ(clicked.count(), 1);
    // The signal carries the app's own identifier, translated back from the server's number.
    EXPECT_EQ(clicked.first().at(0).toString(), QStringLiteral("n1"));
    EXPECT_EQ(clicked.first().at(1).toString(), QStringLiteral("default"));
}

TEST_F(Notifications, InlineReplyWhereTheServerOffersIt)
{
    ASSERT_NO_FATAL_FAILURE(start({QStringLiteral("actions"), QStringLiteral("inline-reply")}));
    QSignalSpy posted(client.get(), &DesktopNotifications::posted);
    client->post(comment(QStringLiteral("comment-c1"), QStringLiteral("Вопрос")));
    ASSERT_TRUE(spinUntil([&] { return posted.count() == 1; }));
    const auto &p = server->posted.first();
    // With the capability, the reply button goes out under the protocol key "inline-reply" and not
    // under the app's "REPLY".
    EXPECT_EQ(p.actions, (QStringList{QStringLiteral("default"), QString(), QStringLiteral("inline-reply"),
                                      QStringLiteral("Ответить")}));
    EXPECT_EQ(p.hints.value(QStringLiteral("x-kde-reply-placeholder-text")).toString(), QStringLiteral("Ваш ответ"));
    EXPECT_EQ(p.hints.value(QStringLiteral("x-kde-reply-submit-button-text")).toString(), QStringLiteral("Отправить"));

    QSignalSpy replied(client.get(), &DesktopNotifications::replied);
    QSignalSpy asked(client.get(), &DesktopNotifications::replyRequested);
    // The spaces around the text must come through untouched, and the action id is "REPLY" again
    // although the server never saw it.
    server->reply(p.id, QStringLiteral(" спасибо "));
    ASSERT_TRUE(spinUntil([&] { return replied.count() == 1; }));
    EXPECT_EQ(replied.first().at(0).toString(), QStringLiteral("comment-c1"));
    EXPECT_EQ(replied.first().at(1).toString(), QStringLiteral("REPLY"));
    EXPECT_EQ(replied.first().at(2).toString(), QStringLiteral(" спасибо "));
    // The text is already there, so the app must not be asked to prompt for it.
    EXPECT_EQ(asked.count(), 0);
}

TEST_F(Notifications, ReplyActionAsksForTheTextWithoutInlineReply)
{
    ASSERT_NO_FATAL_FAILURE(start({QStringLiteral("actions")}));
    QSignalSpy posted(client.get(), &DesktopNotifications::posted);
    client->post(comment(QStringLiteral("comment-c1"), QStringLiteral("Вопрос")));
    ASSERT_TRUE(spinUntil([&] { return posted.count() == 1; }));
    const auto &p = server->posted.first();
    // Without "inline-reply" among the capabilities the button keeps the app's own key, and the
    // placeholder hint is left out.
    EXPECT_EQ(p.actions, (QStringList{QStringLiteral("default"), QString(), QStringLiteral("REPLY"),
                                      QStringLiteral("Ответить")}));
    EXPECT_FALSE(p.hints.contains(QStringLiteral("x-kde-reply-placeholder-text")));

    QSignalSpy asked(client.get(), &DesktopNotifications::replyRequested);
    QSignalSpy clicked(client.get(), &DesktopNotifications::actionInvoked);
    // This arrives as an ordinary action signal, like a click; the client has to recognise the
    // reply's key and ask for the text instead of reporting a click.
    server->invokeAction(p.id, QStringLiteral("REPLY"));
    ASSERT_TRUE(spinUntil([&] { return asked.count() == 1; }));
    EXPECT_EQ(asked.first().at(0).toString(), QStringLiteral("comment-c1"));
    EXPECT_EQ(asked.first().at(1).toString(), QStringLiteral("REPLY"));
    EXPECT_EQ(clicked.count(), 0);
}

TEST_F(Notifications, SameIdentifierReplacesTheEarlierNotification)
{
    ASSERT_NO_FATAL_FAILURE(start({QStringLiteral("actions")}));
    QSignalSpy posted(client.get(), &DesktopNotifications::posted);
    // Posted back to back, before any answer: the second still replaces the first.
    client->post(comment(QStringLiteral("comment-c1"), QStringLiteral("Первый")));
    // The number to replace is known only once the first post is answered, so the client has to
    // hold this one back or otherwise wait for that answer.
    client->post(comment(QStringLiteral("comment-c1"), QStringLiteral("Второй")));
    client->post(comment(QStringLiteral("comment-c2"), QStringLiteral("Другой")));
    ASSERT_TRUE(waitPosted(3));
    EXPECT_EQ(server->posted[0].replacesId, 0u);
    EXPECT_EQ(server->posted[1].replacesId, server->posted[0].id);
    EXPECT_EQ(server->posted[1].summary, QStringLiteral("Второй"));
    // Another identifier is untouched by the replacement and starts with 0.
    EXPECT_EQ(server->posted[2].replacesId, 0u);

    // After the server closed it, the identifier starts afresh.
    ASSERT_TRUE(spinUntil([&] { return posted.count() == 3; }));
    // By now all three answers are in, so the client can tie the closed number to its identifier.
    QSignalSpy closed(client.get(), &DesktopNotifications::closed);
    server->dismiss(server->posted[1].id);
    ASSERT_TRUE(spinUntil([&] { return closed.count() == 1; }));
    client->post(comment(QStringLiteral("comment-c1"), QStringLiteral("Третий")));
    ASSERT_TRUE(waitPosted(4));
    // It is 0 and not the dismissed number: closing must make the client forget the pairing.
    EXPECT_EQ(server->posted[3].replacesId, 0u);
}
