// The AI review card against a stub school and a scripted stand-in of the
// outside AI service: the run and its guards, the failed loads, the save into
// the client card, the history; screenshots of the card.
#include "Await.h"
#include "CutAnswers.h"
#include "StubServer.h"
#include "api/WriteCheck.h"
#include "TestSession.h"
#include "base/Config.h"
#include "base/Launch.h"
#include "insights/AIReviewCardModel.h"
#include "insights/AIReviewHistoryStore.h"
#include "insights/AIReviewHistoryView.h"
#include "insights/AIReviewResultView.h"
#include "insights/ClientAIReviewCard.h"
#include "insights/DeepSeek.h"
#include "platform/SecretStore.h"
#include "ui/Theme.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace Insights;
using namespace TestSupport;

namespace {

// Drives the review model, and later its widgets, with two local HTTP stubs: one plays the school,
// the other the AI service. A run reads the client's data from the school stub, posts it to the AI
// stub and stores the parsed review in an on-disk history; a save posts the shown review as a
// comment on the client. The fixture gives each test a temporary data directory and an in-memory
// key store. Tests replace a stub's reply between steps, and a reply stays in force until it is
// replaced.
const QByteArray kChat = "/chat/completions";
const QByteArray kMessages = "/api/external-messages";
const QByteArray kBundle = "/api/crm/clients/c1";
const QByteArray kPayments = "/api/crm/clients/c1/payments";
const QByteArray kComments = "/api/crm/clients/c1/comments";

// Builds a complete successful answer of the AI service; tests vary the summary to tell one review
// from another. The second red flag holds markup on purpose, so that a later test can check it
// reaches the comment unchanged.
QByteArray review(const QString &summary)
{
    const QJsonObject r{{"summary", summary},
                        {"confidence", "средняя"},
                        {"profile", QJsonObject{{"age", "34"}, {"city", "Казань"}, {"diagnoses", QJsonArray{"гипотиреоз"}},
                                                {"fertilityGoal", "вторая беременность"}}},
                        {"facts", QJsonArray{QJsonObject{{"claim", "Сдала анализы"},
                                                         {"quote", "ТТГ 4.8, врач сказал пересдать"},
                                                         {"source", "переписка 01.03.2026"}}}},
                        {"labs", QJsonArray{QJsonObject{{"name", "ТТГ"}, {"value", "4.8"}, {"unit", "мЕд/л"},
                                                        {"reference", "до 4.0"}, {"note", "выше референса"}}}},
                        {"redFlags", QJsonArray{"ТТГ выше референса", "<b>не жирный</b>"}},
                        {"openQuestions", QJsonArray{"Принимает ли L-тироксин?"}},
                        {"nextSteps", QJsonArray{"Предложить консультацию эндокринолога"}},
                        {"detailed", "Подробности"}};
    // The review is JSON inside JSON: the inner object is serialized to text and carried as the
    // string "content", so the code under test has to parse twice.
    const QJsonObject root{
        {"model", "deepseek-chat"},
        {"choices", QJsonArray{QJsonObject{
                        {"message", QJsonObject{{"content", QString::fromUtf8(QJsonDocument(r).toJson())}}}}}}};
    return QJsonDocument(root).toJson();
}

class ReviewCard : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_data.isValid());
        m_oldData = qgetenv("XDG_DATA_HOME");
        // The data home is redirected before the history directory is asked for and cleared, so
        // that the removal is aimed at the test's own directory.
        qputenv("XDG_DATA_HOME", m_data.path().toUtf8());
        QDir(AIReviewHistoryStore::directory()).removeRecursively();
        // With the environment variable gone, whether a key exists depends on the memory store,
        // which tests can empty.
        qunsetenv(DeepSeekKeyStore::kEnvironment);
        // The current configuration is copied and put back with one field changed, so the other
        // settings stay as they were.
        Lumera::Config c = Lumera::Config::instance();
        c.deepSeekBaseURL = m_ai.baseUrl();
        Lumera::Config::set(c);
        m_keys = std::make_shared<Platform::MemorySecretStore>();
        m_keys->items.insert("api_key", "sk-test");
        // The fixture keeps its own pointer to the same store, so a test can change or read the
        // keys behind the model's back.
        DeepSeekKeyStore::setStore(m_keys);
        stub().on("GET", kMessages,
                  StubReply::json(R"({"messages":[{"createdAt":"2026-03-01T09:00:00Z","direction":"inbound",
                      "channel":"whatsapp","content":"ТТГ 4.8, врач сказал пересдать"}]})"));
        stub().on("GET", kBundle, StubReply::json(R"({"firstName":"Анна","lastName":"Петрова"})"));
        // These are the defaults of a run that succeeds: one message, a client with both names,
        // and a valid review. A test overrides just the reply it is about.
        m_ai.on("POST", kChat, StubReply::json(review("Анна, 34 года, готовится ко второй беременности.")));
        m_client.id = "c1";
        m_client.firstName = "Анна";
    }
    void TearDown() override
    {
        // The key store is process-wide, so the fixture's store is taken out before the next test.
        DeepSeekKeyStore::setStore(nullptr);
        qputenv("XDG_DATA_HOME", m_oldData);
    }

    StubServer &stub() { return m_ts.stub(); }
    // Each call is like opening the card anew: a fresh model on the same client and session, which
    // picks up the history left on disk by earlier models of the test. The instructions source is
    // replaced before start().
    std::unique_ptr<AIReviewCardModel> model()
    {
        auto m = std::make_unique<AIReviewCardModel>(m_client, m_ts.session());
        m->setInstructionsSource([] { return QString(); });
        m->start();
        return m;
    }

    TestSession m_ts;
    StubServer m_ai;
    QTemporaryDir m_data;
    // The value of XDG_DATA_HOME from before the test, put back in TearDown.
    QByteArray m_oldData;
    std::shared_ptr<Platform::MemorySecretStore> m_keys;
    // Has a first name but no last name; the last name can reach a review only through the client
    // read from the school.
    Models::AdminClient m_client;
};

} // namespace

