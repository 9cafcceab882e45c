// Every section, overlay page and sheet of the staff window, and every page
// of the student window, at 480×360, 900×600 and 1280×800 against the demo
// school, opened on its longest names: no one-line text in them is cut
// mid-letter (each one that does not fit ends in "…", the whole text in its
// tooltip). The pictures go to <build>/screenshots/texts/.
#include "Await.h"
#include "DemoProcess.h"
#include "DemoSignIn.h"
#include "DashboardWindow.h"
#include "SheetRequests.h"
#include "TestSession.h"
#include "TextFit.h"
#include "WalkRecords.h"

#include "api/LessonChats.h"
#include "api/LessonContent.h"
#include "api/StudentLearning.h"
#include "comments/CommentsInboxView.h"
#include "comms/CommsCenterView.h"
#include "comms/CommsModels.h"
#include "homework/AssignmentsView.h"
#include "nav/SectionRegistry.h"
#include "nav/UserDefaults.h"
#include "payments/CardLogic.h"
#include "payments/FeedRules.h"
#include "payments/PaymentsView.h"
#include "robot/RobotLogic.h"
#include "robot/RobotStore.h"
#include "robot/RobotView.h"
#include "student/AssignmentSheet.h"
#include "student/ClientView.h"
#include "student/HomeworkLogic.h"
#include "student/NavStack.h"
#include "ui/Spinner.h"
#include "window/DashboardView.h"
#include "window/Overlays.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QListWidget>
#include <QPointer>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

using namespace TestSupport;
using Window::DashboardView;
using Window::Section;

namespace {

const QSize kSizes[] = {{480, 360}, {900, 600}, {1280, 800}};

const char *caseName(Section s)
{
    static const char *const names[] = {"pulse",    "inbox",    "comms",    "individual",  "comments", "sales",
                                        "deals",    "payments", "learning", "assignments", "courses",  "clients",
                                        "funnel",   "robots",   "atlas",    "more"};
    return names[static_cast<int>(s)];
}

// The record of `list` whose `length` is the greatest (the first of them).
template <typename T, typename F>
std::optional<T> longest(const QList<T> &list, F length)
{
    std::optional<T> best;
    qsizetype most = -1;
    for (const T &item : list)
        if (const qsizetype n = length(item); n > most) {
            most = n;
            best = item;
        }
    return best;
}

class TextFitWalk : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.mkpath(QStringLiteral("."))) << dir.path().toStdString();
        ASSERT_NO_FATAL_FAILURE(startDemo(demo));
    }

    QString token() { return ts.session().token().value_or(QString()); }

    // Records the cut texts of `w` once what it loads has arrived (no
    // spinner turns in it any more), and saves its window's picture.
    void check(QWidget *w, const QString &name)
    {
        waitUntilIdle();
        const auto loading = [w] {
            for (const Ui::Spinner *spinner : w->findChildren<Ui::Spinner *>())
                if (spinner->isVisible() && spinner->isAnimating())
                    return true;
            return false;
        };
        if (!spinUntil([&] { return !loading(); }))
            faults << QStringLiteral("%1: still loading").arg(name);
        waitUntilIdle();
        const QSize size = w->window()->size();
        const QString file = QStringLiteral("%1-%2x%3.png").arg(name).arg(size.width()).arg(size.height());
        EXPECT_TRUE(w->window()->grab().save(dir.filePath(file))) << file.toStdString();
        for (const QString &fault : cutTexts(w))
            faults << QStringLiteral("%1 at %2×%3: %4").arg(name).arg(size.width()).arg(size.height()).arg(fault);
    }

    // Opens each "Подробнее" of `root` in turn (a card's details), checks
    // the screen with it open, and closes it again.
    void checkExpanded(QWidget *root, const QString &name)
    {
        for (QAbstractButton *button : root->findChildren<QAbstractButton *>()) {
            if (!button->isVisible() || !button->text().startsWith(QStringLiteral("Подробнее")))
                continue;
            button->click();
            check(root, name + QStringLiteral("-expanded"));
            savePages(root, name + QStringLiteral("-expanded"));
            button->click();
            waitUntilIdle();
        }
        for (QWidget *toggle : root->findChildren<QWidget *>(QStringLiteral("expandToggle"))) {
            if (!toggle->isVisible())
                continue;
            QTest::mouseClick(toggle, Qt::LeftButton);
            check(root, name + QStringLiteral("-card-expanded"));
            break;
        }
    }

    // Pictures of what the tallest page of `root` shows as it is scrolled
    // down, a page at a time (the cut texts of all of it are checked at once).
    void savePages(QWidget *root, const QString &name)
    {
        QAbstractScrollArea *tallest = nullptr;
        for (QAbstractScrollArea *area : root->findChildren<QAbstractScrollArea *>())
            if (area->isVisible() && (!tallest || area->verticalScrollBar()->maximum() > tallest->verticalScrollBar()->maximum()))
                tallest = area;
        if (!tallest || tallest->verticalScrollBar()->maximum() <= 0)
            return;
        QScrollBar *bar = tallest->verticalScrollBar();
        const QSize size = root->window()->size();
        for (int page = 2; page <= 4 && bar->value() < bar->maximum(); ++page) {
            bar->setValue(bar->value() + bar->pageStep());
            waitUntilIdle();
            const QString file = QStringLiteral("%1-page%2-%3x%4.png").arg(name).arg(page).arg(size.width()).arg(size.height());
            EXPECT_TRUE(root->window()->grab().save(dir.filePath(file))) << file.toStdString();
        }
        bar->setValue(0);
        waitUntilIdle();
    }

    // The window resized a little and back with `root` on screen: every
    // label that showed a text still shows one.
    void checkResized(QWidget *root, const QString &name)
    {
        QList<std::pair<QPointer<QLabel>, QString>> shown;
        for (QLabel *label : root->findChildren<QLabel *>())
            if (label->isVisible() && !label->text().isEmpty())
                shown.append({label, label->text()});
        QWidget *window = root->window();
        const QSize size = window->size();
        window->resize(size + QSize(40, 0));
        waitUntilIdle();
        window->resize(size);
        waitUntilIdle();
        for (const auto &[label, text] : shown)
            if (label && label->isVisible() && label->text().isEmpty())
                faults << QStringLiteral("%1 at %2×%3: text gone after a resize: %4 «%5»")
                              .arg(name).arg(size.width()).arg(size.height()).arg(textFitPath(label, root), text);
        check(root, name + QStringLiteral("-resized"));
    }

    void expectNoFaults()
    {
        EXPECT_TRUE(faults.isEmpty()) << faults.size() << " cut texts:\n" << faults.join(QLatin1Char('\n')).toStdString();
    }

    QDir dir{QStringLiteral(LUMERA_SCREENSHOT_DIR "/texts")};
    TestSession ts;
    DemoProcess demo;
    QStringList faults;
};

} // namespace

