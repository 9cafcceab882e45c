// A stand-in for the outside AI chat service of the AI review: POST
// /chat/completions answers with a review built from the material it got (it
// names the client and the message count, so the material visibly arrived).
// Any non-blank bearer key is accepted; the school's session is not used.
#include "Routes.h"

#include <QRegularExpression>

namespace Demo {

namespace {

// Answers a chat completion request with a ready-made review, into which a few values found in the
// request's text are filled. chatCompletions checks the bearer header, takes the first user
// message and hands it to reviewFor, which picks out values by pattern and returns the review as
// an object. That object then travels as a JSON string inside the single choice of the answer. The
// patterns depend on the exact Russian wording of the material, so changed wording leads to
// fallback values and not to an error. No state is kept between requests.
QString userMessage(const QJsonObject &body)
{
    // If messages is missing or is no array, the loop does not run and the text is empty;
    // reviewFor still builds a review from that.
    for (const QJsonValue &m : body.value("messages").toArray())
        if (m.toObject().value("role").toString() == QLatin1String("user"))
            return m.toObject().value("content").toString();
    return QString();
}

// Returns the first capture group, so a pattern passed here needs one. No match and an empty group
// both come back as an empty string, and callers treat them alike.
QString firstMatch(const QString &text, const QString &pattern)
{
    const QRegularExpression re(pattern, QRegularExpression::UseUnicodePropertiesOption);
    const auto m = re.match(text);
    return m.hasMatch() ? m.captured(1) : QString();
}

QJsonObject reviewFor(const QString &material)
{
    // The class [^»] stops at the first closing quote mark, so text in later quotes is not drawn
    // into the name.
    const QString name = firstMatch(material, QStringLiteral("по клиентке «([^»]*)»"));
    const QString messages = firstMatch(material, QStringLiteral("Сообщений в переписке: (\\d+)"));
    const QString payments = firstMatch(material, QStringLiteral("Оплат: (\\d+)"));
    // Keeps overwriting the result, so the last matching line of the material wins. With no such
    // line it stays empty, and so do the quote and the time below.
    const QString lastClientLine = [&] {
        QString last;
        for (const QString &line : material.split(QLatin1Char('\n')))
            if (line.startsWith(QLatin1Char('[')) && line.contains(QStringLiteral("] клиентка (")))
                last = line;
        return last;
    }();
    // Takes all that follows the first "): ", later ones included. For "[10:15] клиентка (чат):
    // Спасибо" the quote is "Спасибо" and the time is "10:15".
    const QString quote = lastClientLine.section(QStringLiteral("): "), 1);
    const QString when = firstMatch(lastClientLine, QStringLiteral("^\\[([^\\]]*)\\]"));

    QJsonArray facts;
    // The fact that cites the client is added only when there are words to cite, so its quote is
    // not empty.
    if (!quote.isEmpty())
        facts << QJsonObject{{"claim", QStringLiteral("Клиентка недавно писала школе сама")},
                             {"quote", quote},
                             {"source", QStringLiteral("переписка, сообщение клиентки от %1").arg(when)},
                             {"confidence", QStringLiteral("высокая")}};
    facts << QJsonObject{{"claim", QStringLiteral("Покупки в школе есть")},
                         {"quote", QStringLiteral("Оплат: %1").arg(payments.isEmpty() ? QStringLiteral("0") : payments)},
                         {"source", QStringLiteral("карточка CRM")},
                         {"confidence", QStringLiteral("средняя")}};
    // Name and count go into one arg() call, which fills the markers in a single pass; with
    // chained calls a name containing "%2" would itself be filled in. Only summary, detailed and
    // facts depend on the material, and the rest is the same in every review.
    return QJsonObject{
        {"summary", QStringLiteral("%1 — клиентка школы; в едином журнале %2 сообщений. Она проходит программу "
                                   "сопровождения и поддерживает связь с куратором. Это демонстрационный разбор: "
                                   "он собран из полученного материала без настоящей модели.")
                        .arg(name.isEmpty() ? QStringLiteral("Клиентка") : name,
                             messages.isEmpty() ? QStringLiteral("0") : messages)},
        {"detailed", QStringLiteral("Материал получен полностью: %1 сообщений переписки, оплат: %2. Подробный разбор "
                                    "в демонстрационном режиме не строится.")
                         .arg(messages.isEmpty() ? QStringLiteral("0") : messages,
                              payments.isEmpty() ? QStringLiteral("0") : payments)},
        {"confidence", QStringLiteral("средняя")},
        {"profile", QJsonObject{{"age", ""},
                                {"city", ""},
                                {"fertilityGoal", QStringLiteral("здоровая беременность и спокойные роды")},
                                {"emotionalState", QStringLiteral("спокойное, настроена на работу")},
                                {"programStage", QStringLiteral("идёт по программе")},
                                {"diagnoses", QJsonArray{}}}},
        {"facts", facts},
        {"labs", QJsonArray{QJsonObject{{"name", QStringLiteral("ТТГ")},
                                        {"value", "2.1"},
                                        {"unit", QStringLiteral("мЕд/л")},
                                        {"reference", "0.4–4.0"},
                                        {"date", ""},
                                        {"note", QStringLiteral("в пределах референса")}}}},
        {"redFlags", QJsonArray{QStringLiteral("Проверить, есть ли у клиентки свежие анализы")}},
        {"openQuestions", QJsonArray{QStringLiteral("Какой сейчас срок и как самочувствие?"),
                                     QStringLiteral("Какие анализы сдавались за последний месяц?")}},
        {"nextSteps", QJsonArray{QStringLiteral("Написать клиентке и уточнить самочувствие"),
                                 QStringLiteral("Напомнить о следующем уроке программы")}},
    };
}

void chatCompletions(Call &c)
{
    // header() lower-cases the name before the lookup, so this spelling finds the entry.
    const QByteArray auth = c.req.header("Authorization");
    // The prefix is 7 bytes long, hence mid(7). The trim makes "Bearer" followed only by spaces
    // count as no key.
    if (!auth.startsWith("Bearer ") || auth.mid(7).trimmed().isEmpty())
        return c.json(QJsonObject{{"error", QJsonObject{{"message", "Authentication Fails"}}}}, 401);
    const QJsonObject body = c.body();
    // The default also applies when model is there but is no string; otherwise the requested name
    // is echoed back.
    const QString model = body.value("model").toString(QStringLiteral("deepseek-chat"));
    // The review is serialised to text first, so it is encoded twice in the answer: a caller
    // parses the response and then parses content again.
    const QString content =
        QString::fromUtf8(QJsonDocument(reviewFor(userMessage(body))).toJson(QJsonDocument::Compact));
    c.json(QJsonObject{
        {"id", QStringLiteral("demo-review")},
        {"object", "chat.completion"},
        {"model", model},
        {"choices", QJsonArray{QJsonObject{{"index", 0},
                                           {"message", QJsonObject{{"role", "assistant"}, {"content", content}}},
                                           {"finish_reason", "stop"}}}},
    });
}

} // namespace

void addAiRoutes(Router &router)
{
    router.open("POST", QStringLiteral("/chat/completions"), chatCompletions);
}

} // namespace Demo