// A good run followed by a failed one on the same model: the failure adds an error text and leaves
// the earlier review, its date and the history as they were.
TEST_F(ReviewCard, SuccessfulRunShowsSavesAndFailedRunKeepsIt)
{
    auto m = model();
    EXPECT_TRUE(m->canRun());
    EXPECT_EQ(m->runLabel(), "Разобрать");
    ASSERT_TRUE(await(m->run()).ok());
    ASSERT_TRUE(m->result());
    EXPECT_EQ(m->result()->summary, "Анна, 34 года, готовится ко второй беременности.");
    EXPECT_EQ(m->resultMeta()->model, "deepseek-chat");
    EXPECT_EQ(m->history().size(), 1);
    EXPECT_FALSE(m->errorText());
    EXPECT_FALSE(m->isRunning());
    EXPECT_EQ(m->runLabel(), "Разобрать заново");

    // The material arrived: the name and the message count are in the user message.
    const QJsonObject body = QJsonDocument::fromJson(m_ai.last().body).object();
    // The user message is the second in the list, hence index 1.
    const QString user = body.value("messages").toArray().at(1).toObject().value("content").toString();
    // The surname shows that the name was taken from the school's reply, since m_client holds just
    // the first name. The count of 1 matches the single stubbed message.
    EXPECT_TRUE(user.startsWith("Ниже — материал по клиентке «Анна Петрова».\nСообщений в переписке: 1."));

    // Taken by value, because the second run works on the same model and a reference would follow
    // whatever it does to the result.
    const AIReviewResult before = *m->result();
    const QDateTime beforeDate = m->resultMeta()->date;
    m_ai.on("POST", kChat, StubReply::json("{\"error\":\"down\"}", 500));
    ASSERT_TRUE(await(m->run()).ok());
    // The error text carries both the status and the raw body of the reply.
    EXPECT_EQ(m->errorText(), "DeepSeek ответил 500: {\"error\":\"down\"}");
    EXPECT_EQ(*m->result(), before);
    EXPECT_EQ(m->resultMeta()->date, beforeDate);
    EXPECT_EQ(m->history().size(), 1);
    EXPECT_TRUE(m->stage().isEmpty());

    // A fresh card puts the newest saved review on show.
    auto again = model();
    ASSERT_TRUE(again->result());
    EXPECT_EQ(again->result()->summary, before.summary);
    // A review put on show at opening carries no comment state, unlike one picked with
    // showHistoryEntry().
    EXPECT_FALSE(again->commentState());
}

