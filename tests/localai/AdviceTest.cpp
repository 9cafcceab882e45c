// The advice exchange (service task, local tool, answer posted back) and the
// sheet's and the education page's loads, against the stub server.
#include "localai/AdviceBlock.h"
#include "localai/AdviceRunner.h"
#include "localai/ClientDetailView.h"
#include "localai/ClientEducationView.h"
#include "localai/DetailModel.h"
#include "localai/EducationModel.h"

#include "Await.h"
#include "CutAnswers.h"
#include "StubServer.h"
#include "ui/SegmentedControl.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace LocalAI;
using TestSupport::spinUntil;
using TestSupport::StubReply;
using TestSupport::StubServer;

namespace {

const QByteArray kPrompt = R"({"ok":true,"system":"Ты менеджер","user":"Клиентка: Анна"})";

// A runner whose tool is a script in a temporary folder.
class ToolRunner {
public:
    // Writes the script, makes it executable and points the runner at it. The temporary folder
    // also serves as the tool's home, which keeps the user's real settings out of the test.
    explicit ToolRunner(const QByteArray &body)
    {
        m_tool = m_dir.path() + QStringLiteral("/tool.sh");
        QFile f(m_tool);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\n" + body);
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        RunnerEnvironment env;
        env.configuredPath = m_tool;
        env.home = m_dir.path();
        env.grace = std::chrono::milliseconds(200);
        // The model is given as a function, and the name it returns is later expected in the
        // posted body.
        env.model = [] { return QStringLiteral("claude-opus-5"); };
        m_runner = std::make_unique<AdviceRunner>(env);
    }
    AdviceRunner &runner() { return *m_runner; }
    // Rewrites the same file, so the path the runner knows and the execute permission stay as they
    // are, and the next start runs the new body. Call it between exchanges, not while the script
    // is running.
    void setBody(const QByteArray &body)
    {
        QFile f(m_tool);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("#!/bin/sh\n" + body);
    }

private:
    // Declared first and so destroyed last: the script's folder is still there while the runner is
    // being destroyed.
    QTemporaryDir m_dir;
    QString m_tool;
    std::unique_ptr<AdviceRunner> m_runner;
};

// Waits for the exchange to end, well or badly, and returns false if it is still running at the
// deadline. The outcome has to be read from the state afterwards.
bool finished(AdviceRunner &runner, const QString &id)
{
    return spinUntil([&] { return !runner.isRunning(id); });
}

Models::AdminClient client(const QString &id)
{
    Models::AdminClient c;
    c.id = id;
    c.firstName = QStringLiteral("Анна");
    c.lastName = QStringLiteral("Смирнова");
    c.phone = QStringLiteral("+79161234567");
    c.email = QStringLiteral("anna@example.ru");
    c.ltv = 48500;
    return c;
}

// Visibility is asked relative to the root, so this works for a widget that was never shown on
// screen: a label is left out if it, or a parent below the root, is hidden.
QStringList visibleTexts(QWidget *root)
{
    QStringList out;
    for (QLabel *l : root->findChildren<QLabel *>())
        if (l->isVisibleTo(root))
            out << l->text();
    return out;
}

} // namespace

