// A client's cabinet: access links (listed, made, revoked), the one-use
// cabinet link, and a new password for the client's account.
#include "Routes.h"
#include "SampleCrm.h"
#include "SampleSchool.h"

#include <QDateTime>

namespace Demo {

namespace {

// A link as sent: its flags as of now, its address absolute.
QJsonObject linkState(QJsonObject link, const QDateTime &now, const QString &host)
{
    // link is a by-value copy, so the stored link keeps its address without a host, and the prefix
    // does not pile up from one answer to the next.
    link["accessUrl"] = QStringLiteral("http://") + host + link.value("accessUrl").toString();
    // The very moment of expiry already counts as expired.
    const bool expired = instant(link.value("expiresAt")) <= now;
    const bool used = link.value("currentUses").toInt() >= link.value("maxUses").toInt();
    link["isExpired"] = expired;
    link["isUsed"] = used;
    // The flag is only ever switched off here. A revoked link, stored with isActive false, stays
    // inactive even if it has time and uses left.
    if (expired || used)
        link["isActive"] = false;
    return link;
}

// The host the request came to, for absolute link addresses.
QString hostOf(Call &c)
{
    const QByteArray host = c.req.header("host");
    return host.isEmpty() ? QStringLiteral("127.0.0.1") : QString::fromLatin1(host);
}

// ---- handlers

void listAccessLinks(Call &c)
{
    CrmData &data = c.school.crm();
    if (!c.school.sample().client(c.params[0]))
        return c.error(404, QStringLiteral("Клиент не найден"));
    // Runs after the client check, so an unknown id ends in the 404 before this step.
    ensureClient(data, c.school, c.params[0]);
    // Taken once, so the links of one answer are judged against the same moment.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QJsonArray links;
    // value() gives an empty list for a client without links and adds no entry. New links are
    // appended, so walking from the back puts the latest added first.
    const auto &own = data.links.value(c.params[0]);
    for (auto it = own.crbegin(); it != own.crend(); ++it)
        links.append(linkState(*it, now, hostOf(c)));
    c.json(QJsonObject{{"links", links}});
}

void createAccessLink(Call &c)
{
    CrmData &data = c.school.crm();
    if (!c.school.sample().client(c.params[0]))
        return c.error(404, QStringLiteral("Клиент не найден"));
    const QJsonObject b = c.body();
    // The defaults, 720 hours (30 days) and 50 uses, apply only when the field is absent. A field
    // that is there but is no number reads as 0 and is refused by the range checks below.
    const int hours = b.contains("expiresInHours") ? b.value("expiresInHours").toInt() : 720;
    const int uses = b.contains("maxUses") ? b.value("maxUses").toInt() : 50;
    if (hours <= 0 || hours > 24 * 365)
        return c.error(400, QStringLiteral("Срок действия — от 1 часа до года"));
    if (uses <= 0 || uses > 1000)
        return c.error(400, QStringLiteral("Число входов — от 1 до 1000"));
    ensureClient(data, c.school, c.params[0]);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QJsonObject link = newLink(data, c.params[0], now, hours, uses);
    data.links[c.params[0]] << link;
    // The link was stored as made; only the answer carries worked-out flags and an absolute
    // address. A later listing works them out again for its own moment and host.
    c.json(linkState(link, now, hostOf(c)), 201);
}

void createCabinetLink(Call &c)
{
    CrmData &data = c.school.crm();
    const QJsonObject *client = c.school.sample().client(c.params[0]);
    if (!client)
        return c.error(404, QStringLiteral("Клиент не найден"));
    ensureClient(data, c.school, c.params[0]);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // The terms are fixed at 720 hours and 50 uses, the same as the defaults of createAccessLink,
    // and the request body is not read.
    const QJsonObject link = newLink(data, c.params[0], now, 720, 50);
    data.links[c.params[0]] << link;
    const bool telegram = !client->value("socialNetworks").toObject().value("telegram").toString().isEmpty();
    // The delivered flags are derived from the contacts on the client's record: an e-mail, at
    // least one phone, a telegram name. Nothing is sent here.
    c.json(QJsonObject{{"link", linkState(link, now, hostOf(c))},
                       {"delivered", QJsonObject{{"email", !client->value("email").toString().isEmpty()},
                                                 {"wa", !client->value("phones").toArray().isEmpty()},
                                                 {"tg", telegram}}}});
}

void revokeAccessLink(Call &c)
{
    CrmData &data = c.school.crm();
    // The route's id is the link's here, not the client's, so the owner is looked up first to know
    // whose list to search.
    const QString owner = data.linkOwner.value(c.params[0]);
    // Iterates by reference, because the flag has to change in the stored link. The link stays in
    // the list, so it is still listed afterwards, and revoking it a second time succeeds as well.
    for (QJsonObject &link : data.links[owner]) {
        if (link.value("id").toString() == c.params[0]) {
            link["isActive"] = false;
            return c.json(QJsonObject{{"ok", true}});
        }
    }
    c.error(404, QStringLiteral("Ссылка не найдена"));
}

void setUserPassword(Call &c)
{
    CrmData &data = c.school.crm();
    if (!c.school.sample().client(c.params[0]))
        return c.error(404, QStringLiteral("Пользователь не найден"));
    const QJsonObject b = c.body();
    const QString password = b.value("password").toString();
    // Compared before the length check, so two different short passwords are reported as a
    // mismatch.
    if (password != b.value("confirm").toString())
        return c.error(400, QStringLiteral("Пароли не совпадают"));
    if (password.size() < 6)
        return c.error(400, QStringLiteral("Пароль должен быть не короче 6 символов"));
    // A client without an entry starts from 0, so the first change answers version 1 and the next
    // one 2.
    const int version = ++data.passwordVersions[c.params[0]];
    c.json(QJsonObject{{"ok", true}, {"passwordVersion", version}});
}

} // namespace

void addAccessLinkRoutes(Router &router)
{
    router.staff("GET", QStringLiteral("/api/crm/clients/:id/access-links"), listAccessLinks);
    router.staff("POST", QStringLiteral("/api/crm/clients/:id/access-links"), createAccessLink);
    router.staff("POST", QStringLiteral("/api/crm/clients/:id/cabinet-link"), createCabinetLink);
    // The only route here whose id names a link; the other four take the client's id in the same
    // params[0].
    router.staff("DELETE", QStringLiteral("/api/crm/clients/access-links/:id"), revokeAccessLink);
    router.staff("PATCH", QStringLiteral("/api/core/users/:id/password"), setUserPassword);
}

} // namespace Demo
