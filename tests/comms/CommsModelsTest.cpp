// The screens' state over a scripted service: the 15-second poll counted from
// the end of a load (a timer fired by hand), stale answers of another period
// dropped with their errors, back closing the number before the channel, and
// the main screen reloading when it comes back.
#include "Await.h"
#include "CommsSamples.h"
#include "TestSession.h"
#include "HangingWrite.h"
#include "comms/CommsCenterView.h"
#include "comms/CommsChannelScreen.h"
#include "comms/CommsChartCard.h"
#include "comms/CommsHeader.h"
#include "comms/CommsModels.h"
#include "comms/CommsNumberCard.h"

#include <QPointer>
#include <QScrollArea>
#include <QTest>
#include <gtest/gtest.h>

using namespace Comms;
using namespace TestSupport;

namespace {

// Runs the comms screens' models, and in some tests the whole view, against a stub service, with
// time under the test's control. Each model gets its poll timer from a factory; the one here hands
// out timers that record their start and run only when the test fires them, so no test waits
// fifteen seconds. The fixture's stub answers by period, with a delay or a failure that a test
// sets beforehand, which lets answers arrive out of order. Tests wait for a request to arrive or a
// load to end, then compare call counts, timer state and the data held.
class ManualTimer : public PollTimer {
public:
    void start(int ms) override
    {
        m_interval = ms;
        m_active = true;
        ++starts;
    }
    void stop() override { m_active = false; }
    bool isActive() const override { return m_active; }
    int interval() const override { return m_interval; }
    // Marks the timer as stopped before calling out, as a single-shot timer would be. The other
    // way round, a start() made from within fired() would be wiped out.
    void fire()
    {
        m_active = false;
        fired();
    }
    // Counts start() calls over the timer's life, so a test can tell one restart per load from
    // several.
    int starts = 0;

private:
    bool m_active = false;
    int m_interval = 0;
};

// Puts the asked period into the answer, so a test can tell from the data which request it belongs
// to.
QByteArray overviewFor(const QString &period)
{
    QJsonObject root = overviewJson();
    QJsonObject p = root["period"].toObject();
    p["key"] = period;
    root["period"] = p;
    return bytes(root);
}

class CommsModels : public ::testing::Test {
protected:
    CommsModels()
    {
        // Delay and failure are looked up when the request comes in, so a test may change them
        // between loads. A period without an entry in delays gets 0 and is answered at once.
        ts.stub().on("GET", "/api/admin/robots/comms", [this](const Httpd::Request &req) {
            const QString period = req.queryValue(QStringLiteral("period"));
            StubReply r = StubReply::json(overviewFor(period), failPeriods.contains(period) ? 500 : 200);
            r.delayMs = delays.value(period);
            return r;
        });
        ts.stub().on("GET", "/api/admin/robots/comms/channel/whatsapp", StubReply::json(bytes(detailJson())));
        // The same details plus a number block, which the channel's own answer lacks; that is how
        // tests see which of the two has landed.
        ts.stub().on("GET", "/api/admin/robots/comms/channel/whatsapp/n1", [](const Httpd::Request &) {
            QJsonObject root = detailJson();
            root["number"] = numberJson();
            return StubReply::json(bytes(root));
        });
    }

    // Every timer the screens make, newest last.
    PollTimerFactory timers()
    {
        return [this] {
            auto timer = std::make_unique<ManualTimer>();
            // Plain pointers for looking on: the model owns the timer, so an entry is usable only
            // while its model lives.
            made.append(timer.get());
            return timer;
        };
    }

    int overviewCalls() { return ts.callsNow("/api/admin/robots/comms"); }

    TestSession ts;
    QHash<QString, int> delays;
    QSet<QString> failPeriods;
    QList<ManualTimer *> made;
};

} // namespace

