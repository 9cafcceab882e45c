// The lesson comment thread: the two levels, the order, the curator rule,
// the send body, and on screen: one send, a failed send keeping the draft
// and the target, and text typed during a send surviving it.
#include "Await.h"
#include "TestSession.h"

#include "student/CommentThread.h"
#include "student/CommentsSection.h"
#include "student/LessonPlayerModel.h"

#include <QApplication>
#include <QJsonDocument>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <QTimeZone>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSettings>
#include <QSignalSpy>
#include <QAbstractButton>
#include <QPushButton>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace TestSupport;
using namespace Student;

namespace {

// Checks the comment thread on two levels. The first tests call free functions on lists made by
// hand and compare ids; the ThreadScreen fixture runs a LessonPlayerModel with a CommentsSection
// on top, against the stub server. The section sends through the model, the tests wait for its
// sending flag to drop, and the posted bodies are read from the stub's recorded requests.
// Scrolling tests lend the fixture's section to a ScrollingPage, which must hand it back before it
// goes. To look at the state during a send, a test holds the server's responder and answers later.
Api::LessonComment comment(const char *id, std::optional<QString> parent, int minute, const char *author = "Анна",
                           const char *role = "student")
{
    // Everything falls in the same hour of one day in UTC, so `minute` alone decides the order: 5
    // is older than 7.
    return Api::LessonComment{QString::fromLatin1(id), parent, QString::fromUtf8(author), QString::fromLatin1(role),
                              QStringLiteral("текст"), QDateTime(QDate(2026, 1, 1), QTime(10, minute), QTimeZone::utc())};
}

QStringList ids(const QList<Api::LessonComment> &list)
{
    QStringList out;
    for (const Api::LessonComment &c : list)
        out.append(c.id);
    return out;
}

} // namespace

TEST(CommentThread, TwoLevelsAndOrder)
{
    // The list is out of order on purpose, so neither function can pass by returning it as it
    // came.
    const QList<Api::LessonComment> all{
        comment("r1", std::nullopt, 5),
        comment("a2", QStringLiteral("r1"), 9),
        comment("r2", std::nullopt, 7),
        comment("a1", QStringLiteral("r1"), 6),
        comment("aa", QStringLiteral("a1"), 8),          // an answer to an answer
        comment("r3", std::nullopt, 5),                  // same time as r1: keeps its place after it
        comment("empty", QString(), 1),                  // "" counts as a parent: not a root
        comment("orphan", QStringLiteral("gone"), 2),
        comment("loop1", QStringLiteral("loop2"), 3),
        comment("loop2", QStringLiteral("loop1"), 4),
    };
    EXPECT_EQ(ids(rootComments(all, false)), (QStringList{"r1", "r3", "r2"}));
    // Newest first is not the other list turned round: r1 and r3 share minute 5 and keep their
    // places in the list both ways, so r1 still comes before r3.
    EXPECT_EQ(ids(rootComments(all, true)), (QStringList{"r2", "r1", "r3"}));
    // The replies are sorted by time across depths: a1 at 6, aa at 8, a2 at 9. aa belongs to r1
    // through a1, its direct parent.
    EXPECT_EQ(ids(threadReplies(all, QStringLiteral("r1"))), (QStringList{"a1", "aa", "a2"}))
        << "answers stay oldest first and an answer to an answer shows under its thread";
    EXPECT_TRUE(threadReplies(all, QStringLiteral("r2")).isEmpty());
    // loop1 and loop2 name each other as parent. The climb to a root must end all the same, and
    // neither may be listed under the other.
    EXPECT_TRUE(threadReplies(all, QStringLiteral("loop1")).isEmpty());
    EXPECT_EQ(parentAuthor(all, QStringLiteral("a1")), QStringLiteral("Анна"));
    // A parent that is not in the list gives no author, just like a comment without a parent.
    EXPECT_EQ(parentAuthor(all, QStringLiteral("gone")), std::nullopt);
    EXPECT_EQ(parentAuthor(all, std::nullopt), std::nullopt);
}

