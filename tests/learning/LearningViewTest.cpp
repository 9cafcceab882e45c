// The learning section on screen: the avatar opens the education page, the
// name the client card, the rest of a row nothing; and both sections over the
// demo school, saved as pictures at 1440×900 under <build>/screenshots/.
#include "DemoSignIn.h"
#include "Await.h"
#include "DemoProcess.h"
#include "HeldCacheRead.h"
#include "TestSession.h"

#include "api/Auth.h"
#include "courses/CoursesView.h"
#include "learning/LearningStore.h"
#include "learning/LearningView.h"
#include "nav/Navigator.h"
#include "shell/DiskCache.h"

#include <QDir>
#include <QListView>
#include <QPointer>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

using namespace TestSupport;

namespace {

// Keeps the ids passed to the two calls that a learning row can cause and ignores the rest. The
// lists grow with each call, so their sizes also reveal a click that opens something twice.
class RecordingNavigator : public Nav::Navigator {
public:
    Nav::Section currentSection() const override { return Nav::Section::learning; }
    std::optional<QString> openClientId() const override { return std::nullopt; }
    void showSection(Nav::Section) override {}
    void openClient(const Models::AdminClient &) override {}
    void openDeal(const QString &) override {}
    void openThread(const QString &) override {}
    void openEducation(const Models::LearningStudent &s) override { education.append(s.id); }
    void openClientFromStudent(const Models::LearningStudent &s) override { cards.append(s.id); }
    void back() override {}
    void showPayment(const Models::AdminPayment &) override {}
    void showUnpaid(const Models::AdminUnpaidItem &) override {}
    void showRobotStatus(const Nav::RobotStatusItem &) override {}
    void closeSheet() override {}
    std::optional<QString> clientSelection() const override { return std::nullopt; }
    void setClientSelection(const std::optional<QString> &) override {}

    QStringList education;
    QStringList cards;
};

const QByteArray kOne = R"({"items":[{"userId":"u1","firstName":"Анна","lastName":"Ким","email":"anna@x.ru",
  "hasStartedLearning":true,"enrollments":[{"courseTitle":"Акварель","startedAt":"2024-03-01T10:00:00Z"}]}]})";

// Handling one event can post others, such as a layout followed by a repaint, so a single pass may
// leave the widgets half updated.
void settle()
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

} // namespace

TEST(LearningViewTest, AvatarOpensEducationNameOpensCard)
{
    TestSession ts;
    // Comes after the TestSession, which names the data folder. A cached list left there could
    // otherwise fill the rows before the server's answer.
    DiskCache::remove(Learning::LearningStore::kCacheKey);
    ts.stub().on("GET", "/api/enrollments/students-filtered", StubReply::json(kOne));
    RecordingNavigator nav;
    Learning::LearningView view(ts.session(), nav);
    view.resize(900, 600);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view, TestSupport::deadlineMs()));
    // One student makes two rows, the group's heading and the student, so row 1 is the one to
    // click.
    ASSERT_TRUE(spinUntil([&] { return view.model()->rowCount() == 2; }));
    settle();
    QListView *list = view.list();
    const QRect row = list->visualRect(view.model()->index(1, 0));
    ASSERT_TRUE(row.isValid());
    // The lowest 6 pixels of the row do not count towards the middle: a row 66 high is clicked 30
    // below its top, not 33.
    const int midY = row.top() + (row.height() - 6) / 2;
    // The avatar starts 12 pixels in and is 38 wide, so adding 19 hits its centre.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(row.left() + 12 + 19, midY)); // avatar
    EXPECT_EQ(nav.education, QStringList{"u1"});
    EXPECT_TRUE(nav.cards.isEmpty());
    // This click must add nothing to either list, so the education list stays at the single entry
    // from the avatar.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(row.right() - 200, midY)); // empty middle
    EXPECT_EQ(nav.education.size(), 1);
    EXPECT_TRUE(nav.cards.isEmpty());
    // The name: on the first text line, just right of the avatar.
    for (int y = row.top() + 4; y < midY && nav.cards.isEmpty(); y += 2)
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(row.left() + 12 + 38 + 10 + 6, y));
    // The loop steps down two pixels at a time and stops at the first click that opens the card,
    // so exactly one entry is expected. Its x is 12 + 38 + 10 + 6 = 66 pixels from the row's left
    // edge, past the avatar, which is why the education list must not grow either.
    EXPECT_EQ(nav.cards, QStringList{"u1"});
    EXPECT_EQ(nav.education.size(), 1);
    DiskCache::remove(Learning::LearningStore::kCacheKey);
}