TEST(AdviceExchange, PromptAnsweredWith201FailsSubmissionWith201Succeeds)
{
    StubServer stub;
    stub.makeCurrent();
    ToolRunner tool("echo '{\"summary\":\"ok\"}'\n");
    AdviceRunner &runner = tool.runner();

    // The same status, 201, is a failure when the task is fetched and a success when the answer is
    // posted, so the two steps cannot share one status check.
    stub.on("GET", "/api/crm/clients/c1/ai-advice/prompt", StubReply::json(kPrompt, 201));
    ASSERT_TRUE(runner.start(QStringLiteral("c1"), QStringLiteral("tk")));
    // The first exchange is still under way, so the second start for this client is refused
    // through its return value and does not wait in a queue.
    EXPECT_FALSE(runner.start(QStringLiteral("c1"), QStringLiteral("tk"))) << "one exchange at a time";
    ASSERT_TRUE(finished(runner, "c1"));
    EXPECT_EQ(runner.state("c1").error.value_or(""), QStringLiteral("Не удалось получить задание (201)"));
    // Without a task nothing may be posted: the exchange ends at its first step.
    EXPECT_TRUE(stub.requestsTo("/api/crm/clients/c1/ai-advice/local").isEmpty());

    stub.on("GET", "/api/crm/clients/c1/ai-advice/prompt", StubReply::json(kPrompt));
    stub.on("POST", "/api/crm/clients/c1/ai-advice/local",
            StubReply::json(R"({"ok":true,"summary":"Итог","model":"claude-opus-5"})", 201));
    ASSERT_TRUE(runner.start(QStringLiteral("c1"), QStringLiteral("tk")));
    ASSERT_TRUE(finished(runner, "c1"));
    const AdviceState s = runner.state("c1");
    EXPECT_FALSE(s.error) << s.error->toStdString();
    ASSERT_TRUE(s.advice);
    // The advice kept is the service's reply ("Итог"), not what the tool printed ("ok").
    EXPECT_EQ(s.advice->value("summary").toString(), QStringLiteral("Итог"));
    const auto posts = stub.requestsTo("/api/crm/clients/c1/ai-advice/local");
    // Still one post after two exchanges, since the first of them never got that far.
    ASSERT_EQ(posts.size(), 1);
    const QJsonObject body = QJsonDocument::fromJson(posts[0].body).object();
    // The script's echo ends its output with a newline, which is gone from the posted answer.
    EXPECT_EQ(body.value("answer").toString(), QStringLiteral("{\"summary\":\"ok\"}"));
    EXPECT_EQ(body.value("model").toString(), QStringLiteral("claude-opus-5"));
}

TEST(AdviceExchange, FailuresKeepTheEarlierAdvice)
{
    StubServer stub;
    stub.makeCurrent();
    ToolRunner tool("echo '{}'\n");
    AdviceRunner &runner = tool.runner();
    stub.on("GET", "/api/crm/clients/c1/ai-advice/prompt", StubReply::json(kPrompt));
    stub.on("POST", "/api/crm/clients/c1/ai-advice/local", StubReply::json(R"({"ok":true,"summary":"Первый"})"));
    // This first exchange succeeds and leaves the advice "Первый", which all the failures below
    // must keep.
    runner.start("c1", "tk");
    ASSERT_TRUE(finished(runner, "c1"));
    ASSERT_TRUE(runner.state("c1").advice);

    struct Case {
        const char *name;
        QByteArray tool;
        QByteArray submit;
        int submitStatus;
        QString error;
    };
    // The cases fail at different steps: the first two in the tool, before anything is posted, the
    // others in the service's reply. An exit code of 0 with no output still counts as a failure,
    // and a reply with status 200 is a refusal if its "ok" is false. The service's own reason,
    // where there is one, replaces the general text.
    const QList<Case> cases = {
        {"tool fails", "echo 'please login' >&2; exit 1\n", "{}", 200,
         QStringLiteral("Claude CLI завершился с ошибкой (1) — похоже, нужно выполнить вход: в терминале `claude` и "
                        "авторизоваться: please login\n")},
        {"tool silent", "exit 0\n", "{}", 200, QStringLiteral("Claude CLI вернул пустой ответ (таймаут или не выполнен вход).")},
        {"refused", "echo '{}'\n", R"({"ok":false})", 200, QStringLiteral("Разбор не прошёл проверку")},
        {"refused with a reason", "echo '{}'\n", R"({"ok":false,"error":"Нет вывода"})", 200, QStringLiteral("Нет вывода")},
        {"server error", "echo '{}'\n", "{}", 500, QStringLiteral("Сервер не принял разбор (500)")},
    };
    for (const Case &c : cases) {
        tool.setBody(c.tool);
        stub.on("POST", "/api/crm/clients/c1/ai-advice/local", StubReply::json(c.submit, c.submitStatus));
        runner.start("c1", "tk");
        ASSERT_TRUE(finished(runner, "c1")) << c.name;
        const AdviceState s = runner.state("c1");
        // The error must be this case's own, so each new exchange replaces the error of the one
        // before it.
        EXPECT_EQ(s.error.value_or(""), c.error) << c.name;
        ASSERT_TRUE(s.advice) << c.name;
        // The cases run one after another on one runner, so the earlier advice has to survive the
        // whole series and not just one failure.
        EXPECT_EQ(s.advice->value("summary").toString(), QStringLiteral("Первый")) << c.name;
    }
}