TEST(CommentThread, RulesOfRowsAndSends)
{
    // The case of the letters does not matter, but the whole role has to match: "superadmin"
    // contains "admin" and still does not count.
    for (const char *role : {"teacher", "TEACHER", "Admin", "owner", "manager"})
        EXPECT_TRUE(isCurator(QString::fromLatin1(role))) << role;
    for (const char *role : {"superadmin", "student", "", "client"})
        EXPECT_FALSE(isCurator(QString::fromLatin1(role))) << role;
    // Without a parent the key is left out of the body, not sent as null.
    EXPECT_EQ(commentBody(QStringLiteral("Привет"), std::nullopt), (QJsonObject{{"text", "Привет"}}));
    EXPECT_EQ(commentBody(QStringLiteral("Да"), QStringLiteral("c1")), (QJsonObject{{"text", "Да"}, {"parentId", "c1"}}));
    // What is in the field when the send ends, what was sent, and what should remain.
    struct Case {
        const char *now;
        const char *sent;
        const char *left;
    };
    const Case cases[] = {{"привет", "привет", ""}, {"привет ещё", "привет", "ещё"}, {"другое", "привет", "другое"},
                          {"", "привет", ""}};
    // Text that begins with what was sent loses that part and the space after it: "привет ещё"
    // leaves "ещё". A field rewritten as "другое" does not begin with it and is kept whole.
    for (const Case &c : cases)
        EXPECT_EQ(draftAfterSend(QString::fromUtf8(c.now), QString::fromUtf8(c.sent)), QString::fromUtf8(c.left));
    EXPECT_TRUE(trimmedDraft(QStringLiteral(" \n\t ")).isEmpty());
}

namespace {

// The comments in a page that scrolls, below 900 px of lesson and above
// `below` px more. The fixture owns the section: it leaves the page before
// the page goes.
struct ScrollingPage {
    ScrollingPage(QWidget *section, int below, QSize size) : section(section)
    {
        // The content follows the page's width and may grow with the section, so the scroll range
        // changes as comments and the field do.
        page.setWidgetResizable(true);
        auto *content = new QWidget;
        auto *column = new QVBoxLayout(content);
        auto *above = new QWidget(content);
        above->setFixedHeight(900); // the lesson above the comments
        column->addWidget(above);
        section->setParent(content);
        column->addWidget(section);
        if (below > 0) {
            auto *rest = new QWidget(content);
            rest->setFixedHeight(below);
            column->addWidget(rest);
        }
        // From here the page owns the content and, with it, whatever is parented to it, the
        // section included for the time being.
        page.setWidget(content);
        page.resize(size);
        page.show();
    }
    // The destructor's body runs before the members are destroyed, so the section is out of the
    // page when the page deletes its content. Left inside, it would be deleted twice: there and by
    // the fixture's unique_ptr.
    ~ScrollingPage() { section->setParent(nullptr); }

    // Borrowed, not owned; it must outlive this object.
    QWidget *section;
    QScrollArea page;
};

// A lesson l1 with its thread t1 already loaded. The section is created but not shown, so tests
// that measure or scroll have to show it themselves or put it in a page.
class ThreadScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The chosen order is kept between runs, so it is removed to start each test with the
        // oldest first.
        QSettings().remove(QStringLiteral("lessonCommentsNewestFirst"));
        stub().on("GET", "/api/lessons/l1", StubReply::json(R"({"title":"Урок","content":{"blocks":[]}})"));
        stub().on("GET", "/api/lessons/l1/video/access", StubReply::json("{}", 404));
        stub().on("GET", "/api/lessons/l1/thread", StubReply::json(R"({"id":"t1"})"));
        // One curator's comment and one answer to it, enough for both levels.
        stub().on("GET", "/api/threads/t1/comments", StubReply::json(R"([
            {"id":"c1","authorName":"Мария Белова","authorRole":"Teacher","body":"Добро пожаловать","createdAt":"2026-01-01T10:00:00Z"},
            {"id":"c2","parentId":"c1","authorName":"Анна","authorRole":"client","body":"Спасибо","createdAt":"2026-01-01T10:05:00Z"}])"));
        stub().on("POST", "/api/lesson-progress/l1/complete", StubReply::json("{}"));
        model = std::make_unique<LessonPlayerModel>(Models::ClientLesson{QStringLiteral("l1"), QStringLiteral("Урок"), false, 1},
                                                    QStringLiteral("tok"), QStringLiteral("u1"));
        section = std::make_unique<CommentsSection>(model.get());
        // The spy is connected before start(), so the end of the run cannot slip by unseen.
        QSignalSpy finished(model.get(), &LessonPlayerModel::runFinished);
        model->start();
        ASSERT_TRUE(spinUntil([&] { return finished.count() > 0; }));
    }
    StubServer &stub() { return ts.stub(); }
    int posts() { return int(stub().requestsTo("/api/threads/t1/comments").size()); }

    // Destroyed in reverse: the section before the model it points to, and both before the session
    // with the server.
    TestSession ts;
    std::unique_ptr<LessonPlayerModel> model;
    std::unique_ptr<CommentsSection> section;
};

} // namespace

