// The comments inbox on a real Session over the stub: keys walk and clear the
// list, one key press sends one reply, Return alone sends nothing, a refused
// reply keeps the draft, a draft stays with its comment, the day filter
// comes back when its chips go, and the page makes its rows only for a change
// it shows.
#include "Await.h"
#include "TestSession.h"

#include "comments/CommentThreadPane.h"
#include "comments/CommentsInboxView.h"

#include "api/Api.h"
#include "ui/IconRegistry.h"
#include "ui/SegmentedControl.h"
#include "ui/Theme.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QImage>
#include <QTest>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <gtest/gtest.h>

using namespace TestSupport;
using namespace Comments;

namespace {

// The id feeds everything else: "a" gives thread "th-a", which the stubbed reply paths below spell
// out. The minute sets the age, so a higher minute means a newer comment. Without a day the
// comment adds no day chip.
Api::ECComment comment(const QString &id, int minute, std::optional<int64_t> day = std::nullopt)
{
    Api::ECComment c;
    c.id = id;
    c.threadId = QStringLiteral("th-") + id;
    c.body = QStringLiteral("Вопрос ") + id;
    c.studentName = QStringLiteral("Мама ") + id;
    c.createdAt = QDateTime(QDate(2026, 12, 1), QTime(9, minute), Qt::UTC);
    c.dayNum = day;
    return c;
}

// The 300 ms delay keeps a send in flight long enough for a test to type more text before the
// answer comes.
StubReply slow()
{
    StubReply r = StubReply::json("{}");
    r.delayMs = 300;
    return r;
}


// Members are destroyed in reverse order, so the view goes before the session it was built on.
// Keep ts declared above view.
class Inbox : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Minutes 3, 2, 1 make the newest-first order a, b, c, the same as the order in the
        // session. The tests therefore use ecItems()[0] for a and ecItems()[2] for c.
        ts.session().setEcItems({comment("a", 3), comment("b", 2), comment("c", 1)});
        view = std::make_unique<CommentsInboxView>(ts.session());
        view->resize(1200, 800);
        view->show();
        view->list()->setFocus();
    }
    void key(char ch) { QTest::keyClick(view->list(), ch); }

    TestSession ts;
    std::unique_ptr<CommentsInboxView> view;
};

} // namespace

TEST_F(Inbox, StartStateAndNoExtraLoad)
{
    EXPECT_EQ(view->filter(), Filter::unread);
    EXPECT_FALSE(view->dayFilter());
    EXPECT_FALSE(view->selectedId());
    // The fixture puts the comments into the session by hand, so a call counted here could only
    // come from the view loading them by itself.
    EXPECT_EQ(ts.calls("/api/lms/education-center/comments"), 0);
}

TEST_F(Inbox, KeysWalkAndMarkDone)
{
    // With nothing selected, the first key picks the top row whichever way it points. The three j
    // presses then go a to b, b to c, and stay on c at the end.
    key('k');
    EXPECT_EQ(view->selectedId(), QStringLiteral("a"));
    key('j');
    key('j');
    key('j');
    EXPECT_EQ(view->selectedId(), QStringLiteral("c"));
    key('e'); // last of several: the one before
    EXPECT_EQ(view->selectedId(), QStringLiteral("b"));
    // The request itself is waited for, to its answer: the list shows the
    // change at once, the service's word comes later.
    const QByteArray markRead = "/api/lms/education-center/comments/c/mark-read";
    // An optional tells "no answer yet" from an answer without error; a plain error code starting
    // at NoError would look answered at once.
    std::optional<QNetworkReply::NetworkError> answered;
    QObject::connect(&Api::network(), &QNetworkAccessManager::finished, view.get(), [&](QNetworkReply *reply) {
        if (reply->url().path().toUtf8() == markRead)
            answered = reply->error();
    });
    ASSERT_TRUE(spinUntil([&] { return answered.has_value(); }));
    EXPECT_EQ(*answered, QNetworkReply::NoError);
    // The comment marked done stays in the session at index 2 with its read flag set; only the
    // unread filter drops it, which leaves a and b.
    EXPECT_TRUE(ts.session().ecItems()[2].readByTeacher);
    EXPECT_EQ(view->filtered().size(), 2);
    EXPECT_EQ(ts.callsNow(markRead), 1);
}

