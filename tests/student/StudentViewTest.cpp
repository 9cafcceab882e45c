// The student window on screen over a real Session (stub server): sections,
// site links, the home page's states, the lesson rows, the file card, and
// sign-out forgetting the student.
#include "Await.h"
#include "Fixtures.h"
#include "TestSession.h"

#include "platform/ExternalUrl.h"
#include "shell/DiskCache.h"
#include "student/BlockViews.h"
#include "student/ClientCoursesView.h"
#include "student/ClientHomeView.h"
#include "student/ClientView.h"
#include "student/LessonRow.h"
#include "student/LessonsView.h"
#include "student/NavStack.h"
#include "student/SitePages.h"

#include <QAbstractButton>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using namespace TestSupport;
using namespace Student;

namespace {

// Records each address handed to the desktop and reports it as opened, so a test sees what would
// have gone to the browser without starting one. The opener is a process-wide hook and the lambda
// keeps `this`, so the object has to stay where it was built; its destructor takes the hook away
// before `opened` goes.
struct OpenerScope {
    OpenerScope()
    {
        Platform::setExternalOpener([this](const QUrl &url) {
            opened.append(url.toString());
            return true;
        });
    }
    ~OpenerScope() { Platform::setExternalOpener({}); }
    QStringList opened;
};


// Runs several passes because handling one event, a show or a resize for instance, can post others
// such as layout requests. It works off what is queued and does not wait for an answer from the
// network; tests that need one use spinUntil or await.
void settle()
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

} // namespace

TEST(StudentWindow, SectionsAndSitePages)
{
    TestSession ts;
    OpenerScope opener;
    // A dashboard with default values is still a dashboard: set before the window is built, it
    // makes the window skip its first load, which the zero request count below rests on.
    ts.session().setClientDashboard(Models::ClientDashboard{});
    ClientView view(&ts.session());
    view.resize(1100, 700);
    view.show();
    settle();
    EXPECT_EQ(view.section(), CSection::home);
    EXPECT_EQ(view.sidebar()->currentItem()->text(), QStringLiteral("Главная"));
    EXPECT_NE(qobject_cast<NavStack *>(view.page()), nullptr);
    EXPECT_EQ(ts.callsNow("/api/client/dashboard"), 0) << "a loaded dashboard is not asked again";

    // Choosing a row in the sidebar is enough to switch the page, so the page is fetched again
    // afterwards instead of being kept from the home section.
    view.sidebar()->setCurrentRow(2);
    auto *shop = qobject_cast<BrowserFallback *>(view.page());
    ASSERT_NE(shop, nullptr);
    EXPECT_EQ(shop->openButton()->text(), QStringLiteral("Открыть Магазин"));
    shop->openButton()->click();
    // The button hands over a full address: the configured server's base followed by the section's
    // path.
    EXPECT_EQ(opener.opened, QStringList{ts.stub().baseUrl() + QStringLiteral("/client/lk/shop")});

    view.setSection(CSection::more);
    auto *more = qobject_cast<ClientMoreView *>(view.page());
    ASSERT_NE(more, nullptr);
    // An assertion, not an expectation, since rows 1 and 5 are indexed right after it.
    ASSERT_EQ(more->rows().size(), 6);
    more->rows()[1]->click();
    more->rows()[5]->click();
    // The recorder still holds the shop's address from the earlier press; mid(1) drops it and
    // leaves the two row links in the order they were pressed.
    EXPECT_EQ(opener.opened.mid(1), (QStringList{ts.stub().baseUrl() + QStringLiteral("/client/lk/wallet"),
                                                  ts.stub().baseUrl() + QStringLiteral("/client/lk/invite-friend")}));
    EXPECT_EQ(view.section(), CSection::more) << "the links do not change the section";
}

TEST(StudentWindow, SwitchingSectionsDiscardsTheStack)
{
    TestSession ts;
    ts.session().setClientDashboard(Models::ClientDashboard{});
    // The home page needs a course to offer before it has a continue card. With an empty course
    // list the card is null, as StatesOfTheHomePage checks.
    ts.session().setClientCourses({makeCourse(QStringLiteral("a"), 45, 12, 3)});
    ClientView view(&ts.session());
    view.show();
    settle();
    auto *home = qobject_cast<ClientHomeView *>(view.stack()->widget(0));
    ASSERT_NE(home, nullptr);
    ASSERT_NE(home->continueCard(), nullptr);
    // A click on the card pushes the lessons page on top of the home page, so the depth goes from
    // 1 to 2.
    QTest::mouseClick(home->continueCard(), Qt::LeftButton);
    EXPECT_EQ(view.stack()->depth(), 2);
    EXPECT_NE(qobject_cast<LessonsView *>(view.stack()->topPage()), nullptr);
    // Leaving the section and returning is what drops the pushed page. Depth 1 means the student
    // is back on the home page itself and not on the lessons she had opened.
    view.setSection(CSection::messages);
    view.setSection(CSection::home);
    settle();
    EXPECT_EQ(view.stack()->depth(), 1);
}

