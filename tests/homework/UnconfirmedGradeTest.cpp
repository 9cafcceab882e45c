// A grade whose answer never comes: the service stores it and hangs. After
// the time-out the detail says it is checking, reads the queue and counts
// the grade as saved once; a second press meanwhile sends nothing. Not
// stored: the failure shows and the buttons work again.
#include "Await.h"
#include "UnconfirmedLook.h"
#include "HangingWrite.h"
#include "StubApiTest.h"

#include "homework/AssignmentReviewDetail.h"

#include <QPushButton>
#include <gtest/gtest.h>
#include <memory>

using namespace TestSupport;
using namespace Homework;

namespace {

const QByteArray kQueue = "/api/lms/education-center/submissions";
// The s1 in this path is also the id SetUp gives the item; the two have to agree for the stub to
// receive the PATCH.
const QByteArray kGrade = "/api/lms/education-center/submissions/s1/grade";

// The stub's memory is `status`: a test's PATCH handler writes it and the queue's answer reads it,
// so the check learns of a stored grade from the queue alone.
class UnconfirmedGrade : public StubApiTest {
protected:
    void SetUp() override
    {
        StubApiTest::SetUp();
        // The answer is built anew for each request, so it carries the status of that moment and
        // not the one at SetUp.
        stub.on("GET", kQueue, [this](const Httpd::Request &) {
            // Slow enough for the test to press again while the check reads.
            StubReply r = StubReply::json(
                QByteArray(R"({"items":[{"id":"s1","assignmentId":"a1","assignmentTitle":"Сон","status":")") + status
                + R"("}]})");
            r.delayMs = 200;
            return r;
        });
        item.id = QStringLiteral("s1");
        item.status = QStringLiteral("submitted");
    }
    // The queue's delay of 200 ms has to fit inside this time-out, or the check's own read would
    // go unanswered too.
    ShortTimeouts shortTimeouts{300};
    QByteArray status = "submitted";
    Models::AssignmentReviewItem item;
    int graded = 0;
};

} // namespace

TEST_F(UnconfirmedGrade, AStoredGradeCountsOnce)
{
    hangAfterStoring(stub, "PATCH", kGrade, [this](const Httpd::Request &) { status = "passed"; });
    AssignmentReviewDetail detail(item, QStringLiteral("tk"), [this] { ++graded; });
    // Kept, not awaited, so that the test can act while this call is still open.
    auto first = detail.grade(QStringLiteral("passed"));
    ASSERT_TRUE(spinUntil([&] { return detail.errorText() == Api::kUnconfirmedText; }));
    expectTheOneUnconfirmedLook(&detail, "the homework report's grading");
    detail.acceptButton()->click(); // pressed again while checking
    // click() does nothing on a disabled button, so grade() is called directly as well. It ends
    // without an error though it sends no PATCH, which the count of one below proves.
    ASSERT_TRUE(await(detail.grade(QStringLiteral("passed"))).ok());
    ASSERT_TRUE(await(std::move(first)).ok());
    EXPECT_EQ(stub.requestsTo(kGrade).size(), 1);
    EXPECT_EQ(graded, 1);
    EXPECT_FALSE(detail.errorText().has_value());
    EXPECT_FALSE(detail.saving());
}

TEST_F(UnconfirmedGrade, AGradeWhoseCheckGetsNoAnswerKeepsCheckingAndPressesSendNothing)
{
    hangAfterStoring(stub, "PATCH", kGrade, [this](const Httpd::Request &) { status = "passed"; });
    // Shared between the stub, which counts it down, and the loop below, which watches it.
    auto hangs = std::make_shared<int>(3);
    answerAfterHanging(stub, "GET", kQueue, hangs, [this](const Httpd::Request &) {
        return StubReply::json(
            QByteArray(R"({"items":[{"id":"s1","assignmentId":"a1","assignmentTitle":"Сон","status":")") + status
            + R"("}]})");
    });
    AssignmentReviewDetail detail(item, QStringLiteral("tk"), [this] { ++graded; });
    auto first = detail.grade(QStringLiteral("passed"));
    ASSERT_TRUE(spinUntil([&] { return detail.errorText() == Api::kUnconfirmedText; }));
    // At most three rounds (3, 2, 1): each presses once, then waits for a further read to hang
    // before looking at the text.
    while (*hangs > 0) {
        const int left = *hangs;
        detail.acceptButton()->click(); // pressed again while checking
        ASSERT_TRUE(spinUntil([&] { return *hangs < left; }));
        EXPECT_EQ(detail.errorText(), Api::kUnconfirmedText) << "no failure while unknown";
    }
    ASSERT_TRUE(await(std::move(first)).ok());
    EXPECT_EQ(stub.requestsTo(kGrade).size(), 1);
    EXPECT_EQ(graded, 1);
    EXPECT_FALSE(detail.errorText().has_value());
    EXPECT_FALSE(detail.saving());
}

TEST_F(UnconfirmedGrade, AGradeNotStoredShowsTheFailure)
{
    // With an empty handler `status` stays "submitted", so the check finds the grade not stored.
    hangAfterStoring(stub, "PATCH", kGrade, {});
    AssignmentReviewDetail detail(item, QStringLiteral("tk"), [this] { ++graded; });
    // ok() only says that the call ended without an exception; the failed grade is reported
    // through errorText().
    ASSERT_TRUE(await(detail.grade(QStringLiteral("passed"))).ok());
    EXPECT_EQ(detail.errorText(), QStringLiteral("Сервер не отвечает"));
    EXPECT_EQ(graded, 0);
    EXPECT_FALSE(detail.saving());
}
