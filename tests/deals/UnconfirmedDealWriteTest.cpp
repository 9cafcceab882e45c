// A payment or comment of the deal page whose answer never comes: the
// service stores it and hangs. After the time-out the page says it is
// checking, reloads, and shows it once; a second press meanwhile sends
// nothing. Not stored: the failure shows and the form keeps its input.
#include "Await.h"
#include "HangingWrite.h"
#include "SameTextWrites.h"
#include "StubServer.h"
#include "deals/DealPageModel.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace TestSupport;
using Deals::DealPageModel;

namespace {

// Holds the service's state (payments, dealStatus, comments) and serves it through GET handlers
// that read it at request time, so what a test's write handler stores is what the page's next
// reload finds. The deal d1 starts with one payment, p0, and one old comment: after a single
// stored write the list holds two rows, and a third row would mean the write went through twice.
// Tests install their hanging handlers after SetUp, when the page has already loaded once.
class UnconfirmedDeal : public ::testing::Test {
protected:
    void SetUp() override
    {
        stub.makeCurrent();
        stub.on("GET", "/api/deals/d1", [this](const Httpd::Request &) { return dealReply(); });
        stub.on("GET", "/api/deals/d1/comments", [this](const Httpd::Request &) {
            QJsonArray rows;
            // Index 0 is the old comment and is listed in any case; index 1 is the first one a
            // test stores, which firstHidden can hold back. An empty std::function throws when
            // called, so it is tested first.
            for (int i = 0; i < comments.size(); ++i)
                if (i != kOldComments || !firstHidden || !firstHidden())
                    rows.append(QJsonObject{{"text", comments[i]}}); // no ids: each read makes new ones
            return StubReply::json(QJsonDocument(rows).toJson());
        });
        // The handlers must stand before this load, and it must succeed, since the tests compare
        // later reloads with this starting state.
        ASSERT_TRUE(await(model.load()).ok());
    }
    // Row p0 is added outside `payments`, so index 0 there is already the first payment a test
    // stored, with no offset like kOldComments. One stored payment gives two rows, or p0 alone
    // while firstHidden returns true.
    StubReply dealReply() const
    {
        QJsonArray rows{QJsonObject{{"id", "p0"}, {"amount", 500}, {"method", "cash"}}};
        for (int i = 0; i < payments.size(); ++i)
            if (i != 0 || !firstHidden || !firstHidden())
                rows.append(payments[i]);
        return StubReply::json(
            QJsonDocument(QJsonObject{{"deal", QJsonObject{{"id", "d1"}, {"status", dealStatus}, {"Payment", rows}}}}).toJson());
    }
    // The path alone does not tell a write, because comments are read and posted on the same one.
    // Status tests pass PATCH; with the default they would count 0.
    int posts(const QByteArray &path, const QByteArray &method = "POST") const
    {
        int n = 0;
        for (const Httpd::Request &r : stub.requestsTo(path))
            n += r.method == method ? 1 : 0;
        return n;
    }

    // Presses once, and again at each change while the outcome is unknown (up
    // to five times more); no failure shows meanwhile, the check's reloads all
    // hang and then answer, and every press ends without an error.
    template <typename Press>
    void pressWhileChecking(Press press, const std::shared_ptr<int> &hangs)
    {
        // Declared before `watch`, so the connection is cut before this vector is destroyed, also
        // when an ASSERT returns early. The slot refers to both the vector and `press`.
        std::vector<QCoro::Task<void>> presses;
        struct Watch {
            QMetaObject::Connection connection;
            ~Watch() { QObject::disconnect(connection); }
        } watch{QObject::connect(&model, &DealPageModel::changed, &model, [&] {
            EXPECT_NE(model.error(), QStringLiteral("Сервер не отвечает")) << "no failure while unknown";
            if (model.error() == Api::kUnconfirmedText && presses.size() < 5)
                presses.push_back(press()); // pressed again while checking
        })};
        // The slot above runs during this await: it starts the repeated presses but leaves them
        // pending, and they are awaited only after the first press has ended.
        ASSERT_TRUE(await(press()).ok());
        // Callers start the counter at 3, so 0 proves that the page went on reloading through
        // three reads that gave no answer.
        EXPECT_EQ(*hangs, 0);
        // Without this the test could pass although the checking text never showed and no repeat
        // was pressed.
        EXPECT_FALSE(presses.empty());
        for (QCoro::Task<void> &again : presses)
            ASSERT_TRUE(await(std::move(again)).ok());
    }

