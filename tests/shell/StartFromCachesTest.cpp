// A start from the disk caches: the staff window paints before the cached
// lists are read, they arrive afterwards like any load, and a read that lands
// after a sign-out, an account switch or a newer list publishes nothing of it.
#include "CachesRestored.h"
#include "ShellFixture.h"
#include "root/DashboardView.h"
#include "nav/Section.h"
#include "root/RootView.h"
#include "shell/DiskCache.h"
#include "shell/Session.h"
#include "inbox/ThreadListModel.h"

#include <QEvent>
#include <QSemaphore>
#include <QSettings>
#include <functional>
#include <memory>

using namespace TestSupport;

namespace {

// Holds every Session's cache read on its worker until released.
class HeldCacheRead {
public:
    // Replaces the reader for all sessions, so the guard has to be made before the Session whose
    // read it should hold. The lambda keeps its own references to both semaphores, and a worker
    // still inside it does not depend on the guard's lifetime.
    HeldCacheRead()
    {
        Session::setCacheReader([gate = m_gate, entered = m_entered](const Session::CacheFiles &files) {
            // Reports the arrival before waiting, so reading() can return while the worker is
            // still blocked on the gate. The files themselves are read only after the gate opens.
            entered->release();
            gate->acquire();
            return Session::readCaches(files);
        });
    }
    // Opens the gate first, so that a test left early by an ASSERT does not leave a worker
    // waiting, and then takes the replaced reader out again.
    ~HeldCacheRead()
    {
        release();
        Session::setCacheReader(nullptr);
    }
    // A copy's destructor would remove the reader while the other guard still relied on it.
    HeldCacheRead(const HeldCacheRead &) = delete;
    HeldCacheRead &operator=(const HeldCacheRead &) = delete;

    // The read has begun on its worker (and waits there).
    bool reading() { return m_entered->tryAcquire(1, TestSupport::deadlineMs()); }
    void release()
    {
        // Each read takes one permit and does not give it back, so 16 permits let up to 16 reads
        // pass. The flag keeps the destructor from adding more after a test has released the gate
        // itself.
        if (!m_released)
            m_gate->release(16);
        m_released = true;
    }

private:
    std::shared_ptr<QSemaphore> m_gate = std::make_shared<QSemaphore>();
    std::shared_ptr<QSemaphore> m_entered = std::make_shared<QSemaphore>();
    bool m_released = false;
};

// Notes the first paint of any widget inside `window`, and what was there then.
class FirstPaint : public QObject {
public:
    // Filtering on the application shows the events of all widgets, including children made later.
    // Qt drops the filter by itself when this object is destroyed.
    FirstPaint(QWidget &window, std::function<void()> atPaint) : m_window(window), m_atPaint(std::move(atPaint))
    {
        qApp->installEventFilter(this);
    }
    bool seen = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!seen && event->type() == QEvent::Paint) {
            auto *w = qobject_cast<QWidget *>(watched);
            // A widget is not its own ancestor, so the window is compared separately. Other
            // windows' paints are ignored.
            if (w && (w == &m_window || m_window.isAncestorOf(w))) {
                // Set before the callback, so that a paint caused from within it cannot call it a
                // second time.
                seen = true;
                // A filter runs before the widget handles the event, so the callback sees the
                // state that the first frame is drawn from.
                m_atPaint();
            }
        }
        // The event must go on to its widget; returning true would swallow the paint.
        return false;
    }

private:
    QWidget &m_window;
    std::function<void()> m_atPaint;
};

// Starts each test as a signed-in admin with three filled caches on disk: 300 clients, 300 dialogs
// and one course.
class StartFromCaches : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        keychain->items.insert(QStringLiteral("mac_token"), QStringLiteral("tk"));
        QSettings().setValue(QStringLiteral("mac_role"), QStringLiteral("admin"));
        QSettings().setValue(QStringLiteral("mac_userName"), QStringLiteral("Анна"));
        QList<Models::AdminClient> clients;
        for (int i = 0; i < 300; ++i) {
            Models::AdminClient c;
            c.id = QStringLiteral("client-%1").arg(i);
            c.firstName = QStringLiteral("Анна");
            // One client alone carries the tag, so the favourites restored from the cache must be
            // exactly "client-7".
            c.tags = i == 7 ? QStringList{QStringLiteral("избранное")} : QStringList{};
            clients.append(c);
        }
        const QList<Models::AdminChatThread> threads = cachedThreads(300);
        Models::ClientCourse course;
        course.id = QStringLiteral("k1");
        course.title = QStringLiteral("Курс");
        DiskCache::save(clients, QStringLiteral("clients"));
        DiskCache::save(threads, QStringLiteral("threads"));
        DiskCache::save(QList<Models::ClientCourse>{course}, QStringLiteral("clientCourses"));
        signedInAtStart(QStringLiteral("u1"));
        // Marking comes after the saves because it applies to the files now on disk, and it names
        // the same user as the sign-in above.
        markCaches(QStringLiteral("u1"));
    }
    // Telegram dialogs a minute apart.
    static QList<Models::AdminChatThread> cachedThreads(int count)
    {
        QList<Models::AdminChatThread> threads;
        for (int i = 0; i < count; ++i) {
            Models::AdminChatThread t;
            t.id = QStringLiteral("ext:tg:%1").arg(i);
            t.clientName = QStringLiteral("Мария %1").arg(i);
            // Dialog 0 is at 09:00 UTC and dialog 299 at 13:59, so no two share a time and their
            // order by time is clear.
            t.lastAt = QDateTime(QDate(2024, 6, 1), QTime(9, 0), Qt::UTC).addSecs(i * 60);
            threads.append(t);
        }
        return threads;
    }
};

} // namespace

