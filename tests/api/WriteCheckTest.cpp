// Which failures leave a write's outcome unknown, the check that follows,
// and the text match a check uses; against the stub, a write that the
// server takes and never answers ends at the shortened time-out as unknown,
// and a refused connection as a plain failure.
#include "Await.h"
#include "HangingWrite.h"
#include "StubApiTest.h"
#include "api/Api.h"
#include "api/Auth.h"
#include "api/WriteCheck.h"
#include "base/SignalWait.h"

#include <QNetworkReply>
#include <QTimer>
#include <QTcpServer>
#include <gtest/gtest.h>
#include <vector>

using namespace TestSupport;

namespace {

QCoro::Task<bool> answer(bool found)
{
    co_return found;
}

QCoro::Task<void> fail(Lumera::Error error)
{
    throw error;
    co_return;
}

QCoro::Task<void> failTransport(int code)
{
    throw Lumera::TransportError::fromNetwork(code, QStringLiteral("test"));
    co_return;
}

} // namespace

TEST(WriteCheck, WhichFailuresLeaveTheOutcomeUnknown)
{
    struct Case {
        int code;
        bool unknown;
    };
    const Case cases[] = {
        {QNetworkReply::TimeoutError, true},
        {QNetworkReply::RemoteHostClosedError, true},
        {QNetworkReply::ProxyConnectionClosedError, true},
        {QNetworkReply::ProxyTimeoutError, true},
        {Lumera::TransportError::kIncompleteAnswer, true},
        {Lumera::TransportError::kGatewayFailure, true},
        {QNetworkReply::ConnectionRefusedError, false},
        {QNetworkReply::HostNotFoundError, false},
        {QNetworkReply::SslHandshakeFailedError, false},
        {QNetworkReply::UnknownNetworkError, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Api::outcomeUnknown(Lumera::TransportError::fromNetwork(c.code, QStringLiteral("x"))), c.unknown)
            << c.code;
    EXPECT_FALSE(Api::outcomeUnknown(Lumera::TransportError(QStringLiteral("x"), QNetworkReply::TimeoutError, true)))
        << "a cancel is no unknown outcome";
    EXPECT_FALSE(Api::outcomeUnknown(Api::ApiError(QStringLiteral("Ошибка сервера (504)"))));
    EXPECT_TRUE(Api::outcomeUnknown(Lumera::JsonError::unreadable(QStringLiteral("x"))))
        << "a write's answer of success that cannot be read was lost on the way";
}

TEST(WriteCheck, OnlyAnUnknownOutcomeIsChecked)
{
    QObject context;
    int checks = 0;
    int checking = 0;
    auto verify = [&checks](bool found) {
        return [&checks, found] {
            ++checks;
            return answer(found);
        };
    };
    auto mark = [&checking] { ++checking; };

    auto refused = await(Api::confirmWrite(&context, failTransport(QNetworkReply::ConnectionRefusedError), verify(true), mark));
    ASSERT_TRUE(refused.ok());
    EXPECT_FALSE(refused.value->sent);
    EXPECT_EQ(refused.value->error, QStringLiteral("Сервер недоступен: соединение отклонено"));
    EXPECT_EQ(checks, 0);

    auto found = await(Api::confirmWrite(&context, failTransport(QNetworkReply::TimeoutError), verify(true), mark));
    ASSERT_TRUE(found.ok());
    EXPECT_TRUE(found.value->sent && found.value->foundByCheck && found.value->checked);
    EXPECT_TRUE(found.value->error.isEmpty());

    auto missing = await(Api::confirmWrite(&context, failTransport(QNetworkReply::RemoteHostClosedError), verify(false), mark));
    ASSERT_TRUE(missing.ok());
    EXPECT_FALSE(missing.value->sent);
    EXPECT_TRUE(missing.value->checked);
    EXPECT_EQ(missing.value->error, QStringLiteral("Сервер закрыл соединение"));
    EXPECT_EQ(checks, 2);
    EXPECT_EQ(checking, 2);

    auto refusedStatus = await(Api::confirmWrite(&context, fail(Api::ApiError(QStringLiteral("нет"))), verify(true), mark));
    ASSERT_TRUE(refusedStatus.ok());
    EXPECT_FALSE(refusedStatus.value->sent);
    EXPECT_EQ(checks, 2);
}

TEST(WriteCheck, ACheckWithoutTheServersAnswerLeavesTheOutcomeUnknownAndIsTriedAgain)
{
    ShortTimeouts shortTimeouts(20);
    QObject context;
    struct Case {
        int unanswered; // tries that get no answer from the server first
        bool found;     // what the answering try finds
    };
    for (const Case c : {Case{0, true}, Case{1, true}, Case{4, true}, Case{3, false}}) {
        int checks = 0;
        int checking = 0;
        auto verify = [&checks, c]() -> QCoro::Task<bool> {
            if (checks++ < c.unanswered)
                Api::checkUnanswered();
            return answer(c.found);
        };
        auto result = await(Api::confirmWrite(&context, failTransport(QNetworkReply::TimeoutError), verify,
                                              [&checking] { ++checking; }));
        ASSERT_TRUE(result.ok());
        EXPECT_EQ(checks, c.unanswered + 1) << c.unanswered;
        EXPECT_EQ(checking, 1) << "one note for the whole check";
        EXPECT_EQ(result.value->sent, c.found) << c.unanswered;
        EXPECT_TRUE(result.value->checked);
        EXPECT_EQ(result.value->error, c.found ? QString() : QStringLiteral("Сервер не отвечает"));
    }
}

TEST(WriteCheck, ATryAgainWaitsAFewSecondsAtFirstThenAtMostHalfAMinute)
{
    const int expected[] = {2000, 4000, 8000, 16000, 30000, 30000, 30000};
    for (int attempt = 1; attempt <= 7; ++attempt)
        EXPECT_EQ(Api::recheckDelayMs(attempt), expected[attempt - 1]) << attempt;
    EXPECT_EQ(Api::recheckDelayMs(1000), 30000);
}

TEST(WriteCheck, AContextGoneWhileTheCheckWaitsEndsItAsTheFailure)
{
    ShortTimeouts shortTimeouts(20);
    auto context = std::make_unique<QObject>();
    int checks = 0;
    auto verify = [&checks, &context]() -> QCoro::Task<bool> {
        ++checks;
        context.reset();
        Api::checkUnanswered();
    };
    auto result = await(Api::confirmWrite(context.get(), failTransport(QNetworkReply::TimeoutError), verify));
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(checks, 1);
    EXPECT_FALSE(result.value->sent);
}

namespace {
QCoro::Task<void> succeed()
{
    co_return;
}

QCoro::Task<bool> findIn(Api::WriteCopy copy, QList<QString> listed)
{
    co_return copy.find(listed);
}
} // namespace

// Writes of one text into one list: earlier writes of the session (stored,
// or lost) and what the list showed before; then a write whose connection
// closed is checked against the reloaded list.
TEST(WriteCheck, AWriteIsFoundOnlyByACopyThatWasNotThereBeforeAndIsNoOtherWritesCopy)
{
    struct Earlier {
        bool stored;
        QSet<QString> known;
    };
    struct Row {
        const char *what;
        std::vector<Earlier> earlier;
        QSet<QString> known; // listed before this write was sent
        QList<QString> listed;
        bool found;
    };
    const std::vector<Row> rows{
        {"no earlier write, a new copy", {}, {}, {"a"}, true},
        {"the copy was listed before", {}, {"a"}, {"a"}, false},
        {"a new copy beside one listed before", {}, {"a"}, {"a", "b"}, true},
        {"the only new copy is an earlier write's", {{true, {}}}, {}, {"a"}, false},
        {"an earlier write's copy and this one's", {{true, {}}}, {}, {"a", "b"}, true},
        {"two earlier writes, two copies", {{true, {}}, {true, {}}}, {}, {"a", "b"}, false},
        {"two earlier writes, three copies", {{true, {}}, {true, {}}}, {}, {"a", "b", "c"}, true},
        {"an earlier write that was lost owns nothing", {{false, {}}}, {}, {"a"}, true},
        {"the earlier write's copy listed before, a new one", {{true, {}}}, {"a"}, {"a", "b"}, true},
        {"the earlier write's copy listed before, no new one", {{true, {}}}, {"a"}, {"a"}, false},
    };
    QObject context;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        Api::forgetWrites();
        const QString list = QStringLiteral("dialog:1");
        QList<QString> seenBefore;
        for (const Earlier &e : row.earlier) {
            const Api::WriteCopy copy(list, QStringLiteral("Привет"), e.known);
            auto write = e.stored ? succeed() : fail(Api::ApiError(QStringLiteral("нет")));
            auto result = await(Api::confirmWrite(&context, std::move(write), copy, {}));
            ASSERT_TRUE(result.ok());
            EXPECT_EQ(result.value->sent, e.stored);
        }
        const Api::WriteCopy copy(list, QStringLiteral(" Привет "), row.known);
        const QList<QString> listed = row.listed;
        auto result = await(Api::confirmWrite(&context, failTransport(QNetworkReply::RemoteHostClosedError), copy,
                                              [copy, listed] { return findIn(copy, listed); }));
        ASSERT_TRUE(result.ok());
        EXPECT_EQ(result.value->sent, row.found);
        EXPECT_TRUE(result.value->checked);
        // Another list, or another text, is not affected.
        const Api::WriteCopy elsewhere(QStringLiteral("dialog:2"), QStringLiteral("Привет"), {});
        EXPECT_TRUE(elsewhere.find({QStringLiteral("a")}));
    }
}