TEST(StudentWindow, AbsentDashboardStartsOneLoad)
{
    // Here the session is given no dashboard, so showing the window has to start the load itself.
    // The course list is one of the requests of that load, and exactly one means that building and
    // showing the window do not each start their own.
    TestSession ts;
    ClientView view(&ts.session());
    view.show();
    EXPECT_EQ(ts.calls("/api/client/available-courses"), 1);
}

TEST(StudentHome, StatesOfTheHomePage)
{
    TestSession ts;
    Session &s = ts.session();
    // The session is put into its loading state before the page exists, so the first checks cover
    // what the constructor reads. Later steps change the session alone and call nothing on the
    // page, which therefore has to follow the session's changes by itself.
    s.setUserName(QString());
    s.setClientCourses({});
    s.setLoading(true);
    ClientHomeView home(s);
    EXPECT_EQ(home.greetingName(), QStringLiteral("Ученик"));
    EXPECT_EQ(home.initialsText(), QStringLiteral("?"));
    EXPECT_EQ(home.continueCard(), nullptr);
    EXPECT_TRUE(home.showsBalanceSpinner());
    EXPECT_FALSE(home.avatarHasAddress());

    // Two spaces are a value that is present but blank; it must count as no address, just like the
    // unset one above.
    s.setAvatarUrl(QStringLiteral("  "));
    EXPECT_FALSE(home.avatarHasAddress()) << "a blank address asks for nothing";
    s.setUserName(QStringLiteral("Анна Петрова"));
    // One initial from each word of the name: Анна Петрова gives АП.
    EXPECT_EQ(home.initialsText(), QStringLiteral("АП"));
    // Course a comes first in the list but stands at 0, so the page passes over it and picks b at
    // 25.9.
    s.setClientCourses({makeCourse(QStringLiteral("a"), 0, 1, 0), makeCourse(QStringLiteral("b"), 25.9, 12, 3)});
    ASSERT_TRUE(home.activeCourseShown());
    EXPECT_EQ(home.activeCourseShown()->id, QStringLiteral("b"));
    Models::ClientDashboard d;
    d.depositBalance = 12500;
    d.depositCurrency = QStringLiteral("USD");
    d.bonusBalance = 350;
    s.setClientDashboard(d);
    EXPECT_FALSE(home.showsBalanceSpinner());
    // Both the gap between thousands and the one before the sign are no-break spaces, so 12500
    // becomes 12, U+00A0, 500, U+00A0, ₽ and a sum cannot be split across lines. An ordinary space
    // in the expected text would fail the comparison. The sign is ₽ here even with depositCurrency
    // set to USD.
    EXPECT_EQ(home.balanceTexts(), (QStringList{QStringLiteral("12\u00A0500\u00A0₽"), QStringLiteral("350\u00A0₽")}));
    // With the dashboard gone and the loading over, the page shows neither a spinner nor sums: the
    // spinner depends on the loading flag, not just on a missing dashboard.
    s.setClientDashboard(std::nullopt);
    s.setLoading(false);
    EXPECT_FALSE(home.showsBalanceSpinner());
    EXPECT_TRUE(home.balanceTexts().isEmpty());
}

