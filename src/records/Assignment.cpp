/*
 * Turns the service's homework JSON into plain records, hashes those records and prepares some of
 * their values for display. Decoding runs top down: each `fromJson` reads its own members and has
 * the nested records decode themselves. The hash functions follow the same nesting and cover the
 * fields that equality compares, so a field added to such a record belongs in both. A report's
 * answers are a second JSON text inside a string member: `MaskAnswers::parse` opens it, `value`
 * finds one question's answer and `text` prints it with the help of the form's question.
 */
#include "records/Assignment.h"

#include "base/Config.h"
#include "base/TextFold.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUuid>
#include <algorithm>
#include <cmath>

namespace Models {

using Records::JsonReader;

// The date form stays unnamed because no member here is decoded as a date.
AssignmentTask AssignmentTask::fromJson(const QJsonObject &o, Records::DateForm)
{
    const JsonReader r(o);
    AssignmentTask t;
    t.id = r.string("id");
    t.title = r.string("title");
    t.description = r.optString("description");
    t.type = r.optString("type");
    t.isMandatory = r.optBoolean("isMandatory");
    return t;
}

AssignmentTaskLink AssignmentTaskLink::fromJson(const QJsonObject &o, Records::DateForm)
{
    const JsonReader r(o);
    AssignmentTaskLink l;
    l.id = r.string("id");
    l.task = r.optRecord<AssignmentTask>("task");
    return l;
}

AssignmentTaskLinksResponse AssignmentTaskLinksResponse::fromJson(const QJsonObject &o)
{
    const JsonReader r(o);
    return {r.records<AssignmentTaskLink>("items")};
}

// Presence alone decides, so an empty url gives an empty identity even when there is a filename.
// Don't keep the random result as a key to look the file up again: the next call gives another
// one.
QString AssignmentAttachment::identity() const
{
    if (url)
        return *url;
    if (filename)
        return *filename;
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

std::optional<QUrl> AssignmentAttachment::absoluteURL() const
{
    if (!url || url->isEmpty())
        return std::nullopt;
    QString text = *url;
    // For example "files/a.pdf" becomes "/files/a.pdf" and then gets the base URL in front. The
    // base is joined as text, not resolved, so the path always starts with a slash before it is
    // added.
    if (!text.startsWith(QLatin1String("http"))) {
        if (!text.startsWith(QLatin1Char('/')))
            text.prepend(QLatin1Char('/'));
        text.prepend(Lumera::Config::instance().baseURL);
    }
    // Strict mode refuses a malformed address where the tolerant default would try to repair it;
    // the caller then gets no URL.
    const QUrl parsed(text, QUrl::StrictMode);
    if (!parsed.isValid() || parsed.isEmpty())
        return std::nullopt;
    return parsed;
}

AssignmentAttachment AssignmentAttachment::fromJson(const QJsonObject &o, Records::DateForm)
{
    const JsonReader r(o);
    AssignmentAttachment a;
    a.url = r.optString("url");
    a.filename = r.optString("filename");
    a.mimetype = r.optString("mimetype");
    return a;
}

AssignmentResponse AssignmentResponse::fromJson(const QJsonObject &o, Records::DateForm)
{
    const JsonReader r(o);
    AssignmentResponse a;
    a.id = r.string("id");
    a.responseText = r.optString("responseText");
    // `fromJson` goes in as a function pointer, where the header's default argument does not
    // apply, so its two-parameter signature has to stay.
    a.attachments = r.optList<AssignmentAttachment>("attachments", &AssignmentAttachment::fromJson);
    a.submittedAt = r.optString("submittedAt");
    a.score = r.optInteger("score");
    a.feedback = r.optString("feedback");
    a.status = r.optString("status");
    return a;
}

AssignmentDetail AssignmentDetail::fromJson(const QJsonObject &o)
{
    const JsonReader r(o);
    AssignmentDetail d;
    d.id = r.string("id");
    d.title = r.string("title");
    d.description = r.optString("description");
    d.isMandatory = r.optBoolean("isMandatory");
    // `userResponse` and the history entries go through the same decoder, so a change to the
    // report's required members affects both.
    d.userResponse = r.optRecord<AssignmentResponse>("userResponse");
    d.submissionHistory = r.optList<AssignmentResponse>("submissionHistory", &AssignmentResponse::fromJson);
    return d;
}

AssignmentMaskOption AssignmentMaskOption::fromJson(const QJsonObject &o, Records::DateForm)
{
    const JsonReader r(o);
    // The values fill the fields in the order of their declaration. Both are strings, so swapping
    // the fields in the struct would still compile and would exchange id and text.
    return {r.string("id"), r.string("text")};
}

AssignmentMaskQuestion AssignmentMaskQuestion::fromJson(const QJsonObject &o, Records::DateForm)
{
    const JsonReader r(o);
    AssignmentMaskQuestion q;
    q.id = r.string("id");
    q.type = r.string("type");
    q.order = r.optInteger("order");
    q.required = r.optBoolean("required");
    q.questionText = r.string("questionText");
    q.answerTemplate = r.optString("answerTemplate");
    q.maxFiles = r.optInteger("maxFiles");
    q.options = r.optList<AssignmentMaskOption>("options", &AssignmentMaskOption::fromJson);
    return q;
}

AssignmentMaskConfig AssignmentMaskConfig::fromJson(const QJsonObject &o, Records::DateForm)
{
    const JsonReader r(o);
    AssignmentMaskConfig c;
    c.questions = r.optList<AssignmentMaskQuestion>("questions", &AssignmentMaskQuestion::fromJson);
    return c;
}

QList<AssignmentMaskQuestion> AssignmentMaskConfig::orderedQuestions() const
{
    QList<AssignmentMaskQuestion> out = questions.value_or(QList<AssignmentMaskQuestion>());
    // Works on a copy, so `questions` keeps the service's order. With orders A 2, B absent, C 1, D
    // 0 the result is B, D, C, A: B and D both count as 0 and stay as they came, which a plain
    // sort would not promise.
    std::stable_sort(out.begin(), out.end(), [](const AssignmentMaskQuestion &a, const AssignmentMaskQuestion &b) {
        return a.order.value_or(0) < b.order.value_or(0);
    });
    return out;
}

QString AssignmentReviewItem::Student::displayName() const
{
    QStringList parts;
    // Empty names are dropped before joining, so a lone last name gets no leading space and two
    // empty names fall through to the e-mail.
    for (const auto &part : {firstName, lastName})
        if (part && !part->isEmpty())
            parts << *part;
    const QString joined = parts.join(QLatin1Char(' '));
    if (!joined.isEmpty())
        return joined;
    if (email)
        return *email;
    return QStringLiteral("Без имени");
}

AssignmentReviewItem::Student AssignmentReviewItem::Student::fromJson(const QJsonObject &o, Records::DateForm)
{
    const JsonReader r(o);
    Student s;
    s.id = r.string("id");
    s.firstName = r.optString("firstName");
    s.lastName = r.optString("lastName");
    s.email = r.optString("email");
    return s;
}

AssignmentReviewItem::Ref AssignmentReviewItem::Ref::fromJson(const QJsonObject &o, Records::DateForm)
{
    const JsonReader r(o);
    return {r.string("id"), r.string("title")};
}

QString AssignmentReviewItem::subtitle() const
{
    // Unlike in the student's name, only absence drops a part here; a present record adds its
    // title whatever the text.
    QStringList parts;
    if (lesson)
        parts << lesson->title;
    if (course)
        parts << course->title;
    return parts.join(QStringLiteral(" · "));
}

AssignmentReviewItem AssignmentReviewItem::fromJson(const QJsonObject &o, Records::DateForm)
{
    const JsonReader r(o);
    AssignmentReviewItem i;
    i.id = r.string("id");
    i.assignmentId = r.string("assignmentId");
    i.assignmentTitle = r.string("assignmentTitle");
    i.assignmentType = r.optString("assignmentType");
    i.student = r.optRecord<Student>("student");
    i.status = r.optString("status");
    i.textAnswer = r.optString("textAnswer");
    i.attachments = r.optList<AssignmentAttachment>("attachments", &AssignmentAttachment::fromJson);
    i.submittedAt = r.optString("submittedAt");
    i.score = r.optInteger("score");
    i.feedback = r.optString("feedback");
    i.course = r.optRecord<Ref>("course");
    i.lesson = r.optRecord<Ref>("lesson");
    i.maskConfig = r.optRecord<AssignmentMaskConfig>("maskConfig");
    return i;
}

AssignmentReviewResponse AssignmentReviewResponse::fromJson(const QJsonObject &o)
{
    const JsonReader r(o);
    return {r.records<AssignmentReviewItem>("items")};
}

namespace {
// Hashes an optional list in order, so the same items in another order generally give another
// hash.
template<typename T>
size_t hashList(const std::optional<QList<T>> &list, size_t seed)
{
    // Absent and present lists start from different marks, 0 and 1, because equality tells an
    // absent list from an empty one.
    if (!list)
        return qHashMulti(seed, 0);
    size_t h = qHashMulti(seed, 1);
    for (const T &item : *list)
        h = qHashMulti(h, qHash(item, 0));
    return h;
}
} // namespace

size_t qHash(const AssignmentTask &v, size_t seed)
{
    return Records::hashFields(seed, v.id, v.title, v.description, v.type, v.isMandatory);
}
size_t qHash(const AssignmentTaskLink &v, size_t seed)
{
    // The nested record is hashed with seed 1 and an absent one stands as 0, which keeps the two
    // cases apart as equality does.
    return Records::hashFields(seed, v.id, v.task ? qHash(*v.task, 1) : size_t(0));
}
size_t qHash(const AssignmentAttachment &v, size_t seed)
{
    return Records::hashFields(seed, v.url, v.filename, v.mimetype);
}
size_t qHash(const AssignmentResponse &v, size_t seed)
{
    return Records::hashFields(seed, v.id, v.responseText, hashList(v.attachments, 0), v.submittedAt, v.score,
                               v.feedback, v.status);
}
size_t qHash(const AssignmentMaskOption &v, size_t seed)
{
    return Records::hashFields(seed, v.id, v.text);
}
size_t qHash(const AssignmentMaskQuestion &v, size_t seed)
{
    return Records::hashFields(seed, v.id, v.type, v.order, v.required, v.questionText, v.answerTemplate, v.maxFiles,
                               hashList(v.options, 0));
}
size_t qHash(const AssignmentMaskConfig &v, size_t seed)
{
    // The list is the only field, so the caller's seed goes straight into it; the other records
    // hash their lists with seed 0 and mix the seed in afterwards.
    return hashList(v.questions, seed);
}
size_t qHash(const AssignmentReviewItem::Student &v, size_t seed)
{
    return Records::hashFields(seed, v.id, v.firstName, v.lastName, v.email);
}
size_t qHash(const AssignmentReviewItem::Ref &v, size_t seed)
{
    return Records::hashFields(seed, v.id, v.title);
}
size_t qHash(const AssignmentReviewItem &v, size_t seed)
{
    return Records::hashFields(seed, v.id, v.assignmentId, v.assignmentTitle, v.assignmentType,
                               v.student ? qHash(*v.student, 1) : size_t(0), v.status, v.textAnswer,
                               hashList(v.attachments, 0), v.submittedAt, v.score, v.feedback,
                               v.course ? qHash(*v.course, 1) : size_t(0), v.lesson ? qHash(*v.lesson, 1) : size_t(0),
                               v.maskConfig ? qHash(*v.maskConfig, 1) : size_t(0));
}

namespace AssignmentStatusText {

QString label(const std::optional<QString> &status)
{
    if (!status)
        return QStringLiteral("Не отправлено");
    // Built on the first call and only read afterwards. A status missing from this table gets the
    // fallback label below, so a new one needs its entry here and, if it is to be coloured, a
    // branch in `color`.
    static const QHash<QString, QString> labels{
        {QStringLiteral("submitted"), QStringLiteral("На проверке")},
        {QStringLiteral("passed"), QStringLiteral("Принято")},
        {QStringLiteral("failed"), QStringLiteral("Нужно доделать")},
        {QStringLiteral("graded"), QStringLiteral("Оценено")},
        {QStringLiteral("in_progress"), QStringLiteral("Черновик")},
    };
    return labels.value(*status, QStringLiteral("Отправлено"));
}

std::optional<QColor> color(const std::optional<QString> &status)
{
    if (!status)
        return std::nullopt;
    // Waiting and graded reports share the amber colour. A draft or an unknown status reaches the
    // end and has no colour, just like an absent one.
    if (*status == QLatin1String("submitted") || *status == QLatin1String("graded"))
        return QColor::fromRgbF(0.95f, 0.62f, 0.11f);
    if (*status == QLatin1String("passed"))
        return QColor::fromRgbF(0.2f, 0.66f, 0.35f);
    if (*status == QLatin1String("failed"))
        return QColor::fromRgbF(0.86f, 0.24f, 0.24f);
    return std::nullopt;
}

} // namespace AssignmentStatusText

namespace MaskAnswers {

QJsonObject parse(const std::optional<QString> &text)
{
    if (!text)
        return {};
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text->toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return {};
    return doc.object();
}

// {"q1": {"value": "x"}} and {"q1": "x"} both give "x" for q1. An object without a "value" member
// comes back whole, and `text` prints it as empty.
std::optional<QJsonValue> value(const QJsonObject &answers, const QString &questionId)
{
    const auto it = answers.constFind(questionId);
    if (it == answers.constEnd())
        return std::nullopt;
    const QJsonValue member = it.value();
    if (member.isObject()) {
        const QJsonObject wrapper = member.toObject();
        const auto inner = wrapper.constFind(QLatin1String("value"));
        if (inner != wrapper.constEnd())
            return inner.value();
    }
    return member;
}

namespace {

QString numberText(const QJsonValue &v)
{
    // Integers that JSON carried exactly keep every digit.
    const qint64 a = v.toInteger(1), b = v.toInteger(2);
    // `toInteger` returns its argument when the value is no exact integer, so the two calls agree
    // only for a real one: 7 gives 7 and 7, while 2.5 gives 1 and 2 and goes on as a double.
    if (a == b)
        return QString::number(a);
    const double d = v.toDouble();
    // Whole numbers too large for 64 bits come here: 1e20 prints as 1 and twenty zeros instead of
    // with an exponent. Fractions take the shortest form that reads back the same, so 2.5 stays
    // "2.5".
    if (std::isfinite(d) && d == std::floor(d))
        return QString::number(d, 'f', 0);
    return QString::number(d, 'g', QLocale::FloatingPointShortest);
}

} // namespace

QString text(const QJsonObject &answers, const AssignmentMaskQuestion &question)
{
    const std::optional<QJsonValue> v = value(answers, question.id);
    if (!v)
        return {};
    if (v->isArray()) {
        const QJsonArray arr = v->toArray();
        // One element that is no string voids the whole answer; a partly printed list would look
        // complete.
        for (const QJsonValue &e : arr)
            if (!e.isString())
                return {};
        QHash<QString, QString> optionText;
        // The first option wins when an id occurs twice; a plain insert would let the last one
        // replace it.
        for (const AssignmentMaskOption &o : question.options.value_or(QList<AssignmentMaskOption>()))
            if (!optionText.contains(o.id))
                optionText.insert(o.id, o.text);
        QStringList out;
        for (const QJsonValue &e : arr) {
            const QString id = e.toString();
            // An id without an option is printed itself. With option a as " Red ", the answer
            // ["a", "z"] gives "Red, z".
            out << Lumera::trimSpacesAndTabs(optionText.value(id, id));
        }
        return out.join(QStringLiteral(", "));
    }
    if (v->isBool())
        return v->toBool() ? QStringLiteral("1") : QStringLiteral("0");
    if (v->isDouble())
        return numberText(*v);
    if (v->isString())
        return v->toString();
    // A null or an object ends here, so it prints the same as a question without an answer.
    return {};
}

} // namespace MaskAnswers

} // namespace Models
