/*
 * Converts reviews and history entries to and from JSON and writes a review out as plain text.
 * Decoding has three grades: a history entry is refused for a defect in its own keys, a profile
 * for one value of the wrong type, while a review falls back to empty fields. Small helpers carry
 * these rules, and the writers keep an absent value apart from an empty one by leaving its key
 * out. A history entry stores the plain text beside the review it was made from.
 */
#include "insights/AIReviewRecords.h"

#include "base/MoscowTime.h"

#include <QJsonArray>
#include <QLocale>
#include <QRegularExpression>
#include <QTimeZone>

namespace Insights {

namespace {

// A missing key, a null and a value of another type give the same result here: no value. Numbers
// are not turned into text.
std::optional<QString> optionalString(const QJsonObject &o, const char *key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isString())
        return v.toString();
    return std::nullopt;
}

QString plainString(const QJsonObject &o, const char *key)
{
    return optionalString(o, key).value_or(QString());
}

// A list of strings decoded whole or not at all.
std::optional<QStringList> stringList(const QJsonValue &v)
{
    // A missing key arrives as an undefined value and ends here too. An empty array passes and
    // gives a list that is present but empty, a difference that Profile keeps for its diagnoses.
    if (!v.isArray())
        return std::nullopt;
    QStringList out;
    for (const QJsonValue &item : v.toArray()) {
        if (!item.isString())
            return std::nullopt;
        out.append(item.toString());
    }
    return out;
}

QJsonArray toArray(const QStringList &list)
{
    QJsonArray a;
    for (const QString &s : list)
        a.append(s);
    return a;
}

// Leaves the key out when there is no value. An empty string is written, so absent and empty stay
// apart when the file is read again.
void put(QJsonObject &o, const char *key, const std::optional<QString> &v)
{
    if (v)
        o.insert(QLatin1String(key), *v);
}

// Decodes a list whole or returns it empty: [{...}, "x"] loses the good first item as well. The
// element type must offer a static fromJson() that returns an optional.
template<typename T>
QList<T> objectList(const QJsonValue &v)
{
    if (!v.isArray())
        return {};
    QList<T> out;
    for (const QJsonValue &item : v.toArray()) {
        auto decoded = T::fromJson(item);
        if (!decoded)
            return {};
        out.append(*decoded);
    }
    return out;
}

QString format(const QDateTime &moment, const QString &pattern)
{
    // The move to Moscow time comes before formatting and can change the date: 31 March 2026,
    // 22:30 UTC, reads "01.04.2026 01:30".
    return QLocale(QLocale::Russian, QLocale::Russia).toString(Lumera::Msk::toMoscow(moment), pattern);
}

} // namespace

QString rawValue(AIReviewModel model)
{
    return model == AIReviewModel::pro ? QStringLiteral("deepseek-v4-pro") : QStringLiteral("deepseek-chat");
}

std::optional<AIReviewModel> modelFromRaw(const QString &raw)
{
    // Compares against rawValue(), so the names are written in one place. A model added to the
    // enum is found here only if it is in kAllModels as well.
    for (AIReviewModel m : kAllModels)
        if (rawValue(m) == raw)
            return m;
    return std::nullopt;
}

QString reviewDateOnly(const QDateTime &moment)
{
    return format(moment, QStringLiteral("dd.MM.yyyy"));
}

QString reviewDateTime(const QDateTime &moment)
{
    return format(moment, QStringLiteral("dd.MM.yyyy HH:mm"));
}

// --- Profile