TEST(StudentCourses, ListStates)
{
    TestSession ts;
    Session &s = ts.session();
    s.setClientCourses({});
    s.setLoading(true);
    ClientCoursesView view(s);
    EXPECT_EQ(view.shows(), ClientCoursesView::Shows::spinner);
    s.setLoading(false);
    EXPECT_EQ(view.shows(), ClientCoursesView::Shows::spinner);   // nothing has answered yet
    // How the request ended is kept apart from the list itself. The list is empty in all the
    // states up to here, and this answer alone decides between the spinner, the failure and "no
    // courses".
    s.setClientCoursesAnswer(Session::CoursesAnswer::failed);
    EXPECT_EQ(view.shows(), ClientCoursesView::Shows::failed);
    // An empty answer is no courses, never the failure.
    s.setClientCoursesAnswer(Session::CoursesAnswer::answered);
    EXPECT_EQ(view.shows(), ClientCoursesView::Shows::none);
    // Course a has progress 20 but zero for both lesson counts, and gets no bar and a plain 0/0.
    // Course b has progress 100 and shows Пройден although its counts are 12 and 3, so the
    // finished state comes from the progress and not from comparing the counts.
    s.setClientCourses({makeCourse(QStringLiteral("a"), 20, 0, 0), makeCourse(QStringLiteral("b"), 100, 12, 3)});
    ASSERT_EQ(view.shows(), ClientCoursesView::Shows::list);
    ASSERT_EQ(view.rows().size(), 2);
    auto *first = qobject_cast<CourseRow *>(view.rows()[0]);
    auto *second = qobject_cast<CourseRow *>(view.rows()[1]);
    EXPECT_FALSE(first->hasBar());
    EXPECT_EQ(first->statusText(), QStringLiteral("0/0 уроков"));
    EXPECT_TRUE(second->hasBar());
    EXPECT_EQ(second->statusText(), QStringLiteral("Пройден"));
}

TEST(StudentLessons, RowsNumberedByPlaceLockedRowsInert)
{
    TestSession ts;
    // Two lessons share position 10 and the third jumps to 40. The numbers in the titles must
    // still read 1, 2, 3, because they come from the place in the list and not from the position
    // field.
    ts.stub().on("GET", "/api/courses/c1/lessons", StubReply::json(R"([
        {"id":"a","title":"Первый","position":10,"content":{"blocks":[{"type":"video"}]}},
        {"id":"b","title":"Второй","position":10},
        {"id":"c","title":"Третий","position":40}])"));
    // The three access answers cover an open lesson, a locked one with its reason, and a locked
    // one without a reason, which falls back to the general text Урок пока закрыт.
    ts.stub().on("GET", "/api/lessons/a/access-check", StubReply::json(R"({"hasAccess":true})"));
    ts.stub().on("GET", "/api/lessons/b/access-check",
                 StubReply::json(R"({"hasAccess":false,"reasons":["Сначала выполните задание"]})"));
    ts.stub().on("GET", "/api/lessons/c/access-check", StubReply::json(R"({"hasAccess":false})"));
    Models::ClientCourse c = makeCourse(QStringLiteral("c1"), 10, 3, 0);
    LessonsView view(c, QStringLiteral("tok"), QStringLiteral("u1"));
    // Both spies are attached before show(), because showing the view is what starts the load.
    QSignalSpy chosen(&view, &LessonsView::lessonChosen);
    QSignalSpy done(view.model(), &LessonsModel::checksFinished);
    view.resize(800, 600);
    view.show();
    EXPECT_TRUE(view.showsSpinner());
    // The wait is for the access checks and not for the lesson list, since locks, icons and
    // reasons depend on the checks' answers.
    ASSERT_TRUE(spinUntil([&] { return done.count() > 0; }));
    const QList<LessonRow *> rows = view.rows();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0]->titleText(), QStringLiteral("1. Первый"));
    EXPECT_EQ(rows[1]->titleText(), QStringLiteral("2. Второй"));
    EXPECT_EQ(rows[2]->titleText(), QStringLiteral("3. Третий"));
    EXPECT_FALSE(rows[0]->isLocked());
    EXPECT_EQ(rows[0]->iconSymbol(), QStringLiteral("play.rectangle.fill"));
    EXPECT_TRUE(rows[1]->isLocked());
    EXPECT_EQ(rows[1]->lockedText(), QStringLiteral("Сначала выполните задание"));
    EXPECT_EQ(rows[1]->iconSymbol(), QStringLiteral("lock.fill"));
    EXPECT_EQ(rows[2]->lockedText(), QStringLiteral("Урок пока закрыт"));
    // The locked row is clicked first and the count is still 0, so the single signal counted
    // afterwards can come from the open row alone.
    QTest::mouseClick(rows[1], Qt::LeftButton);
    EXPECT_EQ(chosen.count(), 0);
    QTest::mouseClick(rows[0], Qt::LeftButton);
    ASSERT_EQ(chosen.count(), 1);

    // Coming back: the list loads again and every lesson is checked again.
    view.hide();
    view.show();
    EXPECT_TRUE(view.showsSpinner());
    // The spy keeps its count from the first showing, hence more than 1 here. Two requests to each
    // path then mean one per showing: nothing from the first visit was reused.
    ASSERT_TRUE(spinUntil([&] { return done.count() > 1; }));
    EXPECT_EQ(ts.stub().requestsTo("/api/courses/c1/lessons").size(), 2);
    EXPECT_EQ(ts.stub().requestsTo("/api/lessons/b/access-check").size(), 2);
}