// The material is loaded before anything goes to the AI service, so a failed load must end the run
// with no request sent and nothing added to the history.
TEST_F(ReviewCard, AFailedLoadStopsTheRunAndSaysWhichOne)
{
    stub().on("GET", kMessages, StubReply::json("{\"message\":\"Токен истёк\"}", 401));
    auto m = model();
    ASSERT_TRUE(await(m->run()).ok());
    ASSERT_TRUE(m->errorText());
    EXPECT_TRUE(m->errorText()->startsWith("Не удалось загрузить переписку: ")) << m->errorText()->toStdString();
    EXPECT_TRUE(m_ai.requests().isEmpty());
    EXPECT_TRUE(m->history().isEmpty());
    EXPECT_FALSE(m->result());

    // All three fail: the real errors, not "nothing to review".
    stub().on("GET", kBundle, StubReply::json("{}", 500));
    stub().on("GET", kPayments, StubReply::json("{}", 500));
    ASSERT_TRUE(await(m->run()).ok());
    // The 401 on messages set above is still in force; with the 500s on the client and the
    // payments that makes three failures, each named in the one error text.
    EXPECT_EQ(m->errorText()->count("Не удалось загрузить "), 3);
    EXPECT_FALSE(m->errorText()->contains("нечего разбирать"));
    EXPECT_TRUE(m_ai.requests().isEmpty());
}

TEST_F(ReviewCard, EmptyDossierAndNoKeySendNothing)
{
    // The client's name is still served from SetUp, so this also shows that a name alone does not
    // count as material.
    stub().on("GET", kMessages, StubReply::json(R"({"messages":[]})"));
    auto m = model();
    ASSERT_TRUE(await(m->run()).ok());
    EXPECT_EQ(m->errorText(), "По этой клиентке нечего разбирать: нет переписки, комментариев и покупок.");
    EXPECT_TRUE(m_ai.requests().isEmpty());

    m_keys->items.clear();
    // A second model is made after the keys are emptied, so it starts without one.
    auto noKey = model();
    EXPECT_FALSE(noKey->hasKey());
    EXPECT_FALSE(noKey->canRun());
    // The preview never calls the service.
    ASSERT_TRUE(await(noKey->preparePreview()).ok());
    ASSERT_TRUE(noKey->dossierPreview());
    EXPECT_TRUE(noKey->dossierPreview()->startsWith("Ниже — материал по клиентке «Анна Петрова»."));
    EXPECT_TRUE(m_ai.requests().isEmpty());

    // A draft of nothing but spaces counts as empty and cannot be saved.
    noKey->setKeyDraft("   ");
    EXPECT_FALSE(noKey->canSaveKey());
    // Surrounding whitespace is trimmed on saving: "  sk-pasted\n" is stored as "sk-pasted". The
    // draft is emptied afterwards, so the key does not linger in the input.
    noKey->setKeyDraft("  sk-pasted\n");
    noKey->saveKey();
    EXPECT_TRUE(noKey->hasKey());
    EXPECT_TRUE(noKey->keyDraft().isEmpty());
    EXPECT_EQ(m_keys->items.value("api_key"), "sk-pasted");
}