std::optional<AIReviewResult::Profile> AIReviewResult::Profile::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject o = value.toObject();
    // Shared by the lambda and the diagnoses check below. A wrong type clears it and decoding runs
    // on; the verdict falls once, after the last field.
    bool ok = true;
    auto text = [&](const char *key) -> std::optional<QString> {
        const QJsonValue v = o.value(QLatin1String(key));
        // Absent and null are allowed and leave the field without a value; they do not count as a
        // wrong type.
        if (v.isUndefined() || v.isNull())
            return std::nullopt;
        if (!v.isString()) {
            ok = false;
            return std::nullopt;
        }
        return v.toString();
    };
    Profile p;
    p.age = text("age");
    p.city = text("city");
    p.pregnancyHistory = text("pregnancyHistory");
    p.miscarriages = text("miscarriages");
    p.children = text("children");
    p.cycle = text("cycle");
    const QJsonValue d = o.value(QLatin1String("diagnoses"));
    // The same rule for the one list: [] is kept as an empty list, while a plain string or a list
    // holding a number rejects the profile.
    if (!d.isUndefined() && !d.isNull()) {
        p.diagnoses = stringList(d);
        if (!p.diagnoses)
            ok = false;
    }
    p.surgeries = text("surgeries");
    p.medications = text("medications");
    p.allergies = text("allergies");
    p.hormones = text("hormones");
    p.fertilityGoal = text("fertilityGoal");
    p.emotionalState = text("emotionalState");
    p.programStage = text("programStage");
    if (!ok)
        return std::nullopt;
    return p;
}

QJsonObject AIReviewResult::Profile::toJson() const
{
    QJsonObject o;
    put(o, "age", age);
    put(o, "city", city);
    put(o, "pregnancyHistory", pregnancyHistory);
    put(o, "miscarriages", miscarriages);
    put(o, "children", children);
    put(o, "cycle", cycle);
    if (diagnoses)
        o.insert(QStringLiteral("diagnoses"), toArray(*diagnoses));
    put(o, "surgeries", surgeries);
    put(o, "medications", medications);
    put(o, "allergies", allergies);
    put(o, "hormones", hormones);
    put(o, "fertilityGoal", fertilityGoal);
    put(o, "emotionalState", emotionalState);
    put(o, "programStage", programStage);
    return o;
}

// --- Fact, Lab

std::optional<AIReviewResult::Fact> AIReviewResult::Fact::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject o = value.toObject();
    // An object is enough for a fact: a missing claim, quote or source becomes an empty string and
    // does not reject it.
    return Fact{plainString(o, "claim"), plainString(o, "quote"), plainString(o, "source"),
                optionalString(o, "confidence")};
}

QJsonObject AIReviewResult::Fact::toJson() const
{
    // The three plain strings are written even when empty; only the confidence can be left out.
    QJsonObject o{{QStringLiteral("claim"), claim}, {QStringLiteral("quote"), quote}, {QStringLiteral("source"), source}};
    put(o, "confidence", confidence);
    return o;
}

std::optional<AIReviewResult::Lab> AIReviewResult::Lab::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject o = value.toObject();
    // The value is kept as the text that was sent, with no rounding. It has to be a JSON string:
    // "4.8" is kept, while a bare 4.8 decodes as empty.
    return Lab{plainString(o, "name"),         plainString(o, "value"),     optionalString(o, "unit"),
               optionalString(o, "reference"), optionalString(o, "date"), optionalString(o, "note")};
}

QJsonObject AIReviewResult::Lab::toJson() const
{
    QJsonObject o{{QStringLiteral("name"), name}, {QStringLiteral("value"), value}};
    put(o, "unit", unit);
    put(o, "reference", reference);
    put(o, "date", date);
    put(o, "note", note);
    return o;
}

// --- Result

std::optional<AIReviewResult> AIReviewResult::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject o = value.toObject();
    AIReviewResult r;
    r.summary = plainString(o, "summary");
    r.detailed = optionalString(o, "detailed");
    r.confidence = optionalString(o, "confidence");
    // A missing or rejected profile just leaves this field without a value; the rest of the review
    // is kept.
    r.profile = Profile::fromJson(o.value(QLatin1String("profile")));
    // Facts and labs are lost as whole lists when one item is not an object, and the string lists
    // below when one item is not a string.
    r.facts = objectList<Fact>(o.value(QLatin1String("facts")));
    r.labs = objectList<Lab>(o.value(QLatin1String("labs")));
    r.redFlags = stringList(o.value(QLatin1String("redFlags"))).value_or(QStringList());
    r.openQuestions = stringList(o.value(QLatin1String("openQuestions"))).value_or(QStringList());
    r.nextSteps = stringList(o.value(QLatin1String("nextSteps"))).value_or(QStringList());
    return r;
}