TEST_F(Inbox, OneKeyPressSendsOneReplyAndReturnAloneNothing)
{
    ts.stub().on("POST", "/api/threads/th-a/comments", StubReply::json("{}"));
    view->setSelectedId(QStringLiteral("a"));
    QPlainTextEdit *composer = view->threadPane()->composer();
    composer->setFocus();
    composer->insertPlainText(QStringLiteral("Спасибо"));
    QTest::keyClick(composer, Qt::Key_Return);
    // A request sent by mistake needs time to reach the stub, otherwise the zero below would prove
    // nothing.
    waitUntilIdle();
    EXPECT_EQ(ts.callsNow("/api/threads/th-a/comments"), 0);
    // Plain Return goes into the draft as a line break. The reply sent below has the text without
    // it, because the ends are trimmed on sending.
    EXPECT_EQ(composer->toPlainText(), QStringLiteral("Спасибо\n"));

    QTest::keyClick(composer, Qt::Key_Return, Qt::ControlModifier);
    QTest::keyClick(composer, Qt::Key_Return, Qt::ControlModifier); // while the first runs
    // Both conditions are needed: the sending flag must be down and the reply must be in the
    // session before the checks read either.
    ASSERT_TRUE(spinUntil([&] { return !view->sending() && ts.session().ecItems()[0].hasReply; }));
    EXPECT_EQ(ts.calls("/api/threads/th-a/comments"), 1);
    const auto body = QJsonDocument::fromJson(ts.stub().requestsTo("/api/threads/th-a/comments").first().body).object();
    EXPECT_EQ(body.value("text").toString(), QStringLiteral("Спасибо"));
    EXPECT_EQ(composer->toPlainText(), QString());
    // The stub answers the POST with an empty object, so this author name can't have come from
    // that answer.
    EXPECT_EQ(ts.session().ecItems()[0].replies.last().authorName, QStringLiteral("Вы"));
}

// A reply sent stands whole at the end of its conversation, wherever the
// conversation was scrolled: not only its first line at the pane's foot.
TEST_F(Inbox, ASentReplyShowsWholeAtTheEndOfItsConversation)
{
    ts.stub().on("POST", "/api/threads/th-a/comments", StubReply::json("{}"));
    ts.stub().on("POST", "/api/lms/education-center/comments/a/mark-read", StubReply::json("{}"));
    // The list is a copy, so the change counts only once it is handed back through setEcItems. Ten
    // replies of three lines each make the conversation taller than the pane, and the rising
    // minutes keep them in order.
    QList<Api::ECComment> items = ts.session().ecItems();
    for (int n = 0; n < 10; ++n) {
        Api::ECReply r;
        r.id = QStringLiteral("r%1").arg(n);
        r.authorName = QStringLiteral("Куратор");
        r.authorRole = QStringLiteral("teacher");
        r.body = QStringLiteral("Ответ %1\nещё строка\nи ещё").arg(n);
        r.createdAt = QDateTime(QDate(2026, 12, 1), QTime(10, n), Qt::UTC);
        r.depth = 1;
        items[0].replies.append(r);
    }
    ts.session().setEcItems(items);
    view->setSelectedId(QStringLiteral("a"));
    CommentThreadPane *pane = view->threadPane();
    auto *conversation = pane->findChild<QScrollArea *>();
    ASSERT_TRUE(conversation);
    QScrollBar *bar = conversation->verticalScrollBar();
    // The scroll range appears only after layout. Without a range there is nothing to scroll, and
    // the test would pass for the wrong reason.
    ASSERT_TRUE(spinUntil([&] { return bar->maximum() > 0; })) << "the conversation fits the pane";

    // The second pass runs on the conversation the first one left, with 11 replies instead of 10,
    // which is why the count is taken afresh before each send.
    for (const bool atEnd : {true, false}) {
        SCOPED_TRACE(atEnd ? "read to its end" : "scrolled up");
        waitUntilIdle();
        bar->setValue(atEnd ? bar->maximum() : 0);
        QPlainTextEdit *composer = pane->composer();
        composer->setFocus();
        // Five lines make the new row tall, so one that is only partly scrolled into view fails
        // the check below.
        composer->setPlainText(QStringLiteral("Первая строка\nвторая\nтретья\nчетвёртая\nпятая"));
        const qsizetype replies = ts.session().ecItems()[0].replies.size();
        QTest::keyClick(composer, Qt::Key_Return, Qt::ControlModifier);
        ASSERT_TRUE(spinUntil([&] { return !view->sending() && ts.session().ecItems()[0].replies.size() > replies; }));
        // The reply is in the session before its row has its final place; layout and scrolling
        // must settle before anything is measured.
        waitUntilIdle();
        const QList<QWidget *> rows = conversation->widget()->findChildren<QWidget *>(QStringLiteral("bubbleRow"),
                                                                                      Qt::FindDirectChildrenOnly);
        ASSERT_FALSE(rows.isEmpty());
        QWidget *last = rows.last();
        // The order of the children need not be their order on screen, so the newest row is taken
        // as the one with the greatest y.
        for (QWidget *row : rows)
            if (row->y() > last->y())
                last = row;
        // The row's place is translated into viewport coordinates, where the whole rectangle has
        // to fit. In a viewport 400 high, a row of 90 starting at 380 would fail, though its top
        // is visible.
        const QRect shown(last->mapTo(conversation->viewport(), QPoint(0, 0)), last->size());
        EXPECT_TRUE(conversation->viewport()->rect().contains(shown))
            << "the new reply stands at " << shown.top() << "–" << shown.bottom() << " in a conversation "
            << conversation->viewport()->height() << " high";
    }
}