// Counted lists (no lasting ids): the same rule by numbers.
TEST(WriteCheck, ACountedWriteIsFoundOnlyByOneMoreCopyThanItsEarlierWritesAndTheListBefore)
{
    struct Row {
        const char *what;
        int earlierStored;
        int before;
        int now;
        bool found;
    };
    const Row rows[] = {
        {"one more than before", 0, 1, 2, true},
        {"as many as before", 0, 1, 1, false},
        {"one earlier write, its copy only", 1, 0, 1, false},
        {"one earlier write and this one", 1, 0, 2, true},
        {"one earlier write listed before, and this one", 1, 1, 2, true},
    };
    QObject context;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        Api::forgetWrites();
        for (int i = 0; i < row.earlierStored; ++i) {
            auto result = await(Api::confirmWrite(
                &context, succeed(), Api::WriteCopy::counted(QStringLiteral("deal:1"), QStringLiteral("500"), 0), {}));
            ASSERT_TRUE(result.ok());
        }
        const Api::WriteCopy copy = Api::WriteCopy::counted(QStringLiteral("deal:1"), QStringLiteral("500"), row.before);
        EXPECT_EQ(copy.find(row.now), row.found);
    }
}

// A check that finds a copy while an earlier write of the same text is still
// under way cannot tell whose it is: it waits until that write is settled.
TEST(WriteCheck, ACheckWaitsForAnEarlierWriteStillUnderWay)
{
    QObject context;
    Api::forgetWrites();
    QTimer never; // the earlier write's answer, given by the test
    never.setSingleShot(true);
    auto answerLater = [](QTimer *timer) -> QCoro::Task<void> {
        co_await Lumera::nextSignal(timer, &QTimer::timeout, std::chrono::hours(1));
    };
    const QString list = QStringLiteral("dialog:1");
    auto first = Api::confirmWrite(&context, answerLater(&never), Api::WriteCopy(list, QStringLiteral("Да"), {}), {});
    const Api::WriteCopy second(list, QStringLiteral("Да"), {});
    int checks = 0;
    auto verify = [second, &checks, &never] {
        if (++checks == 1)
            never.start(0); // the first is answered now
        return findIn(second, {QStringLiteral("a")});
    };
    auto result = await(Api::confirmWrite(&context, failTransport(QNetworkReply::RemoteHostClosedError), second,
                                          verify));
    ASSERT_TRUE(result.ok());
    EXPECT_FALSE(result.value->sent) << "the copy was the first write's";
    EXPECT_EQ(checks, 2) << "asked again once the first was settled";
    auto firstResult = await(std::move(first));
    ASSERT_TRUE(firstResult.ok());
    EXPECT_TRUE(firstResult.value->sent);
}

