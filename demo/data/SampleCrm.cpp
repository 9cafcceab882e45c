/*
 * Generates the CRM details of sample clients on demand and answers shared lookups over the sample
 * school. ensureClient has to run before a client's comments, tasks, links or drafts are read from
 * CrmData: the first call fills them, and later calls return at once. Its random draws are seeded
 * by the school's seed and the client id, so they do not depend on which client is opened first,
 * though ids from the shared counter do. The lookups by client scan the school's deals, threads
 * and unpaid items afresh on each call.
 */
#include "SampleCrm.h"

#include "SampleSchool.h"
#include "School.h"

#include <QRandomGenerator>
#include <QSet>
#include <algorithm>

namespace Demo {

namespace {

// ensureClient draws with the list lengths written out: 3 rows here, then 6 comments, 5 task
// titles and 3 draft texts. A shortened list would be read past its end, and an added entry would
// not be picked until its bound is raised.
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
        // The cast keeps bytes above 127, as in Cyrillic text, from being sign-extended where char
        // is signed; that would flip the upper bits and give other seeds there.
        h ^= static_cast<quint8>(b);
        h *= 16777619u;
    }
    return h;
}

// The pointers refer to elements of s.unpaid, so they hold only until that list changes. The const
// view in the loop keeps Qt from detaching a shared list.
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
    // Twelve bytes are filled as three 32-bit words and become 24 hex digits in the address. They
    // come from the system generator, so the address differs between runs and takes nothing from
    // the seeded draws.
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
    // This records the owner only; the caller has to put the returned link into d.links.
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
    // The draws are taken in a fixed order, so adding or moving one changes what follows it for
    // that client.
    QRandomGenerator rng(school.seed() ^ fnv(clientId));
    const QJsonObject *client = s.client(clientId);
    // An id without a client record is treated as created 30 days ago and still gets card data.
    const QDateTime created = client ? instant(client->value("createdAt")) : s.now.addDays(-30);
    // At least an hour, so the bound below is not zero for a client created just now; the cap of
    // 4000000000 there keeps it within 32 bits.
    const qint64 span = std::max<qint64>(3600, created.secsTo(s.now));

    const int comments = static_cast<int>(rng.bounded(4u));
    QList<QDateTime> times;
    for (int i = 0; i < comments; ++i)
        times << created.addSecs(static_cast<qint64>(rng.bounded(static_cast<quint32>(std::min<qint64>(span, qint64(4000000000))))));
    // Sorted before ids are handed out, so the ids rise with time and the list is stored oldest
    // first.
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
        // The due date runs from 3 days ago to just under 7 days ahead: a draw of 86400 gives
        // 86400 - 259200 = -172800 seconds, two days overdue. The draw is made signed before the
        // subtraction, as an unsigned result would wrap.
        if (rng.bounded(4u) != 0)
            task.insert("dueDate", iso(s.now.addSecs(static_cast<qint64>(rng.bounded(10u * 86400)) - 3 * 86400)));
        d.tasks[clientId] << task;
    }

    if (rng.bounded(3u) == 0) {
        const QDateTime at = s.now.addDays(-static_cast<int>(rng.bounded(60u)) - 1);
        // The link lasts 720 hours, or 30 days, and is 1 to 60 days old: one made 45 days ago ran
        // out 15 days ago, one made 10 days ago has 20 left.
        QJsonObject link = newLink(d, clientId, at, 720, 50);
        link["currentUses"] = static_cast<int>(rng.bounded(4u));
        d.links[clientId] << link;
        if (rng.bounded(2u) == 0) {
            QJsonObject spent = newLink(d, clientId, at.addDays(-40), 24, 1);
            spent["currentUses"] = 1;
            // The spent link is 40 days older than the other, so it goes in front to keep the list
            // oldest first.
            d.links[clientId].prepend(spent);
        }
    }

    const auto leads = leadsOf(s, clientId);
    if (!leads.isEmpty()) {
        const QJsonObject *lead = leads.first();
        const QDateTime at = instant(lead->value("createdAt")).addSecs(6 * 3600);
        const int count = 1 + static_cast<int>(rng.bounded(2u));
        // Only the last wave is pending. With a count of 2, wave 1 is dated 6 + 24 = 30 hours
        // after the lead and marked sent, and wave 2 follows at 54 hours.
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

// A client with several leads is met more than once; ensureClient returns early on the repeats, so
// her drafts are not doubled.
void ensureAllDrafts(CrmData &d, School &school)
{
    for (const QJsonObject &u : std::as_const(school.sample().unpaid))
        if (u.value("source").toString() == QLatin1String("lead"))
            ensureClient(d, school, u.value("clientId").toString());
}

QString fold(const QString &text)
{
    QString out = text.toCaseFolded();
    // Case folding has already turned Ё into ё, so one replacement covers both.
    out.replace(QChar(u'ё'), QChar(u'е'));
    return out;
}

QString digits(const QString &text)
{
    QString out;
    for (const QChar c : text)
        if (c.isDigit())
            out += c;
    return out;
}

QString authorOf(const Account *a)
{
    // Trimming drops the joining space when a name is missing; a null account gives an empty
    // string.
    return a ? (a->firstName + QLatin1Char(' ') + a->lastName).trimmed() : QString();
}

bool blank(const QString &text)
{
    return text.trimmed().isEmpty();
}

QList<const QJsonObject *> dealsOf(SampleSchool &s, const QString &clientId)
{
    QList<const QJsonObject *> out;
    for (const QJsonObject &d : std::as_const(s.deals))
        if (d.value("clientId").toString() == clientId)
            out << &d;
    return out;
}

QList<const SampleThread *> threadsOf(SampleSchool &s, const QString &clientId)
{
    QList<const SampleThread *> out;
    for (const SampleThread &t : std::as_const(s.threads))
        if (t.row.value("clientId").toString() == clientId)
            out << &t;
    return out;
}

QString dealProduct(const QJsonObject &deal)
{
    // Reading past the end of a JSON array yields an undefined value, so a deal without items
    // gives an empty title.
    return deal.value("items").toArray().at(0).toObject().value("title").toString();
}

double dealTotal(const QJsonObject &deal)
{
    return deal.value("totals").toObject().value("total").toDouble();
}

// Course enrolments follow the client's paid course deals, one per course.
QList<ClientEnrolment> enrolmentsOf(SampleSchool &s, const QString &clientId)
{
    QList<ClientEnrolment> out;
    QSet<QString> seen;
    for (const QJsonObject *d : dealsOf(s, clientId)) {
        if (d->value("status").toString() != QLatin1String("paid"))
            continue;
        const QJsonObject first = d->value("items").toArray().at(0).toObject();
        if (first.value("refType").toString() != QLatin1String("offer"))
            continue;
        const QString title = first.value("title").toString();
        // The first matching deal in s.deals order supplies the id and the dates; later deals for
        // the same title are dropped.
        if (seen.contains(title))
            continue;
        seen.insert(title);
        const quint32 h = fnv(d->value("id").toString());
        ClientEnrolment e;
        e.id = QStringLiteral("en-") + d->value("id").toString();
        // Hashed from the title, so clients who bought the same course share one course id.
        e.courseId = QStringLiteral("crs-%1").arg(fnv(title) % 100000);
        e.title = title;
        e.startedAt = instant(d->value("createdAt")).addDays(1);
        // The month is taken in Moscow time: a start at 22:00 UTC on 31 March belongs to the April
        // stream.
        e.stream = QStringLiteral("Поток ") + e.startedAt.toTimeZone(moscowZone()).toString(QStringLiteral("MM.yyyy"));
        e.total = 8 + static_cast<int>(fnv(title) % 10);
        const qint64 days = e.startedAt.daysTo(s.now);
        // One lesson per four days plus 0 to 2 from the deal's hash: 20 days with h % 3 = 2 gives
        // 5 + 2 = 7 viewed and 7 - 2 = 5 done. As done trails by the same amount even at the cap,
        // only deals with h % 3 = 0 can reach "completed".
        e.viewed = static_cast<int>(std::clamp<qint64>(days / 4 + h % 3, 0, e.total));
        e.done = std::max(0, e.viewed - static_cast<int>(h % 3));
        e.status = e.done >= e.total ? QStringLiteral("completed") : QStringLiteral("active");
        out << e;
    }
    return out;
}

bool clientMatches(const QJsonObject &c, const QString &q)
{
    const QString needle = fold(q.trimmed());
    if (needle.isEmpty())
        return true;
    // The names are joined in both orders, so "first last" and "last first" are both found as one
    // substring.
    const QString hay = fold(c.value("firstName").toString() + QLatin1Char(' ') + c.value("lastName").toString() + QLatin1Char(' ')
                             + c.value("lastName").toString() + QLatin1Char(' ') + c.value("firstName").toString() + QLatin1Char(' ')
                             + c.value("email").toString());
    if (hay.contains(needle))
        return true;
    const QString wanted = digits(needle);
    // Phones are tried for at least 3 digits that make up half of the query or more: "916 204" has
    // 6 digits in 7 characters and qualifies, while "maria101" has 3 in 8 and does not.
    if (wanted.size() >= 3 && wanted.size() * 2 >= needle.size()) {
        for (const QJsonValue &p : c.value("phones").toArray())
            if (digits(p.toString()).contains(wanted))
                return true;
    }
    return false;
}

} // namespace Demo