TEST_F(ReviewCard, ASecondPressDuringARunIsIgnored)
{
    StubReply late = StubReply::json(review("Сводка"));
    // The delay keeps the first run in flight long enough for the second press to fall inside it.
    late.delayMs = 300;
    m_ai.on("POST", kChat, late);
    auto m = model();
    QStringList stages;
    // The changed signal can fire several times within one stage, so a stage is noted only when it
    // is not empty and differs from the last one noted.
    QObject::connect(m.get(), &AIReviewCardModel::changed, [&] {
        if (!m->stage().isEmpty() && (stages.isEmpty() || stages.last() != m->stage()))
            stages << m->stage();
    });
    // Launched without waiting: the run goes as far as its first suspension and control comes back
    // here while it is still running.
    Lumera::launch(m->run(), "first");
    EXPECT_TRUE(m->isRunning());
    EXPECT_EQ(m->runLabel(), "Разбираю…");
    ASSERT_TRUE(await(m->run()).ok()); // returns at once
    ASSERT_TRUE(spinUntil([&] { return !m->isRunning(); }));
    // Had the second press started its own run, the service would have seen two requests.
    EXPECT_EQ(m_ai.requests().size(), 1);
    EXPECT_EQ(stages, (QStringList{"Читаю карточку клиентки…", "Загружаю переписку по всем каналам…",
                                   "Загружаю оплаты и комментарии…", "Отправляю в DeepSeek (Flash)…", "Разбираю ответ…"}));
}

// Two reviews are made, so that the one being posted and the one on show can differ. The answer to
// a save must mark the review that was sent, not whichever is on show when it arrives.
TEST_F(ReviewCard, SaveToCardPostsOnceAndMarksOnlyThePostedReview)
{
    auto m = model();
    ASSERT_TRUE(await(m->run()).ok());
    m_ai.on("POST", kChat, StubReply::json(review("Вторая сводка")));
    ASSERT_TRUE(await(m->run()).ok());
    // The newest comes first: index 0 is the second summary, index 1 the first run's review.
    ASSERT_EQ(m->history().size(), 2);

    // Keeps the save open while the second press and the switch to another review take place.
    StubReply late = StubReply::json("{}", 201);
    late.delayMs = 300;
    stub().on("POST", kComments, late);
    int saved = 0;
    m->setOnSavedComment([&] { ++saved; });
    Lumera::launch(m->saveToCard(), "save 1");
    EXPECT_FALSE(m->canSave()); // held while the save runs
    Lumera::launch(m->saveToCard(), "save 2");
    // Another review goes on show before the answer lands.
    m->showHistoryEntry(1);
    EXPECT_EQ(m->commentState(), AIReviewCardModel::kFromHistory);
    ASSERT_TRUE(spinUntil([&] { return saved == 1; }));
    EXPECT_EQ(m_ts.calls(kComments), 1);
    // The answer has landed by now, yet the review on show keeps its own state and does not turn
    // into a saved comment.
    EXPECT_EQ(m->commentState(), AIReviewCardModel::kFromHistory);
    const QString posted = QString::fromUtf8(QJsonDocument::fromJson(stub().requestsTo(kComments).first().body)
                                                 .object()
                                                 .value("text")
                                                 .toString()
                                                 .toUtf8());
    EXPECT_TRUE(posted.startsWith("Разбор ИИ (deepseek-chat) · "));
    // The text was fixed when the save began: it holds the second summary although the first
    // review is on show.
    EXPECT_TRUE(posted.contains("Вторая сводка"));
    EXPECT_TRUE(posted.contains("— <b>не жирный</b>")); // AI text goes as is

    // The newest again, posted for real this time.
    ASSERT_TRUE(await(m->run()).ok());
    stub().on("POST", kComments, StubReply::json("{}", 201));
    ASSERT_TRUE(await(m->saveToCard()).ok());
    EXPECT_EQ(m->commentState(), AIReviewCardModel::kSavedComment);
    EXPECT_EQ(m->saveLabel(), "Сохранено");
    // One call from the delayed save and one from this save; the press ignored in between added
    // none.
    EXPECT_EQ(saved, 2);
}

// After a refusal the review is left unmarked and the save button stays usable, and the saved
// callback is not called.
TEST_F(ReviewCard, AFailedSaveCanBeTriedAgain)
{
    auto m = model();
    ASSERT_TRUE(await(m->run()).ok());
    stub().on("POST", kComments, StubReply::json("{\"message\":\"Нет доступа\"}", 403));
    int saved = 0;
    m->setOnSavedComment([&] { ++saved; });
    ASSERT_TRUE(await(m->saveToCard()).ok());
    ASSERT_TRUE(m->errorText());
    EXPECT_TRUE(m->errorText()->startsWith("Разбор не сохранился: "));
    EXPECT_FALSE(m->commentState());
    EXPECT_TRUE(m->canSave());
    EXPECT_EQ(saved, 0);
}

