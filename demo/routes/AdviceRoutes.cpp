// The local AI advice round trip: the prompt about a client, and the
// answer the local tool gave, saved.
#include "Routes.h"
#include "SampleCrm.h"
#include "SampleSchool.h"

#include <QDateTime>

namespace Demo {

namespace {

QString advicePromptFor(SampleSchool &s, const QJsonObject &c)
{
    QStringList lines;
    lines << QStringLiteral("Клиентка: %1").arg(personName(c));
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
    if (dealsOf(s, c.params[0]).isEmpty() && leadsOf(s, c.params[0]).isEmpty())
        return c.json(QJsonObject{{"ok", false}});
    c.json(QJsonObject{{"ok", true},
                       {"system", QStringLiteral("Ты — опытный менеджер онлайн-школы для беременных и молодых мам. "
                                                 "Пиши по-русски, коротко и бережно.")},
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
    const QJsonObject saved{{"ok", true},
                            {"id", data.newId(QStringLiteral("adv-"))},
                            {"model", b.value("model").toString()},
                            {"savedAt", iso(QDateTime::currentDateTimeUtc())}};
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
