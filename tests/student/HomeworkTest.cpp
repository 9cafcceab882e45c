// Homework in the student mode: the card and sheet rules, the form's derived
// values, the required check, the answers, prefill, and the sheet's load and
// upload against the scripted stub (one send per report, failures kept).
#include "Await.h"
#include "DemoProcess.h"
#include "api/Auth.h"
#include "api/StudentLearning.h"
#include "StubApiTest.h"
#include "StubServer.h"
#include "student/AnswerForm.h"
#include "student/AssignmentSheetModel.h"
#include "student/HomeworkLogic.h"
#include "ui/Buttons.h"
#include "ui/StyledLooks.h"

#include <QDir>
#include <QJsonArray>
#include <QImage>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Student;
using namespace Student::Homework;
using namespace TestSupport;

namespace {

// The text is padded with blanks and a newline on purpose: headers and messages below expect the
// bare "Вопрос q1", so they pass only when the padding is trimmed.
Models::AssignmentMaskQuestion question(const QString &id, const QString &type, bool required = false)
{
    Models::AssignmentMaskQuestion q;
    q.id = id;
    q.type = type;
    q.required = required;
    q.questionText = QStringLiteral("  Вопрос ") + id + QStringLiteral("\n");
    return q;
}

// A missing status and an empty one are different inputs here: std::nullopt stands for no status
// at all, QString() for a status that is an empty string, and the sheet treats them differently.
Models::AssignmentResponse report(const QString &id, std::optional<QString> status)
{
    Models::AssignmentResponse r;
    r.id = id;
    r.status = std::move(status);
    return r;
}

// Everything left out stays std::nullopt, so file(std::nullopt) is an attachment with neither
// name, type nor address, the emptiest one the rules have to cope with.
Models::AssignmentAttachment file(std::optional<QString> name, std::optional<QString> mime = std::nullopt,
                                  std::optional<QString> url = std::nullopt)
{
    Models::AssignmentAttachment a;
    a.filename = std::move(name);
    a.mimetype = std::move(mime);
    a.url = std::move(url);
    return a;
}

// Passing std::nullopt gives a detail that did load but holds no report yet, which is not the same
// as having no detail.
Models::AssignmentDetail detailWith(std::optional<Models::AssignmentResponse> current)
{
    Models::AssignmentDetail d;
    d.id = QStringLiteral("t1");
    d.title = QStringLiteral("Задание");
    d.userResponse = std::move(current);
    return d;
}

} // namespace