TEST_F(CommsModels, PollWaitsFifteenSecondsAfterTheLoadEnded)
{
    delays["today"] = 200;
    CommsCenterModel model(ts.session(), timers());
    // The model takes its timer when it is built, before it is shown.
    ASSERT_EQ(made.size(), 1);
    ManualTimer &timer = *made[0];
    model.setShown(true);
    EXPECT_TRUE(model.loading());
    ASSERT_TRUE(spinUntil([&] { return overviewCalls() == 1; }));
    // Were the timer running during the load, the fifteen seconds would count from the load's
    // start, and a slow answer could be overtaken by the next poll.
    EXPECT_FALSE(timer.isActive()); // not while the load runs
    ASSERT_TRUE(spinUntil([&] { return !model.loading(); }));
    ASSERT_TRUE(model.data());
    EXPECT_TRUE(timer.isActive());
    EXPECT_EQ(timer.interval(), 15000);
    EXPECT_EQ(overviewCalls(), 1);

    // Stands for the fifteen seconds running out; the load starts within this call.
    timer.fire();
    EXPECT_TRUE(model.loading());
    ASSERT_TRUE(spinUntil([&] { return !model.loading(); }));
    EXPECT_EQ(overviewCalls(), 2);
    // One start after each of the two loads; showing the model and firing the timer add none.
    EXPECT_EQ(timer.starts, 2);
}

TEST_F(CommsModels, AnOldPeriodsAnswerNeverLandsUnderTheNewChip)
{
    delays["today"] = 400;
    CommsCenterModel model(ts.session(), timers());
    model.setShown(true);
    // The period changes only once the first request has reached the stub, so there really is an
    // old answer on its way.
    ASSERT_TRUE(spinUntil([&] { return overviewCalls() == 1; }));
    model.setPeriod(QStringLiteral("week"));
    // Today's answer is held back 400 ms, so the first data to appear should be the week's.
    ASSERT_TRUE(spinUntil([&] { return model.data().has_value(); }));
    waitUntilIdle(); // the late "today" answer arrives and is dropped
    EXPECT_EQ(model.data()->period.key, QStringLiteral("week"));
    EXPECT_FALSE(model.loading());

    // A stale failure does not set the error line either.
    failPeriods.insert(QStringLiteral("month"));
    delays["month"] = 300;
    // Counts are compared with a value taken just before, which leaves out the requests of the
    // steps above.
    const int beforeMonth = overviewCalls();
    model.setPeriod(QStringLiteral("month"));
    ASSERT_TRUE(spinUntil([&] { return overviewCalls() == beforeMonth + 1; }));
    model.setPeriod(QStringLiteral("yesterday"));
    waitUntilIdle();
    // The text after << is evaluated only when the check fails, that is when there is an error to
    // read.
    EXPECT_FALSE(model.errorText()) << model.errorText()->toStdString();
    EXPECT_EQ(model.data()->period.key, QStringLiteral("yesterday"));

    // A current failure keeps the last answer under the error line.
    failPeriods.insert(QStringLiteral("today"));
    delays["today"] = 0;
    model.setPeriod(QStringLiteral("today"));
    ASSERT_TRUE(spinUntil([&] { return model.errorText().has_value(); }));
    EXPECT_EQ(*model.errorText(), QStringLiteral("Не получилось загрузить Центр связи: Ошибка сервера (500)"));
    // The failed period is today, yet the data is still yesterday's: an error adds its line and
    // leaves the last answer in place.
    EXPECT_EQ(model.data()->period.key, QStringLiteral("yesterday"));
}

