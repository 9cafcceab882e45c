// The review records: lenient decoding, the round trip, the model names and
// the plain-text export.
#include "insights/AIReviewRecords.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTimeZone>
#include <gtest/gtest.h>

using namespace Insights;

namespace {

// Checks the review records as stored and as exported: reading JSON leniently, writing it back
// without loss, naming the models, and laying out the plain text. Decoding tests go through this
// helper, which reports a failed decode but returns an empty result, so the remaining checks still
// run. Leniency belongs to the review itself; the history entry around it refuses a missing field
// or an unexpected date format. The export tests fix the text exactly, blank lines included.
AIReviewResult decode(const char *json)
{
    const auto r = AIReviewResult::fromJson(QJsonDocument::fromJson(QByteArray(json)).object());
    EXPECT_TRUE(r.has_value());
    return r.value_or(AIReviewResult{});
}

// Given as 11:05 UTC, which the export prints as 14:05 in Moscow time, three hours ahead.
QDateTime march12At1405Moscow()
{
    return QDateTime(QDate(2026, 3, 12), QTime(11, 5), QTimeZone::utc());
}

} // namespace

TEST(AIReviewRecords, LenientDecodingCostsOnlyTheFieldConcerned)
{
    // A numeric age drops the profile only.
    AIReviewResult r = decode(R"({"summary":"S","profile":{"age":34,"city":"Казань"},"facts":[{"claim":"c"}],
        "labs":[{"name":"ТТГ","value":"4.8"}],"redFlags":["a"],"nextSteps":["n"]})");
    EXPECT_EQ(r.summary, "S");
    // The city was readable, but a profile is taken whole or not at all, and the age must be a
    // string.
    EXPECT_FALSE(r.profile);
    EXPECT_EQ(r.facts.size(), 1);
    // A fact that has only its claim is kept, with the missing text fields left empty.
    EXPECT_EQ(r.facts[0].source, "");
    EXPECT_EQ(r.labs.size(), 1);
    EXPECT_EQ(r.redFlags, QStringList{"a"});

    // A null inside a list empties that list; a string among facts empties facts.
    r = decode(R"({"summary":"S","redFlags":["a",null],"facts":["x"],"openQuestions":["q"]})");
    // One bad element costs the whole list, so the valid "a" goes too, while the neighbouring
    // openQuestions is untouched.
    EXPECT_TRUE(r.redFlags.isEmpty());
    EXPECT_TRUE(r.facts.isEmpty());
    EXPECT_EQ(r.openQuestions, QStringList{"q"});

    // Wrong types and nulls take defaults; a string for diagnoses fails the profile.
    r = decode(R"({"summary":5,"detailed":null,"confidence":true,"profile":{"diagnoses":"СПКЯ"}})");
    EXPECT_EQ(r.summary, "");
    // Here null and a wrong type end the same way: the optional field is simply absent.
    EXPECT_FALSE(r.detailed);
    EXPECT_FALSE(r.confidence);
    EXPECT_FALSE(r.profile);

    // Nulls inside a profile are absent fields, not a failure.
    r = decode(R"({"profile":{"age":null,"city":"Пермь","diagnoses":["a","b"]}})");
    ASSERT_TRUE(r.profile);
    EXPECT_FALSE(r.profile->age);
    EXPECT_EQ(r.profile->city, "Пермь");

    // Only a value that is not an object fails outright; an object without even a summary still
    // decodes, as the case above shows.
    EXPECT_FALSE(AIReviewResult::fromJson(QJsonValue(QStringLiteral("text"))));
    EXPECT_FALSE(AIReviewResult::fromJson(QJsonValue(QJsonArray())));
}

TEST(AIReviewRecords, EncodeDecodeRoundTripAndNoNulls)
{
    AIReviewResult r;
    // The outer spaces and the line break must survive, since the records store text as it came.
    r.summary = "  сводка\nвторой абзац ";
    r.detailed = "подробно";
    r.profile = AIReviewResult::Profile{};
    r.profile->age = "34";
    r.profile->diagnoses = QStringList{"СПКЯ", "гипотиреоз"};
    r.facts = {{"вывод", "цитата", "переписка", std::nullopt}, {"в2", "ц2", "и2", QStringLiteral("низкая")}};
    r.labs = {{"ТТГ", "4.8", QStringLiteral("мЕд/л"), std::nullopt, QStringLiteral("окт"), std::nullopt}};
    // The repeated step checks that lists are not stripped of duplicates.
    r.nextSteps = {"шаг", "шаг"};
    const QJsonObject json = r.toJson();
    // An absent optional is omitted, while an empty list is still written as an array.
    EXPECT_FALSE(json.contains("confidence"));
    EXPECT_TRUE(json.value("redFlags").isArray());
    // Searching the raw text works because no value used here contains the word "null".
    EXPECT_FALSE(QJsonDocument(json).toJson().contains("null"));
    EXPECT_EQ(AIReviewResult::fromJson(json), r);

    AIReviewHistoryEntry e = AIReviewHistoryEntry::make("deepseek-chat", r, march12At1405Moscow());
    const QJsonObject ej = e.toJson();
    EXPECT_EQ(ej.value("savedAt").toString(), "2026-03-12T11:05:00Z");
    // The id is written in upper case, so converting it again must change nothing.
    EXPECT_EQ(ej.value("id").toString(), ej.value("id").toString().toUpper());
    const auto back = AIReviewHistoryEntry::fromJson(ej);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->id, e.id);
    EXPECT_EQ(back->result, r);
    // The saved text carries whole seconds only, so this equality relies on a test time without
    // milliseconds.
    EXPECT_EQ(back->savedAt, e.savedAt);
    QJsonObject missing = ej;
    // The stored plain text is required: an entry without it is refused and not rebuilt from the
    // result.
    missing.remove("plainText");
    EXPECT_FALSE(AIReviewHistoryEntry::fromJson(missing));
    QJsonObject otherDate = ej;
    // The same moment with a space for the "T" and no "Z" is refused.
    otherDate.insert("savedAt", "2026-03-12 11:05:00");
    EXPECT_FALSE(AIReviewHistoryEntry::fromJson(otherDate));
}

