// The helpers every store is written with: a write guarded by BusyAction
// sends once however often it is triggered, LoadGuard drops answers for a
// dead owner, another account or a newer load, and a launched task's result
// never reaches a destroyed context.
#include "Await.h"
#include "StubServer.h"
#include "TestSession.h"
#include "api/Api.h"
#include "base/BusyAction.h"
#include "base/Launch.h"
#include "shell/LoadGuard.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QCoroTimer>
#include <QTimer>
#include <gtest/gtest.h>

using namespace TestSupport;

namespace {

// A tiny comment composer: the button and Return both send.
class Composer : public QWidget {
public:
    explicit Composer(QString token)
        : m_token(std::move(token)), field(new QLineEdit(this)), button(new QPushButton(QStringLiteral("Отправить"), this))
    {
        connect(field, &QLineEdit::returnPressed, this, &Composer::send);
        connect(button, &QPushButton::clicked, this, &Composer::send);
        connect(&sending, &Lumera::BusyAction::busyChanged, button, &QWidget::setDisabled);
    }
    void send() { Lumera::launch(post(field->text()), "posting a comment"); }

    QCoro::Task<void> post(QString text)
    {
        auto ticket = sending.begin();
        if (!ticket)
            co_return;
        Api::Request r = Api::request(QStringLiteral("/api/crm/clients/c1/comments"), m_token);
        r.method = "POST";
        r.body = text.toUtf8();
        r.contentType = "text/plain";
        co_await Api::send(std::move(r));
    }

    QString m_token;
    QLineEdit *field;
    QPushButton *button;
    Lumera::BusyAction sending;
};

// How many slowNumber tasks have come to their end.
int slowNumbersDone = 0;

QCoro::Task<int> slowNumber(int value, int ms)
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(ms);
    co_await timer;
    ++slowNumbersDone;
    co_return value;
}

} // namespace

TEST(BusyActionTest, ADoubleTriggerSendsOnce)
{
    StubServer stub;
    stub.makeCurrent();
    StubReply slow = StubReply::json("{}");
    slow.delayMs = 200;
    stub.on("POST", "/api/crm/clients/c1/comments", slow);
    Composer composer(QStringLiteral("tok"));
    composer.show();
    composer.field->setText(QStringLiteral("Перезвоню завтра"));

    // A double click, then Return in the field and a third click while the first is on its way.
    composer.send();
    composer.send();
    QTest::keyClick(composer.field, Qt::Key_Return);
    EXPECT_TRUE(composer.sending.isBusy());
    EXPECT_FALSE(composer.button->isEnabled());
    ASSERT_TRUE(spinUntil([&] { return !composer.sending.isBusy(); }));
    EXPECT_EQ(stub.requestsTo("/api/crm/clients/c1/comments").size(), 1);
    EXPECT_TRUE(composer.button->isEnabled());

    // Once it is done, the next send goes.
    composer.send();
    ASSERT_TRUE(spinUntil([&] { return stub.requestsTo("/api/crm/clients/c1/comments").size() == 2; }));
}

TEST(BusyActionTest, ATicketOutlivingItsOwnerIsHarmless)
{
    Lumera::BusyAction::Ticket ticket;
    {
        Lumera::BusyAction action;
        ticket = action.begin();
        EXPECT_TRUE(ticket);
        EXPECT_FALSE(action.begin());
    }
    ticket.release(); // the owner is gone: nothing to tell
    EXPECT_FALSE(ticket);
}

TEST(LoadGuardTest, DropsAnswersForAGoneOwnerAnotherAccountOrANewerLoad)
{
    TestSession ts;
    Session &session = ts.session();
    auto owner = std::make_unique<QObject>();
    Lumera::Generation loads;

    const Lumera::LoadGuard first(owner.get(), session, loads);
    EXPECT_TRUE(first);
    const Lumera::LoadGuard second(owner.get(), session, loads);
    EXPECT_FALSE(first) << "a newer load started";
    EXPECT_TRUE(second);

    session.logout();
    EXPECT_FALSE(second) << "signed out meanwhile";

    const Lumera::LoadGuard third(owner.get(), &session);
    EXPECT_TRUE(third);
    owner.reset();
    EXPECT_FALSE(third) << "the owner is gone";
}

TEST(LaunchTest, TheResultReachesOnlyALivingContext)
{
    int delivered = 0;
    const int before = slowNumbersDone;
    auto context = std::make_unique<QObject>();
    Lumera::launch<int>(context.get(), slowNumber(7, 30), [&](int v) { delivered += v; }, "a test task");
    auto gone = std::make_unique<QObject>();
    Lumera::launch<int>(gone.get(), slowNumber(100, 30), [&](int v) { delivered += v; }, "a test task");
    gone.reset();
    ASSERT_TRUE(spinUntil([&] { return slowNumbersDone == before + 2; }));
    waitUntilIdle();
    EXPECT_EQ(delivered, 7);
}
