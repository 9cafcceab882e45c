#include "SampleCrm.h"

#include "SampleSchool.h"
#include "School.h"

#include <QRandomGenerator>
#include <algorithm>

namespace Demo {

namespace {

const char *const kStaff[][2] = {{"Ирина", "Ковалёва"}, {"Мария", "Белова"}, {"Ольга", "Смирнова"}};
const char *const kCrmComments[] = {
    "Просила перезвонить после 18:00",
    "Интересуется курсом по сну, пока думает",
    "Оплатила с карты мужа, чек выслать на почту",
    "Срок 30 недель, хочет успеть до родов",
    "Постоянная клиентка, можно предложить скидку",
    "Не смогла войти в кабинет — отправили новую ссылку",
};
const char *const kTaskTitles[] = {"Перезвонить по рассрочке", "Отправить программу курса", "Уточнить срок беременности",
                                   "Напомнить о старте потока", "Проверить доступ в кабинет"};
const char *const kDraftTexts[] = {
    "Здравствуйте! Вы смотрели курс «Роды без страха» — остались вопросы? Могу рассказать подробнее 🌸",
    "Добрый день! Напоминаю, что место в потоке за вами сохраняется до пятницы.",
    "Здравствуйте! Можно оплатить частями — прислать ссылку?",
};

} // namespace

quint32 fnv(const QString &text)
{
    quint32 h = 2166136261u;
    for (const char b : text.toUtf8()) {
        h ^= static_cast<quint8>(b);
        h *= 16777619u;
    }
    return h;
}

QList<const QJsonObject *> leadsOf(SampleSchool &s, const QString &clientId)
{
    QList<const QJsonObject *> out;
    for (const QJsonObject &u : std::as_const(s.unpaid))
        if (u.value("clientId").toString() == clientId && u.value("source").toString() == QLatin1String("lead"))
            out << &u;
    return out;
}

// Links keep their path; the address is made for the host the request came to.
QJsonObject newLink(CrmData &d, const QString &clientId, const QDateTime &created, int hours, int maxUses)
{
    const QString id = d.newId(QStringLiteral("al-"));
    QByteArray secret(12, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(secret.data()), secret.size() / 4);
    QJsonObject link{{"id", id},
                     {"clientId", clientId},
                     {"accessUrl", QStringLiteral("/client/lk/access/") + QString::fromLatin1(secret.toHex())},
                     {"expiresAt", iso(created.addSecs(qint64(hours) * 3600))},
                     {"maxUses", maxUses},
                     {"currentUses", 0},
                     {"isActive", true},
                     {"isExpired", false},
                     {"isUsed", false},
                     {"createdAt", iso(created)}};
    d.linkOwner.insert(id, clientId);
    return link;
}

// Comments, tasks, access links and late drafts of one client, made once from the seed.
void ensureClient(CrmData &d, School &school, const QString &clientId)
{
    if (d.generated.contains(clientId))
        return;
    d.generated.insert(clientId);
    SampleSchool &s = school.sample();
    QRandomGenerator rng(school.seed() ^ fnv(clientId));
    const QJsonObject *client = s.client(clientId);
    const QDateTime created = client ? instant(client->value("createdAt")) : s.now.addDays(-30);
    const qint64 span = std::max<qint64>(3600, created.secsTo(s.now));

    const int comments = static_cast<int>(rng.bounded(4u));
    QList<QDateTime> times;
    for (int i = 0; i < comments; ++i)
        times << created.addSecs(static_cast<qint64>(rng.bounded(static_cast<quint32>(std::min<qint64>(span, qint64(4000000000))))));
    std::sort(times.begin(), times.end());
    for (const QDateTime &at : times) {
        const auto &author = kStaff[rng.bounded(3u)];
        QJsonObject comment{{"id", d.newId(QStringLiteral("cc-"))},
                            {"text", QString::fromUtf8(kCrmComments[rng.bounded(6u)])},
                            {"createdAt", iso(at)}};
        if (rng.bounded(5u) != 0)
            comment.insert("authorName", QString::fromUtf8(author[0]) + QLatin1Char(' ') + QString::fromUtf8(author[1]));
        d.comments[clientId] << comment;
    }

    const int tasks = static_cast<int>(rng.bounded(3u));
    for (int i = 0; i < tasks; ++i) {
        QJsonObject task{{"id", d.newId(QStringLiteral("tk-"))},
                         {"title", QString::fromUtf8(kTaskTitles[rng.bounded(5u)])},
                         {"completed", rng.bounded(3u) == 0}};
        if (rng.bounded(4u) != 0)
            task.insert("dueDate", iso(s.now.addSecs(static_cast<qint64>(rng.bounded(10u * 86400)) - 3 * 86400)));
        d.tasks[clientId] << task;
    }

    if (rng.bounded(3u) == 0) {
        const QDateTime at = s.now.addDays(-static_cast<int>(rng.bounded(60u)) - 1);
        QJsonObject link = newLink(d, clientId, at, 720, 50);
        link["currentUses"] = static_cast<int>(rng.bounded(4u));
        d.links[clientId] << link;
        if (rng.bounded(2u) == 0) {
            QJsonObject spent = newLink(d, clientId, at.addDays(-40), 24, 1);
            spent["currentUses"] = 1;
            d.links[clientId].prepend(spent);
        }
    }

    const auto leads = leadsOf(s, clientId);
    if (!leads.isEmpty()) {
        const QJsonObject *lead = leads.first();
        const QDateTime at = instant(lead->value("createdAt")).addSecs(6 * 3600);
        const int count = 1 + static_cast<int>(rng.bounded(2u));
        for (int wave = 1; wave <= count; ++wave) {
            QJsonObject draft{{"id", d.newId(QStringLiteral("ld-"))},
                              {"clientId", clientId},
                              {"rawLeadId", lead->value("id")},
                              {"wave", wave},
                              {"status", wave < count ? QStringLiteral("sent") : QStringLiteral("pending")},
                              {"draft", QString::fromUtf8(kDraftTexts[rng.bounded(3u)])},
                              {"createdAt", iso(at.addSecs(qint64(wave) * 86400))}};
            if (rng.bounded(3u) != 0)
                draft.insert("reasoning", QStringLiteral("Клиентка открыла оплату, но не завершила; прошло больше суток."));
            d.drafts << draft;
        }
    }
}

void ensureAllDrafts(CrmData &d, School &school)
{
    for (const QJsonObject &u : std::as_const(school.sample().unpaid))
        if (u.value("source").toString() == QLatin1String("lead"))
            ensureClient(d, school, u.value("clientId").toString());
}

} // namespace Demo
