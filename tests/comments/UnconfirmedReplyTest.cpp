// A reply to a student's comment whose answer never comes: the service
// stores it and hangs. After the time-out the window says it is checking,
// reads the thread and counts the reply as sent once; a second press
// meanwhile sends nothing. Not stored: the failure shows, the draft stays.
#include "Await.h"
#include "HangingWrite.h"
#include "SameTextWrites.h"
#include "TestSession.h"

#include "comments/CommentThreadPane.h"
#include "comments/CommentsInboxView.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPlainTextEdit>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

using namespace TestSupport;
using namespace Comments;

namespace {

// Checks how a reply is settled when its POST is stored, or lost, without an answer reaching the
// client. The fixture puts one comment into the session, opens it in the inbox view and lets the
// stub answer reads of its thread from the thread array. Each test replaces the POST handler,
// types a draft, awaits send() and then looks at three places: the requests the stub received, the
// session's error and the composer's text. The POST handlers append to the same array that the GET
// handler lists, so what a write stored decides what the later check finds.
class UnconfirmedCommentReply : public ::testing::Test {
protected:
    void SetUp() override
    {
        Api::ECComment c;
        c.id = QStringLiteral("a");
        c.threadId = QStringLiteral("th-a");
        c.body = QStringLiteral("Вопрос");
        c.createdAt = QDateTime(QDate(2026, 12, 1), QTime(9, 0), Qt::UTC);
        ts.session().setEcItems({c});
        // The array is serialised at the time of each request, so a reply appended by a POST
        // handler shows up in the next read.
        ts.stub().on("GET", "/api/threads/th-a/comments", [this](const Httpd::Request &) {
            return StubReply::json(QJsonDocument(thread).toJson());
        });
        view = std::make_unique<CommentsInboxView>(ts.session());
        view->resize(1200, 800);
        view->show();
        view->setSelectedId(QStringLiteral("a"));
    }
    // Declared before ts, so the short time-outs are in force while the session is built and until
    // after it is destroyed.
    ShortTimeouts shortTimeouts{300};
    TestSession ts;
    QJsonArray thread;
    // Declared last and so destroyed first, while the session it was built on still exists.
    std::unique_ptr<CommentsInboxView> view;
};

} // namespace

TEST_F(UnconfirmedCommentReply, AStoredReplyCountsOnce)
{
    hangAfterStoring(ts.stub(), "POST", "/api/threads/th-a/comments", [this](const Httpd::Request &r) {
        thread.append(QJsonObject{{"id", "r1"}, {"parentId", "a"},
                                  {"body", QJsonDocument::fromJson(r.body).object().value("text")},
                                  {"createdAt", QDateTime::currentDateTimeUtc().toString(Qt::ISODate)}});
    });
    // Holds the second press's task beyond the slot that starts it, so that the test can await it
    // below.
    std::optional<QCoro::Task<void>> second;
    QObject::connect(&ts.session(), &Session::errorChanged, view.get(), [&] {
        // The check on second allows a single extra press, however often the error changes while
        // the first send is under way.
        if (ts.session().error() == Api::kUnconfirmedText && !second)
            second.emplace(view->send()); // pressed again while checking
    });
    view->threadPane()->composer()->insertPlainText(QStringLiteral("Спасибо"));
    ASSERT_TRUE(await(view->send()).ok());
    // Empty here would mean that the checking text never appeared, and the counts below would then
    // say nothing about a press made meanwhile.
    ASSERT_TRUE(second);
    ASSERT_TRUE(await(std::move(*second)).ok());
    // Reads and writes share this path, so the total of 2 covers both; the loop below counts the
    // POSTs apart.
    EXPECT_EQ(ts.stub().requestsTo("/api/threads/th-a/comments").count(), 2) << "one post, one read";
    int posts = 0;
    for (const auto &r : ts.stub().requestsTo("/api/threads/th-a/comments"))
        posts += r.method == "POST" ? 1 : 0;
    EXPECT_EQ(posts, 1);
    EXPECT_FALSE(ts.session().error().has_value());
    EXPECT_TRUE(ts.session().ecItems()[0].hasReply);
    EXPECT_TRUE(view->threadPane()->composer()->toPlainText().isEmpty());
}