TEST_F(CommsModels, BackClosesTheNumberFirstThenTheChannel)
{
    CommsCenterModel model(ts.session(), timers());
    model.setShown(true);
    ASSERT_TRUE(spinUntil([&] { return model.data().has_value(); }));
    model.openChannel(model.data()->channels[0]);
    CommsChannelModel *channel = model.channelModel();
    ASSERT_TRUE(channel);
    EXPECT_FALSE(model.isActive()); // the main screen stops polling
    EXPECT_FALSE(made[0]->isActive());
    ASSERT_TRUE(spinUntil([&] { return channel->data().has_value(); }));
    EXPECT_FALSE(channel->data()->number);

    model.selectNumber(QStringLiteral("n1"));
    ASSERT_TRUE(spinUntil([&] { return channel->data() && channel->data()->number; }));
    model.selectNumber(QStringLiteral("other")); // one number shown: clicks do nothing
    EXPECT_EQ(model.openNumberId(), QStringLiteral("n1"));

    // Set on the main model but handed on to the open channel, which keeps its number.
    model.setPeriod(QStringLiteral("week")); // the same number for the new period
    EXPECT_EQ(channel->period(), QStringLiteral("week"));
    EXPECT_EQ(channel->numberId(), QStringLiteral("n1"));

    model.back();
    // The same object as before: closing the number does not build the channel anew.
    EXPECT_EQ(model.channelModel(), channel);
    EXPECT_FALSE(model.openNumberId());
    EXPECT_FALSE(channel->numberId());

    const int before = overviewCalls();
    model.back();
    EXPECT_FALSE(model.channelModel());
    EXPECT_TRUE(model.isActive());
    EXPECT_TRUE(model.loading()); // loads at once
    ASSERT_TRUE(spinUntil([&] { return !model.loading(); }));
    // Exactly one load on return, for the period that was chosen while the channel was open.
    EXPECT_EQ(overviewCalls(), before + 1);
    EXPECT_EQ(model.period(), QStringLiteral("week"));
}

TEST_F(CommsModels, NothingWithoutAToken)
{
    ts.session().setToken(std::nullopt);
    CommsCenterModel model(ts.session(), timers());
    // Both ways into a load are tried, showing and refreshing; without a token neither sends a
    // request or leaves an error.
    model.setShown(true);
    model.refresh();
    waitUntilIdle();
    EXPECT_FALSE(model.loading());
    EXPECT_FALSE(model.errorText());
    EXPECT_EQ(overviewCalls(), 0);
}

// The window keeps a visited section alive behind another one: hidden, the
// main screen and an open channel go on polling. What a hidden poll brings is
// made into the screen once, when it is shown again, not while hidden.
TEST_F(CommsModels, TheSectionPollsWhileHidden)
{
    ts.stub().on("GET", "/api/admin/robots/comms/channel/whatsapp", StubReply::json(bytes(detailJson())));
    CommsCenterView view(ts.session(), timers());
    view.resize(1200, 800);
    view.show();
    ASSERT_TRUE(spinUntil([&] { return view.model().data().has_value() && !view.model().loading(); }));
    ASSERT_EQ(made.size(), 1);
    view.hide();
    // A QPointer turns null once its widget is deleted, so it shows whether the screen's content
    // has been replaced since.
    const auto content = [](CommsPage *screen) { return QPointer<QWidget>(screen->scroll()->widget()); };
    QPointer<QWidget> shownBefore = content(view.mainScreen());
    ASSERT_TRUE(made[0]->isActive());
    made[0]->fire();
    ASSERT_TRUE(spinUntil([&] { return !view.model().loading(); }));
    EXPECT_EQ(overviewCalls(), 2);
    EXPECT_TRUE(made[0]->isActive()) << "the next load is scheduled while hidden";
    // Lets a rebuild that was merely queued run now; otherwise the check below could pass too
    // early.
    QCoreApplication::processEvents();
    EXPECT_TRUE(shownBefore) << "the hidden screen was made again";

    view.show();
    // Checked with no event loop run in between, so the old content has to be gone by the time
    // show() returns.
    EXPECT_FALSE(shownBefore) << "shown again, the screen is made with the new answer";
    view.model().openChannel(view.model().data()->channels[0]);
    CommsChannelModel *channel = view.model().channelModel();
    ASSERT_TRUE(channel);
    // The channel model took a timer of its own: made[0] is the main screen's and made[1] the
    // channel's.
    ASSERT_EQ(made.size(), 2);
    ASSERT_TRUE(spinUntil([&] { return channel->data().has_value() && !channel->loading(); }));
    view.hide();
    shownBefore = content(view.channelScreen());
    const int before = ts.callsNow("/api/admin/robots/comms/channel/whatsapp");
    ASSERT_TRUE(made[1]->isActive());
    made[1]->fire();
    ASSERT_TRUE(spinUntil([&] { return ts.callsNow("/api/admin/robots/comms/channel/whatsapp") == before + 1
                                       && !channel->loading(); }));
    EXPECT_TRUE(made[1]->isActive());
    QCoreApplication::processEvents();
    EXPECT_TRUE(shownBefore) << "the hidden channel was made again";
    view.show();
    EXPECT_FALSE(shownBefore);
}

