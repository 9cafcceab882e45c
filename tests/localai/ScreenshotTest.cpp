// The client detail sheet with the local advice shown (the demo school and
// its stand-in tool), and the client education page, at 1440×900.
// Pictures go to <build>/screenshots/.
#include "DemoSignIn.h"
#include "localai/AdviceBlock.h"
#include "localai/AdviceRunner.h"
#include "localai/ClientDetailView.h"
#include "localai/ClientEducationView.h"
#include "localai/DetailModel.h"
#include "localai/EducationModel.h"

#include "Await.h"
#include "DemoProcess.h"
#include "api/Auth.h"
#include "api/Crm.h"
#include "api/CrmActions.h"
#include "api/Learning.h"
#include "ui/Theme.h"

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace LocalAI;
using namespace TestSupport;

namespace {

// A fixture that runs against the demo process with a signed-in session and a chosen client ready
// before the test body. A fatal failure in SetUp keeps the body from running, so the tests may
// dereference client without checking it again.
class LocalAIScreens : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = QDir(QStringLiteral(LUMERA_SCREENSHOT_DIR));
        // Creates the directory itself along with missing parents, and also succeeds when it
        // already exists.
        ASSERT_TRUE(dir.mkpath(QStringLiteral(".")));
        // A fatal assertion inside a helper returns from that helper alone. This wrapper makes
        // SetUp stop too, instead of going on with an empty token.
        ASSERT_NO_FATAL_FAILURE(startSignedIn(demo, token));
        auto clients = await(Api::clients(token));
        ASSERT_TRUE(clients.ok());
        // A client the service has an advice task for, with courses and comments.
        for (const Models::AdminClient &c : *clients.value) {
            // The prompt is requested just to learn whether there is one. A client without it is
            // skipped here and so cannot become the fallback either.
            if (!await(Api::advicePrompt(c.id, token)).ok())
                continue;
            auto courses = await(Api::courses(c.id, token));
            auto comments = await(Api::clientAllComments(c.id, token));
            // The first client with a prompt, courses and comments ends the search.
            if (courses.ok() && !courses.value->isEmpty() && comments.ok() && !comments.value->isEmpty()) {
                client = c;
                break;
            }
            // A client with courses but no comments is remembered. Later ones overwrite it, so the
            // last such client is kept.
            if (!client && courses.ok() && !courses.value->isEmpty())
                fallback = c;
        }
        if (!client)
            client = fallback;
        ASSERT_TRUE(client) << "no demo client with courses";
    }

    // The page drawn on a 1440×900 window, a sheet centred over a dimmed one.
    void save(const QString &name, QWidget *widget, bool sheet)
    {
        // The canvas has a fixed size, so the picture's dimensions do not depend on the screen or
        // on the window the widget got.
        QPixmap canvas(1440, 900);
        canvas.fill(Ui::Theme::windowBackground());
        QPainter p(&canvas);
        if (sheet) {
            // Black at alpha 90 of 255 darkens the background by about a third, and the sheet is
            // then drawn over it undimmed.
            p.fillRect(canvas.rect(), QColor(0, 0, 0, 90));
            const QSize size(620, 820);
            widget->resize(size);
            settle();
            // Centring a 620×820 sheet puts its corner at (410, 40).
            p.drawPixmap((1440 - size.width()) / 2, (900 - size.height()) / 2, widget->grab());
        } else {
            widget->resize(1440, 900);
            // The resize has to be worked through by the layouts before the grab, or the picture
            // could show stale geometry.
            settle();
            p.drawPixmap(0, 0, widget->grab());
        }
        // Painting is finished before the pixmap is read for saving.
        p.end();
        const QString path = dir.filePath(name + QStringLiteral(".png"));
        EXPECT_TRUE(canvas.save(path)) << path.toStdString();
    }
    void settle()
    {
        // Handling one event may post others, such as a layout request followed by a repaint, so
        // several passes are made. This does not wait for timers or replies that come later.
        for (int i = 0; i < 6; ++i)
            QApplication::processEvents();
    }

    QDir dir;
    DemoProcess demo;
    QString token;
    std::optional<Models::AdminClient> client;
    std::optional<Models::AdminClient> fallback;
};

} // namespace

TEST_F(LocalAIScreens, DetailSheetWithAdvice)
{
    RunnerEnvironment env;
    env.configuredPath = QStringLiteral(LUMERA_SOURCE_DIR "/demo/local-ai.sh");
    env.model = [] { return QStringLiteral("claude-opus-5"); };
    // Declared before the sheet, the runner is destroyed after it.
    AdviceRunner runner(env);
    ClientDetailView sheet(*client, token, {}, runner);
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet, TestSupport::deadlineMs()));
    // The end of loading does not say whether it succeeded, so the error is checked separately.
    ASSERT_TRUE(spinUntil([&] { return !sheet.model().loading(); }));
    ASSERT_FALSE(sheet.model().error()) << sheet.model().error()->toStdString();
    save(QStringLiteral("localai-detail-idle"), &sheet, true);
    auto *block = sheet.findChild<AdviceBlock *>();
    ASSERT_TRUE(block);
    block->runButton()->click();
    // A run that fails stops running as well. Success is judged by the advice in the state below,
    // and the stored error is printed if there is none.
    ASSERT_TRUE(spinUntil([&] { return !runner.isRunning(client->id); }));
    const AdviceState s = runner.state(client->id);
    ASSERT_TRUE(s.advice) << s.error.value_or(QString()).toStdString();
    EXPECT_TRUE(s.advice->value("summary").isString());
    save(QStringLiteral("localai-detail-advice"), &sheet, true);
}

TEST_F(LocalAIScreens, EducationPage)
{
    // The page opens from the learning list, with a platform student.
    auto students = await(Api::learningStudents(token));
    ASSERT_TRUE(students.ok()) << students.errorText.toStdString();
    std::optional<Models::LearningStudent> student;
    for (const Models::LearningStudent &s : *students.value) {
        auto comments = await(Api::clientAllComments(s.id, token));
        // The first student with at least one course and one comment is taken.
        if (s.coursesCount > 0 && comments.ok() && !comments.value->isEmpty()) {
            student = s;
            break;
        }
    }
    ASSERT_TRUE(student) << "no demo student with lesson comments";
    ClientEducationView page(student->id, student->name, student->email, token, {}, {});
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page, TestSupport::deadlineMs()));
    ASSERT_TRUE(spinUntil([&] { return !page.model().loading(); }));
    // A non-fatal check, so the picture is still saved for inspection when the course list is
    // empty.
    EXPECT_FALSE(page.model().courses().isEmpty());
    save(QStringLiteral("localai-education"), &page, false);
}
