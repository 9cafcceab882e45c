/*
 * Turns assignment data and the learner's input into what the homework screens show and send. The
 * status functions read the report inside an optional detail and decide the card label, the notice
 * and whether the form is open. FormState, keyed by question id, is the state the form functions
 * share: prefill() writes a saved report into it, missingRequired() checks it, and answers() and
 * uploadFiles() read it for sending. Picked photos go through jpegOf() and get names from
 * uploadName(), whose id prefix lets uploadedFiles() match them to their question later.
 */
#include "student/HomeworkLogic.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QUuid>
#include <cmath>

namespace Student::Homework {

using namespace Models;

CardStatus cardStatus(bool loaded, const std::optional<AssignmentDetail> &detail)
{
    // `loaded` tells a finished load that brought nothing from one still under way; the latter
    // falls through and is labelled like an absent status.
    if (loaded && !detail)
        return {kStatusUnknown, std::nullopt};
    const auto status = currentStatus(detail);
    return {AssignmentStatusText::label(status), AssignmentStatusText::color(status)};
}

QList<AssignmentTask> cardTasks(const QList<AssignmentTaskLink> &links)
{
    QList<AssignmentTask> tasks;
    for (const auto &link : links)
        if (link.task)
            tasks.append(*link.task);
    return tasks;
}

std::optional<QString> currentStatus(const std::optional<AssignmentDetail> &detail)
{
    if (!detail || !detail->userResponse)
        return std::nullopt;
    return detail->userResponse->status;
}

bool isFormCase(const std::optional<QString> &status)
{
    // Any other status, including one unknown here, closes the form.
    return !status || *status == QLatin1String("in_progress") || *status == QLatin1String("failed");
}

QString noticeLine(const std::optional<QString> &status)
{
    if (status && *status == QLatin1String("passed"))
        return QStringLiteral("Мирела приняла ваш отчёт.");
    return QStringLiteral("Мирела посмотрит и ответит здесь же.");
}

QList<AssignmentResponse> history(const std::optional<AssignmentDetail> &detail)
{
    QList<AssignmentResponse> out;
    if (!detail || !detail->submissionHistory)
        return out;
    // A report without a status is kept, since only an explicit "in_progress" drops one.
    for (const auto &r : *detail->submissionHistory)
        if (!(r.status && *r.status == QLatin1String("in_progress")))
            out.append(r);
    return out;
}

bool isPhoto(const AssignmentAttachment &a)
{
    // A MIME type that is absent or not an image doesn't settle it: the name's ending is tried
    // next.
    if (a.mimetype && a.mimetype->startsWith(QLatin1String("image/")))
        return true;
    // The URL stands in only when the filename is absent, not when it is empty. Lowercasing lets
    // "A.JPG" match ".jpg".
    const QString name = (a.filename ? *a.filename : a.url.value_or(QString())).toLower();
    for (const char *suffix : {".jpg", ".jpeg", ".png", ".gif", ".webp"})
        if (name.endsWith(QLatin1String(suffix)))
            return true;
    return false;
}

QList<AssignmentAttachment> photos(const std::optional<QList<AssignmentAttachment>> &attachments)
{
    QList<AssignmentAttachment> out;
    for (const auto &a : attachments.value_or(QList<AssignmentAttachment>{}))
        if (isPhoto(a))
            out.append(a);
    return out;
}

TemplateParts templateParts(const std::optional<QString> &answerTemplate)
{
    const QStringList pieces = answerTemplate.value_or(QStringLiteral("Ответ: [ ]")).split(QStringLiteral("[ ]"));
    // "x = [ ] кг" gives "x = " and " кг". value() returns an empty string past the end, so a
    // template without "[ ]" becomes `before` alone.
    return {pieces.value(0), pieces.value(1)};
}

int64_t fileLimit(const AssignmentMaskQuestion &question)
{
    return question.maxFiles.value_or(5);
}

bool canAddFiles(const AssignmentMaskQuestion &question, qsizetype picked)
{
    // Strict comparison: with a limit of 5, a fifth file may be added at 4 picked, and none at 5.
    return picked < fileLimit(question);
}

QList<AssignmentAttachment> uploadedFiles(const AssignmentMaskQuestion &question,
                                          const std::optional<AssignmentDetail> &detail)
{
    QList<AssignmentAttachment> out;
    if (!detail || !detail->userResponse || !detail->userResponse->attachments)
        return out;
    // The underscore belongs to the match: without it, question "1" would also claim "12_x.jpg".
    const QString own = question.id + QLatin1Char('_');
    const QString prefixed = QStringLiteral("question_") + own;
    for (const auto &a : *detail->userResponse->attachments) {
        const QString name = a.filename.value_or(QString());
        if (name.startsWith(own) || name.startsWith(prefixed))
            out.append(a);
    }
    return out;
}

QString trimSpaces(const QString &text)
{
    qsizetype from = 0, to = text.size();
    auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (from < to && blank(text.at(from)))
        ++from;
    // Stopping at `from` keeps an all-blank text from running below the start; the result is then
    // empty.
    while (to > from && blank(text.at(to - 1)))
        --to;
    return text.mid(from, to - from);
}

QString questionHeader(const AssignmentMaskQuestion &question, int number)
{
    return QString::number(number) + QStringLiteral(". ") + question.questionText.trimmed();
}

namespace {
// A file question is satisfied by a new pick or by a file already in the current report, so a
// returned report needs no second upload. Text is trimmed for this test alone; answers() sends it
// as typed.
bool answered(const AssignmentMaskQuestion &q, const FormState &state, const std::optional<AssignmentDetail> &detail)
{
    if (q.type == QLatin1String("file"))
        return !state.pickedFiles.value(q.id).isEmpty() || !uploadedFiles(q, detail).isEmpty();
    if (q.type == QLatin1String("checkbox"))
        return !state.checkboxValues.value(q.id).isEmpty();
    return !trimSpaces(state.textValues.value(q.id)).isEmpty();
}

QString numberText(double d)
{
    // Whole numbers print without an exponent: 1000000 gives "1000000", where the 'g' format below
    // would give "1e+06". The bound keeps the cast within qint64; 2.5 takes the other path.
    if (std::isfinite(d) && d == std::trunc(d) && std::abs(d) < 9.0e15)
        return QString::number(static_cast<qint64>(d));
    return QString::number(d, 'g', QLocale::FloatingPointShortest);
}
} // namespace

std::optional<QString> missingRequired(const QList<AssignmentMaskQuestion> &questions, const FormState &state,
                                       const std::optional<AssignmentDetail> &detail)
{
    for (const auto &q : questions)
        if (q.required.value_or(false) && !answered(q, state, detail))
            return QStringLiteral("Заполните: ") + q.questionText.trimmed();
    return std::nullopt;
}

QVariantMap answers(const QList<AssignmentMaskQuestion> &questions, const FormState &state)
{
    QVariantMap out;
    for (const auto &q : questions) {
        QVariant value;
        if (q.type == QLatin1String("checkbox")) {
            QStringList ids = state.checkboxValues.value(q.id).values();
            // QSet has no fixed order; sorting makes the same selection give the same list each
            // time.
            ids.sort();
            value = ids;
        } else if (q.type == QLatin1String("file")) {
            // The photos travel separately, through uploadFiles().
            value = QString();
        } else {
            value = state.textValues.value(q.id);
        }
        out.insert(q.id, QVariantMap{{QStringLiteral("value"), value}});
    }
    return out;
}

void prefill(const QList<AssignmentMaskQuestion> &questions, FormState &state,
             const std::optional<AssignmentResponse> &report)
{
    const QJsonObject map = MaskAnswers::parse(report ? report->responseText : std::nullopt);
    for (const auto &q : questions) {
        if (!map.contains(q.id))
            continue;
        QJsonValue v = map.value(q.id);
        // Both the wrapped form that answers() builds and a bare value are accepted.
        if (v.isObject() && v.toObject().contains(QStringLiteral("value")))
            v = v.toObject().value(QStringLiteral("value"));
        // The JSON type picks the target map, not q.type. An array holding any non-string leaves
        // the earlier selection untouched, while an empty array stores an empty one. Null, or an
        // object without "value", changes nothing.
        if (v.isArray()) {
            QSet<QString> ids;
            bool allStrings = true;
            for (const auto &e : v.toArray()) {
                if (!e.isString()) {
                    allStrings = false;
                    break;
                }
                ids.insert(e.toString());
            }
            if (allStrings)
                state.checkboxValues.insert(q.id, ids);
        } else if (v.isBool()) {
            state.textValues.insert(q.id, v.toBool() ? QStringLiteral("1") : QStringLiteral("0"));
        } else if (v.isDouble()) {
            state.textValues.insert(q.id, numberText(v.toDouble()));
        } else if (v.isString()) {
            state.textValues.insert(q.id, v.toString());
        }
    }
}

QString uploadName(const QString &questionId)
{
    // The UUID keeps several photos of one question from sharing a name.
    return questionId + QLatin1Char('_') + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()
           + QStringLiteral(".jpg");
}

std::optional<QByteArray> jpegOf(const QString &path)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);   // EXIF orientation
    const QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    // JPEG has no transparency: a transparent picture is laid on white (not on black).
    QImage flat(image.size(), QImage::Format_RGB32);
    // A new QImage has uninitialised pixels, so the fill must come before drawing.
    flat.fill(Qt::white);
    {
        // The inner scope ends the painter before `flat` is saved.
        QPainter painter(&flat);
        painter.drawImage(0, 0, image);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!flat.save(&buffer, "JPEG", 80) || bytes.isEmpty())
        return std::nullopt;
    return bytes;
}

Upload uploadFiles(const QList<AssignmentMaskQuestion> &questions, const FormState &state)
{
    Upload out;
    QSet<QString> seen;
    for (const auto &q : questions) {
        // Picks are stored by question id, so a repeated id would upload the same photos twice.
        if (seen.contains(q.id))
            continue;
        seen.insert(q.id);
        for (const QString &path : state.pickedFiles.value(q.id)) {
            // An unreadable photo doesn't stop the rest: the caller gets both lists and must check
            // `unreadable` itself.
            if (auto bytes = jpegOf(path))
                out.files.append({uploadName(q.id), QStringLiteral("image/jpeg"), *bytes});
            else
                out.unreadable.append(QFileInfo(path).fileName());
        }
    }
    return out;
}

QString unreadableText(const QStringList &names)
{
    return QStringLiteral("Не удалось прочитать фото: ") + names.join(QStringLiteral(", "))
           + QStringLiteral(". Выберите снимки в формате JPEG, PNG, GIF или WebP.");
}

} // namespace Student::Homework