TEST_F(StartFromCaches, TheWindowPaintsBeforeTheCachesAreRead)
{
    HeldCacheRead held;
    Session session;
    RootView root(&session);
    root.resize(1000, 680);
    auto *dashboard = qobject_cast<DashboardView *>(root.current());
    // The cast gives null if the window shows something other than the dashboard, so this also
    // checks that the start counted as signed in.
    ASSERT_NE(dashboard, nullptr);

    // Both flags start as true, the failing value, so a callback that never ran could not pass for
    // a good result.
    bool listsAtPaint = true;
    bool sectionAtPaint = true;
    FirstPaint paint(root, [&] {
        listsAtPaint = !session.clients().isEmpty() || !session.threads().isEmpty();
        sectionAtPaint = false;
        // A section's page is recognised by its dynamic property; none may exist yet when the
        // first frame is drawn.
        for (QWidget *w : root.findChildren<QWidget *>())
            sectionAtPaint = sectionAtPaint || w->property("lumeraSection").isValid();
    });
    root.show();
    ASSERT_TRUE(held.reading());
    ASSERT_TRUE(spinUntil([&] { return paint.seen; }));
    EXPECT_TRUE(session.restoringCaches()) << "painted while the read is still held";
    EXPECT_FALSE(listsAtPaint);
    EXPECT_FALSE(sectionAtPaint) << "the shown section comes right after the first paint";

    // The shown section follows the paint without waiting for the caches.
    const auto paymentsBuilt = [&] {
        for (QWidget *w : root.findChildren<QWidget *>())
            if (w->property("lumeraSection") == Nav::sectionId(Nav::Section::payments))
                return true;
        return false;
    };
    // The gate is still closed here, so the section can only have been built without the cached
    // lists.
    EXPECT_TRUE(spinUntil(paymentsBuilt));
    EXPECT_TRUE(session.restoringCaches());

    held.release();
    ASSERT_TRUE(cachesRestored(session));
    EXPECT_EQ(session.clients().size(), 300);
    EXPECT_EQ(session.favoriteIds(), QSet<QString>{QStringLiteral("client-7")});
    EXPECT_EQ(session.threads().size(), 300);
    EXPECT_EQ(session.clientCourses().size(), 1);
}

TEST_F(StartFromCaches, ASectionLeftBeforeTheFirstFrameFollowsOnceTheShownOnePaintedTheCachedLists)
{
    HeldCacheRead held;
    Session session;
    RootView root(&session);
    root.resize(1000, 680);
    auto *dashboard = qobject_cast<DashboardView *>(root.current());
    ASSERT_NE(dashboard, nullptr);
    // The start's first section is left for the inbox before any frame.
    dashboard->setSection(Nav::Section::inbox);
    const auto built = [&](Nav::Section section) {
        for (QWidget *w : root.findChildren<QWidget *>())
            if (w->property("lumeraSection") == Nav::sectionId(section))
                return true;
        return false;
    };
    int paints = 0;
    struct PaintCounter : QObject {
        QWidget *window;
        int *count;
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            auto *w = qobject_cast<QWidget *>(watched);
            if (event->type() == QEvent::Paint && w && (w == window || window->isAncestorOf(w)))
                ++*count;
            return false;
        }
    } counter;
    counter.window = &root;
    counter.count = &paints;
    qApp->installEventFilter(&counter);
    root.show();
    ASSERT_TRUE(held.reading());
    ASSERT_TRUE(spinUntil([&] { return built(Nav::Section::inbox); }));
    // The shown section has painted; the read is still held.
    const int paintsThen = paints;
    // Updating the window alone may paint nothing at all: a widget covered
    // whole by opaque children is not repainted, and they are not either.
    for (QWidget *w : root.findChildren<QWidget *>())
        w->update();
    // Waits for one more paint, so that code which built the remaining sections after just any
    // later frame would get its chance to do so.
    ASSERT_TRUE(spinUntil([&] { return paints > paintsThen; }));
    // Runs what that paint may have queued before the check that payments is still not built.
    QCoreApplication::processEvents();
    EXPECT_FALSE(built(Nav::Section::payments)) << "built while the cached lists are still on their way";

    held.release();
    ASSERT_TRUE(cachesRestored(session));
    EXPECT_TRUE(spinUntil([&] { return built(Nav::Section::payments); })) << "a visited section stays in the stack";
    EXPECT_TRUE(built(Nav::Section::inbox));
    EXPECT_EQ(session.threads().size(), 300);
    qApp->removeEventFilter(&counter);
}