// The review is stored on the card and the answer to the save is lost
// (closed before a byte, reset, half a body): the card is read again, the
// review is found and counts as saved, once. Not stored: the save failed,
// with its own words, and can be tried again.
TEST_F(ReviewCard, ASaveWhoseAnswerIsLostIsLookedForOnTheCard)
{
    // The handlers below are installed once and read these variables by reference, so each case
    // sets up the server's behaviour by assigning to them.
    QJsonArray onCard;
    int posts = 0;
    int madeEver = 0; // ids are the service's: never the same twice
    Cut how = Cut::reset;
    bool stored = false;
    // The comment is put on the card before the answer is cut, which is the situation under test:
    // the write took effect, but the sender cannot tell.
    stub().onRaw("POST", kComments, [&](const Httpd::Request &req, Httpd::Responder *responder) {
        ++posts;
        if (stored)
            onCard.append(QJsonObject{{"id", QStringLiteral("k%1").arg(madeEver++)},
                                      {"text", QJsonDocument::fromJson(req.body).object().value("text")},
                                      {"createdAt", QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)}});
        cutAnswer(responder, how, R"({"id":"k0"})");
    });
    // Serves both the run's read of the client and the later check, and reflects what is on the
    // card at the moment of the request.
    stub().on("GET", kBundle, [&](const Httpd::Request &) {
        return StubReply::json(QJsonDocument(QJsonObject{{"firstName", "Анна"}, {"comments", onCard}}).toJson());
    });
    for (const CutCase &cut : answerCuts()) {
        for (const bool storedHere : {true, false}) {
            // Not every cut goes with both outcomes; pairs that cannot occur together are skipped.
            if (!cutMeets(cut, storedHere))
                continue;
            SCOPED_TRACE(std::string(cut.name) + (storedHere ? ", stored" : ", not stored"));
            how = cut.cut;
            stored = storedHere;
            // Each case saves a review with the same content, so a comment left from the previous
            // case could be found by the check and make an unstored save look stored.
            onCard = QJsonArray();
            posts = 0;
            auto m = model();
            ASSERT_TRUE(await(m->run()).ok());
            int saved = 0;
            m->setOnSavedComment([&] { ++saved; });
            // The note is shown while the card is being checked and is gone when the save ends, so
            // it has to be caught on the changed signal and remembered.
            bool checking = false;
            QObject::connect(m.get(), &AIReviewCardModel::changed, m.get(),
                             [&] { checking = checking || m->saveNote() == Api::kUnconfirmedText; });
            ASSERT_TRUE(await(m->saveToCard()).ok());
            // A status of success whose body is not read is the save done.
            EXPECT_EQ(checking, !cut.readsAsWhole) << "the outcome was unknown and said so";
            EXPECT_FALSE(m->saveNote());
            EXPECT_EQ(posts, 1) << "the save went out once";
            if (stored) {
                EXPECT_FALSE(m->errorText()) << m->errorText()->toStdString();
                EXPECT_EQ(m->commentState(), AIReviewCardModel::kSavedComment);
                EXPECT_FALSE(m->canSave()) << "no second copy";
                EXPECT_EQ(saved, 1);
            } else {
                ASSERT_TRUE(m->errorText());
                EXPECT_TRUE(m->errorText()->startsWith(AIReviewCardModel::kSavePrefix));
                EXPECT_FALSE(m->commentState());
                EXPECT_TRUE(m->canSave());
                EXPECT_EQ(saved, 0);
            }
            // Guards the test's own setup: the stub kept the comment exactly when the case says
            // so.
            EXPECT_EQ(onCard.size(), stored ? 1 : 0);
        }
    }
}

// --- The widget