TEST_F(Inbox, RefusedReplyKeepsTheDraftAndDraftsStayWithTheirComment)
{
    view->setSelectedId(QStringLiteral("a"));
    // One composer serves all the comments: changing the selection swaps its text, so this pointer
    // stays good throughout the test.
    QPlainTextEdit *composer = view->threadPane()->composer();
    composer->insertPlainText(QStringLiteral("Для а"));
    view->setSelectedId(QStringLiteral("b"));
    EXPECT_EQ(composer->toPlainText(), QString()); // b has no draft
    EXPECT_FALSE(view->threadPane()->sendButton()->isEnabled());
    view->setSelectedId(QStringLiteral("a"));
    EXPECT_EQ(composer->toPlainText(), QStringLiteral("Для а"));

    // Without a token the reply is refused. send() still finishes with ok(), and the refusal shows
    // up as the session's error, so the checks look there and at the draft.
    ts.session().setToken(std::nullopt);
    ASSERT_TRUE(await(view->send()).ok());
    EXPECT_EQ(ts.session().error(), QStringLiteral("Нет токена"));
    EXPECT_EQ(composer->toPlainText(), QStringLiteral("Для а"));
    EXPECT_FALSE(view->sending());
}

TEST_F(Inbox, TextTypedDuringASendStays)
{
    ts.stub().on("POST", "/api/threads/th-a/comments", slow());
    view->setSelectedId(QStringLiteral("a"));
    QPlainTextEdit *composer = view->threadPane()->composer();
    composer->insertPlainText(QStringLiteral("Первое"));
    view->threadPane()->sendButton()->click();
    // Typed while the request runs, so the composer holds "Первое второе" when the answer comes.
    // Only the sent beginning is cut off, and the space before the second word stays.
    composer->insertPlainText(QStringLiteral(" второе"));
    // This wait works only because sending() is already true when click() returns; otherwise it
    // would end at once, with the sent text still in the composer.
    ASSERT_TRUE(spinUntil([&] { return !view->sending(); }));
    EXPECT_EQ(composer->toPlainText(), QStringLiteral(" второе"));
}

TEST_F(Inbox, DayFilterResetsWhenItsChipsGo)
{
    ts.session().setEcItems({comment("a", 3, 2), comment("b", 2)});
    view->setFilter(Filter::all);
    view->setDayFilter(2);
    EXPECT_EQ(view->filtered().size(), 1);
    // No comment has a day any more, so there is no chip left to lift the filter with. Had day 2
    // stayed on, b, which has no day, would be hidden for good.
    ts.session().setEcItems({comment("b", 2)});
    EXPECT_FALSE(view->dayFilter());
    EXPECT_EQ(view->filtered().size(), 1);
}