TEST_F(UnconfirmedCommentReply, AReplyWhoseCheckGetsNoAnswerKeepsCheckingAndPressesSendNothing)
{
    hangAfterStoring(ts.stub(), "POST", "/api/threads/th-a/comments", [this](const Httpd::Request &r) {
        thread.append(QJsonObject{{"id", "r1"}, {"parentId", "a"},
                                  {"body", QJsonDocument::fromJson(r.body).object().value("text")},
                                  {"createdAt", QDateTime::currentDateTimeUtc().toString(Qt::ISODate)}});
    });
    // Shared with the stub's handler, so the test can see at the end that all three unanswered
    // reads were used up before one was answered.
    auto hangs = std::make_shared<int>(3);
    answerAfterHanging(ts.stub(), "GET", "/api/threads/th-a/comments", hangs,
                       [this](const Httpd::Request &) { return StubReply::json(QJsonDocument(thread).toJson()); });
    std::vector<QCoro::Task<void>> presses;
    QObject::connect(&ts.session(), &Session::errorChanged, view.get(), [&] {
        // Runs at each change of the error, so a failure text shown for a moment during the check
        // is caught even if a later success clears it.
        EXPECT_NE(ts.session().error(), QStringLiteral("Сервер не отвечает")) << "no failure while unknown";
        // The limit of five keeps the presses finite, since a press may change the error again and
        // re-enter this slot.
        if (ts.session().error() == Api::kUnconfirmedText && presses.size() < 5)
            presses.push_back(view->send()); // pressed again while checking
    });
    view->threadPane()->composer()->insertPlainText(QStringLiteral("Спасибо"));
    ASSERT_TRUE(await(view->send()).ok());
    EXPECT_EQ(*hangs, 0);
    EXPECT_FALSE(presses.empty());
    // Each press has to finish as well before the requests are counted; a POST from one still
    // running could be missed.
    for (QCoro::Task<void> &press : presses)
        ASSERT_TRUE(await(std::move(press)).ok());
    int posts = 0;
    for (const auto &r : ts.stub().requestsTo("/api/threads/th-a/comments"))
        posts += r.method == "POST" ? 1 : 0;
    EXPECT_EQ(posts, 1);
    EXPECT_FALSE(ts.session().error().has_value());
    EXPECT_TRUE(ts.session().ecItems()[0].hasReply);
    EXPECT_TRUE(view->threadPane()->composer()->toPlainText().isEmpty());
}

TEST_F(UnconfirmedCommentReply, AReplyNotStoredKeepsTheDraft)
{
    // With no storing handler the thread stays empty, so a read finds no copy of the reply and the
    // send ends as a failure.
    hangAfterStoring(ts.stub(), "POST", "/api/threads/th-a/comments", {});
    view->threadPane()->composer()->insertPlainText(QStringLiteral("Спасибо"));
    ASSERT_TRUE(await(view->send()).ok());
    EXPECT_EQ(ts.session().error(), QStringLiteral("Сервер не отвечает"));
    EXPECT_EQ(view->threadPane()->composer()->toPlainText(), QStringLiteral("Спасибо"));
    EXPECT_FALSE(view->sending());
}

// The same reply sent twice to one comment: the first is stored (and listed
// only later), the second's connection closes. A lost second reply is a
// failure with the draft kept for sending again; a stored one counts.
TEST_F(UnconfirmedCommentReply, ASecondReplyWithTheSameTextIsFoundOnlyByItsOwnCopy)
{
    const QByteArray path = "/api/threads/th-a/comments";
    for (const SameTextCase &row : sameTextCases()) {
        SCOPED_TRACE(row.name);
        // All rows use one session and one view. A copy left from the row before has the same text
        // as this row's reply, so the thread and the remembered writes are cleared first.
        thread = QJsonArray();
        Api::forgetWrites();
        // The id comes from the size before the append, r0 and then r1, so two copies with equal
        // text still differ by id.
        SameTextWrites writes(ts.stub(), "POST", path, row.second, [this](const Httpd::Request &r) {
            thread.append(QJsonObject{{"id", QStringLiteral("r%1").arg(thread.size())}, {"parentId", "a"},
                                      {"body", QJsonDocument::fromJson(r.body).object().value("text")},
                                      {"createdAt", QDateTime::currentDateTimeUtc().toString(Qt::ISODate)}});
        });
        ts.stub().on("GET", path, [&](const Httpd::Request &) {
            QJsonArray listed = thread;
            // While the first copy is hidden, a thread of two lists just the second one, and a
            // thread of one lists nothing.
            if (writes.firstHidden() && !listed.isEmpty())
                listed.removeFirst();
            return StubReply::json(QJsonDocument(listed).toJson());
        });
        for (int press = 1; press <= 2; ++press) {
            view->threadPane()->composer()->setPlainText(QStringLiteral("Спасибо"));
            ASSERT_TRUE(await(view->send()).ok());
            // One more write per press: neither the check nor the second press sends a text again
            // by itself.
            EXPECT_EQ(writes.arrived(), press);
        }
        EXPECT_EQ(thread.size(), row.copies);
        EXPECT_FALSE(view->sending());
        if (row.failed) {
            EXPECT_TRUE(ts.session().error().has_value());
            // The error has to be a settled failure; the text shown while checking would mean that
            // the outcome is still open.
            EXPECT_NE(ts.session().error(), Api::kUnconfirmedText);
            EXPECT_EQ(view->threadPane()->composer()->toPlainText(), QStringLiteral("Спасибо"))
                << "kept for sending again";
        } else {
            EXPECT_FALSE(ts.session().error().has_value());
            EXPECT_TRUE(view->threadPane()->composer()->toPlainText().isEmpty());
        }
        // The error outlives the row, and a leftover one would spoil the next row's check that
        // there is none.
        ts.session().setError(std::nullopt);
    }
}
