// The signed-in account's own preferences (the desktop client's under "mac").
#include "Routes.h"
#include "SampleCrm.h"
#include "SampleSchool.h"

namespace Demo {

namespace {

void preferences(Call &c)
{
    CrmData &data = c.school.crm();
    // An account that has saved nothing gets an empty object, and reading adds no entry.
    c.json(data.preferences.value(c.user->id));
}

void updatePreferences(Call &c)
{
    CrmData &data = c.school.crm();
    const QJsonObject b = c.body();
    if (!b.value("mac").isObject())
        return c.error(400, QStringLiteral("Ожидается объект mac"));
    // The first save creates the account's entry. Only "mac" is taken from the body, and it
    // replaces the saved one whole instead of merging into it.
    QJsonObject &prefs = data.preferences[c.user->id];
    prefs["mac"] = b.value("mac");
    c.json(prefs);
}

} // namespace

void addPreferenceRoutes(Router &router)
{
    router.user("GET", QStringLiteral("/api/preferences"), preferences);
    router.user("PATCH", QStringLiteral("/api/preferences"), updatePreferences);
}

} // namespace Demo