// The e-mail channel never shows number cards, even when its answer lists
// numbers; another channel with the same answer does.
TEST_F(CommsModels, TheEmailChannelShowsNoNumberCards)
{
    QJsonObject email = channelJson();
    email["key"] = "email";
    email["label"] = "Почта";
    QJsonObject overview = overviewJson();
    overview["channels"] = QJsonArray{channelJson(), email};
    // Replaces the fixture's handler with one that lists two channels and ignores the period.
    ts.stub().on("GET", "/api/admin/robots/comms", StubReply::json(bytes(overview)));
    QJsonObject emailDetail = detailJson();
    emailDetail["channel"] = email;
    ts.stub().on("GET", "/api/admin/robots/comms/channel/email", StubReply::json(bytes(emailDetail)));

    CommsCenterView view(ts.session(), timers());
    view.resize(1200, 800);
    view.show();
    ASSERT_TRUE(spinUntil([&] { return view.model().data().has_value(); }));
    const auto channels = view.model().data()->channels;
    ASSERT_EQ(channels.size(), 2);

    view.model().openChannel(channels[1]);
    ASSERT_TRUE(spinUntil([&] { return view.findChildren<CommsChartCard *>().size() == 1; }));
    // The answer does hold a number, so the missing card below comes from the channel's kind and
    // not from a lack of data.
    ASSERT_EQ(view.model().channelModel()->data()->channel.numbers.size(), 1);
    EXPECT_TRUE(view.findChildren<CommsNumberCard *>().isEmpty());

    view.model().back();
    view.model().openChannel(channels[0]);
    ASSERT_TRUE(spinUntil([&] { return view.findChildren<CommsNumberCard *>().size() == 1; }));
}

// A service that stops answering (the connection open, no byte back): the
// load ends when the call's own time-out runs out, in the screen's error
// line; an answer shown before stays shown under it.
TEST(CommsFrozenServer, ALoadThatGetsNoAnswerEndsInTheErrorLine)
{
    for (const int answeredFirst : {0, 1}) {
        SCOPED_TRACE(answeredFirst ? "after an answer" : "first load");
        // Made before the session, so the short time-outs already hold when it is built.
        ShortTimeouts shortTimeouts(300);
        TestSession ts;
        // How many requests still get an answer. The handler shares the count and, once it is 0,
        // returns without replying, which leaves the request open.
        auto answers = std::make_shared<int>(answeredFirst);
        ts.stub().onRaw("GET", "/api/admin/robots/comms", [answers](const Httpd::Request &, Httpd::Responder *r) {
            if (*answers > 0) {
                --*answers;
                r->sendJson(200, overviewFor(QStringLiteral("today")));
            }
        });
        // Nobody fires this timer, so the second load can come only from the refresh() below.
        CommsCenterModel model(ts.session(), [] { return std::make_unique<ManualTimer>(); });
        model.setShown(true);
        if (answeredFirst) {
            ASSERT_TRUE(spinUntil([&] { return model.data().has_value() && !model.loading(); }));
            model.refresh();
        }
        // Makes sure that the unanswered request has reached the stub; the wait after it then ends
        // through the time-out.
        ASSERT_TRUE(spinUntil([&] { return ts.callsNow("/api/admin/robots/comms") == answeredFirst + 1; }));
        ASSERT_TRUE(spinUntil([&] { return !model.loading(); }));
        EXPECT_EQ(model.errorText().value_or(QString()),
                  QStringLiteral("Не получилось загрузить Центр связи: Сервер не отвечает"));
        // Data is present only in the round that had an answer first, and it survives the failed
        // load.
        EXPECT_EQ(model.data().has_value(), bool(answeredFirst));
    }
}
