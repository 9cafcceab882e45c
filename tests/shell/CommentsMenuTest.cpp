// The tray's menu of unread lesson comments: what it lists for whom, the icon,
// and what its items do.
#include "Await.h"
#include "ShellFixture.h"
#include "StubServer.h"
#include "root/CommentsMenuBarView.h"
#include "root/LumeraApp.h"
#include "shell/Session.h"

#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QSystemTrayIcon>

using namespace TestSupport;
using Kind = CommentsMenu::Entry::Kind;

namespace {

// The thread id is derived from the id, so comment("c1", …) carries "th-c1". Members not set here
// keep the defaults of Api::ECComment.
Api::ECComment comment(const QString &id, bool read, bool unreadReplies, const QString &body = QStringLiteral("Вопрос"),
                       const QString &student = QStringLiteral("Анна"))
{
    Api::ECComment c;
    c.id = id;
    c.threadId = QStringLiteral("th-") + id;
    c.studentName = student;
    c.body = body;
    c.readByTeacher = read;
    c.hasUnreadReplies = unreadReplies;
    return c;
}

// Ids run from c1 to cn, and n = 0 gives an empty list. All share one student and one body, so
// their menu titles are identical and only commentId tells them apart.
QList<Api::ECComment> unread(int n)
{
    QList<Api::ECComment> out;
    for (int i = 1; i <= n; ++i)
        out << comment(QStringLiteral("c%1").arg(i), false, false);
    return out;
}

// Flattens the entries so that one list comparison checks wording, order and dividers together. A
// divider's own text is ignored.
QStringList texts(const QList<CommentsMenu::Entry> &entries)
{
    QStringList out;
    for (const auto &e : entries)
        out << (e.kind == Kind::Divider ? QStringLiteral("---") : e.text);
    return out;
}

// What a menu shows, dividers as "---" and "&&" as the "&" the user sees.
QStringList shown(const QMenu &menu)
{
    QStringList out;
    for (QAction *a : menu.actions())
        out << (a->isSeparator() ? QStringLiteral("---") : QString(a->text()).replace(QStringLiteral("&&"), QStringLiteral("&")));
    return out;
}

// Compares the raw action text, in which an ampersand is still doubled, so a name taken from
// shown() may not match here. Among equal titles the first wins. Callers assert on the result
// because a missing item gives nullptr.
QAction *actionNamed(const QMenu &menu, const QString &text)
{
    for (QAction *a : menu.actions())
        if (a->text() == text)
            return a;
    return nullptr;
}

// Optional because a missing token and an empty one mean different things to the model: only the
// missing one is signed out.
const std::optional<QString> kToken = QStringLiteral("tok");

} // namespace