namespace {

// Adds a themed window and a screenshot directory to the stubs, history and keys of the base
// fixture, which must be set up first because the card reads them when it is built.
class CardShots : public ReviewCard {
protected:
    void SetUp() override
    {
        ReviewCard::SetUp();
        Ui::Theme::ensureLoaded();
        dir = QDir(QStringLiteral(LUMERA_SCREENSHOT_DIR));
        ASSERT_TRUE(dir.mkpath(QStringLiteral(".")));
    }
    // The card is a child of the returned window and dies with it, so the pointer handed back
    // through the parameter is good only while the caller holds the window.
    std::unique_ptr<QWidget> host(ClientAIReviewCard *&card)
    {
        auto window = std::make_unique<QWidget>();
        window->resize(1440, 900);
        QPalette pal = window->palette();
        pal.setColor(QPalette::Window, Ui::Theme::windowBackground());
        window->setPalette(pal);
        // Without this a plain child-style QWidget may leave its palette background unpainted.
        window->setAutoFillBackground(true);
        auto *row = new QHBoxLayout(window.get());
        row->setContentsMargins(16, 16, 16, 16);
        card = new ClientAIReviewCard(m_client, m_ts.session(), window.get());
        card->setFixedWidth(1000);
        // The alignment keeps the card at its own height in the corner instead of stretching it
        // over the window.
        row->addWidget(card, 0, Qt::AlignTop | Qt::AlignLeft);
        row->addStretch(1);
        window->show();
        QCoreApplication::processEvents();
        return window;
    }
    void shoot(QWidget *w, const QString &name)
    {
        // Pending layout and repaint events are handled first, so that the picture shows the
        // latest state.
        QCoreApplication::processEvents();
        const QString path = dir.filePath("insights-" + name + ".png");
        EXPECT_TRUE(w->grab().save(path)) << path.toStdString();
    }
    QDir dir;
};

} // namespace

TEST_F(CardShots, ResultHistoryAndKeySetup)
{
    AIReviewResult old;
    old.summary = "Прошлый разбор: клиентка спрашивала про питание и витамины.";
    // Saved before the card is built, so that it is found at opening. The date three days back
    // makes it the older of the two once a new run is added.
    AIReviewHistoryStore::save(AIReviewHistoryEntry::make("deepseek-v4-pro", old, QDateTime::currentDateTimeUtc().addDays(-3)), "c1");

    ClientAIReviewCard *card = nullptr;
    auto window = host(card);
    auto *run = card->findChild<QPushButton *>("runButton");
    ASSERT_TRUE(run);
    // The stored review is already on show, so the button offers a repeat although this card has
    // not run yet.
    EXPECT_EQ(run->text(), "Разобрать заново");
    QTest::mouseClick(run, Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return !card->model().isRunning(); }));
    // Two entries show that the click really led to a finished run; an idle model alone would also
    // satisfy the wait above.
    ASSERT_EQ(card->model().history().size(), 2);
    auto *save = card->findChild<QPushButton *>("saveToCard");
    ASSERT_TRUE(save && save->isEnabled());
    EXPECT_FALSE(card->findChild<QWidget *>("keySetup")->isVisible());
    shoot(window.get(), "review-card-result");

    card->model().toggleHistory();
    shoot(window.get(), "review-card-history");
    card->model().showHistoryEntry(1);
    // Index 1 is the older review. One opened from the history is presented as already saved,
    // which keeps it from being posted again.
    EXPECT_EQ(save->text(), "Сохранено");
    EXPECT_FALSE(save->isEnabled());

    // The first card is destroyed before its key and history are removed; host() then points the
    // same variable at the new card.
    window.reset();
    m_keys->items.clear();
    QDir(AIReviewHistoryStore::directory()).removeRecursively();
    auto bare = host(card);
    EXPECT_TRUE(card->findChild<QWidget *>("keySetup")->isVisible());
    EXPECT_FALSE(card->findChild<QPushButton *>("runButton")->isEnabled());
    // The key field is still empty, so there is nothing to save.
    EXPECT_FALSE(card->findChild<QPushButton *>("saveKey")->isEnabled());
    shoot(bare.get(), "review-card-key-setup");
}