TEST_F(ThreadScreen, ARepliedCommentPostsOnceWithItsParent)
{
    // An answer's row is written with two spaces in front of its id.
    EXPECT_EQ(section->shownRows(), (QStringList{"c1", "  c2"}));
    EXPECT_FALSE(section->sendButton()->isEnabled());
    section->composer()->setPlainText(QStringLiteral(" \n "));
    EXPECT_FALSE(section->sendButton()->isEnabled());
    section->composer()->setPlainText(QStringLiteral("  Вопрос  "));
    section->send();
    ASSERT_TRUE(spinUntil([&] { return !model->sending(); }));
    // Loads use the same path, so the posts are picked out by method.
    QList<Httpd::Request> sent;
    for (const Httpd::Request &r : stub().requestsTo("/api/threads/t1/comments"))
        if (r.method == "POST")
            sent.append(r);
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(QJsonDocument::fromJson(sent[0].body).object(), (QJsonObject{{"text", "Вопрос"}}));
    EXPECT_TRUE(section->composer()->toPlainText().isEmpty());

    // A reply carries its parent; pressing twice while it runs sends once.
    section->setReplyTo(model->comments().value(1));
    section->composer()->setPlainText(QStringLiteral("Ответ"));
    section->send();
    // No events run between the two calls, so the second one finds the first still under way.
    section->send();
    // The text changes while "Ответ" is on its way. When the send ends, that part is taken off the
    // front and "и ещё" is left.
    section->composer()->setPlainText(QStringLiteral("Ответ и ещё"));
    ASSERT_TRUE(spinUntil([&] { return !model->sending(); }));
    sent.clear();
    for (const Httpd::Request &r : stub().requestsTo("/api/threads/t1/comments"))
        if (r.method == "POST")
            sent.append(r);
    // The stub keeps its record from the start of the test: the first is the plain comment from
    // above, the second the reply. A double send would make three.
    ASSERT_EQ(sent.size(), 2);
    // The parent is c2, the comment she answered, although c2 is itself an answer to c1: the
    // thread's root is not put in its place.
    EXPECT_EQ(QJsonDocument::fromJson(sent[1].body).object(), (QJsonObject{{"text", "Ответ"}, {"parentId", "c2"}}));
    EXPECT_EQ(section->composer()->toPlainText(), QStringLiteral("и ещё")) << "text typed meanwhile stays";
    EXPECT_FALSE(section->replyTo().has_value());
}

TEST_F(ThreadScreen, AFailedSendKeepsDraftAndTarget)
{
    stub().on("POST", "/api/threads/t1/comments", StubReply::json(R"({"message":"нет"})", 500));
    section->setReplyTo(model->comments().value(0));
    section->composer()->setPlainText(QStringLiteral("Не уйдёт"));
    section->send();
    ASSERT_TRUE(spinUntil([&] { return !model->sending(); }));
    waitUntilIdle();
    EXPECT_EQ(section->composer()->toPlainText(), QStringLiteral("Не уйдёт"));
    // Stops here if the target is gone, since the next line reads through the optional.
    ASSERT_TRUE(section->replyTo().has_value());
    EXPECT_EQ(section->replyTo()->id, QStringLiteral("c1"));
}

