// The user message and the reading of the service's answer.
#include "insights/AIReviewPrompt.h"
#include "insights/DeepSeek.h"

#include "Await.h"
#include "ObjectsByTheReader.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QThread>
#include <QJsonObject>
#include <QTimeZone>
#include <gtest/gtest.h>

using namespace Insights;
using TestSupport::objectsByTheReader;

// Checks both ends of a review request: the message built from a client's dossier, and the search
// for a usable review in whatever text the service returns. The parser looks for whole JSON
// objects inside free text and takes the first one with a non-blank summary; a separate check
// picks the opening braces worth handing to the JSON reader. That check is compared with the
// reader itself on fixed and random texts. The last tests cover the dossier, from raw client data
// through its limits to the rendered text.
TEST(AIReviewParse, FindsTheFirstReadableReview)
{
    struct Case {
        const char *name;
        QString answer;
        QString summary; // empty: badJSON
    };
    // A blank summary does not end the search: in "blank summary then real" the first object is
    // readable but passed over, and "C" is taken. Trimming serves only this blank test, so " E "
    // keeps its spaces.
    const QList<Case> cases{
        {"fenced", "```json\n{\"summary\":\"A\"}\n```", "A"},
        {"prose around", "Вот разбор: {\"summary\":\"B\"} Надеюсь, помог.", "B"},
        {"empty object", "{}", ""},
        {"blank summary then real", "{\"summary\":\"  \"} и ещё {\"summary\":\"C\"}", "C"},
        {"one-line fence", "```{\"summary\":\"D\"}```", "D"},
        {"no brace", "просто текст", ""},
        {"summary kept untrimmed", "{\"summary\":\" E \"}", " E "},
        {"not an object", "[1, 2] }", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.summary.isEmpty()) {
            try {
                AIReviewPrompt::parse(c.answer);
                // Reached only when parse() returns normally; without it a wrongly accepted answer
                // would pass unnoticed.
                ADD_FAILURE() << "parsed";
            } catch (const AIReviewError &e) {
                EXPECT_EQ(e.kind(), AIReviewError::Kind::badJSON);
            }
        } else {
            EXPECT_EQ(AIReviewPrompt::parse(c.answer).summary, c.summary);
        }
    }
}

TEST(AIReviewParse, BadJsonMessageShowsTwoHundredCharacters)
{
    // 250 characters against a limit of 200: the payload keeps the whole answer, trimmed of the
    // outer blanks, and only the description is cut.
    const QString answer = QString(250, QChar(u'ж'));
    try {
        AIReviewPrompt::parse("  " + answer + "\n");
        FAIL();
    } catch (const AIReviewError &e) {
        EXPECT_EQ(e.payload(), answer);
        EXPECT_EQ(e.description(), "Не удалось разобрать ответ DeepSeek: " + answer.left(200));
    }
}

namespace {

// Draws the given number of characters and then adds a closing brace, so the last position can
// always end an object.
QString randomText(QRandomGenerator &random, const QString &alphabet, int length)
{
    QString text;
    for (int i = 0; i < length; ++i)
        text += alphabet.at(random.bounded(alphabet.size()));
    return text + u'}';
}

} // namespace

TEST(AIReviewParse, OnlyWholeObjectsGoToTheReader)
{
    // Everything the reader takes is found; over words and escapes the check is
    // lenient (the reader then judges), over structure it matches the reader.
    QRandomGenerator random(20261216);
    // In the fourth text the quote after "x{" ends the string early, so reading from the first
    // brace fails, while the brace at position 7 opens a whole {"summary":"y"}. The check
    // therefore has to judge each opening brace by itself.
    const QList<QString> fixed{
        R"({"summary":"a"})", R"({"a":{"b":[1,{"c":"}"}]}})", R"(x {"a":"{\"b\":1}"} {"s":"q"})",
        R"({"s":"x{"summary":"y"})", R"({ "a" : [ ] , "b" : { } })", R"({"a":1,})", R"({"a" 1})", R"({"\"":1})",
    };
    for (const QString &text : fixed) {
        SCOPED_TRACE(text.toStdString());
        const qsizetype last = text.lastIndexOf(u'}');
        EXPECT_EQ(AIReviewPrompt::wholeObjectsEndingAt(text, last), objectsByTheReader(text, last));
    }
    // The opening brace and the quote are listed twice, so they are drawn twice as often and more
    // of the random texts come near to real objects.
    const QString structure = QStringLiteral("{}[]\":, 1{\"");
    // Adds a backslash, letters and a raw line break, the characters over which the check may
    // accept more than the reader does.
    const QString lenient = structure + QStringLiteral("\\aé\n");
    for (int round = 0; round < 20000; ++round) {
        // Even rounds demand an exact match, odd rounds only that nothing is missed, which makes
        // 10000 rounds of each.
        const bool strict = round % 2 == 0;
        // bounded(24) gives 0 to 23, so with the added brace a text has 2 to 25 characters.
        const QString text = randomText(random, strict ? structure : lenient, 1 + random.bounded(24));
        const qsizetype last = text.size() - 1;
        const QList<qsizetype> found = AIReviewPrompt::wholeObjectsEndingAt(text, last);
        const QList<qsizetype> reader = objectsByTheReader(text, last);
        if (strict) {
            ASSERT_EQ(found, reader) << text.toStdString();
        } else {
            // One direction only: a start the check missed would lose a review, while a surplus
            // one just costs a failed read.
            for (qsizetype i : reader)
                ASSERT_TRUE(found.contains(i)) << text.toStdString() << " at " << i;
        }
    }
}

