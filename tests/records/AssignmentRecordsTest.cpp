// Homework records: strict decoding, the derived texts, the status table, the
// question order and the answers reader.
#include "base/Config.h"
#include "records/Assignment.h"

#include <QJsonDocument>
#include <QSet>
#include <gtest/gtest.h>

using namespace Models;

namespace {

// Turns a JSON literal into an object. A literal that does not parse is recorded as a test failure
// with its text, and an empty object is returned. Without that check a typo in a row that expects
// rejection would pass unnoticed, because an empty object is rejected too.
QJsonObject obj(const QByteArray &json)
{
    QJsonParseError e;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &e);
    EXPECT_EQ(e.error, QJsonParseError::NoError) << json.toStdString();
    return doc.object();
}

// Runs the decoder and drops the record. Just RecordJsonError counts as a refusal; another
// exception type leaves the helper and fails the test instead of passing for strictness.
bool reviewDecodes(const QByteArray &json)
{
    try {
        AssignmentReviewResponse::fromJson(obj(json));
        return true;
    } catch (const Records::RecordJsonError &) {
        return false;
    }
}

// Puts the item under test second, after one that decodes. A refusal then comes from the item
// passed in, and it shows that one bad entry fails the whole response rather than being skipped.
QByteArray reviewWith(const QByteArray &item)
{
    return R"({"items":[{"id":"s0","assignmentId":"a0","assignmentTitle":"Первое"},)" + item + "]}";
}

// Gives absence its own text, so a present but empty string stays distinct from a missing one in
// expectations and traces.
QString opt(const std::optional<QString> &s)
{
    return s.value_or(QStringLiteral("<absent>"));
}

} // namespace

TEST(AssignmentRecords, ReviewQueueDecodingIsStrictAtAnyDepth)
{
    struct Case { const char *name; QByteArray item; bool ok; };
    // Null is accepted for score, which may be missing, but not for the required title. Numbers
    // are neither converted from text nor rounded, so "5" and 4.5 both fail as a score, and a
    // wrong type deep inside an option or attachment fails the item as well.
    const Case cases[] = {
        {"minimal", R"({"id":"s1","assignmentId":"a1","assignmentTitle":"Т"})", true},
        {"title missing", R"({"id":"s1","assignmentId":"a1"})", false},
        {"title null", R"({"id":"s1","assignmentId":"a1","assignmentTitle":null})", false},
        {"score as text", R"({"id":"s1","assignmentId":"a1","assignmentTitle":"Т","score":"5"})", false},
        {"score fractional", R"({"id":"s1","assignmentId":"a1","assignmentTitle":"Т","score":4.5})", false},
        {"score null", R"({"id":"s1","assignmentId":"a1","assignmentTitle":"Т","score":null})", true},
        {"student without id", R"({"id":"s1","assignmentId":"a1","assignmentTitle":"Т","student":{"firstName":"А"}})", false},
        {"question without text",
         R"({"id":"s1","assignmentId":"a1","assignmentTitle":"Т","maskConfig":{"questions":[{"id":"q","type":"text"}]}})",
         false},
        {"option id as number",
         R"({"id":"s1","assignmentId":"a1","assignmentTitle":"Т","maskConfig":{"questions":[
             {"id":"q","type":"checkbox","questionText":"?","options":[{"id":1,"text":"x"}]}]}})",
         false},
        {"attachment url as number", R"({"id":"s1","assignmentId":"a1","assignmentTitle":"Т","attachments":[{"url":5}]})", false},
        {"lesson without title", R"({"id":"s1","assignmentId":"a1","assignmentTitle":"Т","lesson":{"id":"l"}})", false},
        {"unknown keys ignored", R"({"id":"s1","assignmentId":"a1","assignmentTitle":"Т","extra":[1,2]})", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(reviewDecodes(reviewWith(c.item)), c.ok);
    }
    // The list itself is required: null or a missing key is an error, not an empty queue.
    EXPECT_FALSE(reviewDecodes(R"({"items":null})"));
    EXPECT_FALSE(reviewDecodes(R"({})"));
}