TEST_F(Inbox, KeysOnTheEmptyListDoNothing)
{
    Api::ECComment done = comment("b", 2, 2);
    done.readByTeacher = true;
    ts.session().setEcItems({comment("a", 3, 1), done});
    // Selected before the day filter hides it, so "e" has a comment it could wrongly mark. The
    // checks at the end want a unread and still selected.
    view->setSelectedId(QStringLiteral("a"));
    view->list()->setFocus();
    view->setDayFilter(2); // day 2 holds only a read comment: nothing left under "Непрочит."
    ASSERT_TRUE(view->filtered().isEmpty());
    // The empty page ("Всё разобрано") takes the keys while the list is gone.
    QWidget *emptyPage = nullptr;
    // The page is found through its caption: the label's parent is the widget that has to take the
    // keys.
    for (QLabel *label : view->findChildren<QLabel *>())
        if (label->text() == QStringLiteral("Всё разобрано"))
            emptyPage = label->parentWidget();
    ASSERT_NE(emptyPage, nullptr);
    ASSERT_TRUE(emptyPage->isVisible());
    QTest::keyClick(emptyPage, 'e');
    QTest::keyClick(emptyPage, 'j');
    waitUntilIdle();
    EXPECT_EQ(ts.callsNow("/api/lms/education-center/comments/a/mark-read"), 0);
    EXPECT_FALSE(ts.session().ecItems()[0].readByTeacher);
    EXPECT_EQ(view->selectedId(), QStringLiteral("a"));
}

// The section's symbols come from the kit's registry, not from text marks:
// the read button, the smart order mark and the empty list's check.
TEST_F(Inbox, SymbolsAreTheKitsOwn)
{
    // QIcon has no comparison of its own, so both icons are drawn at the same size and compared as
    // images.
    const auto drawn = [](const QIcon &icon) { return icon.pixmap(14).toImage(); };
    struct Case {
        bool read;
        const char *text;
        const char *symbol;
    } cases[] = {
        {false, "Разобрано (e)", "checkmark.circle"},
        {true, "Непрочитано", "envelope.badge"},
    };
    view->setSelectedId(QStringLiteral("a"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.symbol);
        Api::ECComment shown = comment("a", 3);
        shown.readByTeacher = c.read;
        // Set on the pane directly, past the session, so the read state changes here without a
        // request and the session's own comment stays unread.
        view->threadPane()->setComment(shown);
        QPushButton *read = view->threadPane()->readButton();
        EXPECT_EQ(read->text(), QString::fromUtf8(c.text));
        // The property only names the symbol; the image comparison below shows that the icon drawn
        // is really that one.
        EXPECT_EQ(read->property("symbol").toString(), QString::fromUtf8(c.symbol));
        ASSERT_FALSE(read->icon().isNull());
        EXPECT_EQ(drawn(read->icon()),
                  drawn(Ui::Icons::icon(QString::fromUtf8(c.symbol), Ui::Theme::primaryText(), 14)));
    }

    // Counts the labels not hidden within their window, so a symbol waiting on a hidden page isn't
    // taken for one on show.
    const auto symbolsIn = [](const QWidget *root) {
        QStringList symbols;
        for (const QLabel *l : root->findChildren<QLabel *>())
            if (l->isVisibleTo(root->window()) && l->property("symbol").isValid())
                symbols << l->property("symbol").toString();
        return symbols;
    };
    ts.session().setEcTriageEnabled(true);
    QWidget *smart = view->findChild<QWidget *>(QStringLiteral("smartOrder"));
    ASSERT_TRUE(smart);
    EXPECT_TRUE(smart->isVisibleTo(view.get()));
    EXPECT_EQ(symbolsIn(smart), QStringList{QStringLiteral("sparkles")});
    QStringList texts;
    for (const QLabel *l : smart->findChildren<QLabel *>())
        texts << l->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("умный порядок")));

    // Nothing left unread: the empty list shows the check symbol.
    QList<Api::ECComment> done = ts.session().ecItems();
    for (Api::ECComment &c : done)
        c.readByTeacher = true;
    ts.session().setEcItems(done);
    ASSERT_TRUE(view->filtered().isEmpty());
    EXPECT_TRUE(symbolsIn(view.get()).contains(QStringLiteral("checkmark.circle")));
    // Hidden labels are searched too, so a text mark fails the test even on a page not shown now.
    for (const QLabel *l : view->findChildren<QLabel *>())
        for (const char *mark : {"✓", "✉", "✨"})
            EXPECT_FALSE(l->text().contains(QString::fromUtf8(mark))) << mark;
}

