// Every section, overlay page and sheet of the staff window against the demo
// school: no push button, tool button or text field in it is drawn by the
// platform's own style, and every sheet sits on the window's sheet host (the
// one card shape over the dimmed window), never in a window of its own.
#include "Await.h"
#include "DemoProcess.h"
#include "DemoSignIn.h"
#include "DashboardWindow.h"
#include "FocusRingShown.h"
#include "NoPrefsServer.h"
#include "SheetRequests.h"
#include "WalkRecords.h"
#include "TestSession.h"
#include "WindowWalk.h"

#include "nav/UserDefaults.h"
#include "payments/LeadActionModel.h"
#include "payments/LeadActionSheet.h"
#include "payments/NyufaDetailSheet.h"
#include "payments/PaymentsView.h"
#include "robot/RobotLogic.h"
#include "ui/CardFrame.h"
#include "ui/StyledLooks.h"
#include "deals/DealClientCard.h"
#include "window/DashboardView.h"
#include "window/Overlays.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace TestSupport;
using Window::DashboardView;
using Window::Section;

namespace {

// A part of a composite Qt control the kit does not draw on its own: a spin
// box's or combo box's field, a tab bar's scroll arrows, a calendar's
// buttons, a field's clear button.
bool partOfComposite(const QWidget *w)
{
    for (const QWidget *p = w->parentWidget(); p; p = p->parentWidget())
        if (qobject_cast<const QAbstractSpinBox *>(p) || qobject_cast<const QComboBox *>(p)
            || qobject_cast<const QTabBar *>(p) || qobject_cast<const QCalendarWidget *>(p)
            || qobject_cast<const QLineEdit *>(p))
            return true;
    return false;
}

// The controls under `root` (shown or not: a hidden button shows in another
// state) that the platform's own style draws.
QStringList nativeControls(const QWidget *root)
{
    QStringList found;
    for (const QPushButton *button : root->findChildren<QPushButton *>())
        if (!Ui::hasButtonLook(button) && !partOfComposite(button))
            found << QStringLiteral("button: ") + widgetPath(button);
    for (const QToolButton *button : root->findChildren<QToolButton *>())
        if (!partOfComposite(button))
            found << QStringLiteral("tool button: ") + widgetPath(button);
    // A field without a frame shows its text on what its container paints.
    for (const QLineEdit *field : root->findChildren<QLineEdit *>())
        if (field->hasFrame() && !Ui::hasFieldLook(field) && !partOfComposite(field))
            found << QStringLiteral("field: ") + widgetPath(field);
    return found;
}

// Where a stop of the student window is, in the words of this walk.
QString studentWhere(const StudentStop &stop)
{
    switch (stop.kind) {
    case StudentStop::section: return Student::sectionSymbol(stop.page);
    case StudentStop::lessons: return QStringLiteral("a course");
    case StudentStop::lesson: return QStringLiteral("a lesson");
    case StudentStop::answerSheet: return QStringLiteral("the answer sheet");
    }
    return QString();
}

class KitLookWalk : public DemoWalkTest {
protected:
    KitLookWalk() : DemoWalkTest(QStringLiteral(LUMERA_SCREENSHOT_DIR "/kit")) {}

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(DemoWalkTest::SetUp());
        ASSERT_NO_FATAL_FAILURE(
            signInSession(ts.session(), QStringLiteral("admin@lumera.demo"), QStringLiteral("demo-admin")));
    }

    // Records the native controls of `root` (or of the window `root` is in
    // when it is a window of its own) once what it loads has arrived, and
    // saves the window's picture.
    void check(const QWidget *root, const QString &where)
    {
        waitFor(root, where);
        savePicture(root, dir, QString(where).replace(QLatin1Char(' '), QLatin1Char('-')) + QStringLiteral(".png"));
        for (const QString &control : nativeControls(root))
            note(control, where);
    }

    // The same for the buttons and fields of `root` alone, without a picture.
    void checkButtonsAndFields(const QWidget *root, const QString &where)
    {
        waitFor(root, where);
        for (const QString &control : nativeControls(root))
            if (!control.startsWith(QLatin1String("tool button")))
                note(control, where);
    }

    void waitFor(const QWidget *root, const QString &where)
    {
        if (!settle(root))
            unsettled << where + QStringLiteral(": still loading");
    }

    void note(const QString &control, const QString &where)
    {
        if (!faults.contains(control))
            faults.insert(control, where);
    }

    void expectNoNativeControls()
    {
        QStringList found = unsettled;
        for (auto it = faults.cbegin(); it != faults.cend(); ++it)
            found << it.value() + QStringLiteral(": ") + it.key();
        EXPECT_TRUE(found.isEmpty()) << found.size() << " native controls or screens still loading:\n"
                                     << found.join(QLatin1Char('\n')).toStdString();
    }