TEST(CommentsMenuModel, OnlySignedInStaffSeeComments)
{
    struct Case {
        const char *name;
        std::optional<QString> token;
        QString role;
    };
    // Each row breaks a single condition. The signed-out row has a staff role and the others have
    // a token, so a failing row points to the check that let it through. The leading blank shows
    // that a role is not trimmed before it is compared.
    const Case cases[] = {
        {"signed out", std::nullopt, QStringLiteral("admin")},
        {"student", kToken, QStringLiteral("student")},
        {"empty role", kToken, QString()},
        {"staff role with a leading blank", kToken, QStringLiteral(" admin")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Three unread comments are passed in, so the lone app name comes from the refused access
        // and not from an empty list.
        EXPECT_EQ(texts(CommentsMenu::entries(c.token, c.role, unread(3))), QStringList{QStringLiteral("Лумера")});
        EXPECT_EQ(CommentsMenu::label(c.token, c.role, unread(3)),
                  (CommentsMenu::Label{QStringLiteral("text.bubble"), QString()}));
    }
    EXPECT_EQ(texts(CommentsMenu::entries(QString(), QStringLiteral("MANAGER"), {})).first(),
              QStringLiteral("Все комментарии разобраны"))
        << "an empty token still counts as signed in; the role in any case";
}

TEST(CommentsMenuModel, ListsAtMostFiveAndCountsAll)
{
    // After both inserts the order is replied, c1, c2, done, c3 to c7. "done" is read and has no
    // new replies, so it drops out; "replied" is read too but its unread replies keep it in. That
    // makes 8 unread of 9 items.
    QList<Api::ECComment> items = unread(7);
    items.insert(2, comment(QStringLiteral("done"), true, false));
    items.insert(0, comment(QStringLiteral("replied"), true, true));
    const auto entries = CommentsMenu::entries(kToken, QStringLiteral("teacher"), items);
    EXPECT_EQ(texts(entries), (QStringList{QStringLiteral("Непрочитанных: 8"), QStringLiteral("---"),
                                           QStringLiteral("Анна: Вопрос"), QStringLiteral("Анна: Вопрос"),
                                           QStringLiteral("Анна: Вопрос"), QStringLiteral("Анна: Вопрос"),
                                           QStringLiteral("Анна: Вопрос"), QStringLiteral("---"),
                                           QStringLiteral("Открыть приложение"), QStringLiteral("Обновить")}));
    // The five titles are the same text, so only the ids can prove which comments were picked and
    // in what order.
    QStringList ids;
    for (const auto &e : entries)
        if (e.kind == Kind::Comment)
            ids << e.commentId;
    EXPECT_EQ(ids, (QStringList{"replied", "c1", "c2", "c3", "c4"})) << "in list order, the handled one skipped";
    EXPECT_EQ(CommentsMenu::label(kToken, QStringLiteral("teacher"), items),
              (CommentsMenu::Label{QStringLiteral("text.bubble.fill"), QStringLiteral("8")}));
}

// With nothing unread the comment section and its divider vanish together, which leaves a single
// divider before the two commands. The label's title is empty rather than "0".
TEST(CommentsMenuModel, AllHandled)
{
    const QList<Api::ECComment> items{comment(QStringLiteral("a"), true, false)};
    EXPECT_EQ(texts(CommentsMenu::entries(kToken, QStringLiteral("owner"), items)),
              (QStringList{QStringLiteral("Все комментарии разобраны"), QStringLiteral("---"),
                           QStringLiteral("Открыть приложение"), QStringLiteral("Обновить")}));
    EXPECT_EQ(CommentsMenu::label(kToken, QStringLiteral("owner"), items).title, QString());
}

// A four-digit count is the smallest that a locale's thousands separator could split, as in "1
// 234".
TEST(CommentsMenuModel, LabelCountHasNoGrouping)
{
    EXPECT_EQ(CommentsMenu::label(kToken, QStringLiteral("admin"), unread(1234)).title, QStringLiteral("1234"));
    EXPECT_EQ(CommentsMenu::label(kToken, QStringLiteral("admin"), unread(12)).title, QStringLiteral("12"));
}

// The limit counts what a reader sees as one character, not UTF-16 code units, and nothing such as
// an ellipsis is added after the cut. One family emoji takes 8 units, so a plain cut at 60 units
// would keep seven and split the eighth; the 60 wanted here take 480 units.
TEST(CommentsMenuModel, BodyCutToSixtyCharactersAsSeen)
{
    const QString hundred = QString(100, QLatin1Char('x'));
    const QString family = QStringLiteral("👩‍👩‍👧"); // one character as seen, several code units
    const QString accented = QStringLiteral("е\u0301");  // e with a combining accent
    struct Case {
        QString body, want;
    };
    const Case cases[] = {
        {hundred, QString(60, QLatin1Char('x'))},
        {QStringLiteral("короткий"), QStringLiteral("короткий")},
        {QString(), QString()},
        {family.repeated(61), family.repeated(60)},
        {accented.repeated(70), accented.repeated(60)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CommentsMenu::commentTitle(comment(QStringLiteral("1"), false, false, c.body)),
                  QStringLiteral("Анна: ") + c.want);
}

namespace {
class Tray : public ShellFixture {
protected:
    // The stub is made current before the session is constructed, so the session finds it in place
    // from its first moment.
    void SetUp() override
    {
        ShellFixture::SetUp();
        stub.makeCurrent();
        session = std::make_unique<Session>();
    }
    // The session goes first, while the base fixture's set-up still stands. The stub is a member
    // and outlives this call.
    void TearDown() override
    {
        session.reset();
        ShellFixture::TearDown();
    }
    void signIn(const QString &role)
    {
        session->setToken(QStringLiteral("tok"));
        session->setRole(role);
    }
    // Handling one event may post another, so a single pass could leave the menu half updated.
    // Five passes do not wait for the network; a test that needs a server answer uses spinUntil
    // instead.
    static void settle()
    {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
    StubServer stub;
    std::unique_ptr<Session> session;
};
} // namespace

TEST_F(Tray, MenuFollowsTheSession)
{
    int raised = 0;
    CommentsMenuBarView view(*session, [&raised] { ++raised; });
    EXPECT_EQ(shown(*view.menu()), QStringList{QStringLiteral("Лумера")});

    signIn(QStringLiteral("admin"));
    QList<Api::ECComment> items = unread(6);
    // A single ampersand in an action's text marks a keyboard mnemonic and is not drawn, so the
    // view has to double it. shown() folds the pair back for the comparison.
    items[0].studentName = QStringLiteral("Мария & Ко");
    session->setEcItems(items);
    settle();
    const QStringList menu = shown(*view.menu());
    // Ten rows are the header, a divider, five comments, a divider and two commands. The sixth
    // comment is counted in the header but gets no row. The check is fatal because the indexes
    // below rely on it.
    ASSERT_EQ(menu.size(), 10);
    EXPECT_EQ(menu.first(), QStringLiteral("Непрочитанных: 6"));
    EXPECT_EQ(menu.at(2), QStringLiteral("Мария & Ко: Вопрос")) << "an ampersand shows as typed";
    EXPECT_EQ(view.label().title, QStringLiteral("6"));
    EXPECT_EQ(view.trayIcon()->toolTip(), QStringLiteral("6"));
    EXPECT_FALSE(view.trayIcon()->icon().isNull());

    // A comment's item brings the app to the front; it does not open the comment.
    view.menu()->actions().at(3)->trigger();
    // Row 3 is the second comment, after the header, the divider and the first comment. The
    // callback runs within trigger(), so no settling is needed.
    EXPECT_EQ(raised, 1);

    session->logout();
    settle();
    EXPECT_EQ(shown(*view.menu()), QStringList{QStringLiteral("Лумера")});
    EXPECT_EQ(view.label().symbol, QStringLiteral("text.bubble"));
}

// Every live event of the inbox reloads the comments. The same comments keep
// the menu's items as they are (an open menu is not remade under the
// pointer); a change remakes them.
TEST_F(Tray, TheSameCommentsKeepTheMenu)
{
    signIn(QStringLiteral("admin"));
    CommentsMenuBarView view(*session, [] {});
    session->setEcItems(unread(3));
    settle();
    // QPointer turns null when its action is deleted, which makes a rebuilt menu visible even if
    // the new items read the same.
    const QPointer<QAction> item = actionNamed(*view.menu(), QStringLiteral("Анна: Вопрос"));
    ASSERT_TRUE(item);
    // Each round passes a newly built list that is equal by value, so the view has to compare
    // contents rather than rely on being told of a change.
    for (int event = 0; event < 2; ++event) {
        session->setEcItems(unread(3));
        settle();
    }
    EXPECT_TRUE(item) << "the menu was made again";
    EXPECT_EQ(shown(*view.menu()).first(), QStringLiteral("Непрочитанных: 3"));

    session->setEcItems(unread(4));
    settle();
    EXPECT_EQ(shown(*view.menu()).first(), QStringLiteral("Непрочитанных: 4"));
}

TEST_F(Tray, TrayShowsOnlyWhereTheDesktopHasOne)
{
    CommentsMenuBarView view(*session, [] {});
    view.show();
    // Build machines often have no tray. Comparing with the platform's own answer lets the check
    // hold both with and without one.
    EXPECT_EQ(view.trayIcon()->isVisible(), QSystemTrayIcon::isSystemTrayAvailable());
    EXPECT_EQ(view.trayIcon()->contextMenu(), view.menu());
}

TEST_F(Tray, ReloadAsksForTheComments)
{
    stub.on("GET", "/api/lms/education-center/comments",
            StubReply::json(R"({"items": [{"id": "n1", "threadId": "t1", "body": "Новый", "readByTeacher": false,
                                "hasUnreadReplies": false, "hasReply": false, "student": {"firstName": "Ольга"},
                                "createdAt": "2026-01-05T10:00:00Z"}], "triageEnabled": false})"));
    // Signing in before the view is made gives its first menu the reload item, with no settling
    // needed.
    signIn(QStringLiteral("teacher"));
    CommentsMenuBarView view(*session, [] {});
    QAction *reload = actionNamed(*view.menu(), QStringLiteral("Обновить"));
    ASSERT_TRUE(reload);
    reload->trigger();
    // The answer arrives through the event loop, so the title is awaited. It joins the student's
    // first name and the body from the reply, and on failure the whole menu is printed.
    ASSERT_TRUE(spinUntil([&] { return shown(*view.menu()).contains(QStringLiteral("Ольга: Новый")); }))
        << shown(*view.menu()).join(QLatin1Char('|')).toStdString();
    // One click must cost one request; a repeated load would show up here.
    EXPECT_EQ(stub.requestsTo("/api/lms/education-center/comments").size(), 1);
}

TEST_F(Tray, OpenAppRaisesTheMainWindow)
{
    QWidget window;
    window.resize(300, 200);
    signIn(QStringLiteral("admin"));
    CommentsMenuBarView view(*session, [&window] { LumeraApp::bringToFront(&window); });
    ASSERT_FALSE(window.isVisible());
    QAction *open = actionNamed(*view.menu(), QStringLiteral("Открыть приложение"));
    ASSERT_TRUE(open);
    open->trigger();
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(spinUntil([&] { return QApplication::activeWindow() == &window; }));

    // The second trigger starts from a minimized window, where being visible is not enough: the
    // callback has to restore it as well.
    window.showMinimized();
    open->trigger();
    EXPECT_TRUE(spinUntil([&] { return !window.isMinimized(); }));
}