TEST(AssignmentRecords, ReviewItemFields)
{
    const auto r = AssignmentReviewResponse::fromJson(obj(R"({"items":[{
        "id":"s1","assignmentId":"a1","assignmentTitle":"Дыхание","assignmentType":"homework",
        "student":{"id":"u1","firstName":"Анна","lastName":"Петрова","email":null},
        "status":"submitted","textAnswer":"{\"q1\":{\"value\":\"да\"}}",
        "attachments":[{"url":"/uploads/a.jpg","filename":"a.jpg","mimetype":"image/jpeg"}],
        "submittedAt":"2026-12-01T10:00:00.000Z","score":null,"feedback":"",
        "course":{"id":"c","title":"Курс"},"lesson":{"id":"l","title":"День 3"},
        "maskConfig":{"questions":[]}}]})"));
    ASSERT_EQ(r.items.size(), 1);
    const AssignmentReviewItem &i = r.items[0];
    EXPECT_EQ(i.assignmentTitle, QStringLiteral("Дыхание"));
    ASSERT_TRUE(i.student);
    EXPECT_EQ(i.student->displayName(), QStringLiteral("Анна Петрова"));
    EXPECT_FALSE(i.student->email);
    EXPECT_FALSE(i.score);
    // An empty string from the JSON stays present. Had it been read as absent, opt would give
    // "<absent>" and the comparison would fail.
    EXPECT_EQ(opt(i.feedback), QString());
    EXPECT_EQ(i.subtitle(), QStringLiteral("День 3 · Курс"));
    ASSERT_TRUE(i.attachments);
    EXPECT_EQ(i.attachments->at(0).mimetype, QStringLiteral("image/jpeg"));
    // Both levels are optional and must hold a value before the dereference below. An empty
    // questions array is kept as a present, empty list.
    ASSERT_TRUE(i.maskConfig && i.maskConfig->questions);
    EXPECT_TRUE(i.maskConfig->questions->isEmpty());

    AssignmentReviewItem copy = i;
    EXPECT_EQ(copy, i);
    EXPECT_EQ(qHash(copy), qHash(i));
    // Non-const first() detaches the shared list, so the edit reaches the copy alone and i keeps
    // image/jpeg. The inequality then shows that comparison descends into the attachments.
    copy.attachments->first().mimetype = QStringLiteral("image/png");
    EXPECT_NE(copy, i);
}

TEST(AssignmentRecords, TaskListsDetailAndForm)
{
    const auto links = AssignmentTaskLinksResponse::fromJson(
        obj(R"({"items":[{"id":"e1"},{"id":"e2","task":{"id":"t","title":"Т","isMandatory":true}}]})"));
    ASSERT_EQ(links.items.size(), 2);
    EXPECT_FALSE(links.items[0].task);
    EXPECT_EQ(links.items[1].task->isMandatory, true);
    EXPECT_THROW(AssignmentTaskLinksResponse::fromJson(obj(R"({"items":[{"task":null}]})")), Records::RecordJsonError);
    // Being optional does not make the task lenient: once present it must be complete, and here
    // its missing title fails the whole response.
    EXPECT_THROW(AssignmentTaskLinksResponse::fromJson(obj(R"({"items":[{"id":"e","task":{"id":"t"}}]})")),
                 Records::RecordJsonError);

    const auto d = AssignmentDetail::fromJson(obj(R"({"id":"t","title":"Т","userResponse":{"id":"r","status":"failed",
        "score":3,"attachments":[{"filename":"x.png"}]},"submissionHistory":[{"id":"r0"}]})"));
    ASSERT_TRUE(d.userResponse);
    EXPECT_EQ(d.userResponse->score, 3);
    EXPECT_EQ(d.submissionHistory->size(), 1);
    EXPECT_THROW(AssignmentDetail::fromJson(obj(R"({"id":"t","title":"Т","isMandatory":"yes"})")),
                 Records::RecordJsonError);
}

TEST(AssignmentRecords, QuestionOrder)
{
    // A missing or null order sorts as 0, and ties keep the input order. The keys here are 2, 0,
    // 1, 0, 0, -1, so neg comes first, then none, null and zero as they arrived, then one and two.
    // An unstable sort could shuffle the three zeros.
    const auto c = AssignmentMaskConfig::fromJson(obj(R"({"questions":[
        {"id":"two","type":"text","questionText":"?","order":2},
        {"id":"none","type":"text","questionText":"?"},
        {"id":"one","type":"text","questionText":"?","order":1},
        {"id":"null","type":"text","questionText":"?","order":null},
        {"id":"zero","type":"text","questionText":"?","order":0},
        {"id":"neg","type":"text","questionText":"?","order":-1}]})"));
    QStringList ids;
    for (const auto &q : c.orderedQuestions())
        ids << q.id;
    EXPECT_EQ(ids, (QStringList{"neg", "none", "null", "zero", "one", "two"}));
    EXPECT_TRUE(AssignmentMaskConfig().orderedQuestions().isEmpty());
}