TEST_F(ThreadScreen, TheOrderChoiceIsKept)
{
    // Setting the order on the model has to do two things at once: store the choice and change the
    // section's button, which has no wait before it is read.
    model->setNewestFirst(true);
    EXPECT_TRUE(QSettings().value(QStringLiteral("lessonCommentsNewestFirst")).toBool());
    EXPECT_EQ(section->orderButton()->text(), QStringLiteral("Новые"));
    model->setNewestFirst(false);
    EXPECT_EQ(section->orderButton()->text(), QStringLiteral("Старые"));
}

// In a page that scrolls: "Ответить" far down brings the composer into view,
// and a comment sent in oldest-first order is scrolled to.
TEST_F(ThreadScreen, ReplyAndNewCommentComeIntoView)
{
    // 110 px is so low that the composer and the last comment cannot both show, so each has to be
    // scrolled to.
    ScrollingPage scrolling(section.get(), 0, QSize(600, 110));
    QScrollArea &page = scrolling.page;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page, TestSupport::deadlineMs()));
    // A widget counts as in view when any part of it shows, which suits a page this low.
    auto inView = [&](QWidget *w) {
        const QRect r(w->mapTo(page.viewport(), QPoint(0, 0)), w->size());
        return page.viewport()->rect().intersects(r);
    };
    page.verticalScrollBar()->setValue(page.verticalScrollBar()->maximum());
    QApplication::processEvents();
    ASSERT_FALSE(inView(section->composer())) << "the composer starts out of sight";
    auto *answer = section->findChild<QAbstractButton *>(QStringLiteral("reply-c2"));
    ASSERT_NE(answer, nullptr);
    answer->click();
    QApplication::processEvents();
    EXPECT_TRUE(inView(section->composer()));

    // Oldest first: the new comment lands at the end, and the page goes there.
    stub().on("GET", "/api/threads/t1/comments", StubReply::json(R"([
        {"id":"c1","authorName":"Мария Белова","authorRole":"Teacher","body":"Добро пожаловать","createdAt":"2026-01-01T10:00:00Z"},
        {"id":"c2","parentId":"c1","authorName":"Анна","authorRole":"client","body":"Спасибо","createdAt":"2026-01-01T10:05:00Z"},
        {"id":"c3","authorName":"Анна","authorRole":"client","body":"Новый","createdAt":"2026-01-02T10:00:00Z"}])"));
    // The click above set c2 as the target; without clearing it the new comment would go out as a
    // reply.
    section->setReplyTo(std::nullopt);
    // Back to the top, above the 900 px of lesson, so the new comment can come into view only if
    // the page moves.
    page.verticalScrollBar()->setValue(0);
    section->composer()->setPlainText(QStringLiteral("Новый"));
    section->send();
    ASSERT_TRUE(spinUntil([&] { return section->shownRows().contains(QStringLiteral("c3")) && !model->sending(); }));
    // Two rounds: the new row needs its place in the layout before the page can go to it.
    QApplication::processEvents();
    QApplication::processEvents();
    auto *fresh = section->findChild<QAbstractButton *>(QStringLiteral("reply-c3"));
    ASSERT_NE(fresh, nullptr);
    EXPECT_TRUE(inView(fresh));
}