// A long list is prepared on a worker before its rows show: the sections
// behind the inbox are built after the list painted the cached dialogs, not
// in between.
TEST_F(StartFromCaches, TheSectionsBehindFollowTheInboxsRowsOfTheCachedDialogs)
{
    // Far more than the fixture's 300, so that preparing the rows takes time and a section built
    // too early would find the list unfinished.
    const int count = 20000;
    DiskCache::save(cachedThreads(count), QStringLiteral("threads"));
    // The saved file replaced the fixture's threads, so the owner is marked again for the same
    // user.
    markCaches(QStringLiteral("u1"));

    Session session;
    RootView root(&session);
    root.resize(1000, 680);
    auto *dashboard = qobject_cast<DashboardView *>(root.current());
    ASSERT_NE(dashboard, nullptr);
    dashboard->setSection(Nav::Section::inbox);
    // Each section's page is named as it is built.
    struct BuildWatch : QObject {
        RootView *root = nullptr;
        // -1 means that no section behind the inbox has been named yet. Only the first one is
        // recorded, as later ones would see the rows in any case.
        int rowsAtFirstBehind = -1;
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            // Qt sends this event when a dynamic property is set, which makes it the moment a page
            // gets its name. The inbox's own page is left out.
            if (event->type() == QEvent::DynamicPropertyChange && rowsAtFirstBehind < 0
                && static_cast<QDynamicPropertyChangeEvent *>(event)->propertyName() == "lumeraSection"
                && watched->property("lumeraSection") != Nav::sectionId(Nav::Section::inbox)) {
                auto *model = root->findChild<Inbox::ThreadListModel *>();
                // A missing model counts as 0 rows, which ends the wait below but fails the
                // comparison with 20000.
                rowsAtFirstBehind = model ? model->rowCount() : 0;
            }
            return false;
        }
    } watch;
    watch.root = &root;
    qApp->installEventFilter(&watch);
    root.show();
    ASSERT_TRUE(cachesRestored(session));
    EXPECT_TRUE(spinUntil([&] { return watch.rowsAtFirstBehind >= 0; })) << "the sections behind were built";
    qApp->removeEventFilter(&watch);
    EXPECT_EQ(watch.rowsAtFirstBehind, count) << "rows in the inbox when the first section behind it was built";
}

TEST_F(StartFromCaches, AReadLandingLateIsDroppedWhereNewerStateWon)
{
    Models::AdminClient loaded;
    loaded.id = QStringLiteral("loaded");
    struct Case {
        const char *name;
        std::function<void(Session &)> meanwhile;
        bool clientsKept;  // the cached clients land
        bool threadsKept;  // the cached threads land
    };
    // Each case changes the session while the read is held. A newer client list displaces only the
    // cached clients, and the threads still land, so the lists are judged separately. The last
    // case is the control: it shows that the same held read does deliver its lists when nothing
    // interferes.
    const Case cases[] = {
        {"signed out", [](Session &s) { s.logout(); }, false, false},
        {"another account signed in",
         [](Session &s) {
             s.logout();
             s.setToken(QStringLiteral("other"));
             s.setRole(QStringLiteral("manager"));
         },
         false, false},
        {"a newer client list loaded", [&](Session &s) { s.setClients({loaded}); }, false, true},
        {"nothing happened", [](Session &) {}, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        signedInAtStart(QStringLiteral("u1")); // a sign-out of an earlier case ended it
        HeldCacheRead held;
        Session session;
        ASSERT_TRUE(held.reading());
        c.meanwhile(session);
        // Taken after the change and before the release, so it holds what the late read must leave
        // alone: the list with "loaded" in the third case.
        const QList<Models::AdminClient> clientsBefore = session.clients();
        bool announced = false;
        // Connected while the read is still held, so the signal cannot slip by before the slot is
        // there.
        QObject::connect(&session, &Session::cachesRestored, [&] { announced = true; });
        held.release();
        ASSERT_TRUE(cachesRestored(session));
        // The end of the restore is announced even when everything read was dropped, so whoever
        // waits for it is not left waiting.
        EXPECT_TRUE(announced);
        if (c.clientsKept)
            EXPECT_EQ(session.clients().size(), 300);
        else
            EXPECT_EQ(session.clients(), clientsBefore);
        EXPECT_EQ(session.threads().size(), c.threadsKept ? 300 : 0);
        // The courses share the fate of the threads in each case: both land or neither does.
        EXPECT_EQ(session.clientCourses().isEmpty(), !c.threadsKept);
    }
}
