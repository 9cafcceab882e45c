// Notification switches, and how clicks and replies reach the handler slots:
// directly and through a fake notification server on the test session bus.
#include "../platform/FakeNotificationServer.h"
#include "Await.h"
#include "ShellFixture.h"
#include "shell/NotifSettings.h"
#include "shell/Notifier.h"

#include <QSignalSpy>

using namespace TestSupport;

namespace {

// Records what the handler slots receive. `log` is shared by all three, so it shows the order
// between them, while the other lists keep the arguments.
struct Calls {
    QStringList log; // in call order
    QList<QStringList> replies;
    QStringList opened;
};

// Installs the three slots for one test and empties them afterwards.
class Slots {
public:
    // The slots are static members of Notifier and the lambdas keep a reference to `calls`.
    // Declare the Calls object before the Slots object, so that it is destroyed after the slots
    // have been emptied.
    explicit Slots(Calls &calls)
    {
        Notifier::foregroundHandler = [&calls](const NotificationContent &) { calls.log << QStringLiteral("foreground"); };
        Notifier::openThreadHandler = [&calls](const QString &threadId) {
            calls.log << QStringLiteral("open");
            calls.opened << threadId;
        };
        Notifier::commentReplyHandler = [&calls](const QString &threadId, const QString &commentId, const QString &text) {
            calls.log << QStringLiteral("reply");
            calls.replies << QStringList{threadId, commentId, text};
        };
    }
    ~Slots()
    {
        Notifier::foregroundHandler = nullptr;
        Notifier::openThreadHandler = nullptr;
        Notifier::commentReplyHandler = nullptr;
        // The constructor does not set this one; a test that needs a prompt installs it itself,
        // and it is emptied here with the rest.
        Notifier::replyPrompt = nullptr;
    }
};

// A notifier whose server is unreachable: routing only.
Notifier *offlineNotifier()
{
    // No bus connection named "none" is opened, so nothing is sent. The notifier is created at the
    // first call and shared by the routing tests; what differs between them is the slots
    // installed.
    static Notifier *n = new Notifier(new Platform::DesktopNotifications(QDBusConnection(QStringLiteral("none"))));
    return n;
}

NotificationContent withInfo(QVariantMap info)
{
    NotificationContent c;
    c.identifier = QStringLiteral("x");
    c.userInfo = std::move(info);
    return c;
}

class Settings : public ShellFixture {};

} // namespace

TEST_F(Settings, AllOnAtFirstStartAndEachSwitchIsStored)
{
    {
        // The inner scope ends before the checks below, so these read what was stored and not the
        // state of a live object.
        NotifSettings first;
        EXPECT_TRUE(first.master());
        EXPECT_TRUE(first.sales());
        EXPECT_TRUE(first.leads());
        EXPECT_TRUE(first.messengers());
        EXPECT_TRUE(first.comments());
        EXPECT_TRUE(QSettings().allKeys().isEmpty()) << "reading writes nothing";
        first.setSales(false);
        // Sets the value the switch already has by default; the key must be written all the same,
        // as the contains() check below shows.
        first.setComments(true);
    }
    EXPECT_EQ(QSettings().value(QStringLiteral("notif.sales")).toBool(), false);
    EXPECT_TRUE(QSettings().contains(QStringLiteral("notif.comments")));
    NotifSettings next;
    // Sales is on by default, so reading false here proves the stored value was loaded; a missing
    // key would give true.
    EXPECT_FALSE(next.sales());
    EXPECT_TRUE(next.master());
    EXPECT_TRUE(next.comments());
}