// The field is one line high when empty and grows with its lines (wrapped
// ones too) up to five; past five its text scrolls inside it. While a
// comment is on its way the spinner stands in for the send button and the
// field keeps its width.
TEST_F(ThreadScreen, TheFieldGrowsToFiveLinesAndKeepsItsWidthWhileSending)
{
    section->resize(600, 900);
    section->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(section.get(), TestSupport::deadlineMs()));
    QPlainTextEdit *field = section->composer();
    const int line = QFontMetrics(field->font()).lineSpacing();
    auto linesOf = [](int count) {
        QStringList lines;
        for (int n = 1; n <= count; ++n)
            lines << QStringLiteral("строка %1").arg(n);
        return lines.join(QLatin1Char('\n'));
    };
    field->clear();
    QApplication::processEvents();
    // The height of one line with its frame and margins; later heights are compared with it so
    // that these cancel out.
    const int one = field->height();
    EXPECT_LT(one, 2 * line) << "one line when empty";
    struct Case {
        QString text;
        int shown;      // lines the field is high
        bool scrolls;
    };
    const Case cases[] = {
        {linesOf(1), 1, false},
        {linesOf(3), 3, false},
        {linesOf(5), 5, false},
        {linesOf(8), 5, true},
        {QStringLiteral("длинная строка ").repeated(120), 5, true},   // one paragraph, wrapped
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.left(30).toStdString());
        field->setPlainText(c.text);
        QApplication::processEvents();
        // Each line shown past the first adds one line's height: five lines add four, and so do
        // eight, as the field stops at five.
        EXPECT_EQ(field->height() - one, (c.shown - 1) * line);
        EXPECT_EQ(field->verticalScrollBar()->maximum() > 0, c.scrolls);
    }

    // The kept responder holds the send open until the test answers it.
    QPointer<Httpd::Responder> held;
    stub().onRaw("POST", "/api/threads/t1/comments", [&held](const Httpd::Request &, Httpd::Responder *r) { held = r; });
    field->setPlainText(QStringLiteral("Вопрос"));
    QApplication::processEvents();
    const int width = field->width();
    section->send();
    ASSERT_TRUE(spinUntil([&] { return held != nullptr; }));
    QApplication::processEvents();
    // Makes sure the width is measured during the send and not after it.
    ASSERT_TRUE(model->sending());
    EXPECT_FALSE(section->sendButton()->isVisible());
    EXPECT_EQ(field->width(), width) << "while sending";
    held->send(201, "{}");
    ASSERT_TRUE(spinUntil([&] { return !model->sending(); }));
    QApplication::processEvents();
    EXPECT_EQ(field->width(), width) << "after sending";
}

// Sending a reply in a page that scrolls: the page stays where it is while
// the comment is on its way (the send button gives its place to the spinner,
// and the keyboard goes back to the field, not to a control further off).
TEST_F(ThreadScreen, SendingAReplyLeavesThePageWhereItIs)
{
    // The 600 px below leave the page free to move down as well, so staying put is a real result
    // and not the end of the range.
    ScrollingPage scrolling(section.get(), 600, QSize(600, 300));
    QScrollArea &page = scrolling.page;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page, TestSupport::deadlineMs()));

    QPointer<Httpd::Responder> held;
    stub().onRaw("POST", "/api/threads/t1/comments", [&held](const Httpd::Request &, Httpd::Responder *r) { held = r; });
    auto *answer = section->findChild<QAbstractButton *>(QStringLiteral("reply-c2"));
    ASSERT_NE(answer, nullptr);
    // The click sets the target and may scroll the page to the composer, so the position to
    // compare with is taken after it.
    QTest::mouseClick(answer, Qt::LeftButton);
    QApplication::processEvents();
    section->composer()->setPlainText(QStringLiteral("Ответ"));
    QApplication::processEvents();
    QScrollBar *bar = page.verticalScrollBar();
    const int at = bar->value();
    QPushButton *send = section->sendButton();
    ASSERT_TRUE(send->isEnabled());
    const QRect sendOnPage(send->mapTo(page.viewport(), QPoint()), send->size());
    // With the button wholly in sight, pressing it gives the page no reason of its own to scroll.
    ASSERT_TRUE(page.viewport()->rect().contains(sendOnPage)) << "the send button in sight";
    // Pressed with the mouse instead of calling send(), so the button takes part as it does for
    // her, with the focus it may have when it gives way to the spinner.
    QTest::mouseClick(send, Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return held != nullptr; }));
    QApplication::processEvents();
    QApplication::processEvents();
    ASSERT_TRUE(model->sending());
    EXPECT_EQ(bar->value(), at) << "the page moved while the reply is on its way";

    // The held request is answered at the end so that the send finishes while the page and the
    // section still exist.
    held->send(201, "{}");
    ASSERT_TRUE(spinUntil([&] { return !model->sending(); }));
    waitUntilIdle();
}
