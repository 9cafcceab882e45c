/*
 * Drives a LeadActionModel and a Session against a stub HTTP server, checking the model's own
 * state as well as the requests that arrive. Each test opens the model on the same lead, sets a
 * text and saves. A save that succeeds posts the trimmed text, asks for the unpaid items again and
 * closes the target; one that fails keeps the target and the text and sets an error. Saves are
 * asynchronous, so a test can look at the model between the start of a save and its answer.
 */
#include "Await.h"
#include "StubServer.h"
#include "payments/LeadActionModel.h"
#include "shell/Session.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <gtest/gtest.h>

using namespace Payments;
using TestSupport::await;
using TestSupport::StubReply;
using TestSupport::StubServer;

namespace {

class LeadActions : public ::testing::Test {
protected:
    void SetUp() override
    {
        stub.makeCurrent();
        // An empty list by default, so the reload after a successful save gets an answer; a test
        // that needs other timing registers its own handler for this path.
        stub.on("GET", "/api/admin/unpaid", StubReply::json(R"({"items":[]})"));
        session.setToken(QStringLiteral("tk"));
        // The id carries its source as a prefix, while the request path has only the number:
        // "lead:42" is posted to /raw-leads/42/.
        lead.id = QStringLiteral("lead:42");
        lead.source = QStringLiteral("lead");
        lead.clientName = QStringLiteral("Анна");
    }
    StubServer stub;
    Session session;
    Models::AdminUnpaidItem lead;
};

} // namespace

TEST_F(LeadActions, SavesTheTrimmedTextClosesAndReloads)
{
    stub.on("POST", "/api/crm/raw-leads/42/tasks", StubReply::json("{}"));
    LeadActionModel model(session);
    model.open(lead, LeadActionKind::task);
    ASSERT_TRUE(model.taskTarget());
    model.setText(LeadActionKind::task, QStringLiteral("  позвонить \n"));
    // Neither save is awaited until both have started, so the second finds the model busy: it
    // finishes as ok too, but the single post below shows that it sent nothing.
    auto first = model.save(lead, LeadActionKind::task);
    EXPECT_TRUE(model.saving()) << "busy before the request goes out";
    auto second = model.save(lead, LeadActionKind::task); // Return pressed again meanwhile
    ASSERT_TRUE(await(std::move(first)).ok());
    ASSERT_TRUE(await(std::move(second)).ok());

    const auto posts = stub.requestsTo("/api/crm/raw-leads/42/tasks");
    ASSERT_EQ(posts.size(), 1);
    EXPECT_EQ(QJsonDocument::fromJson(posts[0].body).object().value("title").toString(), "позвонить");
    EXPECT_FALSE(model.taskTarget());
    EXPECT_FALSE(model.saving());
    EXPECT_EQ(stub.requestsTo("/api/admin/unpaid").size(), 1);
    EXPECT_EQ(model.text(LeadActionKind::task), QStringLiteral("  позвонить \n")) << "the input stays until the next opening";
    model.open(lead, LeadActionKind::task);
    EXPECT_TRUE(model.text(LeadActionKind::task).isEmpty());
}

TEST_F(LeadActions, ASaveWhileTheUnpaidItemsLoadSlowlyShowsTheSavedState)
{
    // The unpaid items asked before the save answer last, in the state
    // before it ("open"); the service's list after the save shows the lead
    // worked on.
    QList<QPointer<Httpd::Responder>> held;
    // Answers are held in order of arrival: held[0] belongs to the reload started by the test,
    // held[1] to the one made by the save. A QPointer turns null if its responder is destroyed.
    stub.onRaw("GET", "/api/admin/unpaid", [&](const Httpd::Request &, Httpd::Responder *r) { held << r; });
    stub.on("POST", "/api/crm/raw-leads/42/tasks", StubReply::json("{}"));
    const auto items = [](const char *status) {
        const QJsonObject item{{"id", "lead:42"}, {"source", "lead"}, {"clientName", "Анна"}, {"status", status},
                               {"createdAt", "2025-03-10T10:00:00Z"}};
        return QJsonDocument(QJsonObject{{"items", QJsonArray{item}}}).toJson(QJsonDocument::Compact);
    };
    const auto status = [&] { return session.unpaid().isEmpty() ? QString() : session.unpaid().first().status; };
    auto slow = session.reloadUnpaid();
    // The first request must have arrived before the save starts, or the two indexes could swap
    // their meaning.
    ASSERT_TRUE(TestSupport::spinUntil([&] { return held.size() == 1; }));

    LeadActionModel model(session);
    model.open(lead, LeadActionKind::task);
    model.setText(LeadActionKind::task, QStringLiteral("позвонить"));
    auto save = model.save(lead, LeadActionKind::task);
    ASSERT_TRUE(TestSupport::spinUntil([&] { return held.size() == 2; })) << "the save asks for the items again";
    EXPECT_TRUE(model.saving());
    held[1]->sendJson(200, items("in_progress"));
    ASSERT_TRUE(await(std::move(save)).ok());
    EXPECT_FALSE(model.saving());
    EXPECT_EQ(status(), "in_progress");

    held[0]->sendJson(200, items("open"));
    ASSERT_TRUE(await(std::move(slow)).ok());
    EXPECT_EQ(status(), "in_progress") << "the older answer changes nothing";
}

TEST_F(LeadActions, AFailureKeepsTheTextAndCancelClearsTheError)
{
    stub.on("POST", "/api/crm/raw-leads/42/comments", StubReply::json(R"({"message":"Нет доступа"})", 403));
    LeadActionModel model(session);
    model.open(lead, LeadActionKind::note);
    model.setText(LeadActionKind::note, QStringLiteral("перезвонить завтра"));
    // The awaited task is ok even though the service answered 403; the failure shows only in the
    // model's error.
    ASSERT_TRUE(await(model.save(lead, LeadActionKind::note)).ok());
    ASSERT_TRUE(model.error());
    EXPECT_TRUE(model.error()->startsWith(QStringLiteral("Не сохранилось: "))) << model.error()->toStdString();
    EXPECT_TRUE(model.noteTarget()) << "the sheet stays open";
    EXPECT_EQ(model.text(LeadActionKind::note), QStringLiteral("перезвонить завтра"));
    EXPECT_FALSE(model.saving());
    EXPECT_TRUE(stub.requestsTo("/api/admin/unpaid").isEmpty());

    model.cancel();
    EXPECT_FALSE(model.error());
    EXPECT_FALSE(model.noteTarget());
}

TEST_F(LeadActions, BlankInputOrNoTokenSendsNothing)
{
    LeadActionModel model(session);
    model.open(lead, LeadActionKind::task);
    model.setText(LeadActionKind::task, QStringLiteral(" \n\t "));
    EXPECT_FALSE(model.canSave(LeadActionKind::task));
    ASSERT_TRUE(await(model.save(lead, LeadActionKind::task)).ok());
    model.setText(LeadActionKind::task, QStringLiteral("x"));
    EXPECT_TRUE(model.canSave(LeadActionKind::task));
    // The text is valid by now, so the missing token alone has to stop this second save.
    session.setToken(std::nullopt);
    ASSERT_TRUE(await(model.save(lead, LeadActionKind::task)).ok());
    EXPECT_EQ(stub.requests().size(), 0);
    EXPECT_FALSE(model.error());
}
