// The local AI advice round trip: the prompt about a client, and the
// answer the local tool gave, saved.
#include "Routes.h"
#include "SampleCrm.h"
#include "SampleSchool.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>

namespace Demo {

namespace {

// Writes the prompt that describes one client, and takes back the answer a model gave to it. The
// GET handler pairs a user text, made of the client's name, purchase sum, deals and leads, with a
// system text that fixes the JSON shape of the answer. The POST handler parses the answer by that
// shape, insists on a summary, and empties or leaves out other parts of the wrong type. The raw
// answer is kept under the client's id, while the checked advice goes back in the response. The
// POST does not check that a prompt was asked for first.
QString advicePromptFor(SampleSchool &s, const QJsonObject &c)
{
    QStringList lines;
    lines << QStringLiteral("Клиентка: %1").arg(personName(c));
    // Format 'f' with no decimals writes a large sum in full, 1234567 and not 1.23457e+06. A
    // missing sum reads as 0.
    lines << QStringLiteral("Сумма покупок: %1 ₽").arg(c.value("purchaseSum").toDouble(), 0, 'f', 0);
    for (const QJsonObject *deal : dealsOf(s, c.value("id").toString()))
        lines << QStringLiteral("Сделка %1 (%2): %3").arg(deal->value("dealNumber").toString(), deal->value("status").toString(),
                                                          dealProduct(*deal));
    for (const QJsonObject *u : leadsOf(s, c.value("id").toString()))
        lines << QStringLiteral("Заявка %1: %2").arg(u->value("number").toString(), u->value("product").toString());
    lines << QStringLiteral("Что предложить клиентке дальше? Ответь тремя короткими пунктами.");
    return lines.join(QLatin1Char('\n'));
}

// ---- handlers

void advicePrompt(Call &c)
{
    SampleSchool &s = c.school.sample();
    const QJsonObject *client = s.client(c.params[0]);
    if (!client)
        return c.error(404, QStringLiteral("Клиент не найден"));
    // A client with neither deals nor leads gives the prompt nothing to work with. This is
    // answered as ok=false and not as an error, unlike an unknown client.
    if (dealsOf(s, c.params[0]).isEmpty() && leadsOf(s, c.params[0]).isEmpty())
        return c.json(QJsonObject{{"ok", false}});
    // The keys named in the system text are the ones saveLocalAdvice reads. Renaming one in only
    // one of the two places makes that part come back empty, or, for the summary, makes the answer
    // be refused.
    c.json(QJsonObject{{"ok", true},
                       {"system", QStringLiteral("Ты — опытный менеджер онлайн-школы для беременных и молодых мам. "
                                                 "Пиши по-русски, коротко и бережно. Ответ — JSON-объект: "
                                                 "{\"summary\": строка, \"opportunities\": [{\"title\": строка}], "
                                                 "\"product\": {\"title\": строка, \"reason\": строка} или {}, "
                                                 "\"message\": {\"channel\": \"whatsapp\"|\"telegram\"|\"max\"|\"email\", "
                                                 "\"text\": строка}, \"warnings\": [строка]}.")},
                       {"user", advicePromptFor(s, *client)}});
}

void saveLocalAdvice(Call &c)
{
    CrmData &data = c.school.crm();
    if (!c.school.sample().client(c.params[0]))
        return c.error(404, QStringLiteral("Клиент не найден"));
    const QJsonObject b = c.body();
    const QString answer = b.value("answer").toString();
    if (blank(answer))
        return c.json(QJsonObject{{"ok", false}, {"error", QStringLiteral("Пустой разбор")}});
    // The answer must be the JSON object the prompt asked for; the advice is
    // what of it passes the check.
    const QJsonDocument parsed = QJsonDocument::fromJson(answer.toUtf8());
    // A text that does not parse gives a null document and fails here too, as does a bare array.
    // Words around the object also make the parse fail.
    if (!parsed.isObject())
        return c.json(QJsonObject{{"ok", false}, {"error", QStringLiteral("Ответ модели — не JSON-объект")}});
    const QJsonObject a = parsed.object();
    // The summary is the one part that is required; a number or a blank string does not count.
    if (!a.value("summary").isString() || blank(a.value("summary").toString()))
        return c.json(QJsonObject{{"ok", false}, {"error", QStringLiteral("В разборе нет вывода (summary)")}});
    // The advice moves opportunities under dossier, though the model gives them at the top level.
    // Only the outer type is checked, so the items inside the array pass through as they came.
    QJsonObject saved{{"ok", true},
                      {"id", data.newId(QStringLiteral("adv-"))},
                      {"model", b.value("model").toString()},
                      {"savedAt", iso(QDateTime::currentDateTimeUtc())},
                      {"summary", a.value("summary")},
                      {"dossier", QJsonObject{{"opportunities", a.value("opportunities").isArray() ? a.value("opportunities")
                                                                                                  : QJsonArray()}}},
                      {"product", a.value("product").isObject() ? a.value("product") : QJsonObject()}};
    // The message key is left out unless it holds a string text, while product and warnings are
    // present even when empty.
    if (a.value("message").isObject() && a.value("message").toObject().value("text").isString())
        saved.insert("message", a.value("message"));
    saved.insert("warnings", a.value("warnings").isArray() ? a.value("warnings") : QJsonArray());
    // The answer is appended, so earlier ones for this client remain. It keeps the raw text, with
    // the same savedAt as the response.
    data.adviceAnswers[c.params[0]] << QJsonObject{{"answer", answer}, {"model", b.value("model")}, {"savedAt", saved.value("savedAt")}};
    c.json(saved, 201);
}

} // namespace

void addAdviceRoutes(Router &router)
{
    router.staff("GET", QStringLiteral("/api/crm/clients/:id/ai-advice/prompt"), advicePrompt);
    router.staff("POST", QStringLiteral("/api/crm/clients/:id/ai-advice/local"), saveLocalAdvice);
}

} // namespace Demo