    // Whether the service does not list the first payment or comment stored
    // here yet (the one after the old comment).
    std::function<bool()> firstHidden;
    static constexpr int kOldComments = 1;

    ShortTimeouts shortTimeouts{300};
    StubServer stub;
    QList<QJsonObject> payments;
    QString dealStatus = QStringLiteral("new");
    QStringList comments{QStringLiteral("Старый")};
    // Declared last, so it is built after the stub and the time-outs and destroyed before them.
    DealPageModel model{QStringLiteral("d1"), QStringLiteral("tok")};
};

} // namespace

TEST_F(UnconfirmedDeal, APaymentWhoseCheckGetsNoAnswerKeepsCheckingAndPressesRecordNothing)
{
    hangAfterStoring(stub, "POST", "/api/deals/d1/payments", [this](const Httpd::Request &r) {
        payments << QJsonDocument::fromJson(r.body).object();
    });
    // Set up after the fixture's own load, so that load uses up none of the three hangs.
    auto hangs = std::make_shared<int>(3);
    answerAfterHanging(stub, "GET", "/api/deals/d1", hangs, [this](const Httpd::Request &) { return dealReply(); });
    model.setShowAddPayment(true);
    // The same amount as p0, so finding a payment of 500 in the list does not prove that this one
    // was stored.
    model.setPayAmount(QStringLiteral("500"));
    // An ASSERT inside the helper only returns from the helper; the wrapper is what stops this
    // test too.
    ASSERT_NO_FATAL_FAILURE(pressWhileChecking([this] { return model.addPayment(); }, hangs));
    EXPECT_EQ(posts("/api/deals/d1/payments"), 1);
    EXPECT_FALSE(model.error().has_value());
    ASSERT_TRUE(model.deal());
    EXPECT_EQ(model.deal()->payments.size(), 2);
}

TEST_F(UnconfirmedDeal, AStoredPaymentShowsOnce)
{
    hangAfterStoring(stub, "POST", "/api/deals/d1/payments", [this](const Httpd::Request &r) {
        payments << QJsonDocument::fromJson(r.body).object();
    });
    // Holds the repeated press until it can be awaited, and being filled also limits the slot to
    // one repeat.
    std::optional<QCoro::Task<void>> second;
    QObject::connect(&model, &DealPageModel::changed, &model, [&] {
        if (model.error() == Api::kUnconfirmedText && !second)
            second.emplace(model.addPayment()); // pressed again while checking
    });
    model.setShowAddPayment(true);
    model.setPayAmount(QStringLiteral("500"));
    ASSERT_TRUE(await(model.addPayment()).ok());
    // Shows that the checking text appeared at least once, and guards the dereference below.
    ASSERT_TRUE(second);
    ASSERT_TRUE(await(std::move(*second)).ok());
    EXPECT_EQ(posts("/api/deals/d1/payments"), 1);
    EXPECT_FALSE(model.error().has_value());
    ASSERT_TRUE(model.deal());
    EXPECT_EQ(model.deal()->payments.size(), 2);
    // A confirmed payment closes and empties the form, the opposite of what
    // APaymentNotStoredKeepsTheForm expects.
    EXPECT_FALSE(model.showAddPayment());
    EXPECT_TRUE(model.payAmount().isEmpty());
}

TEST_F(UnconfirmedDeal, APaymentNotStoredKeepsTheForm)
{
    // With no store callback `payments` stays empty, so every reload lists p0 alone and the check
    // has nothing to find.
    hangAfterStoring(stub, "POST", "/api/deals/d1/payments", {});
    model.setShowAddPayment(true);
    model.setPayAmount(QStringLiteral("500"));
    // The task ends ok even though the write failed: the outcome is told through error(), so both
    // must be looked at.
    ASSERT_TRUE(await(model.addPayment()).ok());
    EXPECT_EQ(model.error(), QStringLiteral("Сервер не отвечает"));
    EXPECT_EQ(model.payAmount(), QStringLiteral("500"));
    EXPECT_TRUE(model.showAddPayment());
    EXPECT_FALSE(model.creatingPayment());
}

