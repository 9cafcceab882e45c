// A lead task or note whose answer never comes: the service stores it on
// the lead's client and hangs. After the time-out the sheet says it is
// checking, reads the client's card, and closes as saved once; a second
// press meanwhile sends nothing. Not stored: the error and the text stay.
#include "Await.h"
#include "HangingWrite.h"
#include "SameTextWrites.h"
#include "StubServer.h"
#include "payments/LeadActionModel.h"
#include "shell/Session.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

using namespace Payments;
using namespace TestSupport;

namespace {

// Holds a lead whose client card is built from two arrays at each read. Whatever a POST handler
// appends to them is on the card at the next read, which is how a test decides whether a save can
// be found.
class UnconfirmedLead : public ::testing::Test {
protected:
    void SetUp() override
    {
        stub.makeCurrent();
        stub.on("GET", "/api/admin/unpaid", StubReply::json(R"({"items":[]})"));
        stub.on("GET", "/api/crm/clients/c7", [this](const Httpd::Request &) {
            return StubReply::json(QJsonDocument(QJsonObject{{"tasks", tasks}, {"comments", comments}}).toJson());
        });
        session.setToken(QStringLiteral("tk"));
        lead.id = QStringLiteral("lead:42");
        lead.source = QStringLiteral("lead");
        lead.clientId = QStringLiteral("c7");
    }
    // The task and note routes store what they get and never answer.
    void storeTasksAndNotesThenHang()
    {
        // The ids are fixed, so this suits tests in which at most one task and one note get
        // stored. A test that stores more copies numbers them itself.
        hangAfterStoring(stub, "POST", "/api/crm/raw-leads/42/tasks", [this](const Httpd::Request &r) {
            tasks.append(QJsonObject{{"id", "t1"}, {"title", QJsonDocument::fromJson(r.body).object().value("title")},
                                     {"completed", false}});
        });
        hangAfterStoring(stub, "POST", "/api/crm/raw-leads/42/comments", [this](const Httpd::Request &r) {
            comments.append(QJsonObject{{"id", "n1"}, {"text", QJsonDocument::fromJson(r.body).object().value("text")},
                                        {"createdAt", QDateTime::currentDateTimeUtc().toString(Qt::ISODate)}});
        });
    }
    // Declared first, so the short time-outs are in force before the stub and the session are
    // built and until both are gone. Every test here waits for hanging requests, and would be slow
    // with the usual limits.
    ShortTimeouts shortTimeouts{300};
    StubServer stub;
    Session session;
    Models::AdminUnpaidItem lead;
    QJsonArray tasks;
    QJsonArray comments;
};

} // namespace

TEST_F(UnconfirmedLead, AStoredTaskAndNoteCloseTheSheetOnce)
{
    storeTasksAndNotesThenHang();
    // Both kinds run against the same stub and arrays, so the request counts after the loop cover
    // the whole test: one task and one note.
    for (const LeadActionKind kind : {LeadActionKind::task, LeadActionKind::note}) {
        LeadActionModel model(session);
        model.open(lead, kind);
        model.setText(kind, QStringLiteral("позвонить"));
        // Keeps the second press's task so it can be awaited later; being still empty also serves
        // as the mark that the press has not been made yet.
        std::optional<QCoro::Task<void>> second;
        // The press is made from the signal itself, at the moment the "being checked" text
        // appears, which is when the first save is surely still running.
        QObject::connect(&model, &LeadActionModel::errorChanged, &model, [&] {
            if (model.error() == Api::kUnconfirmedText && !second)
                second.emplace(model.save(lead, kind)); // pressed again while checking
        });
        // ok() tells only that the save came to its end in time, not that anything was stored; a
        // failed save gives ok() too. The outcome is read from the error and the targets.
        ASSERT_TRUE(await(model.save(lead, kind)).ok());
        // Without a second press the checking text never appeared, and the rest would prove
        // nothing about it.
        ASSERT_TRUE(second);
        ASSERT_TRUE(await(std::move(*second)).ok());
        EXPECT_FALSE(model.error().has_value());
        EXPECT_FALSE(model.taskTarget() || model.noteTarget()) << "saved: the sheet closes";
        EXPECT_FALSE(model.saving());
    }
    EXPECT_EQ(stub.requestsTo("/api/crm/raw-leads/42/tasks").size(), 1);
    EXPECT_EQ(stub.requestsTo("/api/crm/raw-leads/42/comments").size(), 1);
}