// Twenty saved reviews: the toggle counts them all, the list shows the newest
// ten, each row starts its summary with its first 90 characters as the user
// sees them; a review on show lists at most 15 quotes.
TEST_F(ReviewCard, HistoryListsTenOfTwentyAndCutsSummariesAtNinety)
{
    const QString family = QString::fromUtf8("\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7");
    for (int i = 1; i <= 20; ++i) {
        AIReviewResult r;
        // The last review saved is the newest, so its long summary lands in the top row. It is 89
        // single characters, then one sequence that counts as the 90th, then a tail that must be
        // cut off.
        r.summary = i == 20 ? QString(89, QChar(0x436)) + family + QStringLiteral("хвост") : QStringLiteral("Разбор ") + QString::number(i);
        for (int f = 1; f <= 20 && i == 20; ++f)
            r.facts.append({QStringLiteral("Факт ") + QString::number(f), QStringLiteral("цитата"), QStringLiteral("чат"), std::nullopt});
        ASSERT_TRUE(AIReviewHistoryStore::save(AIReviewHistoryEntry::make("deepseek-chat", r, QDateTime::currentDateTimeUtc()), "c1"));
    }
    auto m = model();
    ASSERT_EQ(m->history().size(), 20);

    AIReviewHistoryView view(*m);
    view.resize(3000, 600);
    view.show();
    m->toggleHistory();
    // The view is brought up to date by hand after the toggle, before its rows are looked up.
    view.sync();
    QApplication::processEvents();
    const auto rows = view.findChildren<QWidget *>(QStringLiteral("historyRow"));
    EXPECT_EQ(rows.size(), AIReviewHistoryView::kListed);
    // The literal pins the value of the constant, which the check above would follow if it were
    // changed.
    EXPECT_EQ(rows.size(), 10);
    bool toggleSaysTwenty = false;
    for (auto *b : view.findChildren<QAbstractButton *>())
        toggleSaysTwenty = toggleSaysTwenty || b->text() == QStringLiteral("История разборов · 20");
    EXPECT_TRUE(toggleSaysTwenty);
    ASSERT_FALSE(rows.isEmpty());
    QStringList first;
    for (auto *l : rows.first()->findChildren<QLabel *>())
        first << l->text();
    // The list's contains() wants a label equal to the whole text, so this fails both if the tail
    // is kept and if the cut falls inside the last sequence, which spans several QChars.
    EXPECT_TRUE(first.contains(QString(89, QChar(0x436)) + family)) << first.join(" | ").toStdString();

    // The history keeps the full twenty facts; the limit of 15 is applied when they are displayed.
    ASSERT_EQ(m->history().first().result.facts.size(), 20);
    AIReviewResultView result(m->history().first().result);
    int claims = 0;
    // A true comparison adds 1, so this counts the labels that start as a claim does.
    for (auto *l : result.findChildren<QLabel *>())
        claims += l->text().startsWith(QStringLiteral("Факт "));
    EXPECT_EQ(claims, 15);
}

// A save whose answer is lost, and whose check's read of the card is then
// refused with 401: the outcome is unknown and the card says only that,
// never that the review was not saved.
TEST_F(ReviewCard, ASaveWhoseCheckIsRefusedSaysOnlyThatItsOutcomeIsUnknown)
{
    // Flips when the save arrives, so the run before it can still read the client and just the
    // check that follows is refused.
    bool refusing = false;
    stub().onRaw("POST", kComments, [&](const Httpd::Request &, Httpd::Responder *responder) {
        refusing = true;
        cutAnswer(responder, Cut::closedBeforeAByte, "{}");
    });
    stub().on("GET", kBundle, [&](const Httpd::Request &) {
        return refusing ? StubReply::json(R"({"message":"Unauthorized"})", 401)
                        : StubReply::json(R"({"firstName":"Анна"})");
    });
    auto m = model();
    ASSERT_TRUE(await(m->run()).ok());
    ASSERT_TRUE(await(m->saveToCard()).ok());
    // The text must match in full, so it cannot carry the prefix of a failed save as well.
    EXPECT_EQ(m->errorText(), Api::kSignedOutCheckText);
    EXPECT_FALSE(m->commentState());
}