TEST(StudentLessons, NoLessonsPanel)
{
    TestSession ts;
    ts.stub().on("GET", "/api/courses/c1/lessons", StubReply::json("[]"));
    LessonsView view(makeCourse(QStringLiteral("c1"), 0, 0, 0), QStringLiteral("tok"), QStringLiteral("u1"));
    view.show();
    // Waits for the panel itself, so the test does not depend on whether checksFinished is
    // signalled for a list with nothing to check.
    ASSERT_TRUE(spinUntil([&] { return view.showsEmptyPanel(); }));
}

TEST(StudentBlocks, FileCardOpensOnlyWebAddresses)
{
    TestSession ts;
    OpenerScope opener;
    // One address and whether pressing the button should reach the desktop. A web address and a
    // path from the server's root do; a local file, a path without its leading slash and a missing
    // address do not.
    struct Case {
        std::optional<QString> url;
        bool opens;
    };
    const Case cases[] = {
        {QStringLiteral("https://cdn.example.com/a.pdf"), true},
        {QStringLiteral("/uploads/files/a.pdf"), true},
        {QStringLiteral("file:///etc/passwd"), false},
        {QStringLiteral("uploads/a.pdf"), false},
        {std::nullopt, false},
    };
    for (const Case &c : cases) {
        // Emptied for each case, so the size checked below counts this card's press alone.
        opener.opened.clear();
        Api::LessonBlock block;
        block.type = QStringLiteral("pdf");
        block.url = c.url;
        FileCard card(block);
        // The block carries no file name, so the card falls back to a general one; the symbol
        // follows from the pdf type.
        EXPECT_EQ(card.nameText(), QStringLiteral("Материал"));
        EXPECT_EQ(card.symbol(), QStringLiteral("doc.richtext"));
        // The button stays enabled even for an address that will not open. The decision is made on
        // the press, which is why each case has to click before it checks.
        EXPECT_TRUE(card.downloadButton()->isEnabled());
        card.downloadButton()->click();
        EXPECT_EQ(opener.opened.size(), c.opens ? 1 : 0) << c.url.value_or(QStringLiteral("<none>")).toStdString();
    }
}

TEST(StudentBlocks, BlocksThatShowNothing)
{
    QWidget parent;
    // The default is an absent text, which differs from a text that is present but empty. Both
    // forms are tried below, and neither may leave a blank widget in the lesson.
    auto block = [](const char *type, std::optional<QString> text = std::nullopt, std::optional<QString> url = std::nullopt) {
        Api::LessonBlock b;
        b.type = QString::fromLatin1(type);
        b.text = text;
        b.url = url;
        return b;
    };
    EXPECT_EQ(blockView(block("text"), &parent), nullptr);
    EXPECT_EQ(blockView(block("text", QString()), &parent), nullptr);
    EXPECT_NE(blockView(block("text", QStringLiteral("Абзац")), &parent), nullptr);
    // Types are matched with their exact case: the same paragraph under "Text" is an unknown type
    // and gives no view.
    EXPECT_EQ(blockView(block("Text", QStringLiteral("Абзац")), &parent), nullptr);
    EXPECT_EQ(blockView(block("video"), &parent), nullptr);
    EXPECT_EQ(blockView(block("audio"), &parent), nullptr);
    EXPECT_EQ(blockView(block("gallery"), &parent), nullptr);
    EXPECT_NE(blockView(block("divider"), &parent), nullptr);
    // A gallery without images gave null above; one image is enough to get a view.
    Api::LessonBlock gallery = block("gallery");
    gallery.images = {QStringLiteral("https://x/1.jpg")};
    auto *view = qobject_cast<GalleryView *>(blockView(gallery, &parent));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->cellCount(), 1);
    // At 760 there are four columns, so the single cell fills one row and the height is that of
    // one row, 140. The step from three columns to four lies above 749 and no higher than 760, and
    // at 100 one column remains, so the count does not drop to zero on a narrow page.
    EXPECT_EQ(view->heightForWidth(760), 140);
    EXPECT_EQ(view->columnsFor(760), 4);
    EXPECT_EQ(view->columnsFor(749), 3);
    EXPECT_EQ(view->columnsFor(100), 1);
}