    // Each native control, with where it was first seen.
    QMap<QString, QString> faults;
    // The screens that never finished loading.
    QStringList unsettled;
};

} // namespace

TEST_F(KitLookWalk, NoControlOfTheStaffWindowIsDrawnByThePlatformStyle)
{
    Session &session = ts.session();
    WalkRecords records;
    ASSERT_NO_FATAL_FAILURE(loadWalkRecords(session, records));

    Nav::MemoryDefaults defaults;
    const auto window = shownDashboard(session, defaults, QSize(1280, 800));
    DashboardView &view = *window;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view, TestSupport::deadlineMs()));
    StaffWalk walk(view, StaffWalk::Unregistered::fail);

    walk.sections([&](Section s) { check(&view, QStringLiteral("section %1").arg(int(s))); });

    // The header's layout editor.
    view.setLayoutConfigOpen(true);
    check(&view, QStringLiteral("the header editor"));
    view.setLayoutConfigOpen(false);

    // Every tab of the robots' console.
    walk.robotTabs([&](Robot::Tab tab) { check(&view, QStringLiteral("robots tab %1").arg(Robot::tabTitle(tab))); });

    // A report under review.
    walk.reportUnderReview([&] { check(&view, QStringLiteral("a report under review")); });

    // A dialog of the inbox with its composer.
    if (!session.threads().isEmpty())
        walk.dialog(session.threads().first().id, [&] { check(&view, QStringLiteral("a dialog")); });
    else
        ADD_FAILURE() << "the demo school has no dialog";

    // A comment's thread with its reply box.
    walk.commentThread(0, [&] { check(&view, QStringLiteral("a comment thread")); });

    // The communications centre's channel page.
    walk.channels(StaffWalk::Channels::first, [&](Comms::CommsCenterView &, const Comms::CommsChannel &) {
        check(&view, QStringLiteral("a channel"));
    });

    const Models::AdminClient client = session.clients().first();
    walk.overlays(client, records, [&](Nav::Overlay overlay) {
        switch (overlay) {
        case Nav::Overlay::client: check(&view, QStringLiteral("the client card")); break;
        case Nav::Overlay::deal: {
            check(&view, QStringLiteral("a deal"));
            // The client's name stands whole on the deal page, where there is room.
            QWidget *page = view.overlayPageWidget();
            if (auto *card = page ? page->findChild<Deals::DealClientCard *>() : nullptr) {
                QAbstractButton *name = card->nameButton();
                EXPECT_FALSE(name->text().isEmpty());
                EXPECT_GE(name->width(), name->sizeHint().width()) << name->text().toStdString();
            } else {
                ADD_FAILURE() << "no client card on the deal page";
            }
            break;
        }
        case Nav::Overlay::education: check(&view, QStringLiteral("an education page")); break;
        }
    });

    StaffWalk::Sheets sheets;
    sheets.append({QStringLiteral("the payment sheet"), paymentSheet(session.payments().first())});
    if (!session.unpaid().isEmpty())
        sheets.append({QStringLiteral("the unpaid sheet"), unpaidSheet(session.unpaid().first())});
    sheets.append({QStringLiteral("the client detail sheet"), clientDetailSheet(client)});
    walk.sheets(sheets, [&](Window::SheetHost *host, const QString &name) { check(host, name); });

    // The lead task sheet and the robot status sheet of the payments page,
    // each closed by Escape.
    Payments::PaymentsView *payments = walk.payments();
    ASSERT_TRUE(payments);
    ASSERT_FALSE(session.unpaid().isEmpty());
    Payments::NyufaInfo nyufa;
    nyufa.clientName = client.displayName();
    nyufa.status = QStringLiteral("sent");
    const StaffWalk::OwnSheets own{
        {QStringLiteral("the lead task sheet"),
         [&] { payments->openLeadAction(session.unpaid().first(), Payments::LeadActionKind::task); }},
        {QStringLiteral("the robot status sheet"), [&] { payments->showNyufa(nyufa); }},
    };
    walk.ownSheets(own, StaffWalk::SheetClose::byEscape, [&](Window::SheetHost *, const QString &name) {
        EXPECT_TRUE(windowsApart(&view).isEmpty())
            << name.toStdString() << ": " << windowsApart(&view).join(QStringLiteral(", ")).toStdString();
        check(&view, name);
    });

    expectNoNativeControls();
}