TEST(AIReviewRecords, ModelNames)
{
    EXPECT_EQ(modelFromRaw("deepseek-chat"), AIReviewModel::flash);
    EXPECT_EQ(modelFromRaw("deepseek-v4-pro"), AIReviewModel::pro);
    // The names are matched exactly, upper and lower case included.
    EXPECT_FALSE(modelFromRaw("DeepSeek-Chat"));
    EXPECT_EQ(rawValue(AIReviewModel::pro), "deepseek-v4-pro");
}

TEST(AIReviewRecords, ExportMatchesTheExample)
{
    AIReviewResult r;
    r.summary = "the summary";
    r.profile = AIReviewResult::Profile{};
    r.profile->age = "34";
    r.confidence = QStringLiteral("средняя");
    r.labs = {{"ТТГ", "4.8", QStringLiteral("мЕд/л"), std::nullopt, std::nullopt, std::nullopt}};
    r.redFlags = {"the red flag"};
    r.facts = {{"the claim", "the quote", "the source", std::nullopt}};
    // The blocks come in a fixed order (summary, profile with confidence, labs, red flags, quotes)
    // with an empty line before each, whatever the order of assignment above.
    const QStringList expected{
        "Разбор ИИ (deepseek-chat) · 12.03.2026 14:05", "", "the summary", "", "Возраст: 34", "Уверенность: средняя", "",
        "АНАЛИЗЫ:", "— ТТГ: 4.8 мЕд/л", "", "НА ЧТО СМОТРЕТЬ:", "— the red flag", "", "ЦИТАТЫ:",
        "— the claim [the source] «the quote»"};
    EXPECT_EQ(r.plainText("deepseek-chat", march12At1405Moscow()), expected.join('\n'));
}

TEST(AIReviewRecords, ExportEdgeCases)
{
    const QDateTime when = march12At1405Moscow();
    const QString header = "Разбор ИИ (m) · 12.03.2026 14:05";

    AIReviewResult empty;
    // With nothing to print, the empty line after the header remains, hence the single trailing
    // line break.
    EXPECT_EQ(empty.plainText("m", when), header + "\n");

    AIReviewResult confidenceOnly;
    // Confidence is printed along with the profile lines, so without a profile it does not appear.
    confidenceOnly.confidence = "высокая";
    EXPECT_EQ(confidenceOnly.plainText("m", when), header + "\n");

    AIReviewResult blankProfile;
    blankProfile.profile = AIReviewResult::Profile{};
    // A city of blanks and an empty list of diagnoses yield no lines, and a profile without lines
    // opens no block.
    blankProfile.profile->city = " \t\n";
    blankProfile.profile->diagnoses = QStringList{};
    EXPECT_EQ(blankProfile.plainText("m", when), header + "\n");

    AIReviewResult trimmed;
    trimmed.summary = "";
    trimmed.profile = AIReviewResult::Profile{};
    trimmed.profile->city = "  Пермь\n";
    trimmed.profile->diagnoses = QStringList{"a", "b"};
    // An empty summary adds no line of its own, so the empty line after the header meets the one
    // before the profile, which makes three line breaks.
    EXPECT_EQ(trimmed.plainText("m", when), header + "\n\n\nГород: Пермь\nДиагнозы: a, b");

    AIReviewResult labs;
    // The first unit is present but empty and is treated as absent, leaving no stray space after
    // "1"; the second row shows where each optional part goes.
    labs.labs = {{"A", "1", QString(), std::nullopt, std::nullopt, std::nullopt},
                 {"B", "2", "u", QStringLiteral("<3"), QStringLiteral("май"), QStringLiteral("норма")}};
    EXPECT_EQ(labs.plainText("m", when).toStdString(), QString(header + "\n\n\nАНАЛИЗЫ:\n— A: 1\n— B: 2 u (референс <3) от май — норма").toStdString());

    AIReviewResult many;
    for (int i = 1; i <= 20; ++i)
        many.facts.append({QString::number(i), "q", "s", std::nullopt});
    const QString text = many.plainText("m", when);
    // Twenty facts go in and the export stops after fifteen, with no note about the rest.
    EXPECT_EQ(text.count("— "), 15);
    EXPECT_TRUE(text.endsWith("— 15 [s] «q»"));
}