TEST_F(UnconfirmedLead, ATaskAndNoteWhoseCheckGetsNoAnswerKeepCheckingAndPressesSendNothing)
{
    storeTasksAndNotesThenHang();
    // Shared between the test and the route, so the test can set the number of hanging reads anew
    // for each kind and see how many are left.
    auto hangs = std::make_shared<int>(0);
    // Takes the place of the card route from SetUp: reads hang while the count lasts, and then the
    // same card is served.
    answerAfterHanging(stub, "GET", "/api/crm/clients/c7", hangs, [this](const Httpd::Request &) {
        return StubReply::json(QJsonDocument(QJsonObject{{"tasks", tasks}, {"comments", comments}}).toJson());
    });
    for (const LeadActionKind kind : {LeadActionKind::task, LeadActionKind::note}) {
        SCOPED_TRACE(kind == LeadActionKind::task ? "task" : "note");
        *hangs = 3;
        LeadActionModel model(session);
        model.open(lead, kind);
        model.setText(kind, QStringLiteral("позвонить"));
        std::vector<QCoro::Task<void>> presses;
        QObject::connect(&model, &LeadActionModel::errorChanged, &model, [&] {
            // Looked at on each change of the error, so a failure text that showed only briefly
            // between two reads is caught as well.
            EXPECT_NE(model.error(), QStringLiteral("Не сохранилось: Сервер не отвечает")) << "no failure while unknown";
            // The limit of 5 bounds the presses however often the signal comes back.
            if (model.error() == Api::kUnconfirmedText && presses.size() < 5)
                presses.push_back(model.save(lead, kind)); // pressed again while checking
        });
        ASSERT_TRUE(await(model.save(lead, kind)).ok());
        EXPECT_EQ(*hangs, 0);
        EXPECT_FALSE(presses.empty());
        // Every press is awaited before the round ends, because their tasks work on the model,
        // which is destroyed with it.
        for (QCoro::Task<void> &press : presses)
            ASSERT_TRUE(await(std::move(press)).ok());
        EXPECT_FALSE(model.error().has_value());
        EXPECT_FALSE(model.taskTarget() || model.noteTarget()) << "saved: the sheet closes";
        EXPECT_FALSE(model.saving());
    }
    // Up to six calls of save per kind, and still a single POST.
    EXPECT_EQ(stub.requestsTo("/api/crm/raw-leads/42/tasks").size(), 1);
    EXPECT_EQ(stub.requestsTo("/api/crm/raw-leads/42/comments").size(), 1);
}

TEST_F(UnconfirmedLead, ATaskNotStoredKeepsTheSheet)
{
    // An empty handler stores nothing, so the card answers with no task on it. That answer settles
    // the matter, and the unconfirmed save becomes a plain failure.
    hangAfterStoring(stub, "POST", "/api/crm/raw-leads/42/tasks", {});
    LeadActionModel model(session);
    model.open(lead, LeadActionKind::task);
    model.setText(LeadActionKind::task, QStringLiteral("позвонить"));
    ASSERT_TRUE(await(model.save(lead, LeadActionKind::task)).ok());
    EXPECT_EQ(model.error(), QStringLiteral("Не сохранилось: Сервер не отвечает"));
    EXPECT_TRUE(model.taskTarget());
    // The text is kept per kind and must survive the failure, so that the user can press save
    // again without retyping.
    EXPECT_EQ(model.text(LeadActionKind::task), QStringLiteral("позвонить"));
    EXPECT_FALSE(model.saving());
}

// The same task or note saved twice: the first is stored (and listed on the
// card only later), the second's connection closes. A lost second save is a
// failure with the text kept for saving again; a stored one is saved.
TEST_F(UnconfirmedLead, ASecondSaveWithTheSameTextIsFoundOnlyByItsOwnCopy)
{
    struct Kind {
        const char *name;
        LeadActionKind kind;
        QByteArray path;
    };
    const Kind kinds[] = {
        {"task", LeadActionKind::task, "/api/crm/raw-leads/42/tasks"},
        {"note", LeadActionKind::note, "/api/crm/raw-leads/42/comments"},
    };
    for (const Kind &k : kinds) {
        // Each row says how the second write ends, how many copies should then be stored and
        // whether the second save should be reported as failed.
        for (const SameTextCase &row : sameTextCases()) {
            SCOPED_TRACE(std::string(k.name) + ": " + row.name);
            // The arrays start empty for each row, so the copies counted below and the ids made
            // from the size belong to this row alone.
            tasks = QJsonArray();
            comments = QJsonArray();
            QJsonArray &stored = k.kind == LeadActionKind::task ? tasks : comments;
            SameTextWrites writes(stub, "POST", k.path, row.second, [&](const Httpd::Request &r) {
                const QJsonObject body = QJsonDocument::fromJson(r.body).object();
                // The id comes from the number already stored, giving x0 and then x1. The two
                // copies share their text, so the id is what reliably tells them apart.
                const QString id = QStringLiteral("x%1").arg(stored.size());
                stored.append(k.kind == LeadActionKind::task
                                  ? QJsonObject{{"id", id}, {"title", body.value("title")}, {"completed", false}}
                                  : QJsonObject{{"id", id}, {"text", body.value("text")},
                                                {"createdAt", QDateTime::currentDateTimeUtc().toString(Qt::ISODate)}});
            });
            // Registered again for each row, because it refers to this row's writes and kind.
            stub.on("GET", "/api/crm/clients/c7", [&](const Httpd::Request &) {
                // Works on copies, so hiding an entry changes only what the card lists and not
                // what is stored. With x0 and x1 stored and the first hidden, the card lists x1;
                // with x0 alone it lists nothing.
                QJsonArray listedTasks = tasks;
                QJsonArray listedComments = comments;
                QJsonArray &listed = k.kind == LeadActionKind::task ? listedTasks : listedComments;
                if (writes.firstHidden() && !listed.isEmpty())
                    listed.removeFirst();
                return StubReply::json(
                    QJsonDocument(QJsonObject{{"tasks", listedTasks}, {"comments", listedComments}}).toJson());
            });
            // All rows save the same text on the same lead, so nothing remembered of the previous
            // row's writes may carry over into this one.
            Api::forgetWrites();
            LeadActionModel model(session);
            // One model makes both saves. It is opened again before the second, since a successful
            // first save has cleared its target.
            for (int press = 0; press < 2; ++press) {
                model.open(lead, k.kind);
                model.setText(k.kind, QStringLiteral("Позвонить"));
                ASSERT_TRUE(await(model.save(lead, k.kind)).ok());
            }
            // Both saves must reach the server: the second is a save of its own, not a repeat
            // press that gets swallowed.
            EXPECT_EQ(writes.arrived(), 2);
            EXPECT_EQ(stored.size(), row.copies);
            EXPECT_FALSE(model.saving());
            if (row.failed) {
                EXPECT_TRUE(model.error().value_or(QString()).startsWith(QStringLiteral("Не сохранилось: ")))
                    << model.error().value_or(QStringLiteral("(no error)")).toStdString();
                EXPECT_TRUE(k.kind == LeadActionKind::task ? model.taskTarget() : model.noteTarget())
                    << "the sheet stays open";
                EXPECT_EQ(model.text(k.kind), QStringLiteral("Позвонить")) << "kept for saving again";
            } else {
                EXPECT_FALSE(model.error().has_value());
                EXPECT_FALSE(model.taskTarget() || model.noteTarget()) << "saved: the sheet closes";
            }
        }
    }
}