// The payments page's lead task sheet and robot status sheet show on the
// window's sheet host, over the dimmed window, as every other sheet does:
// Escape, "Отмена" and "Готово" close them, and the view state follows.
TEST(PaymentsSheets, ShowOnTheWindowsSheetHost)
{
    TestSession ts;
    Nav::MemoryDefaults defaults;
    Window::DashboardOptions options;
    options.defaults = &defaults;
    options.backend = std::make_shared<NoServer>();
    DashboardView view(ts.session(), options);
    view.resize(900, 600);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view, TestSupport::deadlineMs()));
    view.setSection(Section::payments);
    auto *payments = qobject_cast<Payments::PaymentsView *>(view.sectionWidget(Section::payments));
    ASSERT_TRUE(payments);
    Window::SheetHost *host = view.sheetHost();
    const auto separate = [&view] {
        QStringList shown;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w != &view && w->isVisible())
                shown << QString::fromLatin1(w->metaObject()->className());
        return shown.join(QStringLiteral(", ")).toStdString();
    };

    Models::AdminUnpaidItem lead;
    lead.id = QStringLiteral("lead:7");
    lead.source = QStringLiteral("lead");
    lead.clientName = QStringLiteral("Мария");
    for (const bool byEscape : {true, false}) {
        SCOPED_TRACE(byEscape ? "Escape" : "Отмена");
        payments->openLeadAction(lead, Payments::LeadActionKind::task);
        waitUntilIdle();
        EXPECT_EQ(separate(), "");
        ASSERT_TRUE(host->isVisible());
        EXPECT_EQ(host->geometry(), view.rect()) << "the backdrop dims the whole window";
        ASSERT_EQ(host->content(), payments->leadSheet());
        EXPECT_TRUE(payments->leadSheet()->input()->hasFocus());
        if (byEscape)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        else
            QTest::mouseClick(payments->leadSheet()->cancelButton(), Qt::LeftButton);
        waitUntilIdle();
        EXPECT_FALSE(host->isVisible());
        EXPECT_TRUE(spinUntil([&] { return !payments->leadActions().taskTarget(); }))
            << "the lead still counts as having its sheet open";
    }

    Payments::NyufaInfo info;
    info.clientName = QStringLiteral("Мария");
    payments->showNyufa(info);
    waitUntilIdle();
    EXPECT_EQ(separate(), "");
    ASSERT_TRUE(host->isVisible());
    ASSERT_EQ(host->content(), payments->nyufaSheet());
    QPushButton *done = nullptr;
    for (QPushButton *b : payments->nyufaSheet()->findChildren<QPushButton *>())
        if (b->text() == QStringLiteral("Готово"))
            done = b;
    ASSERT_TRUE(done);
    QTest::mouseClick(done, Qt::LeftButton);
    waitUntilIdle();
    EXPECT_FALSE(host->isVisible());
    payments->showNyufa(info);
    waitUntilIdle();
    ASSERT_TRUE(host->isVisible());
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : host, Qt::Key_Escape);
    waitUntilIdle();
    EXPECT_FALSE(host->isVisible());

    // At the window's least size both fit inside it, nothing scrolls sideways.
    const QDir pictures(QStringLiteral(LUMERA_SCREENSHOT_DIR "/kit"));
    ASSERT_TRUE(pictures.mkpath(QStringLiteral(".")));
    view.resize(DashboardView::kMinimumWidth, DashboardView::kMinimumHeight);
    waitUntilIdle();
    for (const QString &name : {QStringLiteral("lead-task-sheet"), QStringLiteral("robot-status-sheet")}) {
        SCOPED_TRACE(name.toStdString());
        if (name == QLatin1String("lead-task-sheet"))
            payments->openLeadAction(lead, Payments::LeadActionKind::task);
        else
            payments->showNyufa(info);
        waitUntilIdle();
        ASSERT_TRUE(host->isVisible());
        auto *card = host->findChild<Ui::CardFrame *>();
        ASSERT_TRUE(card);
        EXPECT_TRUE(view.rect().contains(card->geometry()));
        auto *scroll = host->findChild<QScrollArea *>(QStringLiteral("sheetScroll"));
        ASSERT_TRUE(scroll);
        EXPECT_EQ(scroll->horizontalScrollBar()->maximum(), 0);
        EXPECT_LE(scroll->widget()->width(), scroll->viewport()->width());
        for (QPushButton *b : scroll->widget()->findChildren<QPushButton *>())
            EXPECT_GE(b->width(), b->minimumSizeHint().width() - 2) << b->text().toStdString() << " is cut";
        EXPECT_TRUE(view.grab().save(pictures.filePath(name + QStringLiteral("-480x360.png"))));
        view.closeSheet();
        waitUntilIdle();
    }
}

