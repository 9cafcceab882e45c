// Homework: the assignment records the service sends (task links, a task with
// its reports, the answer form, the review queue), the answers read against
// a form, and the report upload built from a form's answers and file names
// that came from anywhere.
#include "FuzzSupport.h"
#include "api/Api.h"
#include "api/AssignmentsApi.h"
#include "records/Assignment.h"

#include <QJsonArray>

namespace {

template<typename T>
std::optional<T> read(const QJsonObject &object)
{
    try {
        return T::fromJson(object);
    } catch (const Lumera::Error &) {
        return std::nullopt;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto parsed = Fuzz::objectOf(Fuzz::body(data, size));
    if (!parsed)
        return 0;
    const QJsonObject &object = *parsed;
    read<Models::AssignmentTaskLinksResponse>(object);
    read<Models::AssignmentDetail>(object);
    read<Models::AssignmentReviewResponse>(object);
    const auto form = read<Models::AssignmentMaskConfig>(object);

    // The answers object of a report, read against the form.
    const QJsonObject answers = object.value(QStringLiteral("answers")).toObject();
    QVariantMap answerMap = answers.toVariantMap();
    if (form) {
        const QList<Models::AssignmentMaskQuestion> questions = form->orderedQuestions();
        FUZZ_CHECK(questions.size() == form->questions.value_or(QList<Models::AssignmentMaskQuestion>()).size());
        for (const auto &q : questions) {
            Models::MaskAnswers::value(answers, q.id);
            Models::MaskAnswers::text(answers, q);
        }
    }

    // The upload: whatever the names and types, nothing breaks out of its
    // header line.
    const QString text = AssignmentsApi::answerText(answerMap);
    QList<AssignmentsApi::UploadFile> files;
    for (auto it = answers.begin(); it != answers.end(); ++it)
        files.append({it.key(), it.value().toString(), QByteArray("x")});
    const QByteArray boundary = "b0undary";
    const QByteArray multipart = AssignmentsApi::multipartBody(boundary, text, files);
    // The answers are compact JSON and each file's content is "x": every
    // line that names a part or a type is a header line the builder wrote.
    qsizetype fileParts = 0;
    for (const QByteArray &line : multipart.split('\n')) {
        if (line.startsWith("Content-Disposition") || line.startsWith("Content-Type"))
            FUZZ_CHECK(line.endsWith('\r') && !line.chopped(1).contains('\r'));
        if (line.startsWith("Content-Disposition: form-data; name=\"files\""))
            ++fileParts;
    }
    FUZZ_CHECK(fileParts == files.size());
    return 0;
}