// A task or note already on the card with the same text (written earlier,
// elsewhere) is not this save's copy.
TEST_F(UnconfirmedLead, ACopyOnTheCardBeforeTheSaveIsNotTheSavesCopy)
{
    tasks.append(QJsonObject{{"id", "old-t"}, {"title", "Позвонить"}, {"completed", false}});
    // The note's time is the present, so being recent is not enough either to make it this save's
    // copy.
    comments.append(QJsonObject{{"id", "old-n"}, {"text", "Позвонить"},
                                {"createdAt", QDateTime::currentDateTimeUtc().toString(Qt::ISODate)}});
    // Nothing is stored by either route, so the old entries are the only matches on the card. A
    // check that compared text alone would wrongly report both saves as done.
    hangAfterStoring(stub, "POST", "/api/crm/raw-leads/42/tasks", {});
    hangAfterStoring(stub, "POST", "/api/crm/raw-leads/42/comments", {});
    for (const LeadActionKind kind : {LeadActionKind::task, LeadActionKind::note}) {
        SCOPED_TRACE(kind == LeadActionKind::task ? "task" : "note");
        LeadActionModel model(session);
        model.open(lead, kind);
        model.setText(kind, QStringLiteral("Позвонить"));
        ASSERT_TRUE(await(model.save(lead, kind)).ok());
        EXPECT_TRUE(model.error().value_or(QString()).startsWith(QStringLiteral("Не сохранилось: ")));
        EXPECT_TRUE(model.taskTarget() || model.noteTarget()) << "the sheet stays open";
    }
}

// A lead with no client: nothing can read its task or note back, so a save
// whose answer never came may have been stored. The sheet says so and keeps
// its text; it never says the save failed.
TEST_F(UnconfirmedLead, ASaveOfALeadWithoutAClientWhoseAnswerIsLostIsUnknown)
{
    // SetUp gave the lead client c7; without it there is no card to look at, although the routes
    // below do store what they get.
    lead.clientId.reset();
    storeTasksAndNotesThenHang();
    for (const LeadActionKind kind : {LeadActionKind::task, LeadActionKind::note}) {
        SCOPED_TRACE(kind == LeadActionKind::task ? "task" : "note");
        LeadActionModel model(session);
        model.open(lead, kind);
        model.setText(kind, QStringLiteral("позвонить"));
        ASSERT_TRUE(await(model.save(lead, kind)).ok());
        // Each kind has its own text for the unknown outcome, separate from the "Не сохранилось"
        // message that a known failure gets.
        EXPECT_EQ(model.error(), kind == LeadActionKind::task ? LeadActionModel::kTaskUnknown
                                                              : LeadActionModel::kNoteUnknown);
        EXPECT_TRUE(kind == LeadActionKind::task ? model.taskTarget() : model.noteTarget()) << "the sheet stays";
        EXPECT_EQ(model.text(kind), QStringLiteral("позвонить"));
        EXPECT_FALSE(model.saving());
    }
    // Both were stored in fact, so calling them failed would have been untrue. One copy each also
    // shows that the save was not sent again by itself.
    EXPECT_EQ(tasks.size(), 1);
    EXPECT_EQ(comments.size(), 1);
}