TEST_F(UnconfirmedDeal, AStoredCommentShowsOnce)
{
    hangAfterStoring(stub, "POST", "/api/deals/d1/comments", [this](const Httpd::Request &r) {
        comments << QJsonDocument::fromJson(r.body).object().value(QStringLiteral("text")).toString();
    });
    std::optional<QCoro::Task<void>> second;
    QObject::connect(&model, &DealPageModel::changed, &model, [&] {
        if (model.error() == Api::kUnconfirmedText && !second)
            second.emplace(model.sendComment()); // pressed again while checking
    });
    // Equal to the old comment on purpose. A check that only looked for the text would find the
    // old row and report success even for a lost comment.
    model.setNewComment(QStringLiteral("Старый"));
    ASSERT_TRUE(await(model.sendComment()).ok());
    ASSERT_TRUE(second);
    ASSERT_TRUE(await(std::move(*second)).ok());
    EXPECT_EQ(posts("/api/deals/d1/comments"), 1);
    EXPECT_FALSE(model.error().has_value());
    EXPECT_EQ(model.comments().size(), 2) << "the same text twice: the count tells the new one";
    EXPECT_TRUE(model.newComment().isEmpty());
}

TEST_F(UnconfirmedDeal, ACommentWhoseCheckGetsNoAnswerKeepsCheckingAndPressesSendNothing)
{
    hangAfterStoring(stub, "POST", "/api/deals/d1/comments", [this](const Httpd::Request &r) {
        comments << QJsonDocument::fromJson(r.body).object().value(QStringLiteral("text")).toString();
    });
    auto hangs = std::make_shared<int>(3);
    answerAfterHanging(stub, "GET", "/api/deals/d1/comments", hangs, [this](const Httpd::Request &) {
        QJsonArray rows;
        // std::as_const keeps the range-for from detaching the shared list, since `comments` is
        // not const here.
        for (const QString &text : std::as_const(comments))
            rows.append(QJsonObject{{"text", text}});
        return StubReply::json(QJsonDocument(rows).toJson());
    });
    model.setNewComment(QStringLiteral("Новый"));
    ASSERT_NO_FATAL_FAILURE(pressWhileChecking([this] { return model.sendComment(); }, hangs));
    EXPECT_EQ(posts("/api/deals/d1/comments"), 1);
    EXPECT_FALSE(model.error().has_value());
    EXPECT_EQ(model.comments().size(), 2);
    EXPECT_TRUE(model.newComment().isEmpty());
}

TEST_F(UnconfirmedDeal, ACommentNotStoredKeepsTheText)
{
    // Nothing is added, so the reloads still list only the old comment, and the typed text must
    // stay in the field.
    hangAfterStoring(stub, "POST", "/api/deals/d1/comments", {});
    model.setNewComment(QStringLiteral("Новый"));
    ASSERT_TRUE(await(model.sendComment()).ok());
    EXPECT_EQ(model.error(), QStringLiteral("Сервер не отвечает"));
    EXPECT_EQ(model.newComment(), QStringLiteral("Новый"));
    EXPECT_EQ(posts("/api/deals/d1/comments"), 1);
}

TEST_F(UnconfirmedDeal, AStatusWhoseCheckGetsNoAnswerKeepsCheckingAndPressesSendNothing)
{
    // A status is overwritten, not added to a list, so no row count can confirm it; the reload has
    // to show the value going from "new" to "paid".
    hangAfterStoring(stub, "PATCH", "/api/deals/d1/status", [this](const Httpd::Request &r) {
        dealStatus = QJsonDocument::fromJson(r.body).object().value(QStringLiteral("status")).toString();
    });
    auto hangs = std::make_shared<int>(3);
    answerAfterHanging(stub, "GET", "/api/deals/d1", hangs, [this](const Httpd::Request &) { return dealReply(); });
    ASSERT_NO_FATAL_FAILURE(pressWhileChecking([this] { return model.setStatus(QStringLiteral("paid")); }, hangs));
    EXPECT_EQ(posts("/api/deals/d1/status", "PATCH"), 1);
    EXPECT_FALSE(model.error().has_value());
    ASSERT_TRUE(model.deal());
    EXPECT_EQ(model.deal()->status, QStringLiteral("paid"));
}