TEST(WriteCheck, RecentTextMatch)
{
    const QDateTime start(QDate(2026, 12, 1), QTime(10, 0), Qt::UTC);
    EXPECT_TRUE(Api::matchesRecentText(QStringLiteral("Привет"), start, QStringLiteral(" Привет\n"), start.addSecs(2)));
    EXPECT_TRUE(Api::matchesRecentText(QStringLiteral("Привет"), start, QStringLiteral("Привет"), start.addSecs(-60)))
        << "clocks differ a little";
    EXPECT_FALSE(Api::matchesRecentText(QStringLiteral("Привет"), start, QStringLiteral("Привет"), start.addSecs(-3600)));
    EXPECT_FALSE(Api::matchesRecentText(QStringLiteral("Привет"), start, QStringLiteral("Пока"), start));
    EXPECT_TRUE(Api::matchesRecentText(QStringLiteral("Привет"), start, QStringLiteral("Привет"), QDateTime()));
}

class WriteCheckStub : public StubApiTest {};

TEST_F(WriteCheckStub, AWriteTakenAndNeverAnsweredEndsAtTheTimeOutAsUnknown)
{
    ShortTimeouts shortTimeouts(200);
    int stored = 0;
    hangAfterStoring(stub, "POST", "/api/things", [&stored](const Httpd::Request &) { ++stored; });
    auto result = await(Api::postJSON(QStringLiteral("/api/things"), QJsonObject{{"a", 1}}, QStringLiteral("tk")));
    ASSERT_TRUE(result.finished);
    ASSERT_TRUE(result.error);
    EXPECT_EQ(stored, 1);
    try {
        std::rethrow_exception(result.error);
    } catch (const std::exception &e) {
        EXPECT_TRUE(Api::outcomeUnknown(e)) << e.what();
    }
    EXPECT_EQ(Api::effectiveTimeout(60000), 200);
    EXPECT_EQ(Api::effectiveTimeout(100), 100);
}

