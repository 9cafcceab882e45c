// The messenger gateway the client card sends credentials through: it
// records what it is asked to send (nothing leaves the demo) and lists it.
#include "Routes.h"
#include "SampleCrm.h"
#include "SampleSchool.h"

#include <QDateTime>

namespace Demo {

namespace {

// Keeps messages in a list inside the school's CRM data and reads the list back. The POST handler
// checks and appends one object per message, and the GET handler returns the list in the order of
// arrival, so a message is listed once its POST has been answered.
void sendMessengerMessage(Call &c)
{
    CrmData &data = c.school.crm();
    const QJsonObject b = c.body();
    const QString phone = b.value("phone").toString();
    const QString text = b.value("text").toString();
    // Trimming serves only this test; phone and text are stored exactly as they came.
    if (phone.trimmed().isEmpty() || text.trimmed().isEmpty())
        return c.error(400, QStringLiteral("Нужны телефон и текст"));
    // A missing channel becomes "wa" and a missing clientId an empty string, so both keys are
    // present in the listing.
    const QJsonObject sent{{"id", data.newId(QStringLiteral("msg-"))},
                           {"phone", phone},
                           {"text", text},
                           {"channel", b.value("channel").toString(QStringLiteral("wa"))},
                           {"clientId", b.value("clientId").toString()},
                           {"createdAt", iso(QDateTime::currentDateTimeUtc())}};
    data.messengerMessages << sent;
    c.json(QJsonObject{{"ok", true}, {"id", sent.value("id")}});
}

void listMessengerMessages(Call &c)
{
    QJsonArray items;
    // as_const keeps the loop from detaching, and so copying, a shared Qt list.
    for (const QJsonObject &m : std::as_const(c.school.crm().messengerMessages))
        items.append(m);
    c.json(QJsonObject{{"items", items}});
}

} // namespace

void addClientCardRoutes(Router &router)
{
    router.staff("POST", QStringLiteral("/api/dorsa/messages"), sendMessengerMessage);
    router.staff("GET", QStringLiteral("/api/dorsa/messages"), listMessengerMessages);
}

} // namespace Demo