TEST(Homework, CardStatus)
{
    // The two inputs are needed together: with no detail, loaded = false reads as "not sent",
    // while loaded = true means the request ended without one and must say so.
    struct Case {
        bool loaded;
        std::optional<Models::AssignmentDetail> detail;
        QString label;
    };
    const Case cases[] = {
        {false, std::nullopt, QStringLiteral("Не отправлено")},
        {true, std::nullopt, QStringLiteral("Статус не загрузился")},   // a failed detail never reads "not sent"
        {true, detailWith(std::nullopt), QStringLiteral("Не отправлено")},
        {true, detailWith(report(QStringLiteral("r"), QStringLiteral("passed"))), QStringLiteral("Принято")},
        {true, detailWith(report(QStringLiteral("r"), QStringLiteral("failed"))), QStringLiteral("Нужно доделать")},
        {true, detailWith(report(QStringLiteral("r"), QStringLiteral("in_progress"))), QStringLiteral("Черновик")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(cardStatus(c.loaded, c.detail).label, c.label);
    // The label of a failed load comes without a colour, so whoever draws the card has to handle
    // an empty color.
    EXPECT_FALSE(cardStatus(true, std::nullopt).color.has_value());

    // A link may arrive without its task. Such a link is dropped instead of giving an empty card,
    // and the id kept is the task's own: {bare, full} gives one entry, "t2", not the link's "e2".
    Models::AssignmentTaskLink bare;
    bare.id = QStringLiteral("e1");
    Models::AssignmentTaskLink full;
    full.id = QStringLiteral("e2");
    full.task = Models::AssignmentTask{QStringLiteral("t2"), QStringLiteral("Т"), {}, {}, {}};
    EXPECT_TRUE(cardTasks({}).isEmpty());
    EXPECT_TRUE(cardTasks({bare}).isEmpty());
    const auto tasks = cardTasks({bare, full});
    ASSERT_EQ(tasks.size(), 1);
    EXPECT_EQ(tasks[0].id, QStringLiteral("t2"));
}

TEST(Homework, SheetStatusTableAndHistory)
{
    // One status drives two separate rules: whether the answer form is open and which notice is
    // shown. "failed" opens the form again yet keeps the ordinary notice; only "passed" changes
    // the notice.
    struct Case {
        std::optional<QString> status;
        bool form;
        QString notice;
    };
    const QString later = QStringLiteral("Мирела посмотрит и ответит здесь же.");
    const Case cases[] = {
        {std::nullopt, true, later},
        {QStringLiteral("in_progress"), true, later},
        {QStringLiteral("failed"), true, later},
        {QStringLiteral("submitted"), false, later},
        {QStringLiteral("graded"), false, later},
        {QStringLiteral("passed"), false, QStringLiteral("Мирела приняла ваш отчёт.")},
        {QStringLiteral("Failed"), false, later},
        {QString(), false, later},
    };
    // The match is exact, and what isn't recognised closes the form: "Failed" with a capital and
    // the empty string both give false, while no status at all gives true.
    for (const auto &c : cases) {
        EXPECT_EQ(isFormCase(c.status), c.form) << c.status.value_or("none").toStdString();
        EXPECT_EQ(noticeLine(c.status), c.notice);
    }

    // History leaves out drafts only, again by exact match. Of the four reports "a" is dropped as
    // in_progress; "b" without a status, "c" with a trailing space and "d" stay, in the order they
    // came.
    auto d = detailWith(std::nullopt);
    d.submissionHistory = QList<Models::AssignmentResponse>{
        report(QStringLiteral("a"), QStringLiteral("in_progress")), report(QStringLiteral("b"), std::nullopt),
        report(QStringLiteral("c"), QStringLiteral("in_progress ")), report(QStringLiteral("d"), QStringLiteral("failed"))};
    QStringList ids;
    for (const auto &r : history(d))
        ids << r.id;
    EXPECT_EQ(ids, (QStringList{"b", "c", "d"}));
    EXPECT_TRUE(history(std::nullopt).isEmpty());
}

TEST(Homework, PhotoTest)
{
    struct Case {
        Models::AssignmentAttachment a;
        bool photo;
    };
    // An image type is enough even for a name ending in .pdf. Without one the extension decides,
    // in any letter case, taken from the address when there is no name. Only the last extension
    // counts, so a.jpg.txt is no photo.
    const Case cases[] = {
        {file(QStringLiteral("x.pdf"), QStringLiteral("image/heic")), true},
        {file(QStringLiteral("СНИМОК.JPEG")), true},
        {file(std::nullopt, std::nullopt, QStringLiteral("/u/a.png")), true},
        {file(QStringLiteral("a.webp"), QStringLiteral("application/octet-stream")), true},
        {file(QStringLiteral("a.pdf"), QStringLiteral("application/pdf")), false},
        {file(std::nullopt), false},
        {file(QStringLiteral("a.jpg.txt")), false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(isPhoto(c.a), c.photo) << c.a.filename.value_or("-").toStdString();
}

TEST(Homework, FormDerivedValues)
{
    struct T {
        std::optional<QString> tmpl;
        QString before, after;
    };
    // The template is cut at the first "[ ]", blank included, and ends at the second: "a [ ] b [ ]
    // c" gives "a " and " b ", and " c" is lost. "[]" without the blank is plain text, so all of
    // it goes before the field. No template at all falls back to "Ответ: ".
    const T templates[] = {
        {std::nullopt, QStringLiteral("Ответ: "), QString()},
        {QStringLiteral("Сделано [ ] раз"), QStringLiteral("Сделано "), QStringLiteral(" раз")},
        {QStringLiteral("Без маркера"), QStringLiteral("Без маркера"), QString()},
        {QStringLiteral("[ ]"), QString(), QString()},
        {QStringLiteral("a [ ] b [ ] c"), QStringLiteral("a "), QStringLiteral(" b ")},
        {QStringLiteral("a [] b"), QStringLiteral("a [] b"), QString()},
    };
    for (const auto &c : templates) {
        const auto parts = templateParts(c.tmpl);
        EXPECT_EQ(parts.before, c.before);
        EXPECT_EQ(parts.after, c.after);
    }

    // No maxFiles is set, so the limit is the default of five. The count passed is the number
    // already there: 4 leaves room for one more, 5 does not, and 8, already over, does not either.
    auto q = question(QStringLiteral("q1"), QStringLiteral("file"));
    EXPECT_EQ(fileLimit(q), 5);
    EXPECT_TRUE(canAddFiles(q, 4));
    EXPECT_FALSE(canAddFiles(q, 5));
    EXPECT_FALSE(canAddFiles(q, 8));
    // Zero and negative limits are taken as they stand and allow no file; they must not fall back
    // to the default five.
    q.maxFiles = 0;
    EXPECT_FALSE(canAddFiles(q, 0));
    q.maxFiles = -2;
    EXPECT_FALSE(canAddFiles(q, 0));

    // Uploaded files are tied to their question by name alone: it has to start with "q1_" or
    // "question_q1_". The underscore after the id keeps q10_E.jpg away from q1, and x_q1_D.jpg
    // fails because the id isn't at the start.
    auto current = report(QStringLiteral("r"), QStringLiteral("failed"));
    current.attachments = QList<Models::AssignmentAttachment>{
        file(QStringLiteral("q1_A.jpg")), file(QStringLiteral("question_q1_B.jpg")), file(QStringLiteral("q2_C.jpg")),
        file(QStringLiteral("x_q1_D.jpg")), file(QStringLiteral("q10_E.jpg")), file(std::nullopt)};
    QStringList names;
    // Reading the name without a check relies on uploadedFiles leaving out the attachment that has
    // none. q still carries the limit of -2 here, which doesn't hide files already sent.
    for (const auto &a : uploadedFiles(q, detailWith(current)))
        names << *a.filename;
    EXPECT_EQ(names, (QStringList{"q1_A.jpg", "question_q1_B.jpg"}));
    EXPECT_EQ(questionHeader(q, 3), QStringLiteral("3. Вопрос q1"));

    // Eight picked for a limit of five keep all eight.
    Models::AssignmentTask task{QStringLiteral("t1"), QStringLiteral("Т"), {}, {}, {}};
    AssignmentSheetModel model(task, QStringLiteral("tk"));
    model.addFiles(QStringLiteral("q1"), {"1", "2", "3", "4", "5", "6", "7", "8"});
    EXPECT_EQ(model.form().pickedFiles.value(QStringLiteral("q1")).size(), 8);
    // An index past the end is ignored: with eight files, 9 removes nothing. Index 0 then takes
    // off "1", which makes "2" the first.
    model.removeFile(QStringLiteral("q1"), 9);
    model.removeFile(QStringLiteral("q1"), 0);
    EXPECT_EQ(model.form().pickedFiles.value(QStringLiteral("q1")).first(), QStringLiteral("2"));
}

TEST(Homework, RequiredCheck)
{
    const auto text = question(QStringLiteral("t"), QStringLiteral("text"), true);
    const auto box = question(QStringLiteral("c"), QStringLiteral("checkbox"), true);
    const auto photo = question(QStringLiteral("f"), QStringLiteral("file"), true);
    const auto optional = question(QStringLiteral("o"), QStringLiteral("text"));

    // The report holds a file named for question f, so a required photo sent earlier counts as
    // answered with nothing picked now.
    auto uploaded = report(QStringLiteral("r"), QStringLiteral("failed"));
    uploaded.attachments = QList<Models::AssignmentAttachment>{file(QStringLiteral("question_f_X.jpg"))};

    struct Case {
        const char *name;
        QList<Models::AssignmentMaskQuestion> questions;
        FormState state;
        std::optional<Models::AssignmentDetail> detail;
        std::optional<QString> missing;
    };
    // Blanks and tabs don't count as an answer, but a line break does. The two states pin that
    // difference, so swapping in a trim that also strips newlines would break the second one.
    FormState spaces;
    spaces.textValues.insert("t", " \t ");
    FormState newline;
    newline.textValues.insert("t", "\n");
    // The key is present with an empty set, as after ticking and unticking a box; it has to count
    // as unanswered just like a missing key.
    FormState emptied;
    emptied.checkboxValues.insert("c", {});
    FormState picked;
    picked.pickedFiles.insert("f", {"/tmp/a.jpg"});
    // Questions are checked in list order and only the first gap is named. In "first named" the
    // optional one is passed over, box and text are both empty, and the message speaks of "c"
    // alone.
    const Case cases[] = {
        {"spaces fail", {text}, spaces, std::nullopt, QStringLiteral("Заполните: Вопрос t")},
        {"newline passes", {text}, newline, std::nullopt, std::nullopt},
        {"emptied set fails", {box}, emptied, std::nullopt, QStringLiteral("Заполните: Вопрос c")},
        {"file picked", {photo}, picked, std::nullopt, std::nullopt},
        {"file uploaded", {photo}, {}, detailWith(uploaded), std::nullopt},
        {"file missing", {photo}, {}, detailWith(std::nullopt), QStringLiteral("Заполните: Вопрос f")},
        {"first named", {optional, box, text}, {}, std::nullopt, QStringLiteral("Заполните: Вопрос c")},
        {"optional never stops", {optional}, {}, std::nullopt, std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(missingRequired(c.questions, c.state, c.detail), c.missing) << c.name;
}

TEST(Homework, AnswersShapeAndPrefill)
{
    const QList<Models::AssignmentMaskQuestion> qs{
        question(QStringLiteral("t"), QStringLiteral("text")), question(QStringLiteral("n"), QStringLiteral("number")),
        question(QStringLiteral("c"), QStringLiteral("checkbox")), question(QStringLiteral("f"), QStringLiteral("file")),
        question(QStringLiteral("e"), QStringLiteral("checkbox"))};
    // "t" and "e" are left without values on purpose, to see what unanswered questions turn into.
    FormState state;
    state.textValues.insert("n", "12 ");
    state.checkboxValues.insert("c", {"o2", "o1"});
    state.pickedFiles.insert("f", {"/x.jpg"});
    // Each question gets an entry, answered or not: "" for text, [] for a checkbox. The file
    // question stays "" even with a file picked. Ticked options come out sorted, since a QSet has
    // no order of its own, and "12 " keeps its blank and stays a string.
    EXPECT_EQ(AssignmentsApi::answerText(answers(qs, state)),
              QStringLiteral(R"({"c":{"value":["o1","o2"]},"e":{"value":[]},"f":{"value":""},"n":{"value":"12 "},"t":{"value":""}})"));

    struct Case {
        const char *name;
        std::optional<QString> text;
        QString t, n;
        QSet<QString> c;
    };
    // The columns after the text are the values expected once prefill has run over "было", "7" and
    // {"o1"}. A value that fits replaces them, wrapped or bare, and an empty array clears the
    // ticks. One that doesn't fit, such as {"other":1} or the mixed [1,"x"], leaves the old value,
    // and so does text that isn't a JSON object. true in a number field becomes "1".
    const Case cases[] = {
        {"wrapped", R"({"t":{"value":"ответ"},"n":{"value":3},"c":{"value":["o3"]}})", "ответ", "3", {"o3"}},
        {"bare", R"({"t":"голый","n":2.5,"c":[]})", "голый", "2.5", {}},
        {"bool as number", R"({"n":true,"t":{"other":1},"c":[1,"x"]})", "было", "1", {"o1"}},
        {"not json", "не json", "было", "7", {"o1"}},
        {"array top", "[1]", "было", "7", {"o1"}},
        {"absent", std::nullopt, "было", "7", {"o1"}},
        {"by json type", R"({"t":["a"],"c":"строка"})", "было", "7", {"a"}},
    };
    // The state is built anew for each row, so a value left by one case can't pass for the result
    // of the next.
    for (const auto &c : cases) {
        FormState s;
        s.textValues.insert("t", "было");
        s.textValues.insert("n", "7");
        s.checkboxValues.insert("c", {"o1"});
        s.pickedFiles.insert("f", {"/keep.jpg"});
        auto r = report(QStringLiteral("r"), QStringLiteral("failed"));
        r.responseText = c.text;
        prefill(qs, s, r);
        SCOPED_TRACE(c.name);
        // The names are plain char pointers, so they are wrapped to compare text, not addresses.
        // This row looks at other keys than the rest, and continue skips the shared checks, which
        // would not hold for it.
        if (QLatin1String(c.name) == QLatin1String("by json type")) {
            // An array fills the checkbox set even of a text question; a string a text of a checkbox one.
            EXPECT_EQ(s.checkboxValues.value("t"), (QSet<QString>{"a"}));
            EXPECT_EQ(s.textValues.value("c"), QStringLiteral("строка"));
            continue;
        }
        EXPECT_EQ(s.textValues.value("t"), c.t);
        EXPECT_EQ(s.textValues.value("n"), c.n);
        EXPECT_EQ(s.checkboxValues.value("c"), c.c);
        // Prefill only touches text and ticks; files picked but not yet sent must survive it.
        EXPECT_EQ(s.pickedFiles.value("f"), QStringList{"/keep.jpg"});
    }
}

TEST(Homework, UploadFilesAreJpegsNamedByQuestion)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString png = dir.filePath(QStringLiteral("снимок.png"));
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(png));
    const QString heic = dir.filePath(QStringLiteral("IMG_1.HEIC"));
    QFile f(heic);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The length is given because the data starts with zero bytes, where a plain C string would
    // end. The literal is split because the "f" of "ftyp" is a hex digit and would be read as part
    // of \x18. There are twelve bytes and no picture behind them, so decoding must fail.
    f.write(QByteArray("\0\0\0\x18" "ftypheic", 12));
    f.close();

    const QList<Models::AssignmentMaskQuestion> qs{question(QStringLiteral("q1"), QStringLiteral("file"))};
    FormState state;
    // The same picture is picked twice: both copies are sent, and only the generated part of the
    // name tells them apart.
    state.pickedFiles.insert("q1", {png, png});
    auto up = uploadFiles(qs, state);
    ASSERT_EQ(up.files.size(), 2);
    // The name begins with the question's id and an underscore, the same prefix uploadedFiles
    // looks for when the report comes back. The rest is an upper-case UUID; lower-case hex would
    // not match.
    const QRegularExpression name(QStringLiteral("^q1_[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\.jpg$"));
    for (const auto &file : up.files) {
        EXPECT_TRUE(name.match(file.filename).hasMatch()) << file.filename.toStdString();
        EXPECT_EQ(file.mimetype, QStringLiteral("image/jpeg"));
        // FF D8 opens every JPEG, so this proves the PNG was really re-encoded and not just
        // renamed. The size check after it shows that a small picture isn't scaled.
        EXPECT_TRUE(file.data.startsWith("\xFF\xD8"));
        EXPECT_EQ(QImage::fromData(file.data).size(), QSize(40, 20));
    }
    EXPECT_NE(up.files[0].filename, up.files[1].filename);
    EXPECT_TRUE(up.unreadable.isEmpty());

    // One good file between two kinds of bad: one that exists but can't be decoded and one that
    // isn't there. Both are reported, in the order picked, by file name without the folder.
    state.pickedFiles.insert("q1", {png, heic, dir.filePath(QStringLiteral("удалён.jpg"))});
    up = uploadFiles(qs, state);
    EXPECT_EQ(up.unreadable, (QStringList{"IMG_1.HEIC", "удалён.jpg"}));
    EXPECT_TRUE(unreadableText(up.unreadable).contains(QStringLiteral("IMG_1.HEIC")));
}

namespace {
class HomeworkSheet : public StubApiTest {
protected:
    // A null userResponse means no report yet, so the form is open.
    static constexpr const char *kDetail = R"({"id":"t1","title":"Задание","userResponse":null})";
    // The questions are listed against their order field, q2 before q1, so a model that kept the
    // order of the reply would be caught. Only the photo is required.
    static constexpr const char *kMask =
        R"({"questions":[{"id":"q2","type":"file","order":2,"questionText":"Фото","required":true},)"
        R"({"id":"q1","type":"text","order":1,"questionText":"Текст","required":false}]})";
    // The id has to stay "t1", since the stub's replies are set for paths that contain it.
    Models::AssignmentTask task{QStringLiteral("t1"), QStringLiteral("Задание"), {}, {}, {}};
};
} // namespace

TEST_F(HomeworkSheet, AFailedDetailOffersRetryNotTheForm)
{
    // The detail fails while the mask arrives, to show that one failure doesn't throw away the
    // other reply.
    stub.on("GET", "/api/assignments/t1", StubReply::json("<html>", 502));
    stub.on("GET", "/api/assignments/t1/mask-config", StubReply::json(kMask));
    AssignmentSheetModel model(task, QStringLiteral("tk"));
    // A new model already counts as loading before load() is called, so a sheet opened on it
    // doesn't start out as an empty form.
    EXPECT_TRUE(model.isLoading());
    // load() ends ok even though the detail failed; the failure is told by loadFailed(), not by
    // the result awaited.
    ASSERT_TRUE(await(model.load()).ok());
    EXPECT_TRUE(model.loadFailed());
    EXPECT_EQ(model.questions().size(), 2);

    // The same model is loaded again with a good reply in place, as a retry would do, and the
    // earlier failure must be cleared.
    stub.on("GET", "/api/assignments/t1", StubReply::json(kDetail));
    ASSERT_TRUE(await(model.load()).ok());
    EXPECT_FALSE(model.loadFailed());
    EXPECT_EQ(model.questions()[0].id, QStringLiteral("q1"));
}

TEST_F(HomeworkSheet, OneSendPerReportAndA500KeepsTheFiles)
{
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("a.png"));
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::blue);
    ASSERT_TRUE(image.save(png));

    stub.on("GET", "/api/assignments/t1", StubReply::json(kDetail));
    stub.on("GET", "/api/assignments/t1/mask-config", StubReply::json(kMask));
    AssignmentSheetModel model(task, QStringLiteral("tk"));
    ASSERT_TRUE(await(model.load()).ok());

    // Required photo missing: nothing goes out.
    ASSERT_TRUE(await(model.submit()).ok());
    // As with load(), a refused submit still ends ok, and errorText() carries the reason. The
    // message uses the question's text, "Фото", not its id.
    EXPECT_EQ(model.errorText(), QStringLiteral("Заполните: Фото"));
    EXPECT_TRUE(stub.requestsTo("/api/assignments/t1/submit").isEmpty());

    // An unreadable photo refuses the send and names the file.
    model.addFiles(QStringLiteral("q2"), {dir.filePath(QStringLiteral("нет.jpg"))});
    ASSERT_TRUE(await(model.submit()).ok());
    EXPECT_TRUE(model.errorText()->contains(QStringLiteral("нет.jpg")));
    EXPECT_TRUE(stub.requestsTo("/api/assignments/t1/submit").isEmpty());
    // The bad file has to go before the good one is added, or it would refuse the next send as
    // well.
    model.removeFile(QStringLiteral("q2"), 0);

    model.addFiles(QStringLiteral("q2"), {png});
    // The delay holds the first request open for 100 ms, so the second submit() falls while it is
    // still out.
    StubReply refused = StubReply::json("{}", 500);
    refused.delayMs = 100;
    stub.on("POST", "/api/assignments/t1/submit", refused);
    auto first = model.submit();
    // The flag must be set by the time submit() returns, before anything is awaited; the second
    // press is held off in that same gap.
    EXPECT_TRUE(model.isSubmitting());
    auto second = model.submit();   // a double press while the first is out
    ASSERT_TRUE(await(std::move(second)).ok());
    ASSERT_TRUE(await(std::move(first)).ok());
    EXPECT_EQ(stub.requestsTo("/api/assignments/t1/submit").size(), 1);
    EXPECT_EQ(model.errorText(), QStringLiteral("Сервер не принял отчёт (500)"));
    EXPECT_FALSE(model.isSubmitting());
    // After the refusal the picked file is still in the form, so the report can be sent again
    // without choosing it anew.
    EXPECT_EQ(model.form().pickedFiles.value(QStringLiteral("q2")), QStringList{png});

    // From here the server accepts, and the detail answers with a submitted report whose text,
    // "ок", differs from the draft set below. That difference shows which of the two the form ends
    // up with.
    stub.on("POST", "/api/assignments/t1/submit", StubReply::json("{}", 201));
    stub.on("GET", "/api/assignments/t1",
            StubReply::json(R"({"id":"t1","title":"Задание","userResponse":{"id":"r1","status":"submitted",)"
                            R"("responseText":"{\"q1\":{\"value\":\"ок\"}}"}})"));
    model.setText(QStringLiteral("q1"), QStringLiteral("черновик"));
    ASSERT_TRUE(await(model.submit()).ok());
    // Two in all: the one refused with 500 and this one.
    EXPECT_EQ(stub.requestsTo("/api/assignments/t1/submit").size(), 2);
    EXPECT_FALSE(model.errorText().has_value());
    // Success empties the picked files, and status and text now come from the detail fetched
    // again: "ок" has replaced "черновик".
    EXPECT_TRUE(model.form().pickedFiles.isEmpty());
    EXPECT_EQ(model.status(), QStringLiteral("submitted"));
    EXPECT_EQ(model.form().textValues.value(QStringLiteral("q1")), QStringLiteral("ок"));
    // The request carried the draft as typed, and the photo under a name that starts with its
    // question's id.
    const QByteArray body = stub.requestsTo("/api/assignments/t1/submit").last().body;
    EXPECT_TRUE(body.contains("filename=\"q2_"));
    EXPECT_TRUE(body.contains(QStringLiteral(R"("q1":{"value":"черновик"})").toUtf8()));
}

// End to end against the demo school: the sheet sends a report with a photo
// and a checkbox answer once, and the curators' queue shows it.
TEST(HomeworkDemo, StudentReportReachesTheCurator)
{
    DemoProcess demo;
    ASSERT_TRUE(demo.start()) << demo.log().toStdString();
    demo.makeCurrent();
    const auto student = await(Api::login(QStringLiteral("student@lumera.demo"), QStringLiteral("demo-student")));
    ASSERT_TRUE(student.ok()) << student.errorText.toStdString();
    const QString token = student.value->token;
    const auto courses = await(Api::clientCourses(student.value->userId, token));
    ASSERT_TRUE(courses.ok() && !courses.value->isEmpty());
    // A task of hers that still takes a report.
    std::unique_ptr<AssignmentSheetModel> sheet;
    // Every task is loaded, but only the first that loaded well and still takes a report is kept.
    // Moving it into the outer pointer lets the model outlive the loop.
    for (const auto &course : *courses.value) {
        const auto lessons = await(Api::courseLessons(course.id, token));
        ASSERT_TRUE(lessons.ok());
        for (const auto &lesson : *lessons.value) {
            const auto links = await(AssignmentsApi::lessonTasks(lesson.id, token));
            for (const auto &task : cardTasks(*links.value)) {
                auto candidate = std::make_unique<AssignmentSheetModel>(task, token);
                ASSERT_TRUE(await(candidate->load()).ok());
                if (!sheet && !candidate->loadFailed() && isFormCase(candidate->status()))
                    sheet = std::move(candidate);
            }
        }
    }
    ASSERT_TRUE(sheet);
    AssignmentSheetModel &model = *sheet;
    const Models::AssignmentTask task = model.task();

    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("место.png"));
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    ASSERT_TRUE(image.save(png));
    // Each question is answered according to its type, so the required check passes whatever the
    // task asks. One option is ticked and one photo added per question, and the counts checked in
    // the queue rest on that.
    for (const auto &q : model.questions()) {
        if (q.type == QLatin1String("checkbox"))
            model.setChecked(q.id, q.options->first().id, true);
        else if (q.type == QLatin1String("file"))
            model.addFiles(q.id, {png});
        else
            model.setText(q.id, QStringLiteral("Купание и сказка"));
    }
    // Both sends start before either is awaited; awaiting the first in between would make them two
    // separate presses.
    auto first = model.submit();
    auto second = model.submit();
    ASSERT_TRUE(await(std::move(first)).ok());
    ASSERT_TRUE(await(std::move(second)).ok());
    EXPECT_FALSE(model.errorText().has_value()) << model.errorText().value_or(QString()).toStdString();
    EXPECT_EQ(model.status(), QStringLiteral("submitted"));
    EXPECT_FALSE(isFormCase(model.status()));

    const auto admin = await(Api::login(QStringLiteral("admin@lumera.demo"), QStringLiteral("demo-admin")));
    ASSERT_TRUE(admin.ok());
    const auto queue = await(AssignmentsApi::reviewQueue(admin.value->token));
    ASSERT_TRUE(queue.ok()) << queue.errorText.toStdString();
    // The queue can hold other reports, so one counts only if task, student and status match and
    // its text has the phrase typed above.
    int mine = 0;
    for (const auto &item : *queue.value) {
        if (item.assignmentId != task.id || !item.student || item.student->id != student.value->userId
            || item.status != QStringLiteral("submitted"))
            continue;
        if (!item.textAnswer || !item.textAnswer->contains(QStringLiteral("Купание и сказка")))
            continue;
        ++mine;
        ASSERT_TRUE(item.attachments.has_value());
        ASSERT_EQ(item.attachments->size(), 1);
        // The photo was picked as a PNG; the .jpg ending shows that the converted file is what
        // reached the curator.
        EXPECT_TRUE(item.attachments->first().filename->endsWith(QStringLiteral(".jpg")));
        // The curator's text is parsed back into answers, and q2 must hold an array with the
        // single option ticked above.
        const auto checkbox = Models::MaskAnswers::value(Models::MaskAnswers::parse(item.textAnswer), QStringLiteral("q2"));
        ASSERT_TRUE(checkbox.has_value());
        EXPECT_EQ(checkbox->toArray().size(), 1);
    }
    EXPECT_EQ(mine, 1);   // the double press sent one report
}

// The answer form's buttons and fields are the kit's: the field in the field
// look, the send and add buttons in button looks, a picked file's remove
// button the kit's symbol button, which takes the file off the list.
TEST_F(HomeworkSheet, TheFormsControlsAreTheKits)
{
    stub.on("GET", "/api/assignments/t1", StubReply::json(kDetail));
    stub.on("GET", "/api/assignments/t1/mask-config", StubReply::json(kMask));
    AssignmentSheetModel model(task, QStringLiteral("tk"));
    ASSERT_TRUE(await(model.load()).ok());
    // The form works on the model through a pointer, so the model is declared first and destroyed
    // last.
    AnswerForm form(&model);
    // The file is added after the form was built, so its row has to appear through the model's
    // change. Running the event loop once gives a delayed rebuild its turn before the controls are
    // looked up.
    model.addFiles(QStringLiteral("q2"), {QStringLiteral("/tmp/a.jpg")});
    QCoreApplication::processEvents();
    // Offenders are gathered by name and reported together, so one run shows every control that
    // isn't the kit's.
    QStringList native;
    for (const QPushButton *b : form.findChildren<QPushButton *>())
        if (!Ui::hasButtonLook(b))
            native << QStringLiteral("button ") + b->objectName();
    for (const QLineEdit *f : form.findChildren<QLineEdit *>())
        if (!Ui::hasFieldLook(f))
            native << QStringLiteral("field ") + f->objectName();
    // Any QToolButton counts as foreign, with no look to excuse it, so the kit's symbol button
    // must not be built on that class.
    for (const QToolButton *b : form.findChildren<QToolButton *>())
        native << QStringLiteral("tool button ") + b->text();
    EXPECT_TRUE(native.isEmpty()) << native.join(QStringLiteral(", ")).toStdString();
    const QList<Ui::IconButton *> removes = form.findChildren<Ui::IconButton *>();
    // One picked file gives exactly one symbol button, so first() is surely its remove button. The
    // click has to reach the model, not just hide the row.
    ASSERT_EQ(removes.size(), 1);
    removes.first()->click();
    EXPECT_TRUE(model.form().pickedFiles.value(QStringLiteral("q2")).isEmpty());
}