namespace {
// The check's read of the list the write went to.
QCoro::Task<bool> listHolds(bool swallowsFailures)
{
    try {
        auto reading = Api::jsonItems(QStringLiteral("/api/things"), {}, QStringLiteral("tk"));
        const QList<QJsonObject> items = co_await std::move(reading);
        co_return !items.isEmpty();
    } catch (const Api::Cancelled &) {
        throw;
    } catch (const std::exception &) {
    }
    if (swallowsFailures)
        co_return false;
    Api::checkUnanswered();
}
} // namespace

// The service lost its sessions (a restart; a revoked token) while a
// write's answer was lost: the check's read is refused with 401. The check
// ends there instead of being tried again for ever: the outcome stays
// unknown, the text says what to do after signing in again (and holds
// "401", as every text of a refused sign-in does), and nothing is sent
// twice. A check that takes the refused read for "not there" ends so too:
// a refused read proves nothing.
TEST_F(WriteCheckStub, ACheckRefusedWithA401EndsWithItsOutcomeUnknown)
{
    Api::holdRechecksForTests(true); // a check tried again would wait for a press
    StubReply lost;
    lost.hangUp = true;
    stub.on("POST", "/api/things", lost);
    stub.on("GET", "/api/things", StubReply::json(R"({"message":"Unauthorized"})", 401));
    for (const bool swallows : {false, true}) {
        SCOPED_TRACE(swallows ? "the check takes a failed read for not there" : "the check says it got no answer");
        stub.clear();
        QObject context;
        int checks = 0;
        int checking = 0;
        auto verify = [&checks, swallows] {
            ++checks;
            return listHolds(swallows);
        };
        auto confirming = Api::confirmWrite(
            &context, Api::postJSON(QStringLiteral("/api/things"), QJsonObject{{"a", 1}}, QStringLiteral("tk")),
            verify, [&checking] { ++checking; });
        auto result = await(std::move(confirming));
        ASSERT_TRUE(result.ok()) << "the check ended";
        EXPECT_EQ(checking, 1);
        EXPECT_EQ(checks, 1) << "not tried again";
        EXPECT_FALSE(result.value->sent);
        EXPECT_TRUE(result.value->checked);
        EXPECT_TRUE(result.value->unknown);
        EXPECT_TRUE(result.value->signedOut);
        EXPECT_EQ(result.value->error, Api::kSignedOutCheckText);
        EXPECT_TRUE(result.value->error.contains(QStringLiteral("401")));
        EXPECT_EQ(stub.count("POST", "/api/things"), 1);
    }
    Api::holdRechecksForTests(false);
}