TEST_F(UnconfirmedDeal, AStatusNotStoredShowsTheFailure)
{
    // dealStatus stays "new", so the reload contradicts the requested "paid" and the failure has
    // to show.
    hangAfterStoring(stub, "PATCH", "/api/deals/d1/status", {});
    ASSERT_TRUE(await(model.setStatus(QStringLiteral("paid"))).ok());
    EXPECT_EQ(model.error(), QStringLiteral("Сервер не отвечает"));
    // One request in total: the page does not send the change again by itself after failing to
    // confirm it.
    EXPECT_EQ(posts("/api/deals/d1/status", "PATCH"), 1);
}

// The same payment or comment recorded twice: the first is stored (and
// listed only later), the second's connection closes. A lost second one
// fails and keeps its input for sending again; a stored one shows beside
// the first.
TEST_F(UnconfirmedDeal, ASecondWriteOfTheSameIsFoundOnlyByItsOwnCopy)
{
    for (const bool comment : {false, true}) {
        for (const SameTextCase &row : sameTextCases()) {
            SCOPED_TRACE(std::string(comment ? "comment" : "payment") + ": " + row.name);
            // Each case repeats the same text and amount, and this call is not tied to a page, so
            // it comes before the new page of every case.
            Api::forgetWrites();
            payments.clear();
            comments = QStringList{QStringLiteral("Старый")};
            SameTextWrites writes(stub, "POST", comment ? "/api/deals/d1/comments" : "/api/deals/d1/payments",
                                  row.second, [&](const Httpd::Request &r) {
                                      const QJsonObject body = QJsonDocument::fromJson(r.body).object();
                                      if (comment)
                                          comments << body.value(QStringLiteral("text")).toString();
                                      else
                                          payments << body;
                                  });
            firstHidden = [&writes] { return writes.firstHidden(); };
            // A page of its own for each case, loaded after the lists were reset, so no error or
            // input is left from the case before.
            DealPageModel page{QStringLiteral("d1"), QStringLiteral("tok")};
            ASSERT_TRUE(await(page.load()).ok());
            for (int press = 1; press <= 2; ++press) {
                if (comment) {
                    // Filled in again for each press, because a confirmed first write empties the
                    // field.
                    page.setNewComment(QStringLiteral("Созвонились"));
                    ASSERT_TRUE(await(page.sendComment()).ok());
                } else {
                    page.setShowAddPayment(true);
                    page.setPayAmount(QStringLiteral("700"));
                    ASSERT_TRUE(await(page.addPayment()).ok());
                }
                // Checked after each press: the first is not sent twice, and the second, though
                // identical, does go out and is not taken for a repeat of the first.
                EXPECT_EQ(writes.arrived(), press);
            }
            // What the service holds, whatever the page shows. The old comment is taken off; p0 is
            // not in `payments`, so nothing is taken off there.
            EXPECT_EQ(comment ? comments.size() - kOldComments : payments.size(), row.copies);
            int shown = 0;
            if (comment) {
                for (const Api::DealComment &c : page.comments())
                    shown += c.text == QStringLiteral("Созвонились") ? 1 : 0;
            } else if (page.deal()) {
                // Compared within 0.005 instead of exactly; p0 with its 500 is not counted.
                for (const Api::DealPaymentRow &p : page.deal()->payments)
                    shown += std::abs(p.amount - 700) < 0.005 ? 1 : 0;
            }
            if (row.failed) {
                EXPECT_TRUE(page.error().has_value());
                // The failure must be final: a page still showing the checking text would also
                // have an error set.
                EXPECT_NE(page.error(), Api::kUnconfirmedText);
                EXPECT_EQ(comment ? page.newComment() : page.payAmount(),
                          comment ? QStringLiteral("Созвонились") : QStringLiteral("700"))
                    << "kept for sending again";
            } else {
                EXPECT_FALSE(page.error().has_value());
                EXPECT_EQ(shown, 2) << "both shown";
            }
            // `writes` ends with this iteration, while the handlers from SetUp live on and would
            // call through a dangling reference.
            firstHidden = {};
        }
    }
}