TEST(AIReviewParse, DeepAndLongAnswersAreReadOnce)
{
    // Nested objects: the only candidate the reader gets is the outermost.
    QString nested = QStringLiteral("{\"summary\":\"\",\"x\":");
    for (int i = 0; i < 500; ++i)
        nested += QStringLiteral("{\"a\":");
    nested += QStringLiteral("1") + QString(500, u'}') + u'}';
    // There are 501 opening braces, but the inner ones are closed earlier, so only the one at
    // position 0 pairs with the last brace.
    EXPECT_EQ(AIReviewPrompt::wholeObjectsEndingAt(nested, nested.size() - 1), QList<qsizetype>{0});

    // Past the cap nothing is read, however readable.
    QString huge = QStringLiteral("{\"summary\":\"A\",\"detailed\":\"");
    // The filler alone is as long as the cap, so the wrapping takes the text past it. The JSON is
    // otherwise valid with summary "A", which leaves length as the only cause of failure.
    huge += QString(AIReviewPrompt::kMaxAnswerLength, u'я') + QStringLiteral("\"}");
    try {
        AIReviewPrompt::parse(huge);
        ADD_FAILURE() << "parsed";
    } catch (const AIReviewError &e) {
        EXPECT_EQ(e.kind(), AIReviewError::Kind::badJSON);
    }
    // A long answer below the cap must still be read in full, so the limit cannot be lowered to
    // this size unnoticed.
    const QString within = QStringLiteral("{\"summary\":\"A\",\"detailed\":\"") + QString(100000, u'я')
        + QStringLiteral("\"}");
    EXPECT_EQ(AIReviewPrompt::parse(within).summary, "A");
}

TEST(AIReviewParse, OffTheUiThreadWithTheSameResult)
{
    const auto ok = TestSupport::await(AIReviewPrompt::parseOffThread(QStringLiteral("Вот: {\"summary\":\"B\"}")));
    ASSERT_TRUE(ok.ok()) << ok.errorText.toStdString();
    EXPECT_EQ(ok.value->summary, "B");
    // On this path the error arrives in the awaited outcome instead of being thrown at the caller,
    // with the same type and text as parse() gives.
    const auto bad = TestSupport::await(AIReviewPrompt::parseOffThread(QStringLiteral("нет")));
    EXPECT_TRUE(bad.failedWith<AIReviewError>());
    EXPECT_EQ(bad.errorText, "Не удалось разобрать ответ DeepSeek: нет");
}

TEST(AIReviewPrompt, UserMessageMatchesTheExample)
{
    AIReviewDossier d;
    d.name = "Анна Петрова";
    d.profileLines = {"почта: anna@example.org"};
    // Times are rendered in Moscow time, three hours ahead of UTC: 09:00 here appears as 12:00,
    // and the message 3600 seconds later as 13:00.
    const QDateTime day(QDate(2026, 3, 1), QTime(9, 0), QTimeZone::utc());
    d.comments = {{day, "Мария", "Позвонить"}};
    // The channel is matched without regard to case, so both spellings come out as "WhatsApp"; the
    // flag after the date picks the client or the curator as speaker.
    d.messages = {{day, false, "whatsapp", "Здравствуйте", {}},
                  {day.addSecs(3600), true, "WhatsApp", "Добрый день", {"scan.pdf"}}};
    const QStringList expected{
        "Ниже — материал по клиентке «Анна Петрова».",
        "Сообщений в переписке: 2. Комментариев куратора: 1. Оплат: 0.",
        "КЛИЕНТКА: Анна Петрова",
        "",
        "КАРТОЧКА:",
        "• почта: anna@example.org",
        "",
        "КОММЕНТАРИИ КУРАТОРА:",
        "• 01.03.2026 Мария: Позвонить",
        "",
        "ПЕРЕПИСКА (2 сообщений, от старых к новым):",
        "[01.03.2026 12:00] клиентка (WhatsApp): Здравствуйте",
        "[01.03.2026 13:00] куратор (WhatsApp): Добрый день [вложения: scan.pdf]",
    };
    EXPECT_EQ(AIReviewPrompt::user(d, QString()), expected.join('\n'));
    // Instructions made only of blanks count as none and add no heading.
    EXPECT_EQ(AIReviewPrompt::user(d, " \t\n"), expected.join('\n'));
    // Real instructions go in between the counts and the client block, with their own spaces kept.
    EXPECT_TRUE(AIReviewPrompt::user(d, " быть мягче ")
                    .contains("Оплат: 0.\nИНСТРУКЦИИ КУРАТОРА (учитывать в выводах):\n быть мягче \n\nКЛИЕНТКА:"));
}