// Every live event of the inbox reloads the comments, and their busy flag
// flips with it. Shown, the same comments again change no row; hidden behind
// another section, the page makes no rows at all; shown again, it makes them
// once, with what came meanwhile.
TEST(CommentsPage, MakesRowsOnlyForAChangeItShows)
{
    TestSession ts;
    Session &session = ts.session();
    session.setEcItems({comment("a", 3), comment("b", 2)});
    // The stack shows one page at a time, and the first one added is current, so the view starts
    // out shown. It is declared after ts, so the view inside it goes before the session.
    QStackedWidget page;
    page.resize(1200, 800);
    auto *view = new CommentsInboxView(session, &page);
    auto *other = new QWidget(&page);
    page.addWidget(view);
    page.addWidget(other);
    page.show();
    ASSERT_EQ(view->list()->count(), 2);

    // rowWork counts resets, insertions and removals, so no way of touching the rows goes unseen.
    // remade counts resets alone, for the single rebuild expected at the end.
    int rowWork = 0;
    int remade = 0;
    QAbstractItemModel *rows = view->list()->model();
    QObject::connect(rows, &QAbstractItemModel::modelReset, view, [&] {
        ++rowWork;
        ++remade;
    });
    QObject::connect(rows, &QAbstractItemModel::rowsInserted, view, [&] { ++rowWork; });
    QObject::connect(rows, &QAbstractItemModel::rowsRemoved, view, [&] { ++rowWork; });
    // What one live event does to the comments: reloaded (the busy flag is
    // raised only while none are listed) and published again.
    const auto liveEvent = [&](const QList<Api::ECComment> &items) {
        session.setEcLoading(session.ecItems().isEmpty());
        session.setEcItems(items);
        session.setEcTriageEnabled(false);
        session.setEcLoading(false);
        // Work the view has put off to the event loop must run now, or it would be counted too
        // late or not at all.
        QCoreApplication::processEvents();
    };

    struct Case {
        const char *name;
        bool shown;
        QList<Api::ECComment> items;
    };
    const Case cases[] = {
        {"shown, the same comments again", true, {comment("a", 3), comment("b", 2)}},
        {"hidden, the same comments again", false, {comment("a", 3), comment("b", 2)}},
        {"hidden, a new comment", false, {comment("n", 5), comment("a", 3), comment("b", 2)}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        page.setCurrentWidget(c.shown ? static_cast<QWidget *>(view) : other);
        QCoreApplication::processEvents();
        // Cleared after the page switch has settled, so work done for the switch itself isn't
        // counted against the live events.
        rowWork = 0;
        liveEvent(c.items);
        // The same list a second time: even after a real change, such as the new comment n, a
        // repeat must cost nothing.
        liveEvent(c.items);
        EXPECT_EQ(rowWork, 0);
    }

    // Shown again: the rows are made once, with the new comment.
    remade = 0;
    page.setCurrentWidget(view);
    QCoreApplication::processEvents();
    // The hidden cases brought four live events in all, yet one rebuild makes up for them.
    EXPECT_EQ(remade, 1);
    ASSERT_EQ(view->list()->count(), 3);
    // n has minute 5, later than a with 3 and b with 2, so it takes the top row.
    EXPECT_EQ(view->list()->item(0)->text(), QStringLiteral("Мама n"));
    // All three comments are unread, so the first segment, the unread filter, ends in 3. Its count
    // has to follow the comments that came while the page was hidden.
    EXPECT_TRUE(view->filterControl()->segments().value(0).endsWith(QStringLiteral(" 3")));
}
