// The student's chats: whose message is whose, the list's states, a send
// that goes once (also with Return pressed twice), a failed send keeping
// the text and saying so, and a failed reload keeping the messages.
#include "Await.h"
#include "TestSession.h"

#include "student/ChatModels.h"
#include "student/ClientMessagesView.h"

#include <QJsonDocument>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace TestSupport;
using namespace Student;

TEST(StudentChats, WhoseMessage)
{
    struct Case {
        std::optional<QString> sender;
        QString userId;
        bool own;
    };
    const Case cases[] = {{std::nullopt, QString(), false}, {std::nullopt, QStringLiteral("u1"), false},
                          {QString(), QString(), true},     {QStringLiteral("u1"), QStringLiteral("u1"), true},
                          {QStringLiteral("U1"), QStringLiteral("u1"), false}, {QStringLiteral("u2"), QStringLiteral("u1"), false}};
    for (const Case &c : cases) {
        Api::ClientMessage m;
        m.senderId = c.sender;
        EXPECT_EQ(isOwnMessage(m, c.userId), c.own) << c.sender.value_or(QStringLiteral("<none>")).toStdString();
    }
    const Api::ClientMessage pending = optimisticMessage(QStringLiteral("Привет"), QStringLiteral("u1"));
    EXPECT_EQ(pending.id.size(), 41);
    EXPECT_TRUE(pending.id.startsWith(QStringLiteral("temp-")));
    EXPECT_EQ(pending.id.mid(5), pending.id.mid(5).toUpper());
}

TEST(StudentChats, ListStates)
{
    TestSession ts;
    ts.stub().on("GET", "/api/messages/chats", StubReply::json("[]"));
    {
        ClientMessagesView view(ts.session());
        view.show();
        ASSERT_TRUE(spinUntil([&] { return !view.model()->loading(); }));
        EXPECT_TRUE(view.showsEmptyList());
        EXPECT_TRUE(view.showsPlaceholder());
    }
    ts.stub().on("GET", "/api/messages/chats", StubReply::json(R"({"items":[
        {"id":"ch1","name":"Куратор","lastMessage":{"content":"Привет"},"unreadCount":3},
        {"id":"ch2","unreadCount":0}]})"));
    ts.stub().on("GET", "/api/messages/chats/ch1/messages", StubReply::json(R"([{"id":"m1","content":"Здравствуйте"}])"));
    ClientMessagesView view(ts.session());
    view.show();
    ASSERT_TRUE(spinUntil([&] { return view.pane() != nullptr; }));
    EXPECT_EQ(view.model()->selected(), QStringLiteral("ch1"));
    EXPECT_EQ(view.list()->count(), 2);
    EXPECT_EQ(view.list()->itemWidget(view.list()->item(0))->findChild<QLabel *>(QStringLiteral("unread"))->text(),
              QStringLiteral("3"));
    EXPECT_EQ(view.list()->itemWidget(view.list()->item(1))->findChild<QLabel *>(QStringLiteral("unread")), nullptr);
    ASSERT_TRUE(spinUntil([&] { return view.pane()->bubbles() == QStringList{QStringLiteral("Здравствуйте")}; }));
}

namespace {
class ChatPane : public ::testing::Test {
protected:
    void SetUp() override
    {
        ts.stub().on("GET", "/api/messages/chats/ch1/messages", [this](const Httpd::Request &) {
            return StubReply::json(reloadBody);
        });
        pane = std::make_unique<ClientChatPane>(QStringLiteral("ch1"), QStringLiteral("tok"), QStringLiteral("u1"));
        pane->show();
        ASSERT_TRUE(spinUntil([&] { return !pane->model()->loading(); }));
    }
    int posts()
    {
        int n = 0;
        for (const Httpd::Request &r : ts.stub().requestsTo("/api/messages/chats/ch1/messages"))
            n += r.method == "POST" ? 1 : 0;
        return n;
    }
    TestSession ts;
    QByteArray reloadBody = R"([{"id":"m1","senderId":"staff","content":"Здравствуйте"}])";
    std::unique_ptr<ClientChatPane> pane;
};
} // namespace

TEST_F(ChatPane, ReturnTwiceSendsOnce)
{
    ts.stub().on("POST", "/api/messages/chats/ch1/messages", StubReply::json("{}"));
    reloadBody = R"([{"id":"m1","senderId":"staff","content":"Здравствуйте"},{"id":"m2","senderId":"u1","content":"Вопрос"}])";
    pane->composer()->setPlainText(QStringLiteral("  Вопрос \n"));
    QTest::keyClick(pane->composer(), Qt::Key_Return);
    EXPECT_EQ(pane->bubbles().last(), QStringLiteral("» Вопрос")) << "her bubble shows at once";
    pane->composer()->setPlainText(QStringLiteral("Ещё"));
    QTest::keyClick(pane->composer(), Qt::Key_Return);
    ASSERT_TRUE(spinUntil([&] { return !pane->model()->sending(); }));
    EXPECT_EQ(posts(), 1);
    EXPECT_EQ(QJsonDocument::fromJson(ts.stub().requestsTo("/api/messages/chats/ch1/messages").value(1).body).object(),
              (QJsonObject{{"content", "Вопрос"}}));
    EXPECT_EQ(pane->composer()->toPlainText(), QStringLiteral("Ещё")) << "Return during a send keeps the text";
    EXPECT_EQ(pane->bubbles(), (QStringList{QStringLiteral("Здравствуйте"), QStringLiteral("» Вопрос")}));
}

TEST_F(ChatPane, AFailedSendKeepsTheTextAndSaysSo)
{
    ts.stub().on("POST", "/api/messages/chats/ch1/messages", StubReply::json(R"({"message":"нет"})", 500));
    pane->composer()->setPlainText(QStringLiteral("Не дойдёт"));
    pane->sendButton()->click();
    ASSERT_TRUE(spinUntil([&] { return !pane->model()->sending(); }));
    spinUntil([] { return false; }, 100);
    EXPECT_EQ(pane->composer()->toPlainText(), QStringLiteral("Не дойдёт"));
    EXPECT_FALSE(pane->errorLabel()->isHidden());
    EXPECT_EQ(pane->errorLabel()->text(), kNotSentText);
    EXPECT_EQ(pane->bubbles(), QStringList{QStringLiteral("Здравствуйте")});
}

TEST_F(ChatPane, AFailedReloadKeepsTheMessages)
{
    ts.stub().on("POST", "/api/messages/chats/ch1/messages", StubReply::json("{}"));
    reloadBody = R"({"message":"упал"})";
    pane->composer()->setPlainText(QStringLiteral("Привет"));
    pane->send();
    ASSERT_TRUE(spinUntil([&] { return !pane->model()->sending(); }));
    EXPECT_EQ(pane->bubbles(), (QStringList{QStringLiteral("Здравствуйте"), QStringLiteral("» Привет")}));
}
