// The global search over clients, deals, leads, payments, CRM comments and
// dialog messages, grouped as the service groups it.
#include "Routes.h"
#include "SampleCrm.h"
#include "SampleSchool.h"

#include <QHash>
#include <QUrl>

namespace Demo {

namespace {

// An empty type leaves the key out rather than sending an empty string; deal hits are sent that
// way.
QJsonObject hit(const QString &id, const QString &type, const QString &title, const QString &subtitle, const QString &href)
{
    QJsonObject o{{"id", id}, {"title", title}, {"subtitle", subtitle}, {"href", href}};
    if (!type.isEmpty())
        o.insert("type", type);
    return o;
}

// Scans each collection in its own order and keeps the first `limit` matches per group, so there
// is no ranking. A blank query matches nothing but still returns every group.
QJsonObject searchAll(SampleSchool &s, CrmData &d, const QString &q, int limit)
{
    const QString needle = fold(q.trimmed());
    QHash<QString, QJsonArray> groups;
    // The cap is enforced here: items past `limit` are dropped, so the loops that never ask full()
    // keep to it too.
    auto add = [&](const char *group, const QJsonObject &item) {
        QJsonArray &arr = groups[QLatin1String(group)];
        if (arr.size() < limit)
            arr.append(item);
    };
    // Only saves work; value() reads the group without creating it.
    auto full = [&](const char *group) { return groups.value(QLatin1String(group)).size() >= limit; };
    if (!needle.isEmpty()) {
        for (const QJsonObject &c : std::as_const(s.clients)) {
            if (full("clients"))
                break;
            // Gets the query as typed, while the other groups compare with the trimmed and folded
            // needle.
            if (clientMatches(c, q))
                add("clients", hit(c.value("id").toString(), QStringLiteral("client"), personName(c),
                                   c.value("primaryPhone").toString() + QStringLiteral(" · ") + c.value("email").toString(),
                                   QStringLiteral("/admin/crm/clients/") + c.value("id").toString()));
        }
        for (const QJsonObject &deal : std::as_const(s.deals)) {
            if (full("deals"))
                break;
            const QJsonObject client = deal.value("client").toObject();
            const QString name = personName(client);
            // Number and name are joined by a space, so one query may span both: "1042 Anna" finds
            // deal 1042 of Anna.
            if (fold(deal.value("dealNumber").toString() + QLatin1Char(' ') + name).contains(needle))
                add("deals", hit(deal.value("id").toString(), QString(), QStringLiteral("Сделка ") + deal.value("dealNumber").toString(),
                                 name + QStringLiteral(" · ") + dealProduct(deal), QStringLiteral("/admin/deals/") + deal.value("id").toString()));
        }
        // This list feeds two groups, so the loop can't stop when one is full: the other may still
        // have room.
        for (const QJsonObject &u : std::as_const(s.unpaid)) {
            const QString text = fold(u.value("number").toString() + QLatin1Char(' ') + u.value("clientName").toString() + QLatin1Char(' ')
                                      + u.value("product").toString());
            if (!text.contains(needle))
                continue;
            // Only the source "lead" goes to rawLeads; any other value, or none, goes to leads
            // with the product as title.
            const bool lead = u.value("source").toString() == QLatin1String("lead");
            const QString id = u.value("id").toString();
            if (lead)
                add("rawLeads", hit(id, QStringLiteral("rawLead"), QStringLiteral("Заявка ") + u.value("number").toString(),
                                    u.value("clientName").toString(), QStringLiteral("/admin/crm/raw-leads/") + id));
            else
                add("leads", hit(id, QStringLiteral("lead"), u.value("product").toString(), u.value("clientName").toString(),
                                 QStringLiteral("/admin/crm/leads/") + id));
        }
        for (const QJsonObject &p : std::as_const(s.salesFeed)) {
            if (full("payments"))
                break;
            // Only the client's name is searched, and the link opens the payment's deal.
            if (fold(p.value("clientName").toString()).contains(needle))
                add("payments", hit(p.value("id").toString(), QStringLiteral("payment"),
                                    QString::number(p.value("cashAmount").toDouble(), 'f', 0) + QStringLiteral(" ₽"),
                                    p.value("clientName").toString(), QStringLiteral("/admin/deals/") + p.value("dealId").toString()));
        }
        // The map's key goes into the client link, so the outer loop keeps the iterator.
        for (auto it = d.comments.cbegin(); it != d.comments.cend(); ++it)
            for (const QJsonObject &c : it.value())
                if (fold(c.value("text").toString()).contains(needle))
                    add("comments", hit(c.value("id").toString(), QStringLiteral("comment"), c.value("text").toString(),
                                        c.value("authorName").toString(), QStringLiteral("/admin/crm/clients/") + it.key()));
        for (const SampleThread &t : std::as_const(s.threads)) {
            const QString channel = t.row.value("channel").toString();
            // Any channel other than "app" and "email", including a missing one, falls into
            // messages.
            const char *group = channel == QLatin1String("app") ? "chatMessages"
                : channel == QLatin1String("email")            ? "emailMessages"
                                                                : "messages";
            // Not a break: a later thread may belong to another group that still has room.
            if (full(group))
                continue;
            for (const QJsonValue &v : t.messages) {
                const QJsonObject m = v.toObject();
                if (fold(m.value("text").toString()).contains(needle)) {
                    add(group, hit(m.value("id").toString(), QStringLiteral("message"), m.value("text").toString(),
                                   t.row.value("clientName").toString(),
                                   QStringLiteral("/admin/inbox?thread=") + QString::fromUtf8(QUrl::toPercentEncoding(t.row.value("id").toString()))));
                    // One hit per thread: the first matching message stands for the dialog, so a
                    // long one can't fill the group.
                    break;
                }
            }
        }
    }
    QJsonObject out;
    // Groups are listed by name so that those without a hit still go out, with an empty items
    // array.
    for (const char *group : {"clients", "deals", "leads", "rawLeads", "messages", "payments", "comments", "chatMessages", "emailMessages"})
        out.insert(QLatin1String(group), QJsonObject{{"items", groups.value(QLatin1String(group))}});
    return out;
}

// ---- handlers

void search(Call &c)
{
    CrmData &data = c.school.crm();
    // A missing limit gives 8; text that isn't a number reads as 0 and is raised to 1, and 500 is
    // cut to 50.
    const int limit = std::clamp(c.query(QStringLiteral("limit")).isEmpty() ? 8 : c.query(QStringLiteral("limit")).toInt(), 1, 50);
    c.json(searchAll(c.school.sample(), data, c.query(QStringLiteral("q")), limit));
}

} // namespace

void addSearchRoutes(Router &router)
{
    router.staff("GET", QStringLiteral("/api/admin/search"), search);
}

} // namespace Demo