TEST(StudentSignOut, NothingOfTheStudentIsKept)
{
    TestSession ts;
    Session &s = ts.session();
    s.setClientDashboard(Models::ClientDashboard{});
    s.setClientCourses({makeCourse(QStringLiteral("a"), 45, 12, 3)});
    // The session's list is also written to disk with an owner mark, so that sign-out has both a
    // copy in memory and one on disk to remove.
    DiskCache::save(s.clientCourses(), QStringLiteral("clientCourses"));
    const QString coursesFile = DiskCache::pathFor(QStringLiteral("clientCourses"));
    ASSERT_TRUE(DiskCache::setOwner(coursesFile, QStringLiteral("student-1")));
    ASSERT_EQ(DiskCache::ownerOf(coursesFile), QStringLiteral("student-1"));
    s.setAvatarUrl(QStringLiteral("/uploads/avatars/anna.png"));
    // The avatar address lives in two places as well, the session and the settings, and each is
    // checked separately after the sign-out.
    QSettings().setValue(QStringLiteral("mac_avatar"), QStringLiteral("/uploads/avatars/anna.png"));
    ClientView view(&s);
    view.show();
    settle();
    // Showing the window must not have removed the copy already; otherwise the check after the
    // sign-out would pass without proving anything.
    ASSERT_TRUE(DiskCache::loadArray(QStringLiteral("clientCourses")).has_value());
    // No events are processed between this click and the checks, so all of the forgetting has to
    // be done by the time the click returns.
    view.signOutButton()->click();
    EXPECT_FALSE(s.token().has_value());
    EXPECT_TRUE(s.clientCourses().isEmpty());
    EXPECT_FALSE(s.avatarUrl().has_value());
    EXPECT_FALSE(DiskCache::loadArray(QStringLiteral("clientCourses")).has_value());
    EXPECT_EQ(DiskCache::ownerOf(coursesFile), QString()) << "the list's owner mark goes with it";
    // The pattern looks for any file whose name begins with the list's name, hidden ones included,
    // so a leftover beside the list itself fails the test too.
    EXPECT_EQ(QDir(DiskCache::dir()).entryList({QStringLiteral("clientCourses*")}, QDir::Files | QDir::Hidden),
              QStringList{});
    EXPECT_FALSE(QSettings().contains(QStringLiteral("mac_avatar")));
}

namespace {
// A label with `text` shown inside `within`.
bool showsText(QWidget *within, const QString &text)
{
    // The text has to match exactly. isVisibleTo asks whether the label would show if `within`
    // did, so a label inside a hidden panel does not count, while `within` itself need not be on
    // screen.
    for (QLabel *label : within->findChildren<QLabel *>())
        if (label->text() == text && label->isVisibleTo(within))
            return true;
    return false;
}

// Where `within` shows a label with `text`: whether all of it shows, on its
// one line or wrapped into the label's width (no word wider than it, the lines
// the label needs at its width no higher than it) and nothing of the label cut
// off by what holds it.
bool showsWhole(QWidget *within, const QString &text)
{
    // The first shown label with this text decides the result. Callers show the widget and let the
    // layout settle first, because the sizes read here are the current ones and a hidden label has
    // an empty visible region.
    for (QLabel *label : within->findChildren<QLabel *>()) {
        if (label->text() != text || !label->isVisibleTo(within))
            continue;
        // Without wrapping the whole text has to fit on one line.
        if (!label->wordWrap() && label->fontMetrics().horizontalAdvance(text) > label->contentsRect().width())
            return false;
        // Wrapping breaks between words, so a single word wider than the label would be cut even
        // when the height is enough.
        for (const QString &word : text.split(u' '))
            if (label->fontMetrics().horizontalAdvance(word) > label->contentsRect().width())
                return false;
        // The height check finds lines lost inside the label; the region check finds a label of
        // sufficient size that its parent clips.
        return label->heightForWidth(label->width()) <= label->height()
               && label->visibleRegion() == QRegion(label->rect());
    }
    // No shown label with the text counts as not whole, so a missing message fails the same check
    // as a cut one.
    return false;
}
} // namespace