// A gateway's status (502, 503, 504, 520-524) leaves a write's outcome
// unknown whatever its body (an HTML page, none, JSON with a "message" or
// without): its text is the message where there is one. A read gets any
// status as its answer. A 413 without the service's message says the body
// is too large. Sign-in words every status itself.
TEST_F(WriteCheckStub, AGatewaysStatusLeavesAWritesOutcomeUnknown)
{
    const QByteArray page = "<html><head><title>504 Gateway Time-out</title></head><body></body></html>";
    struct Case {
        const char *name;
        QByteArray method;
        int status;
        QByteArray body;
        QByteArray contentType;
        bool signIn;
        bool unknown;       // the write's outcome is unknown
        QString text;       // the failure's text
    };
    const QString large = QStringLiteral("Сообщение или файл слишком велики для сервера");
    const Case cases[] = {
        {"502 page", "POST", 502, page, "text/html", false, true, QStringLiteral("Сервер не ответил (502)")},
        {"503 page", "POST", 503, page, "text/html", false, true, QStringLiteral("Сервер не ответил (503)")},
        {"504 page", "POST", 504, page, "text/html", false, true, QStringLiteral("Сервер не ответил (504)")},
        {"504, no body", "PATCH", 504, "", "text/plain", false, true, QStringLiteral("Сервер не ответил (504)")},
        {"504 page, DELETE", "DELETE", 504, page, "text/html", false, true, QStringLiteral("Сервер не ответил (504)")},
        {"503, JSON with a message", "POST", 503, R"({"message":"Идёт обновление"})", "application/json", false,
         true, QStringLiteral("Идёт обновление")},
        {"504, a gateway's JSON message", "PATCH", 504, R"({"message":"Gateway Timeout"})", "application/json",
         false, true, QStringLiteral("Gateway Timeout")},
        {"502, JSON without a message", "POST", 502, R"({"error":1})", "application/json", false, true,
         QStringLiteral("Сервер не ответил (502)")},
        {"520, no body", "POST", 520, "", "text/plain", false, true, QStringLiteral("Сервер не ответил (520)")},
        {"521 page", "DELETE", 521, page, "text/html", false, true, QStringLiteral("Сервер не ответил (521)")},
        {"522, JSON with a message", "POST", 522, R"({"message":"Connection timed out"})", "application/json",
         false, true, QStringLiteral("Connection timed out")},
        {"523 page", "PATCH", 523, page, "text/html", false, true, QStringLiteral("Сервер не ответил (523)")},
        {"524 page", "POST", 524, page, "text/html", false, true, QStringLiteral("Сервер не ответил (524)")},
        {"519 page", "POST", 519, page, "text/html", false, false, QStringLiteral("Ошибка (519)")},
        {"525 page", "POST", 525, page, "text/html", false, false, QStringLiteral("Ошибка (525)")},
        {"500 page", "POST", 500, page, "text/html", false, false, QStringLiteral("Ошибка (500)")},
        {"413 page", "POST", 413, "<html>413</html>", "text/html", false, false, large},
        {"413 JSON without a message", "POST", 413, "{}", "application/json", false, false, large},
        {"413, the service's message", "POST", 413, R"({"message":"Файл больше 20 МБ"})", "application/json",
         false, false, QStringLiteral("Файл больше 20 МБ")},
        {"a read's 504 page", "GET", 504, page, "text/html", false, false, QStringLiteral("Ошибка сервера (504)")},
        {"sign-in's 502 page", "POST", 502, page, "text/html", true, false, QStringLiteral("Ошибка входа (502)")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        StubReply reply;
        reply.status = c.status;
        reply.body = c.body;
        reply.contentType = c.contentType;
        stub.on(c.method, "/api/things", reply);
        stub.on("POST", "/api/auth/login", reply);
        Outcome<void> out;
        if (c.signIn) {
            auto signing = await(Api::login(QStringLiteral("a@b.c"), QStringLiteral("pw")));
            out.finished = signing.finished;
            out.error = signing.error;
            out.errorText = signing.errorText;
        } else if (c.method == "GET") {
            auto reading = await(Api::jsonItems(QStringLiteral("/api/things"), {}, QStringLiteral("tk")));
            out.finished = reading.finished;
            out.error = reading.error;
            out.errorText = reading.errorText;
        } else if (c.method == "POST") {
            out = await(Api::postJSON(QStringLiteral("/api/things"), QJsonObject{{"a", 1}}, QStringLiteral("tk")));
        } else {
            Api::Request r = Api::request(QStringLiteral("/api/things"), QStringLiteral("tk"));
            r.method = c.method;
            auto sending = await(Api::send(std::move(r)));
            out.finished = sending.finished;
            out.error = sending.error;
            out.errorText = sending.errorText;
            if (sending.ok()) // a status the call would test
                out.errorText = QStringLiteral("answered %1").arg(sending.value->status);
        }
        ASSERT_TRUE(out.finished);
        ASSERT_TRUE(out.error) << out.errorText.toStdString();
        EXPECT_EQ(out.errorText.toStdString(), c.text.toStdString());
        try {
            std::rethrow_exception(out.error);
        } catch (const std::exception &e) {
            EXPECT_EQ(Api::outcomeUnknown(e), c.unknown);
            // Refused for its size: by the web server, or by the service in its words.
            EXPECT_EQ(Api::tooLarge(e), c.status == 413 && !c.signIn && c.method != "GET");
        }
    }
}

TEST(WriteCheckCap, NoCapOutsideTests)
{
    EXPECT_EQ(Api::effectiveTimeout(60000), 60000);
}

namespace {
// A write whose answer comes when `answer` fires: stored, refused, or the
// connection closed (unknown).
enum class Late { stored, refused, closed };

QCoro::Task<void> answeredLater(QTimer *release, Late late)
{
    co_await Lumera::nextSignal(release, &QTimer::timeout, std::chrono::hours(1));
    if (late == Late::refused)
        throw Api::ApiError(QStringLiteral("Ошибка сервера (500)"));
    if (late == Late::closed)
        throw Lumera::TransportError::fromNetwork(QNetworkReply::RemoteHostClosedError, QStringLiteral("test"));
}
} // namespace

// A list read while writes of one text are under way: which of them it
// lists, by the rule of the check.
TEST(WriteCheck, AListShowsAWriteUnderWayOnlyByItsOwnCopy)
{
    struct Row {
        const char *what;
        int underWay;            // writes of the text under way (sent in this order)
        QSet<QString> known;     // listed before they were sent
        QList<QString> listed;   // the copies the list holds
        QList<bool> shown;       // per write: the list shows it
    };
    const std::vector<Row> rows{
        {"a new copy", 1, {}, {"a"}, {true}},
        {"only the copy listed before", 1, {"a"}, {"a"}, {false}},
        {"a new copy beside the one listed before", 1, {"a"}, {"a", "b"}, {true}},
        {"two writes, one new copy: whose is not known yet", 2, {}, {"a"}, {false, false}},
        {"two writes, two new copies", 2, {}, {"a", "b"}, {true, true}},
    };
    QObject context;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        Api::forgetWrites();
        QTimer release;
        release.setSingleShot(true);
        std::vector<Api::WriteCopy> copies;
        std::vector<QCoro::Task<Api::WriteResult>> writes;
        for (int i = 0; i < row.underWay; ++i) {
            copies.emplace_back(QStringLiteral("dialog:1"), QStringLiteral("Привет"), row.known);
            writes.push_back(Api::confirmWrite(&context, answeredLater(&release, Late::stored), copies.back(), {}));
        }
        for (int i = 0; i < row.underWay; ++i) {
            EXPECT_EQ(copies[size_t(i)].listedIn(row.listed), row.shown[i]) << i;
            EXPECT_EQ(copies[size_t(i)].listed(), row.shown[i]) << i;
        }
        release.start(0);
        for (int i = 0; i < row.underWay; ++i) {
            auto result = await(std::move(writes[size_t(i)]));
            ASSERT_TRUE(result.ok());
            EXPECT_TRUE(result.value->sent);
            EXPECT_EQ(result.value->listed, row.shown[i]) << i;
        }
    }
}