// The advice was posted and its answer lost (closed before a byte, reset,
// cut halfway): the service may have taken it, so the block says so instead
// of a failure.
TEST(AdviceExchange, ASubmissionWhoseAnswerIsLostMayHaveBeenTaken)
{
    StubServer stub;
    stub.makeCurrent();
    ToolRunner tool("echo '{}'\n");
    AdviceRunner &runner = tool.runner();
    stub.on("GET", "/api/crm/clients/c1/ai-advice/prompt", StubReply::json(kPrompt));
    for (const TestSupport::CutCase &c : TestSupport::answerCuts()) {
        // The handler runs later, during the exchange, so it takes its own copy of the cut and
        // does not refer to the loop variable.
        stub.onRaw("POST", "/api/crm/clients/c1/ai-advice/local", [cut = c.cut](const Httpd::Request &, Httpd::Responder *r) {
            TestSupport::cutAnswer(r, cut, R"({"ok":true,"summary":"Принят"})");
        });
        runner.start("c1", "tk");
        ASSERT_TRUE(finished(runner, "c1")) << c.name;
        const AdviceState s = runner.state("c1");
        // Just the beginning is compared, because what follows may differ with the way the
        // connection broke.
        EXPECT_TRUE(s.error.value_or("").startsWith(QStringLiteral("Ответ сервера не дошёл: разбор мог быть принят")))
            << c.name << ": " << s.error.value_or("").toStdString();
    }
}

TEST(AdviceExchange, RunOutlivesTheSheet)
{
    StubServer stub;
    stub.makeCurrent();
    // The pause keeps the tool running long enough for the sheet to be deleted in the middle of
    // the exchange.
    ToolRunner tool("sleep 0.5; echo '{}'\n");
    stub.on("GET", "/api/crm/clients/c1/ai-advice/prompt", StubReply::json(kPrompt));
    stub.on("POST", "/api/crm/clients/c1/ai-advice/local", StubReply::json(R"({"ok":true})"));
    stub.on("GET", "/api/crm/clients/c1/timeline", StubReply::json(R"({"items":[]})"));
    // Created on the heap so that the test can delete it at a chosen moment. The runner belongs to
    // the ToolRunner and stays alive.
    auto *sheet = new ClientDetailView(client("c1"), "tk", {}, tool.runner());
    // The advice block is looked up after the load has finished; before that the sheet may not
    // have built it.
    ASSERT_TRUE(spinUntil([&] { return !sheet->model().loading(); }));
    auto *block = sheet->findChild<AdviceBlock *>();
    ASSERT_TRUE(block);
    block->runButton()->click();
    // Checked straight after the click, with no waiting, so the button must change within the
    // click itself. This also prevents a second click during the run.
    EXPECT_FALSE(block->runButton()->isEnabled());
    EXPECT_EQ(block->runButton()->text(), QStringLiteral("Думаю…"));
    delete sheet;
    ASSERT_TRUE(finished(tool.runner(), "c1"));
    // The tool's answer is still posted after the sheet has gone, and exactly once.
    EXPECT_EQ(stub.requestsTo("/api/crm/clients/c1/ai-advice/local").size(), 1);
    // A reply with nothing but "ok" counts as advice, and the runner keeps it for the next sheet
    // opened for this client.
    EXPECT_TRUE(tool.runner().state("c1").advice);
}

TEST(AdviceBlockView, ShowsTheAdviceAndCopiesTheMessage)
{
    StubServer stub;
    stub.makeCurrent();
    ToolRunner tool("echo '{}'\n");
    stub.on("GET", "/api/crm/clients/c1/ai-advice/prompt", StubReply::json(kPrompt));
    // The empty product stands for "offer nothing now" and gives a sentence of its own under the
    // heading. The channel "email" is shown as "Почта".
    stub.on("POST", "/api/crm/clients/c1/ai-advice/local",
            StubReply::json(R"({"ok":true,"product":{},"message":{"text":"Здравствуйте!","channel":"email"}})"));
    AdviceBlock block(tool.runner(), "c1", "tk", ClientDetailView::accent());
    EXPECT_TRUE(visibleTexts(&block).contains(kAdviceHint));
    EXPECT_EQ(block.runButton()->text(), QStringLiteral("Разобрать на компе"));
    block.runButton()->click();
    ASSERT_TRUE(finished(tool.runner(), "c1"));
    // The texts are read again after the exchange, and the block is not rebuilt by the test: it
    // has to follow the runner's state by itself.
    const QStringList texts = visibleTexts(&block);
    EXPECT_FALSE(texts.contains(kAdviceHint));
    EXPECT_TRUE(texts.contains(QStringLiteral("ЧТО ПРЕДЛОЖИТЬ")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Продукт сейчас не предлагать")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Почта")));
    EXPECT_EQ(block.runButton()->text(), QStringLiteral("Пересобрать"));
    auto *copy = block.findChild<QPushButton *>(QStringLiteral("adviceCopy"));
    ASSERT_TRUE(copy);
    copy->click();
    // The clipboard must hold the message alone, without its heading or channel.
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("Здравствуйте!"));
}