TEST_F(TextFitWalk, NoTextOfTheStaffWindowIsCutMidLetter)
{
    ASSERT_NO_FATAL_FAILURE(
        signInSession(ts.session(), QStringLiteral("admin@lumera.demo"), QStringLiteral("demo-admin")));
    Session &session = ts.session();
    WalkRecords records;
    ASSERT_NO_FATAL_FAILURE(loadWalkRecords(session, records));

    // The longest names of the school.
    const auto payment = longest(session.payments(), [](const Models::AdminPayment &p) {
        return p.courseTitle.value_or(QString()).size() + p.clientName.size();
    });
    const auto client = longest(session.clients(), [](const Models::AdminClient &c) { return c.displayName().size(); });
    QList<Models::AdminUnpaidItem> leads;
    for (const auto &item : session.unpaid())
        if (item.source == QLatin1String("lead"))
            leads << item;
    const auto lead = longest(leads, [](const Models::AdminUnpaidItem &u) {
        return u.product.value_or(QString()).size() + u.clientName.size();
    });
    const auto unpaid = longest(session.unpaid(), [](const Models::AdminUnpaidItem &u) {
        return u.product.value_or(QString()).size() + u.clientName.size();
    });
    // A payment of a client with a journey through unpaid items (its sheet shows the path and the robots).
    QList<Models::AdminPayment> withJourney;
    for (const auto &p : session.payments())
        if (p.clientId && !Payments::journeyFor(session.unpaid(), p.clientId).isEmpty())
            withJourney << p;
    const auto journeyPayment = longest(withJourney, [](const Models::AdminPayment &p) {
        return p.courseTitle.value_or(QString()).size() + p.clientName.size();
    });
    ASSERT_TRUE(payment && client && lead && unpaid && journeyPayment);

    Nav::MemoryDefaults defaults;
    const auto window = shownDashboard(session, defaults, QSize(1280, 800));
    DashboardView &view = *window;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view, TestSupport::deadlineMs()));
    view.setSection(Section::inbox);
    ASSERT_TRUE(spinUntil([&] { return !session.threads().isEmpty(); }));
    std::optional<QString> emailThread;
    for (const auto &thread : session.threads())
        if (thread.channel == Models::AdminChatChannel::email && !emailThread)
            emailThread = thread.id;
    ASSERT_TRUE(emailThread) << "the demo school has no email dialog";
    const Nav::SectionRegistry &registry = Nav::SectionRegistry::shared();

    for (int sizeIndex = 0; sizeIndex < int(std::size(kSizes)); ++sizeIndex) {
        const QSize size = kSizes[sizeIndex];
        view.resize(size);
        waitUntilIdle();
        ASSERT_EQ(view.size(), size);
        for (Section s : Window::allSections) {
            view.setSection(s);
            if (!registry.hasSection(s))
                continue;
            check(&view, QStringLiteral("section-%1").arg(QLatin1String(caseName(s))));
            checkExpanded(&view, QStringLiteral("section-%1").arg(QLatin1String(caseName(s))));
        }

        // Every tab of the robots' console.
        view.setSection(Section::robots);
        if (auto *robots = qobject_cast<Robot::RobotView *>(view.sectionWidget(Section::robots))) {
            for (Robot::Tab tab : Robot::allTabs) {
                robots->store().setTab(tab);
                check(&view, QStringLiteral("robots-tab-%1").arg(int(tab)));
            }
            robots->store().setTab(Robot::allTabs[0]);
        }

        // A lesson comment with its thread, a report under review.
        view.setSection(Section::comments);
        if (auto *comments = qobject_cast<Comments::CommentsInboxView *>(view.sectionWidget(Section::comments))) {
            EXPECT_TRUE(spinUntil([&] { return !comments->filtered().isEmpty(); }));
            // A comment not opened before, so that it is opened at this size.
            if (comments->filtered().size() > sizeIndex) {
                comments->setSelectedId(comments->filtered().at(sizeIndex).id);
                check(&view, QStringLiteral("comment-thread"));
                checkResized(&view, QStringLiteral("comment-thread"));
            }
        }
        view.setSection(Section::assignments);
        if (auto *review = qobject_cast<Homework::AdminAssignmentsReviewView *>(view.sectionWidget(Section::assignments))) {
            EXPECT_TRUE(spinUntil([&] { return !review->loading() && !review->filtered().isEmpty(); }));
            if (!review->filtered().isEmpty()) {
                review->select(review->filtered().first().id);
                check(&view, QStringLiteral("report-under-review"));
            }
        }

        // A dialog of the inbox with its composer, and an email dialog.
        view.setSection(Section::inbox);
        view.navigator().openThread(session.threads().first().id);
        check(&view, QStringLiteral("dialog"));
        view.navigator().openThread(*emailThread);
        check(&view, QStringLiteral("dialog-email"));
        checkResized(&view, QStringLiteral("dialog-email"));

        // The communications centre's channel page.
        view.setSection(Section::comms);
        if (auto *comms = qobject_cast<Comms::CommsCenterView *>(view.sectionWidget(Section::comms))) {
            EXPECT_TRUE(spinUntil([&] { return comms->model().data().has_value(); }));
            if (comms->model().data() && !comms->model().data()->channels.isEmpty()) {
                comms->model().openChannel(comms->model().data()->channels.first());
                check(&view, QStringLiteral("comms-channel"));
                comms->model().back();
            }
        }

        // The overlays.
        view.setSection(Section::clients);
        if (registry.hasOverlay(Nav::Overlay::client)) {
            view.openClient(*client);
            check(&view, QStringLiteral("overlay-client"));
            view.back();
        }
        if (registry.hasOverlay(Nav::Overlay::deal)) {
            view.setSection(Section::deals);
            view.openDeal(records.dealId);
            check(&view, QStringLiteral("overlay-deal"));
            view.back();
        }
        if (registry.hasOverlay(Nav::Overlay::education)) {
            view.setSection(Section::learning);
            view.openEducation(records.student);
            check(&view, QStringLiteral("overlay-education"));
            view.back();
        }

        // The window's sheets over the longest names.
        view.setSection(Section::payments);
        QList<std::pair<QString, Nav::SheetRequest>> sheets;
        sheets.append({QStringLiteral("sheet-payment"), paymentSheet(*payment)});
        sheets.append({QStringLiteral("sheet-payment-journey"), paymentSheet(*journeyPayment)});
        sheets.append({QStringLiteral("sheet-unpaid"), unpaidSheet(*unpaid)});
        sheets.append({QStringLiteral("sheet-client-detail"), clientDetailSheet(*client)});
        {
            Nav::SheetRequest r;
            r.kind = Nav::Sheet::robotStatus;
            r.robot = Nav::RobotStatusItem{QStringLiteral("nyufa"), QStringLiteral("Нюфа")};
            r.id = QStringLiteral("nyufa");
            sheets.append({QStringLiteral("sheet-robot-status"), r});
        }
        for (const auto &[name, request] : sheets) {
            if (!registry.hasSheet(request.kind))
                continue;
            view.showSheet(request);
            waitUntilIdle();
            ASSERT_TRUE(view.sheetHost()->isVisible()) << name.toStdString();
            check(view.sheetHost(), name);
            if (name == QLatin1String("sheet-payment"))
                checkResized(view.sheetHost(), name);
            view.closeSheet();
            waitUntilIdle();
        }

        // The payments page's own sheets: a lead's task and note, the robot's status.
        auto *payments = qobject_cast<Payments::PaymentsView *>(view.sectionWidget(Section::payments));
        ASSERT_TRUE(payments);
        for (const auto kind : {Payments::LeadActionKind::task, Payments::LeadActionKind::note}) {
            payments->openLeadAction(*lead, kind);
            waitUntilIdle();
            ASSERT_TRUE(view.sheetHost()->isVisible());
            check(view.sheetHost(), kind == Payments::LeadActionKind::task ? QStringLiteral("sheet-lead-task")
                                                                           : QStringLiteral("sheet-lead-note"));
            view.closeSheet();
            waitUntilIdle();
        }
        Payments::NyufaInfo nyufa;
        nyufa.clientName = client->displayName();
        nyufa.status = QStringLiteral("sent");
        payments->showNyufa(nyufa);
        waitUntilIdle();
        check(view.sheetHost(), QStringLiteral("sheet-nyufa"));
        view.closeSheet();
        waitUntilIdle();
    }
    expectNoFaults();
}