TEST(NotifierRouting, ClickOpensTheThreadNamedAtTheTopLevelFirst)
{
    const QVariantMap dataT1{{QStringLiteral("threadId"), QStringLiteral("t1")}};
    struct Case {
        const char *name;
        QVariantMap info;
        QStringList opened;
    };
    // Any text at the top level decides, even an empty one: it opens nothing and `data` is not
    // consulted. The number 5 is not text, so that case goes on to `data` and opens t1.
    const Case cases[] = {
        {"empty top-level text wins", {{"threadId", QString("")}, {"data", dataT1}}, {}},
        {"only data", {{"data", dataT1}}, {QStringLiteral("t1")}},
        {"number at top level", {{"threadId", 5}, {"data", dataT1}}, {QStringLiteral("t1")}},
        {"top level text", {{"threadId", QStringLiteral("t2")}, {"data", dataT1}}, {QStringLiteral("t2")}},
        {"data not a map", {{"data", QStringLiteral("t1")}}, {}},
        {"plain notification", {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Calls calls;
        Slots installed(calls);
        // "default" is the action of a click on the notification itself; std::nullopt stands for
        // no typed text.
        offlineNotifier()->didReceive(withInfo(c.info), QStringLiteral("default"), std::nullopt);
        EXPECT_EQ(calls.opened, c.opened);
        // Fatal, because first() must not be called on an empty list. The window is brought
        // forward even in the cases that open no thread.
        ASSERT_FALSE(calls.log.isEmpty());
        EXPECT_EQ(calls.log.first(), QStringLiteral("foreground")) << "always first";
    }
}

TEST(NotifierRouting, RepliesAreTrimmedAndNeedBothIds)
{
    const QVariantMap both{{"threadId", QStringLiteral("t1")}, {"commentId", QStringLiteral("c1")}};
    struct Case {
        const char *name;
        QVariantMap info;
        QString action;
        std::optional<QString> text;
        QList<QStringList> want;
    };
    // Text that is empty after trimming is dropped like a missing one. Ids count only when they
    // are text: the number 7 is not turned into "7", so that reply is dropped too.
    const Case cases[] = {
        {"trimmed", both, "COMMENT_REPLY_ACTION", QStringLiteral(" \n Спасибо!\t\n"),
         {{QStringLiteral("t1"), QStringLiteral("c1"), QStringLiteral("Спасибо!")}}},
        {"white space only", both, "COMMENT_REPLY_ACTION", QStringLiteral(" \n "), {}},
        {"no comment id", {{"threadId", QStringLiteral("t1")}}, "COMMENT_REPLY_ACTION", QStringLiteral("ok"), {}},
        {"comment id of another type", {{"threadId", QStringLiteral("t1")}, {"commentId", 7}}, "COMMENT_REPLY_ACTION",
         QStringLiteral("ok"), {}},
        {"no typed text", both, "COMMENT_REPLY_ACTION", std::nullopt, {}},
        {"other action", both, "dismiss", QStringLiteral("ok"), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Calls calls;
        Slots installed(calls);
        offlineNotifier()->didReceive(withInfo(c.info), c.action, c.text);
        EXPECT_EQ(calls.replies, c.want);
        // A reply neither opens its thread nor brings the window forward, whether it is delivered
        // or dropped.
        EXPECT_TRUE(calls.opened.isEmpty());
        EXPECT_FALSE(calls.log.contains(QStringLiteral("foreground")));
    }
}

// Calling an empty slot would throw; events before the start-up task are dropped.
TEST(NotifierRouting, EmptySlotsDropEvents)
{
    // No Slots object is made here, so the handlers are empty, as they start out or as an earlier
    // Slots left them. Reaching the end without an exception is the whole check.
    offlineNotifier()->didReceive(withInfo({{"threadId", QStringLiteral("t1")}}), QStringLiteral("default"), std::nullopt);
    offlineNotifier()->didReceive(withInfo({{"threadId", QStringLiteral("t1")}, {"commentId", QStringLiteral("c")}}),
                                  QStringLiteral("COMMENT_REPLY_ACTION"), QStringLiteral("x"));
    SUCCEED();
}

namespace {
// Runs a real Notifier against the fake server. Each test calls start() first with the
// capabilities the server should claim, because they decide how a reply can be given.
class NotifierOverBus : public NotificationBusTest {
protected:
    void start(QStringList capabilities)
    {
        // A fatal failure inside a helper only leaves that helper; the wrapper makes start() stop
        // as well. The server has to be up before its capabilities are queried.
        ASSERT_NO_FATAL_FAILURE(startServer(std::move(capabilities)));
        // The raw pointer is kept beside the notifier so that tests can watch the signals of this
        // object.
        center = new Platform::DesktopNotifications();
        notifier = std::make_unique<Notifier>(center);
        notifier->center().queryCapabilities();
    }
    bool posted(qsizetype n) { return waitPosted(n); }
    Platform::DesktopNotifications *center = nullptr;
    std::unique_ptr<Notifier> notifier;
};
} // namespace

TEST_F(NotifierOverBus, CommentNotificationClickAndInlineReply)
{
    ASSERT_NO_FATAL_FAILURE(start({QStringLiteral("actions"), QStringLiteral("inline-reply")}));
    Calls calls;
    Slots installed(calls);
    // Created before the posts so that it misses no signal. The server having a notification is
    // not enough: its id comes back in the answer to the call, and clicks are matched by that id,
    // so the test waits for both.
    QSignalSpy accepted(center, &Platform::DesktopNotifications::posted);
    notifier->post(Notifier::commentContent(QStringLiteral("Анна"), QStringLiteral("Когда следующий урок?"),
                                            QStringLiteral("th-1"), QStringLiteral("c-9")));
    notifier->post(Notifier::plainContent(QStringLiteral("Новая оплата"), QStringLiteral("5 000 ₽")));
    ASSERT_TRUE(posted(2));
    ASSERT_TRUE(spinUntil([&] { return accepted.count() == 2; }));
    const auto comment = server->posted[0];
    EXPECT_EQ(comment.summary, QStringLiteral("Анна"));
    EXPECT_EQ(comment.body, QStringLiteral("Когда следующий урок?"));
    EXPECT_TRUE(comment.actions.contains(QStringLiteral("inline-reply")));
    EXPECT_EQ(comment.hints.value(QStringLiteral("x-kde-reply-placeholder-text")).toString(),
              QStringLiteral("Ваш ответ ученице…"));
    EXPECT_EQ(comment.hints.value(QStringLiteral("x-kde-reply-submit-button-text")).toString(), QStringLiteral("Отправить"));
    const auto plain = server->posted[1];
    // The list alternates keys and labels, so this is a single "default" action with an empty
    // label: the notification can be clicked but offers no reply.
    EXPECT_EQ(plain.actions, (QStringList{QStringLiteral("default"), QString()}));

    calls.log.clear();
    // Three events give four log entries: the reply one, the click on the comment two (foreground,
    // then open), and the click on the plain notification only foreground, since it names no
    // thread.
    server->reply(comment.id, QStringLiteral("  В четверг \n"));
    server->invokeAction(comment.id, QStringLiteral("default"));
    server->invokeAction(plain.id, QStringLiteral("default"));
    ASSERT_TRUE(spinUntil([&] { return calls.log.size() >= 4; }));
    EXPECT_EQ(calls.replies, (QList<QStringList>{{QStringLiteral("th-1"), QStringLiteral("c-9"), QStringLiteral("В четверг")}}));
    EXPECT_EQ(calls.opened, QStringList{QStringLiteral("th-1")});
    EXPECT_EQ(calls.log, (QStringList{QStringLiteral("reply"), QStringLiteral("foreground"), QStringLiteral("open"),
                                      QStringLiteral("foreground")}));
}

TEST_F(NotifierOverBus, ReplyThroughTheDialogHookAndReplacementPerComment)
{
    // Without "inline-reply" the server cannot take text itself, so the notification gets a button
    // whose answer is asked for through replyPrompt.
    ASSERT_NO_FATAL_FAILURE(start({QStringLiteral("actions")}));
    Calls calls;
    Slots installed(calls);
    QList<Notifier::ReplyPrompt> prompts;
    Notifier::replyPrompt = [&](const Notifier::ReplyPrompt &prompt, std::function<void(const QString &)> done) {
        prompts << prompt;
        // Answers at once, from within the prompt call. The white space shows that this way is
        // trimmed like an inline reply.
        done(QStringLiteral("\tХорошо "));
    };
    QSignalSpy accepted(center, &Platform::DesktopNotifications::posted);
    notifier->post(Notifier::commentContent(QStringLiteral("Анна"), QStringLiteral("Первый"), QStringLiteral("th-1"),
                                            QStringLiteral("c-9")));
    // Same thread and comment as above, posted without waiting in between, and still it must carry
    // the first one's id as the one to replace.
    notifier->post(Notifier::commentContent(QStringLiteral("Анна"), QStringLiteral("Второй"), QStringLiteral("th-1"),
                                            QStringLiteral("c-9")));
    ASSERT_TRUE(posted(2));
    ASSERT_TRUE(spinUntil([&] { return accepted.count() == 2; }));
    EXPECT_EQ(server->posted[1].replacesId, server->posted[0].id) << "one notification per comment";
    EXPECT_TRUE(server->posted[1].actions.contains(QStringLiteral("COMMENT_REPLY_ACTION")));

    server->invokeAction(server->posted[1].id, QStringLiteral("COMMENT_REPLY_ACTION"));
    ASSERT_TRUE(spinUntil([&] { return !calls.replies.isEmpty(); }));
    ASSERT_EQ(prompts.size(), 1);
    EXPECT_EQ(prompts.first().title, QStringLiteral("Ответить"));
    EXPECT_EQ(prompts.first().placeholder, QStringLiteral("Ваш ответ ученице…"));
    // The prompt gets the content of the replacement, not of the first notification, so the user
    // answers the text now on screen.
    EXPECT_EQ(prompts.first().notification.body, QStringLiteral("Второй"));
    EXPECT_EQ(calls.replies, (QList<QStringList>{{QStringLiteral("th-1"), QStringLiteral("c-9"), QStringLiteral("Хорошо")}}));
    EXPECT_FALSE(calls.log.contains(QStringLiteral("open")));
}