// The payments page's two own sheets keep their own size on the window's
// sheet host: the robot status sheet is a 380 × 260 panel, the lead task
// sheet 380 wide and as tall as its content; each fits the window.
TEST(PaymentsSheets, KeepTheirOwnSize)
{
    TestSession ts;
    Nav::MemoryDefaults defaults;
    Window::DashboardOptions options;
    options.defaults = &defaults;
    options.backend = std::make_shared<NoServer>();
    DashboardView view(ts.session(), options);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view, TestSupport::deadlineMs()));
    view.setSection(Section::payments);
    auto *payments = qobject_cast<Payments::PaymentsView *>(view.sectionWidget(Section::payments));
    ASSERT_TRUE(payments);
    Window::SheetHost *host = view.sheetHost();
    Models::AdminUnpaidItem lead;
    lead.id = QStringLiteral("lead:7");
    lead.source = QStringLiteral("lead");
    lead.clientName = QStringLiteral("Мария");
    Payments::NyufaInfo info;
    info.clientName = QStringLiteral("Мария");

    struct Case {
        const char *name;
        QSize window;
        bool robot;
        int height; // of the sheet's face; 0: as tall as its content
    };
    const Case cases[] = {
        {"the robot status sheet, 1024 × 700", {1024, 700}, true, 260},
        {"the robot status sheet, 480 × 360", {480, 360}, true, 260},
        {"the lead task sheet, 1024 × 700", {1024, 700}, false, 0},
        {"the lead task sheet, 480 × 360", {480, 360}, false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        view.resize(c.window);
        waitUntilIdle();
        if (c.robot)
            payments->showNyufa(info);
        else
            payments->openLeadAction(lead, Payments::LeadActionKind::task);
        waitUntilIdle();
        ASSERT_TRUE(host->isVisible());
        QWidget *sheet = host->content();
        ASSERT_TRUE(sheet);
        auto *card = host->findChild<Ui::CardFrame *>();
        ASSERT_TRUE(card);
        const QSize face = card->faceRect().toAlignedRect().size();
        EXPECT_EQ(face.width(), 380);
        EXPECT_EQ(sheet->width(), 380);
        if (c.height > 0) {
            EXPECT_EQ(face.height(), c.height);
            EXPECT_EQ(sheet->height(), c.height);
        } else {
            EXPECT_EQ(sheet->height(), sheet->sizeHint().height()) << "the sheet hugs its content";
            EXPECT_EQ(face.height(), sheet->height());
        }
        EXPECT_TRUE(view.rect().contains(card->geometry()));
        view.closeSheet();
        waitUntilIdle();
    }
}

// Every page of the student window, a lesson and the homework answer sheet:
// no push button or field in them is drawn by the platform's own style.
TEST_F(KitLookWalk, NoButtonOrFieldOfTheStudentWindowIsDrawnByThePlatformStyle)
{
    Session &session = ts.session();
    session.logout();
    ASSERT_NO_FATAL_FAILURE(signInStudent(session));
    StudentWork work;
    ASSERT_NO_FATAL_FAILURE(findStudentWork(session, CourseChoice::first, work));

    const auto window = shownStudentWindow(session, QSize(1280, 800));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get(), TestSupport::deadlineMs()));
    ASSERT_NO_FATAL_FAILURE(walkStudentWindow(*window, session, work.course, work.lesson, work.task,
                                              [&](QWidget *screen, const StudentStop &stop) {
                                                  checkButtonsAndFields(screen, studentWhere(stop));
                                              }));
    expectNoNativeControls();
}

// Tab walks a deal page: every stop is a control in sight that shows the
// ring, and the walk comes back round.
TEST_F(KitLookWalk, EveryTabStopOfADealPageShowsTheRing)
{
    Session &session = ts.session();
    WalkRecords records;
    ASSERT_NO_FATAL_FAILURE(loadWalkRecords(session, records));
    Nav::MemoryDefaults defaults;
    const auto window = shownDashboard(session, defaults, QSize(1280, 800));
    DashboardView &view = *window;
    view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view, TestSupport::deadlineMs()));
    view.setSection(Section::deals);
    view.openDeal(records.dealId);
    waitUntilIdle();
    ASSERT_TRUE(view.overlayPageWidget());
    QStringList stops;
    QWidget *first = nullptr;
    for (int i = 0; i < 40; ++i) {
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &view, Qt::Key_Tab);
        QApplication::processEvents();
        QWidget *focused = QApplication::focusWidget();
        ASSERT_TRUE(focused) << "Tab left no control focused after " << stops.join(QStringLiteral(", ")).toStdString();
        if (focused == first)
            break;
        if (!first)
            first = focused;
        const QString name = describe(focused);
        stops << name;
        EXPECT_TRUE(focused->isVisible()) << name.toStdString();
        EXPECT_TRUE(Ui::showsKeyboardFocus(focused)) << name.toStdString();
        // A text field in the kit's look marks the focus with its border.
        if (auto *field = qobject_cast<QLineEdit *>(focused); field && Ui::hasFieldLook(field))
            continue;
        EXPECT_TRUE(showsRing(&view, focused)) << name.toStdString();
    }
    EXPECT_GE(stops.size(), 4) << stops.join(QStringLiteral(", ")).toStdString();
}
