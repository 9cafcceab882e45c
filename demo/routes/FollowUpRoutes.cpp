// The follow-up robot's late drafts (listed, sent or skipped) and the tasks
// and notes staff add to a raw lead, which land on the client's card.
#include "Routes.h"
#include "SampleCrm.h"
#include "SampleSchool.h"

#include <QDateTime>

#include <algorithm>

namespace Demo {

namespace {

// The client of the raw lead named in the path, empty when there is none.
QString rawLeadClient(Call &c)
{
    for (const QJsonObject &u : std::as_const(c.school.sample().unpaid))
        if (u.value("id").toString() == c.params[0])
            return u.value("clientId").toString();
    return QString();
}

// Sends (with the text edited or not) or skips a pending late draft.
void decideDraft(Call &c, bool approve)
{
    CrmData &data = c.school.crm();
    for (QJsonObject &draft : data.drafts) {
        if (draft.value("id").toString() != c.params[0])
            continue;
        if (draft.value("status").toString() != QLatin1String("pending"))
            return c.error(409, QStringLiteral("Черновик уже обработан"));
        if (approve) {
            const QString text = c.body().value("text").toString();
            if (!blank(text))
                draft["draft"] = text;
            draft["status"] = QStringLiteral("sent");
        } else {
            draft["status"] = QStringLiteral("skipped");
        }
        draft["decidedAt"] = iso(QDateTime::currentDateTimeUtc());
        draft["decidedBy"] = authorOf(c.user);
        return c.json(QJsonObject{{"ok", true}, {"status", draft.value("status")}});
    }
    c.error(404, QStringLiteral("Черновик не найден"));
}

// ---- handlers

void listLateDrafts(Call &c)
{
    CrmData &data = c.school.crm();
    const QString clientId = c.query(QStringLiteral("clientId"));
    if (clientId.isEmpty())
        ensureAllDrafts(data, c.school);
    else
        ensureClient(data, c.school, clientId);
    // Without a client (the robot console) only the pending ones, with the
    // lead's name and phone and the text under "text" as the console reads them.
    SampleSchool &s = c.school.sample();
    QJsonArray out;
    QList<QJsonObject> pending;
    for (const QJsonObject &draft : std::as_const(data.drafts)) {
        if (!clientId.isEmpty()) {
            if (draft.value("clientId").toString() == clientId)
                out.append(draft);
            continue;
        }
        if (draft.value("status").toString() != QLatin1String("pending"))
            continue;
        QJsonObject row = draft;
        const int at = s.clientIndex.value(draft.value("clientId").toString(), -1);
        if (at >= 0) {
            row.insert("name", personName(s.clients[at]));
            row.insert("phone", s.clients[at].value("primaryPhone"));
        }
        row.insert("text", draft.value("draft"));
        pending << row;
    }
    if (clientId.isEmpty()) {
        // The console's list: every pending draft, the newest first (the
        // console counts them, so a decided one leaves the count).
        std::sort(pending.begin(), pending.end(), [](const QJsonObject &a, const QJsonObject &b) {
            return a.value("createdAt").toString() > b.value("createdAt").toString();
        });
        for (const QJsonObject &row : std::as_const(pending))
            out.append(row);
    }
    c.json(out);
}

void approveDraft(Call &c)
{
    decideDraft(c, true);
}

void skipDraft(Call &c)
{
    decideDraft(c, false);
}

void addRawLeadTask(Call &c)
{
    CrmData &data = c.school.crm();
    const QString clientId = rawLeadClient(c);
    if (clientId.isEmpty())
        return c.error(404, QStringLiteral("Заявка не найдена"));
    const QString title = c.body().value("title").toString();
    if (blank(title))
        return c.error(400, QStringLiteral("Укажите задачу"));
    ensureClient(data, c.school, clientId);
    const QJsonObject task{{"id", data.newId(QStringLiteral("tk-"))},
                           {"title", title},
                           {"rawLeadId", c.params[0]},
                           {"dueDate", iso(QDateTime::currentDateTimeUtc().addDays(1))},
                           {"completed", false}};
    data.tasks[clientId] << task;
    c.json(task, 201);
}

void addRawLeadComment(Call &c)
{
    CrmData &data = c.school.crm();
    const QString clientId = rawLeadClient(c);
    if (clientId.isEmpty())
        return c.error(404, QStringLiteral("Заявка не найдена"));
    const QString text = c.body().value("text").toString();
    if (blank(text))
        return c.error(400, QStringLiteral("Комментарий пуст"));
    ensureClient(data, c.school, clientId);
    const QJsonObject comment{{"id", data.newId(QStringLiteral("cc-"))},
                              {"text", text},
                              {"rawLeadId", c.params[0]},
                              {"authorName", authorOf(c.user)},
                              {"createdAt", iso(QDateTime::currentDateTimeUtc())}};
    data.comments[clientId] << comment;
    c.json(comment, 201);
}

} // namespace

void addFollowUpRoutes(Router &router)
{
    router.staff("GET", QStringLiteral("/api/crm/lead-follow-up/late-drafts"), listLateDrafts);
    router.staff("POST", QStringLiteral("/api/crm/lead-follow-up/late-drafts/:id/approve"), approveDraft);
    router.staff("POST", QStringLiteral("/api/crm/lead-follow-up/late-drafts/:id/skip"), skipDraft);
    router.staff("POST", QStringLiteral("/api/crm/raw-leads/:id/tasks"), addRawLeadTask);
    router.staff("POST", QStringLiteral("/api/crm/raw-leads/:id/comments"), addRawLeadComment);
}

} // namespace Demo