QJsonObject AIReviewResult::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("summary"), summary);
    put(o, "detailed", detailed);
    put(o, "confidence", confidence);
    if (profile)
        o.insert(QStringLiteral("profile"), profile->toJson());
    // The lists are written even when empty, unlike the optional fields above, whose keys are left
    // out.
    QJsonArray f;
    for (const Fact &fact : facts)
        f.append(fact.toJson());
    o.insert(QStringLiteral("facts"), f);
    QJsonArray l;
    for (const Lab &lab : labs)
        l.append(lab.toJson());
    o.insert(QStringLiteral("labs"), l);
    o.insert(QStringLiteral("redFlags"), toArray(redFlags));
    o.insert(QStringLiteral("openQuestions"), toArray(openQuestions));
    o.insert(QStringLiteral("nextSteps"), toArray(nextSteps));
    return o;
}

QList<QPair<QString, std::optional<QString>>> AIReviewResult::Profile::labelled(const QString &stageLabel) const
{
    // The order is that of display, not of the JSON. Absent diagnoses and an empty list both come
    // out as a present empty string, so a caller has to skip empty values as well as absent ones,
    // as plainText() does.
    return {
        {QStringLiteral("Возраст"), age},
        {QStringLiteral("Город"), city},
        {QStringLiteral("Дети"), children},
        {QStringLiteral("Беременности"), pregnancyHistory},
        {QStringLiteral("Потери"), miscarriages},
        {QStringLiteral("Цикл"), cycle},
        {QStringLiteral("Диагнозы"), diagnoses.value_or(QStringList()).join(QStringLiteral(", "))},
        {QStringLiteral("Операции"), surgeries},
        {QStringLiteral("Препараты"), medications},
        {QStringLiteral("Аллергии"), allergies},
        {QStringLiteral("Гормоны"), hormones},
        {QStringLiteral("Цель"), fertilityGoal},
        {QStringLiteral("Состояние"), emotionalState},
        {stageLabel, programStage},
    };
}

// Collects lines and joins them at the end. The sections after the summary bring their own blank
// line in front, so a section left out leaves no gap behind. The detailed text and the confidence
// of single facts are not part of the export.
QString AIReviewResult::plainText(const QString &model, const QDateTime &date) const
{
    const QString bullet = QStringLiteral("— ");
    QStringList lines;
    lines << QStringLiteral("Разбор ИИ (") + model + QStringLiteral(") · ") + reviewDateTime(date);
    lines << QString();
    if (!summary.isEmpty())
        lines << summary;

    if (profile) {
        QList<QPair<QString, std::optional<QString>>> rows = profile->labelled(QStringLiteral("Этап"));
        // The confidence belongs to the review as a whole but is shown as the last row of the
        // profile, so without a profile it does not appear.
        rows.append({QStringLiteral("Уверенность"), confidence});
        QStringList block;
        for (const auto &[label, value] : rows) {
            const QString trimmed = value.value_or(QString()).trimmed();
            if (!trimmed.isEmpty())
                block << label + QStringLiteral(": ") + trimmed;
        }
        // Rows with blank values were skipped above; when none is left, the separating blank line
        // is dropped too.
        if (!block.isEmpty())
            lines << QString() << block;
    }

    if (!labs.isEmpty()) {
        lines << QString() << QStringLiteral("АНАЛИЗЫ:");
        for (const Lab &lab : labs) {
            // The optional parts are added in a fixed order, each with its own separator. The
            // sample lab from the prompt gives "— ТТГ: 4.8 мЕд/л (референс до 4.0) от октябрь 2026
            // — выше референса".
            QString line = bullet + lab.name + QStringLiteral(": ") + lab.value;
            if (lab.unit && !lab.unit->isEmpty())
                line += QLatin1Char(' ') + *lab.unit;
            if (lab.reference && !lab.reference->isEmpty())
                line += QStringLiteral(" (референс ") + *lab.reference + QLatin1Char(')');
            if (lab.date && !lab.date->isEmpty())
                line += QStringLiteral(" от ") + *lab.date;
            if (lab.note && !lab.note->isEmpty())
                line += QStringLiteral(" — ") + *lab.note;
            lines << line;
        }
    }

    // An empty list returns before its heading is written, so no heading stands alone.
    auto listBlock = [&](const QString &heading, const QStringList &items) {
        if (items.isEmpty())
            return;
        lines << QString() << heading;
        for (const QString &item : items)
            lines << bullet + item;
    };
    listBlock(QStringLiteral("НА ЧТО СМОТРЕТЬ:"), redFlags);
    listBlock(QStringLiteral("ЧТО УТОЧНИТЬ:"), openQuestions);
    listBlock(QStringLiteral("ДАЛЬШЕ:"), nextSteps);

    if (!facts.isEmpty()) {
        lines << QString() << QStringLiteral("ЦИТАТЫ:");
        // Takes the facts from the front in their stored order; with 18 facts the last three are
        // left out, and a shorter list is used whole.
        for (const Fact &fact : facts.mid(0, kMaxExportedFacts))
            lines << bullet + fact.claim + QStringLiteral(" [") + fact.source + QStringLiteral("] «") + fact.quote
                    + QStringLiteral("»");
    }
    return lines.join(QLatin1Char('\n'));
}