TEST(AssignmentRecords, AbsoluteUrlAndIdentity)
{
    Lumera::Config config;
    config.baseURL = QStringLiteral("https://school.example");
    // absoluteURL() takes no argument, so the base address reaches it through this static
    // configuration, which has to be set before the loop runs.
    Lumera::Config::set(config);

    struct Case { std::optional<QString> url; QString expected; };
    const Case cases[] = {
        {QStringLiteral("/uploads/a.jpg"), QStringLiteral("https://school.example/uploads/a.jpg")},
        {QStringLiteral("uploads/a.jpg"), QStringLiteral("https://school.example/uploads/a.jpg")},
        {QStringLiteral("http://cdn.example/x.png"), QStringLiteral("http://cdn.example/x.png")},
        {QStringLiteral("HTTP://cdn.example/x.png"), QStringLiteral("https://school.example/HTTP://cdn.example/x.png")},
        {QStringLiteral(""), QString()},
        {std::nullopt, QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(opt(c.url).toStdString());
        AssignmentAttachment a;
        a.url = c.url;
        const auto got = a.absoluteURL();
        EXPECT_EQ(got ? got->toString() : QString(), c.expected);
    }

    AssignmentAttachment a;
    a.url = QString();
    a.filename = QStringLiteral("f.jpg");
    // A present address wins even when it is empty; the file name is used once the address is
    // absent.
    EXPECT_EQ(a.identity(), QString());
    a.url.reset();
    EXPECT_EQ(a.identity(), QStringLiteral("f.jpg"));
    a.filename.reset();
    // With neither field set, two calls give different values, so code that needs a stable key for
    // such an attachment has to call identity() once and keep the result.
    EXPECT_NE(a.identity(), a.identity());
}

TEST(AssignmentRecords, DisplayNameAndSubtitle)
{
    using Student = AssignmentReviewItem::Student;
    const std::optional<QString> none;
    struct Case { std::optional<QString> first, last, email; QString expected; };
    // Empty names are skipped, but a single space counts as a name: " " plus the joining space
    // puts two spaces before the surname. The last two rows differ in presence alone: an empty
    // email is returned as it is, while a missing one leads to the placeholder.
    const Case cases[] = {
        {QStringLiteral("Анна"), none, none, QStringLiteral("Анна")},
        {QString(), QStringLiteral("Петрова"), none, QStringLiteral("Петрова")},
        {QStringLiteral(" "), QStringLiteral("Петрова"), none, QStringLiteral("  Петрова")},
        {none, none, QStringLiteral("a@b.ru"), QStringLiteral("a@b.ru")},
        {QString(), QString(), QString(), QString()},
        {none, none, none, QStringLiteral("Без имени")},
    };
    for (const auto &c : cases) {
        const Student s{QStringLiteral("u"), c.first, c.last, c.email};
        EXPECT_EQ(s.displayName(), c.expected);
    }

    AssignmentReviewItem i;
    EXPECT_EQ(i.subtitle(), QString());
    i.course = AssignmentReviewItem::Ref{QStringLiteral("c"), QStringLiteral("Курс")};
    EXPECT_EQ(i.subtitle(), QStringLiteral("Курс"));
    // An empty lesson title still takes part in the join, so the separator remains. A part is left
    // out when its Ref is absent, not when its title is empty.
    i.lesson = AssignmentReviewItem::Ref{QStringLiteral("l"), QString()};
    EXPECT_EQ(i.subtitle(), QStringLiteral(" · Курс"));
}

TEST(AssignmentRecords, StatusLabelsAndColours)
{
    const QColor amber = QColor::fromRgbF(0.95f, 0.62f, 0.11f);
    struct Case { std::optional<QString> status; QString label; std::optional<QColor> color; };
    // Absent and unrecognised statuses are different cases. An empty, unknown or differently cased
    // status such as "PASSED" falls back to the general label without a colour, while no status at
    // all has a label of its own.
    const Case cases[] = {
        {std::nullopt, QStringLiteral("Не отправлено"), std::nullopt},
        {QString(), QStringLiteral("Отправлено"), std::nullopt},
        {QStringLiteral("submitted"), QStringLiteral("На проверке"), amber},
        {QStringLiteral("passed"), QStringLiteral("Принято"), QColor::fromRgbF(0.2f, 0.66f, 0.35f)},
        {QStringLiteral("PASSED"), QStringLiteral("Отправлено"), std::nullopt},
        {QStringLiteral("failed"), QStringLiteral("Нужно доделать"), QColor::fromRgbF(0.86f, 0.24f, 0.24f)},
        {QStringLiteral("graded"), QStringLiteral("Оценено"), amber},
        {QStringLiteral("in_progress"), QStringLiteral("Черновик"), std::nullopt},
        {QStringLiteral("archived"), QStringLiteral("Отправлено"), std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(opt(c.status).toStdString());
        EXPECT_EQ(AssignmentStatusText::label(c.status), c.label);
        EXPECT_EQ(AssignmentStatusText::color(c.status), c.color);
    }
}

TEST(AssignmentRecords, MaskAnswersText)
{
    AssignmentMaskQuestion q;
    q.id = QStringLiteral("q");
    q.type = QStringLiteral("checkbox");
    // The id "b" occurs twice, and the first match supplies the text. Option "e" has an empty
    // text, while "a" and "n" carry outer whitespace that is trimmed for display.
    q.options = QList<AssignmentMaskOption>{{QStringLiteral("a"), QStringLiteral(" Альфа\t")},
                                            {QStringLiteral("b"), QStringLiteral("Бета")},
                                            {QStringLiteral("b"), QStringLiteral("Второй бета")},
                                            {QStringLiteral("e"), QString()},
                                            {QStringLiteral("n"), QStringLiteral("\u00a0Эн\u2009")}};
    struct Case { QByteArray answers; QString expected; };
    // An answer may stand directly under the question id or inside a "value" field. Lists follow
    // the order of the answer, not of the options, and an id without an option, like "z", is shown
    // as it stands. Free text is not trimmed. 9007199254740993 is 2^53 + 1, which a double cannot
    // hold, so integers must not pass through one. A single non-string element, as in ["a",1],
    // empties the whole text.
    const Case cases[] = {
        {R"({"q":{"value":["b","a","z"]}})", QStringLiteral("Бета, Альфа, z")},
        {R"({"q":["b","e","a"]})", QStringLiteral("Бета, , Альфа")},
        {R"({"q":["n"]})", QStringLiteral("Эн")}, // no-break and thin spaces are trimmed too
        {R"({"q":{"value":[]}})", QString()},
        {R"({"q":{"value":""}})", QString()},
        {R"({"q":{"value":"  свободно \n"}})", QStringLiteral("  свободно \n")},
        {R"({"q":{"value":42}})", QStringLiteral("42")},
        {R"({"q":9007199254740993})", QStringLiteral("9007199254740993")},
        {R"({"q":{"value":2.5}})", QStringLiteral("2.5")},
        {R"({"q":{"value":true}})", QStringLiteral("1")},
        {R"({"q":false})", QStringLiteral("0")},
        {R"({"q":{"value":null}})", QString()},
        {R"({"q":{"other":"x"}})", QString()},
        {R"({"q":{"value":["a",1]}})", QString()},
        {R"({"other":{"value":"x"}})", QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.answers.toStdString());
        EXPECT_EQ(MaskAnswers::text(obj(c.answers), q), c.expected);
    }

    // The three results of value() are distinct: no value for an unanswered question, a JSON null
    // for an explicit null, and the object itself when it has no "value" field. In text() these
    // cases come out as an empty string.
    EXPECT_FALSE(MaskAnswers::value(obj(R"({})"), QStringLiteral("q")));
    EXPECT_TRUE(MaskAnswers::value(obj(R"({"q":{"value":null}})"), QStringLiteral("q"))->isNull());
    EXPECT_TRUE(MaskAnswers::value(obj(R"({"q":{"v":1}})"), QStringLiteral("q"))->isObject());

    // Unlike record decoding, reading answers is forgiving: missing text, malformed JSON and a
    // top-level array give an empty object instead of an exception.
    EXPECT_TRUE(MaskAnswers::parse(std::nullopt).isEmpty());
    EXPECT_TRUE(MaskAnswers::parse(QStringLiteral("not json")).isEmpty());
    EXPECT_TRUE(MaskAnswers::parse(QStringLiteral("[1]")).isEmpty());
    EXPECT_EQ(MaskAnswers::parse(QStringLiteral(R"({"q":1})")).size(), 1);
}