TEST(StudentLinks, AnAddressTheDesktopDoesNotOpenSaysSoWherePressed)
{
    TestSession ts;
    const QString failed = QStringLiteral("Не удалось открыть ссылку в браузере.");
    Api::LessonBlock file;
    file.type = QStringLiteral("file");
    file.url = QStringLiteral("https://cdn.example/plan.pdf");
    file.fileName = QStringLiteral("План.pdf");
    // Copied before the address is removed, so the two blocks differ in nothing else.
    Api::LessonBlock noAddress = file;
    noAddress.url.reset();

    // `make` builds the widget and `button` finds the button to press in it. The casts in `button`
    // are static, so both functions of a row must name the same class.
    struct Case {
        const char *name;
        std::function<QWidget *()> make;
        std::function<QAbstractButton *(QWidget *)> button;
        bool hasAddress;
    };
    const Case cases[] = {
        {"Скачать on a lesson's file", [&] { return new FileCard(file); },
         [](QWidget *w) { return static_cast<FileCard *>(w)->downloadButton(); }, true},
        {"the shop's Открыть", [] { return new BrowserFallback(QStringLiteral("Магазин"), kShopPath); },
         [](QWidget *w) { return static_cast<BrowserFallback *>(w)->openButton(); }, true},
        {"a row of Ещё", [] { return new ClientMoreView; },
         [](QWidget *w) { return static_cast<ClientMoreView *>(w)->rows().at(1); }, true},
        {"Скачать on a file without an address", [&] { return new FileCard(noAddress); },
         [](QWidget *w) { return static_cast<FileCard *>(w)->downloadButton(); }, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The widgets are made without a parent, so the test owns them and each is gone before the
        // next case begins.
        std::unique_ptr<QWidget> widget(c.make());
        widget->resize(700, 500);
        widget->show();
        bool opens = false;
        int asked = 0;
        // The opener starts by refusing and `asked` counts how often it is reached. It refers to
        // variables of this turn of the loop, so it is taken away again at the end of the turn.
        Platform::setExternalOpener([&](const QUrl &) {
            ++asked;
            return opens;
        });
        c.button(widget.get())->click();
        // A file without an address does not reach the desktop at all, so there is no refusal to
        // report and the message must stay away.
        EXPECT_EQ(asked, c.hasAddress ? 1 : 0);
        EXPECT_EQ(showsText(widget.get(), failed), c.hasAddress) << "the desktop refused: she reads it where she pressed";
        // The same shown message is measured at each width, so it has to wrap anew after a resize.
        // settle() lets the layout run before the measuring; without an address there is no
        // message to measure.
        for (const int width : {300, 480, 700, 1280}) {
            if (!c.hasAddress)
                break;
            SCOPED_TRACE(width);
            widget->resize(width, 500);
            settle();
            EXPECT_TRUE(showsWhole(widget.get(), failed)) << "the line is cut";
        }
        // The desktop now accepts, and a second press on the same widget must remove the message
        // left by the first.
        opens = true;
        c.button(widget.get())->click();
        EXPECT_FALSE(showsText(widget.get(), failed)) << "gone once it opens";
        Platform::setExternalOpener({});
    }
}

// The shop's page says where the section opens in as many lines as its width
// needs: all of it shows in the window at its least size and on a page
// narrower than the line.
TEST(StudentLinks, TheShopPageWrapsWhereItIsNarrow)
{
    const QString where = QStringLiteral("Раздел откроется в браузере");
    TestSession ts;
    ts.session().setClientDashboard(Models::ClientDashboard{});
    ClientView window(&ts.session());
    window.resize(480, 360);
    window.show();
    window.setSection(CSection::shop);
    settle();
    ASSERT_TRUE(qobject_cast<BrowserFallback *>(window.page()));
    EXPECT_TRUE(showsWhole(window.page(), where)) << "at the window's least size";
    // Placed as the window places it: given its width, whatever it asks for.
    for (const int width : {300, 240, 200}) {
        SCOPED_TRACE(width);
        QWidget holder;
        holder.resize(width, 500);
        // Made before the holder is shown, so it appears together with it; a child added to a
        // window already on screen would have to be shown separately. The holder owns it.
        auto *page = new BrowserFallback(QStringLiteral("Магазин"), kShopPath, &holder);
        // The holder has no layout, so the page's own size hint cannot widen it: at 200 it really
        // has to wrap into 200.
        page->setGeometry(0, 0, width, 500);
        holder.show();
        settle();
        EXPECT_TRUE(showsWhole(page, where));
    }
}
