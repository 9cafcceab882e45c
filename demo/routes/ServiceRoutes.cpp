// The catalogue behind deal positions: services and the offers that include them.
#include "Routes.h"
#include "SampleSchool.h"

namespace Demo {

namespace {

// One service and the offers tied to it: offersOf looks offerIds up in sampleOffers(), while
// extraOffers are sent as written here plus a serviceId.
struct CatalogueService {
    const char *id;
    const char *title;
    const char *status;
    // offers that include the service: sample offer ids, plus extras
    QStringList offerIds;
    QList<QJsonObject> extraOffers;
};

const QList<CatalogueService> &catalogue()
{
    static const QList<CatalogueService> services{
        {"svc-individual", "Индивидуальное сопровождение", "published", {QStringLiteral("of-5")},
         {QJsonObject{{"id", "of-vip"}, {"title", QStringLiteral("VIP-сопровождение 90 дней")}, {"status", "draft"}, {"price", 89000}}}},
        {"svc-consult", "Консультации специалиста", "published", {QStringLiteral("of-4")}, {}},
        {"svc-doula", "Доула на родах", "archived", {QStringLiteral("of-9")}, {}},
    };
    return services;
}

// The count takes offerIds as they stand, without a lookup, so it agrees with offersOf only while
// each id appears once in sampleOffers().
QJsonObject serviceRow(const CatalogueService &s)
{
    return QJsonObject{{"id", s.id}, {"title", QString::fromUtf8(s.title)}, {"status", s.status},
                       {"offersCount", s.offerIds.size() + s.extraOffers.size()}};
}

// Sample offers come first, in the order of sampleOffers() rather than of offerIds, then the
// extras.
QList<QJsonObject> offersOf(const CatalogueService &s)
{
    QList<QJsonObject> out;
    for (const SampleOffer &o : sampleOffers()) {
        if (!s.offerIds.contains(o.id))
            continue;
        QJsonObject row{{"id", o.id}, {"title", o.title}, {"price", o.price}, {"serviceId", s.id}};
        if (o.id != QLatin1String("of-4")) // an offer without a status counts as published
            row.insert("status", "published");
        out.append(row);
    }
    // Taken by value: the added serviceId must not reach the shared catalogue.
    for (QJsonObject o : s.extraOffers) {
        o.insert("serviceId", s.id);
        out.append(o);
    }
    return out;
}

void listServices(Call &c)
{
    bool ok = false;
    const int limit = c.query(QStringLiteral("limit")).toInt(&ok);
    QJsonArray items;
    // A limit that is missing, not a number, zero or negative lists everything. With limit=2 two
    // rows go out while total stays 3, the size of the whole catalogue.
    for (const CatalogueService &s : catalogue())
        if (!ok || limit <= 0 || items.size() < limit)
            items.append(serviceRow(s));
    c.json(QJsonObject{{"items", items}, {"total", catalogue().size()}});
}

void listOffers(Call &c)
{
    const QString serviceId = c.query(QStringLiteral("serviceId"));
    QJsonArray items;
    // No serviceId lists the offers of all services, and an unknown one gives an empty list with
    // total 0. An offer under two services would appear once for each, with that service's id.
    for (const CatalogueService &s : catalogue())
        if (serviceId.isEmpty() || serviceId == QLatin1String(s.id))
            for (const QJsonObject &o : offersOf(s))
                items.append(o);
    c.json(QJsonObject{{"items", items}, {"total", items.size()}});
}

} // namespace

void addServiceRoutes(Router &router)
{
    router.staff("GET", QStringLiteral("/api/admin/services"), listServices);
    router.staff("GET", QStringLiteral("/api/offers"), listOffers);
}

} // namespace Demo