TEST(DetailSheet, TimelineFailureShowsThePanelButKeepsCoursesAndChannels)
{
    StubServer stub;
    stub.makeCurrent();
    ToolRunner tool("exit 0\n");
    // The timeline alone fails; the courses and the channels have answers of their own and must be
    // shown all the same.
    stub.on("GET", "/api/crm/clients/c1/timeline", StubReply::json(R"({"message":"Ошибка"})", 500));
    stub.on("GET", "/api/crm/clients/c1/courses-summary",
            StubReply::json(R"({"items":[{"enrollmentId":"e1","courseId":"k1","courseTitle":"Роды","lessonsTotal":12,"lessonsViewed":3}]})"));
    stub.on("GET", "/api/crm/clients/c1/available-channels",
            StubReply::json(R"({"channels":[{"instance":"w1","label":"","threadId":"t1","existingThread":true}]})"));
    QString opened;
    int dismissed = 0;
    // The two callbacks record that the sheet was closed and which thread was opened, in place of
    // a real window around the sheet.
    ClientDetailView sheet(client("c1"), "tk", {[&] { ++dismissed; }, [&](const QString &t) { opened = t; }}, tool.runner());
    ASSERT_TRUE(spinUntil([&] { return !sheet.model().loading(); }));
    ASSERT_TRUE(sheet.model().error());
    auto *panel = sheet.findChild<QWidget *>(QStringLiteral("loadError"));
    ASSERT_TRUE(panel);
    EXPECT_TRUE(panel->isVisibleTo(&sheet));
    // No advice block is made when the timeline could not be loaded, so there is nothing here to
    // find, not even hidden.
    EXPECT_FALSE(sheet.findChild<AdviceBlock *>());
    auto *info = sheet.findChild<QLabel *>(QStringLiteral("coursesInfo"));
    EXPECT_EQ(info->text(), QStringLiteral("1 курс(а/ов)"));
    // The channel opens its dialog after closing the sheet.
    auto *channel = sheet.findChild<QAbstractButton *>(QStringLiteral(), Qt::FindChildrenRecursively);
    for (QAbstractButton *b : sheet.findChildren<QAbstractButton *>())
        if (b->text() == QStringLiteral("w1"))
            channel = b;
    // The lookup begins with whichever button comes first, so the label is checked again: without
    // a match the test would click some other button. The channel's label is empty, so its
    // instance name "w1" is shown instead.
    ASSERT_TRUE(channel && channel->text() == QStringLiteral("w1"));
    channel->click();
    EXPECT_EQ(dismissed, 1);
    EXPECT_EQ(opened, QStringLiteral("t1"));
}

TEST(DetailSheet, FilterWithoutEventsShowsItsHeading)
{
    StubServer stub;
    stub.makeCurrent();
    ToolRunner tool("exit 0\n");
    // A single incoming message, so the payments filter has nothing to show while the sheet as a
    // whole is not empty.
    stub.on("GET", "/api/crm/clients/c1/timeline",
            StubReply::json(R"({"items":[{"id":"e1","kind":"messageIn","at":"2026-03-05T10:00:00Z","title":"Вопрос"}]})"));
    ClientDetailView sheet(client("c1"), "tk", {}, tool.runner());
    ASSERT_TRUE(spinUntil([&] { return !sheet.model().loading(); }));
    EXPECT_TRUE(sheet.findChild<AdviceBlock *>());
    sheet.sectionPicker()->setCurrentIndex(2); // "Оплаты"
    EXPECT_EQ(sheet.findChild<QLabel *>(QStringLiteral("timelineHeading"))->text(), QStringLiteral("ОПЛАТЫ"));
    EXPECT_TRUE(sheet.findChild<QLabel *>(QStringLiteral("noEvents")));
    // The block still exists under this filter and is merely hidden, unlike the "noEvents" label,
    // which is created when needed.
    EXPECT_FALSE(sheet.findChild<AdviceBlock *>()->isVisibleTo(&sheet));
    sheet.sectionPicker()->setCurrentIndex(1);
    // Under this filter the message counts as an event again, and the label must be gone
    // altogether, not just hidden.
    EXPECT_FALSE(sheet.findChild<QLabel *>(QStringLiteral("noEvents")));
}

