// Renders the main window at 1440×900 with every section and with each kind
// of page above it, and saves the pictures under <build>/screenshots/.
#include "Await.h"
#include "DashboardShots.h"
#include "DashboardWindow.h"
#include "TestSession.h"
#include "window/DashboardView.h"
#include "window/HeaderLayoutEditor.h"
#include "window/Overlays.h"
#include "ui/RefreshControl.h"

#include <QDir>
#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

using namespace Window;
using namespace TestSupport;

namespace {

// Puts the dashboard view into one state after another and saves a picture of it. The fixture
// shows the window, waits until it is exposed and lets it settle; a test then opens a section,
// page, sheet or mode, saves a shot under its own name and closes what it opened, so that it does
// not show in the next picture. Assertions mostly guard the steps that the pictures depend on.
const char *caseName(Section s)
{
    // Indexed by the integer value of the section, so the names stand in the order of the enum's
    // cases, and a new case needs its name at the same place.
    static const char *const names[] = {"pulse",   "inbox",       "comms",   "individual", "comments", "sales",
                                        "deals",   "payments",    "learning", "assignments", "courses",  "clients",
                                        "funnel",  "robots",      "atlas",   "more"};
    return names[static_cast<int>(s)];
}

class Screenshots : public ::testing::Test, protected DashboardShots {
protected:
    void SetUp() override
    {
        // A fatal assertion returns only from the function it stands in; the wrapper makes SetUp
        // stop as well.
        ASSERT_NO_FATAL_FAILURE(showDashboard(QStringLiteral(LUMERA_SCREENSHOT_DIR)));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get(), TestSupport::deadlineMs()));
        settle();
    }
};

} // namespace

TEST_F(Screenshots, EverySection)
{
    int n = 0;
    for (Section s : allSections) {
        view->setSection(s);
        // Two digits keep the files in section order when sorted by name: 9 becomes 09 and comes
        // before 10.
        save(QStringLiteral("section-%1-%2").arg(n++, 2, 10, QLatin1Char('0')).arg(QLatin1String(caseName(s))),
             shot());
        EXPECT_NE(view->sectionWidget(s), nullptr);
    }
}

TEST_F(Screenshots, OverlayPagesSheetsPaletteBanner)
{
    Models::AdminClient c;
    c.id = QStringLiteral("c1");
    c.firstName = QStringLiteral("Мария");
    c.lastName = QStringLiteral("Соколова");
    view->openClient(c);
    save(QStringLiteral("overlay-client-card"), shot());

    view->clientOpenDeal(QStringLiteral("Сделка № 2024-118"));
    save(QStringLiteral("overlay-deal-page"), shot());
    // The deal was opened from the client card, so the pages are closed in reverse order, the deal
    // first.
    view->dealBack();
    view->clientBack();

    Models::LearningStudent student;
    student.id = QStringLiteral("s1");
    student.name = QStringLiteral("Ольга Петрова");
    view->setSection(Section::learning);
    view->openEducation(student);
    save(QStringLiteral("overlay-education-page"), shot());
    view->educationBack();

    Models::AdminPayment payment;
    payment.id = QStringLiteral("p1");
    payment.clientName = QStringLiteral("Екатерина Смирнова");
    payment.currency = QStringLiteral("RUB");
    payment.amount = 12900;
    payment.courseTitle = QStringLiteral("Курс «Спокойные роды»");
    view->setSection(Section::payments);
    view->showPayment(payment);
    save(QStringLiteral("sheet-payment"), shot());
    // Signals are public functions in Qt, so the test can raise the host's close request itself,
    // without a click.
    emit view->sheetHost()->closeRequested();

    view->togglePalette();
    save(QStringLiteral("palette-open"), shot());
    view->togglePalette();

    session.setError(QStringLiteral("Ошибка сервера (502)"));
    save(QStringLiteral("error-banner"), shot());
    session.setError(std::nullopt);
}

TEST_F(Screenshots, CompactSidebarEditModeAndEditor)
{
    view->collapseSidebar(false);
    // The compact flag is waited for, not assumed right after the call, so the picture shows the
    // narrow sidebar.
    ASSERT_TRUE(spinUntil([&] { return view->sidebar() && view->sidebarState().compact; }));
    view->setHeaderEditMode(true);
    save(QStringLiteral("compact-sidebar-edit-mode"), shot());
    view->setHeaderEditMode(false);
    view->expandSidebar(false);
    ASSERT_TRUE(spinUntil([&] { return !view->sidebarState().compact; }));

    view->setLayoutConfigOpen(true);
    settle();
    HeaderLayoutEditor *editor = view->layoutEditor();
    ASSERT_NE(editor, nullptr);
    // The popover is its own window: draw it into the window's picture where it stands.
    QPixmap composed = shot();
    {
        // The block ends the painter before the pixmap is passed on to be saved.
        QPainter p(&composed);
        // A top-level window's pos() is in screen coordinates: with the view at (100, 50) and the
        // editor at (300, 200), it is drawn at (200, 150).
        p.drawPixmap(view->mapFromGlobal(editor->pos()), editor->grab());
    }
    save(QStringLiteral("header-buttons-editor"), composed);
    editor->hide();

    // An age of 125 seconds, just over two minutes.
    session.setLastUpdatedAt(QDateTime::currentDateTimeUtc().addSecs(-125));
    Ui::RefreshControl *refresh = view->makeRefreshControl(nullptr);
    refresh->setAttribute(Qt::WA_DeleteOnClose);
    refresh->resize(refresh->sizeHint() + QSize(24, 12));
    save(QStringLiteral("refresh-line"), refresh->grab());
    // Without a parent, and never closed here, the control has no one else to delete it.
    delete refresh;
}