TEST_F(TextFitWalk, NoTextOfTheStudentWindowIsCutMidLetter)
{
    ASSERT_NO_FATAL_FAILURE(
        signInSession(ts.session(), QStringLiteral("student@lumera.demo"), QStringLiteral("demo-student")));
    Session &session = ts.session();
    ASSERT_TRUE(await(session.loadClientDashboard()).ok());
    ASSERT_TRUE(spinUntil([&] { return !session.clientCourses().isEmpty(); }));

    std::optional<Models::AssignmentTask> task;
    std::optional<Models::ClientCourse> course;
    std::optional<Models::ClientLesson> lesson;
    for (const auto &c : session.clientCourses()) {
        const auto lessons = await(Api::courseLessons(c.id, token()));
        ASSERT_TRUE(lessons.ok());
        for (const auto &l : *lessons.value) {
            if (!course || c.title.size() > course->title.size()) {
                course = c;
                lesson = l;
            }
            if (task)
                continue;
            const auto links = await(AssignmentsApi::lessonTasks(l.id, token()));
            ASSERT_TRUE(links.ok());
            const QList<Models::AssignmentTask> tasks = Student::Homework::cardTasks(*links.value);
            if (!tasks.isEmpty())
                task = tasks.first();
        }
    }
    ASSERT_TRUE(course && lesson && task);

    Student::ClientView window(&session);
    window.resize(1280, 800);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, TestSupport::deadlineMs()));
    for (const QSize size : kSizes) {
        window.resize(size);
        waitUntilIdle();
        for (Student::CSection s : Student::allSections()) {
            window.setSection(s);
            check(&window, QStringLiteral("student-%1").arg(Student::sectionSymbol(s).section(QLatin1Char('.'), 0, 0)));
        }
        window.setSection(Student::CSection::courses);
        ASSERT_TRUE(window.stack());
        window.stack()->openCourse(*course);
        check(&window, QStringLiteral("student-lessons"));
        window.stack()->openLesson(*lesson, token(), session.userId());
        check(&window, QStringLiteral("student-lesson"));

        auto *sheet = new Student::AssignmentSheet(*task, token(), {}, &window);
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        sheet->open();
        waitUntilIdle();
        check(sheet, QStringLiteral("student-answer-sheet"));
        sheet->close();
        waitUntilIdle();
    }
    expectNoFaults();
}