class DemoScreens : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The path "." makes the screenshot folder itself, with any missing parents, and succeeds
        // if it already exists.
        ASSERT_TRUE(dir.mkpath(QStringLiteral(".")));
        QString token;
        // A fatal failure inside a helper function ends just that helper. The wrapper makes it end
        // SetUp too, which would otherwise go on with an empty token.
        ASSERT_NO_FATAL_FAILURE(startSignedIn(demo, token));
        ts.session().setToken(token);
        await(ts.session().reloadClients());
        // The pictures must show the demo school's answer, not a list that another test left in
        // the cache.
        DiskCache::remove(Learning::LearningStore::kCacheKey);
    }
    void TearDown() override { DiskCache::remove(Learning::LearningStore::kCacheKey); }

    void save(QWidget &w, const QString &name)
    {
        settle();
        const QPixmap pm = w.grab();
        // The size is compared in device-independent pixels, so it also holds on a scaled screen:
        // at a factor of 2 the saved picture is 2880×1800 and this still gives 1440×900.
        EXPECT_EQ(pm.deviceIndependentSize().toSize(), QSize(1440, 900));
        EXPECT_TRUE(pm.save(dir.filePath(name + QStringLiteral(".png"))));
    }

    QDir dir{QStringLiteral(LUMERA_SCREENSHOT_DIR)};
    TestSession ts;
    DemoProcess demo;
};

TEST_F(DemoScreens, Courses)
{
    Courses::CoursesView view(ts.session());
    view.resize(1440, 900);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view, TestSupport::deadlineMs()));
    ASSERT_TRUE(spinUntil([&] { return !view.store().loading(); }));
    EXPECT_FALSE(view.store().errorText());
    // An empty table would save a picture just as well, so content is required before the grab.
    EXPECT_GT(view.table()->model()->rowCount(), 0);
    save(view, QStringLiteral("section-courses-demo"));
}

TEST_F(DemoScreens, Learning)
{
    // The view holds on to the navigator it is given, so the navigator is declared first and
    // outlives it.
    RecordingNavigator nav;
    Learning::LearningView view(ts.session(), nav);
    view.resize(1440, 900);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view, TestSupport::deadlineMs()));
    ASSERT_TRUE(spinUntil([&] { return !view.store().loading(); }));
    EXPECT_FALSE(view.store().errorText());
    // The list must have rows by now; since the cache was removed in SetUp, they come from the
    // demo server.
    EXPECT_GT(view.model()->rowCount(), 0);
    save(view, QStringLiteral("section-learning-demo"));
}

TEST(LearningViewTest, TheSectionShowsBeforeAHeldCacheReadLands)
{
    TestSession ts;
    Models::LearningStudent cachedStudent;
    cachedStudent.id = QStringLiteral("c1");
    cachedStudent.name = QStringLiteral("Из кэша");
    DiskCache::save(QList<Models::LearningStudent>{cachedStudent}, Learning::LearningStore::kCacheKey);
    HeldCacheRead held;
    QPointer<Httpd::Responder> pending;
    ts.stub().onRaw("GET", "/api/enrollments/students-filtered",
                    [&](const Httpd::Request &, Httpd::Responder *r) { pending = r; });
    RecordingNavigator nav;
    Learning::LearningStore store(ts.session());
    // The view gets the test's own store, so that readingCache can be watched from outside. The
    // store is declared before the view and is destroyed after it.
    Learning::LearningView view(ts.session(), nav, &store);
    view.resize(900, 600);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view, TestSupport::deadlineMs()));
    settle();
    EXPECT_TRUE(store.readingCache());
    // The window is already exposed while the read is still blocked, which proves that showing the
    // section does not wait for the disk. No cached row may appear yet.
    EXPECT_EQ(view.model()->rowCount(), 0);

    // A heading and the student under it.
    const auto shows = [&](const QString &id) {
        // The row count is tested first, so row 1 is not asked for while the model is still empty.
        return view.model()->rowCount() == 2 && view.model()->rowAt(1).student.id == id;
    };
    held.release();
    // The request has not been answered at this point, so c1 can have come from the cache alone.
    ASSERT_TRUE(spinUntil([&] { return shows(QStringLiteral("c1")); }));
    ASSERT_TRUE(spinUntil([&] { return !pending.isNull(); }));
    pending->send(200, kOne);
    // The row count stays at 2, so the id is what shows that the server's student has replaced the
    // cached one.
    ASSERT_TRUE(spinUntil([&] { return shows(QStringLiteral("u1")); }));
    DiskCache::remove(Learning::LearningStore::kCacheKey);
}