TEST(AIReviewDossier, AssemblyAndRendering)
{
    Models::AdminClient client;
    client.id = "c1";
    client.phone = "+79990001122";
    QList<QJsonObject> log;
    // Messages are one minute apart. Odd numbers carry "out" and are the curator's; even ones
    // carry "OUTBOUND", which is not recognised as outgoing.
    for (int i = 0; i < 400; ++i)
        log << QJsonObject{{"createdAt", QDateTime(QDate(2026, 1, 1), QTime(0, 0), QTimeZone::utc()).addSecs(i * 60).toString(Qt::ISODate)},
                           {"direction", i % 2 ? "out" : "OUTBOUND"},
                           {"channel", "app"},
                           {"content", QString::number(i)}};
    // Added last and without a date, yet it must sort first. Its blank file name is replaced by
    // the last part of the URL, and the empty attachment object adds no file.
    log << QJsonObject{{"content", "  "}, {"channel", "Unknown"},
                       {"attachments", QJsonArray{QJsonObject{{"fileName", ""}, {"url", "https://x.org/a/scan.pdf"}}, QJsonObject{}}}};
    Api::ClientBundle bundle;
    bundle.firstName = "Анна";
    bundle.lastName = "";
    bundle.ltv = 12345.9;
    // Ten deals against a limit of eight in the profile line.
    for (int i = 0; i < 10; ++i)
        bundle.deals << Api::ClientBundleDeal{QString::number(i), std::nullopt, "paid", std::nullopt, QString("P%1").arg(i)};
    QList<Api::ClientPagePayment> payments;
    // 45 payments against a limit of 40 in the rendered text; 100.7 is shown as 100, cut and not
    // rounded.
    for (int i = 0; i < 45; ++i)
        payments << Api::ClientPagePayment{QString::number(i), 100.7, "RUB", "paid", std::nullopt, std::nullopt, std::nullopt, std::nullopt};
    const AIReviewDossier d = AIReviewDossier::assemble(client, bundle, log, payments);

    EXPECT_EQ(d.name, "Анна");
    EXPECT_EQ(d.messages.size(), 401);
    EXPECT_FALSE(d.messages.first().date); // undated first
    EXPECT_EQ(d.messages.first().files, QStringList{"scan.pdf"});
    EXPECT_FALSE(d.messages.at(1).outgoing); // "OUTBOUND" is the client's
    // Position 0 holds the undated message, so log entry 0 is at position 1 and entry 1, the first
    // outgoing one, at position 2.
    EXPECT_TRUE(d.messages.at(2).outgoing);
    EXPECT_TRUE(d.profileLines.contains("телефоны: +79990001122"));
    EXPECT_TRUE(d.profileLines.contains("всего оплачено: 12345 ₽"));
    const QString deals = d.profileLines.filter("сделки: ").value(0);
    EXPECT_EQ(deals.count(" · paid"), 8);

    const QString text = d.render(350);
    // The newest 350 of 401 messages stay: the undated one and numbers 0 to 49 drop out. Number 50
    // was sent at 00:50 UTC, hence 03:50.
    EXPECT_TRUE(text.contains("ПЕРЕПИСКА (350 сообщений, от старых к новым):\n[01.01.2026 03:50] клиентка (чат сайта): 50\n"));
    EXPECT_TRUE(text.endsWith("куратор (чат сайта): 399"));
    EXPECT_EQ(text.count(": 100 ₽, paid"), 40);
    // The header gives the full totals, 401 and 45, even though the text below it holds fewer of
    // each.
    EXPECT_TRUE(AIReviewPrompt::user(d, "").contains("Сообщений в переписке: 401. Комментариев куратора: 0. Оплат: 45."));
    EXPECT_TRUE(d.render(1000).contains("[—] клиентка (Unknown): (без текста) [вложения: scan.pdf]"));

    // Without a bundle the name falls back to the client's display name, the phone still comes
    // from the client record, and empty sections are left out except for the note about the
    // messages.
    const AIReviewDossier none = AIReviewDossier::assemble(client, std::nullopt, {}, {});
    EXPECT_EQ(none.render(350), "КЛИЕНТКА: " + client.displayName() + "\n\nКАРТОЧКА:\n• телефоны: +79990001122\n\n"
                                "ПЕРЕПИСКА: нет сообщений в едином журнале (возможно, канал не подключён).");
}