TEST(EducationPage, BothCallsFail)
{
    StubServer stub;
    stub.makeCurrent();
    // Sets one answer for whatever the page asks, so both of its calls fail without their paths
    // being named.
    stub.fallback([](const Httpd::Request &) { return StubReply::json("{}", 500); });
    ClientEducationView page("c1", "Анна", std::nullopt, "tk", {}, {});
    ASSERT_TRUE(spinUntil([&] { return !page.model().loading(); }));
    const QStringList texts = visibleTexts(&page);
    // A failed call looks like an empty result: the headings count 0 and the usual "none" texts
    // appear.
    EXPECT_TRUE(texts.contains(QStringLiteral("Курсы · 0")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Комментарии в уроках · 0")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Курсов нет")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Комментариев нет")));
    // Without an e-mail the label is not created at all, so code that looks it up must be ready
    // for null.
    EXPECT_FALSE(page.findChild<QLabel *>(QStringLiteral("clientEmail")));
    // Refresh has to be available again after the failures, as it is how the user can retry.
    EXPECT_TRUE(page.refreshButton()->isEnabled());
}

TEST(EducationPage, CoursesBeforeComments)
{
    StubServer stub;
    stub.makeCurrent();
    stub.on("GET", "/api/crm/clients/c1/courses-summary",
            StubReply::json(R"({"items":[{"enrollmentId":"e1","courseId":"k1","courseTitle":"Роды","lessonsTotal":12,"lessonsViewed":3}]})"));
    StubReply slow = StubReply::json(R"({"groups":[{"courseId":"k1","courseTitle":"Роды","comments":[
        {"id":"m1","text":"Спасибо!","authorIsStaff":true,"author":{"firstName":"Ольга"}},
        {"id":"m2","text":"Вопрос","author":{"email":"a@b.ru"}}]},{"courseId":"k2","comments":[]}]})");
    // The delay leaves a stretch of time in which the courses are there and the comments are not;
    // the checks up to the second wait run within it.
    slow.delayMs = 700;
    stub.on("GET", "/api/crm/clients/c1/all-comments", slow);
    int opened = 0;
    ClientEducationView page("c1", "Анна", QStringLiteral("anna@example.ru"), "tk", {}, [&] { ++opened; });
    EXPECT_TRUE(page.model().showsSpinner());
    ASSERT_TRUE(spinUntil([&] { return !page.model().courses().isEmpty(); }));
    // The courses are already shown, yet the page counts as loading until the slower call has
    // ended too.
    EXPECT_TRUE(page.model().loading());
    QStringList texts = visibleTexts(&page);
    EXPECT_TRUE(texts.contains(QStringLiteral("Курсы · 1")));
    EXPECT_TRUE(texts.contains(QStringLiteral("3 из 12 уроков")));
    // Comments still on their way look the same as none: this text stands until the answer arrives
    // and is gone afterwards.
    EXPECT_TRUE(texts.contains(QStringLiteral("Комментариев нет")));
    // Refresh stays off while one of the two calls is open, so a second load cannot overlap the
    // first.
    EXPECT_FALSE(page.refreshButton()->isEnabled());
    ASSERT_TRUE(spinUntil([&] { return !page.model().loading(); }));
    texts = visibleTexts(&page);
    // The count is the sum over the groups: two comments in k1 and none in k2 give 2.
    EXPECT_TRUE(texts.contains(QStringLiteral("Комментарии в уроках · 2")));
    EXPECT_FALSE(texts.contains(QStringLiteral("Комментариев нет")));
    // The comment by Ольга is marked as written by staff, and this word is how the page shows it.
    EXPECT_TRUE(texts.contains(QStringLiteral("команда")));
    page.nameButton()->click();
    EXPECT_EQ(opened, 1);
}
