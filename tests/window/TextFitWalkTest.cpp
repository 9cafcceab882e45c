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
#include "WindowWalk.h"

#include "nav/UserDefaults.h"
#include "payments/CardLogic.h"
#include "payments/FeedRules.h"
#include "payments/PaymentsView.h"
#include "window/DashboardView.h"
#include "window/Overlays.h"

#include <QAbstractButton>
#include <QDir>
#include <QPointer>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

using namespace TestSupport;
using Window::DashboardView;
using Window::Section;

namespace {

const QSize kSizes[] = {{480, 360}, {900, 600}, {1280, 800}};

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

class TextFitWalk : public DemoWalkTest {
protected:
    TextFitWalk() : DemoWalkTest(QStringLiteral(LUMERA_SCREENSHOT_DIR "/texts")) {}

    // Records the cut texts of `w` once what it loads has arrived (no
    // spinner turns in it any more), and saves its window's picture.
    void check(QWidget *w, const QString &name) { faults += checkScreen(w, dir, name, cutTexts); }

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
            savePicture(root, dir, sizedFile(QStringLiteral("%1-page%2").arg(name).arg(page), size));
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
    StaffWalk walk(view);

    for (int sizeIndex = 0; sizeIndex < int(std::size(kSizes)); ++sizeIndex) {
        const QSize size = kSizes[sizeIndex];
        view.resize(size);
        waitUntilIdle();
        ASSERT_EQ(view.size(), size);
        walk.sections([&](Section s) {
            check(&view, QStringLiteral("section-") + sectionCaseName(s));
            checkExpanded(&view, QStringLiteral("section-") + sectionCaseName(s));
        });

        // Every tab of the robots' console.
        walk.robotTabs([&](Robot::Tab tab) { check(&view, QStringLiteral("robots-tab-%1").arg(int(tab))); });

        // A lesson comment with its thread (one not opened before, so that
        // it is opened at this size), a report under review.
        walk.commentThread(sizeIndex, [&] {
            check(&view, QStringLiteral("comment-thread"));
            checkResized(&view, QStringLiteral("comment-thread"));
        });
        walk.reportUnderReview([&] { check(&view, QStringLiteral("report-under-review")); });

        // A dialog of the inbox with its composer, and an email dialog.
        walk.dialog(session.threads().first().id, [&] { check(&view, QStringLiteral("dialog")); });
        walk.dialog(*emailThread, [&] {
            check(&view, QStringLiteral("dialog-email"));
            checkResized(&view, QStringLiteral("dialog-email"));
        });

        // The communications centre's channel page.
        walk.channels(StaffWalk::Channels::first, [&](Comms::CommsCenterView &, const Comms::CommsChannel &) {
            check(&view, QStringLiteral("comms-channel"));
        });

        // The overlays.
        walk.overlays(*client, records, [&](Nav::Overlay overlay) {
            check(&view, QStringLiteral("overlay-") + overlayCaseName(overlay));
        });

        // The window's sheets over the longest names.
        const StaffWalk::Sheets sheets{
            {QStringLiteral("sheet-payment"), paymentSheet(*payment)},
            {QStringLiteral("sheet-payment-journey"), paymentSheet(*journeyPayment)},
            {QStringLiteral("sheet-unpaid"), unpaidSheet(*unpaid)},
            {QStringLiteral("sheet-client-detail"), clientDetailSheet(*client)},
            {QStringLiteral("sheet-robot-status"), robotStatusSheet()},
        };
        walk.sheets(sheets, [&](Window::SheetHost *host, const QString &name) {
            check(host, name);
            if (name == QLatin1String("sheet-payment"))
                checkResized(host, name);
        });

        // The payments page's own sheets: a lead's task and note, the robot's status.
        Payments::PaymentsView *payments = walk.payments();
        ASSERT_TRUE(payments);
        Payments::NyufaInfo nyufa;
        nyufa.clientName = client->displayName();
        nyufa.status = QStringLiteral("sent");
        const StaffWalk::OwnSheets own{
            {QStringLiteral("sheet-lead-task"),
             [&] { payments->openLeadAction(*lead, Payments::LeadActionKind::task); }},
            {QStringLiteral("sheet-lead-note"),
             [&] { payments->openLeadAction(*lead, Payments::LeadActionKind::note); }},
            {QStringLiteral("sheet-nyufa"), [&] { payments->showNyufa(nyufa); }},
        };
        walk.ownSheets(own, StaffWalk::SheetClose::byTheWindow,
                       [&](Window::SheetHost *host, const QString &name) { check(host, name); });
    }
    expectNoFaults();
}

TEST_F(TextFitWalk, NoTextOfTheStudentWindowIsCutMidLetter)
{
    Session &session = ts.session();
    ASSERT_NO_FATAL_FAILURE(signInStudent(session));
    StudentWork work;
    ASSERT_NO_FATAL_FAILURE(findStudentWork(session, CourseChoice::longestTitle, work));

    const auto window = shownStudentWindow(session, QSize(1280, 800));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get(), TestSupport::deadlineMs()));
    for (const QSize size : kSizes) {
        window->resize(size);
        waitUntilIdle();
        ASSERT_NO_FATAL_FAILURE(walkStudentWindow(*window, session, work.course, work.lesson, work.task,
                                                  [&](QWidget *screen, const StudentStop &stop) {
                                                      check(screen, studentStopName(stop));
                                                  }));
    }
    expectNoFaults();
}