// --- History entry

QString historyDateText(const QDateTime &moment)
{
    // The "Z" is appended as plain text, so the conversion to UTC has to come first. Fractions of
    // a second are cut: 10:15:30.900 is stored as 10:15:30 and reads back without them.
    return moment.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + QLatin1Char('Z');
}

std::optional<QDateTime> parseHistoryDate(const QString &text)
{
    // The pattern fixes the shape and the isValid() test below the calendar:
    // "2026-02-30T10:00:00Z" matches here but is refused as a date.
    static const QRegularExpression form(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}Z$"));
    if (!form.match(text).hasMatch())
        return std::nullopt;
    // The first 19 characters are the date and time without the "Z".
    QDateTime d = QDateTime::fromString(text.left(19), QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    if (!d.isValid())
        return std::nullopt;
    // Relabels the clock time as UTC without converting it, so 10:15:00 stays 10:15:00 whatever
    // the computer's own time zone is.
    d.setTimeZone(QTimeZone::utc());
    return d;
}

AIReviewHistoryEntry AIReviewHistoryEntry::make(const QString &model, const AIReviewResult &result,
                                                const QDateTime &savedAt)
{
    // The text is made once, here, and stored. fromJson() takes the stored text back, so a change
    // to plainText() does not alter entries already saved.
    return AIReviewHistoryEntry{QUuid::createUuid(), savedAt, model, result, result.plainText(model, savedAt)};
}

std::optional<AIReviewHistoryEntry> AIReviewHistoryEntry::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject o = value.toObject();
    // Checked before conversion because QUuid::fromString() answers malformed text with a null id
    // instead of an error. Upper and lower case both pass.
    static const QRegularExpression uuidForm(
        QStringLiteral("^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$"));
    const QJsonValue id = o.value(QLatin1String("id"));
    const QJsonValue savedAt = o.value(QLatin1String("savedAt"));
    const QJsonValue model = o.value(QLatin1String("model"));
    const QJsonValue plain = o.value(QLatin1String("plainText"));
    if (!id.isString() || !uuidForm.match(id.toString()).hasMatch() || !savedAt.isString() || !model.isString()
        || !plain.isString())
        return std::nullopt;
    const auto date = parseHistoryDate(savedAt.toString());
    // The result must be an object, but defects inside it cost just the fields concerned. A
    // nullopt from this method weighs more: the history store then treats the whole file as
    // damaged.
    const auto result = AIReviewResult::fromJson(o.value(QLatin1String("result")));
    if (!date || !result)
        return std::nullopt;
    return AIReviewHistoryEntry{QUuid::fromString(id.toString()), *date, model.toString(), *result, plain.toString()};
}

QJsonObject AIReviewHistoryEntry::toJson() const
{
    // Writes the five keys that fromJson() insists on. The id goes out without braces because the
    // pattern there does not accept them.
    return QJsonObject{
        {QStringLiteral("id"), id.toString(QUuid::WithoutBraces).toUpper()},
        {QStringLiteral("savedAt"), historyDateText(savedAt)},
        {QStringLiteral("model"), model},
        {QStringLiteral("result"), result.toJson()},
        {QStringLiteral("plainText"), plainText},
    };
}

} // namespace Insights