// A write whose copy a list showed before its answer came is stored,
// whatever the answer: a refusal or no answer at all is no failure and runs
// no check. A copy shown while the write is being checked ends the check.
TEST(WriteCheck, AWriteAListShowedIsStoredWhateverItsAnswer)
{
    QObject context;
    for (const Late late : {Late::stored, Late::refused, Late::closed}) {
        SCOPED_TRACE(int(late));
        Api::forgetWrites();
        QTimer release;
        release.setSingleShot(true);
        const Api::WriteCopy copy(QStringLiteral("dialog:1"), QStringLiteral("Привет"), {});
        int checks = 0;
        int checking = 0;
        auto write = Api::confirmWrite(&context, answeredLater(&release, late), copy, [&checks] {
            ++checks;
            return answer(false);
        }, [&checking] { ++checking; });
        ASSERT_TRUE(copy.listedIn({QStringLiteral("a")}));
        release.start(0);
        auto result = await(std::move(write));
        ASSERT_TRUE(result.ok());
        EXPECT_TRUE(result.value->sent);
        EXPECT_TRUE(result.value->listed);
        EXPECT_TRUE(result.value->error.isEmpty());
        EXPECT_EQ(checks, 0);
        EXPECT_EQ(checking, 0);
        // Its copy is its own now: a later write of the text is not found by it.
        const Api::WriteCopy later(QStringLiteral("dialog:1"), QStringLiteral("Привет"), {});
        EXPECT_FALSE(later.find({QStringLiteral("a")}));
    }

    // Being checked, and the check cannot reach the server: a list read
    // meanwhile ends it, found.
    Api::forgetWrites();
    Api::holdRechecksForTests(true);
    const Api::WriteCopy copy(QStringLiteral("dialog:1"), QStringLiteral("Привет"), {});
    int checks = 0;
    auto write = Api::confirmWrite(&context, failTransport(QNetworkReply::RemoteHostClosedError), copy,
                                   [&checks]() -> QCoro::Task<bool> {
                                       ++checks;
                                       Api::checkUnanswered();
                                   });
    ASSERT_TRUE(spinUntil([&] { return checks == 1; }));
    EXPECT_TRUE(copy.listedIn({QStringLiteral("a")}));
    auto result = await(std::move(write));
    Api::holdRechecksForTests(false);
    ASSERT_TRUE(result.ok());
    EXPECT_TRUE(result.value->sent && result.value->listed && result.value->foundByCheck);
    EXPECT_EQ(checks, 1) << "ended without asking the server again";
}
