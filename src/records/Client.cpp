/*
 * Maps CRM clients to and from JSON and builds the texts a client list shows for them. Only id is
 * required; other members may be absent or null, but a present one of the wrong type still throws
 * RecordJsonError. The display methods compute their text from the fields on each call, so a
 * changed copy needs no refresh.
 */
#include "records/Client.h"

#include "base/Money.h"

using Records::DateForm;
using Records::JsonReader;
using Records::JsonWriter;

namespace Models {

namespace {
// Treats absent and empty alike. White space counts as filled, so a first name of " " still keeps
// displayName() from falling back to the phone.
bool filled(const std::optional<QString> &text)
{
    return text && !text->isEmpty();
}
} // namespace

QString AdminClient::displayName() const
{
    QStringList names;
    if (filled(firstName))
        names << *firstName;
    if (filled(lastName))
        names << *lastName;
    // Joining a list avoids stray spaces: "Анна" with an empty last name gives "Анна", not "Анна
    // ".
    if (!names.isEmpty())
        return names.join(QLatin1Char(' '));
    if (filled(phone))
        return *phone;
    if (filled(email))
        return *email;
    return QStringLiteral("Клиент");
}

QString AdminClient::subtitle() const
{
    QStringList parts;
    if (filled(phone))
        parts << *phone;
    if (filled(email))
        parts << *email;
    // With one part there is no separator. A client without names shows the phone here as well as
    // in displayName().
    return parts.join(QStringLiteral(" \u00B7 "));
}

std::optional<QString> AdminClient::ltvFormatted() const
{
    // Written as !(x > 0) so that NaN is turned away too; x <= 0 would let it through.
    if (!ltv || !(*ltv > 0))
        return std::nullopt;
    return Lumera::rub(*ltv);
}

namespace {
// The one mapping of the record, over either form of the object.
template<typename Reader>
AdminClient readAdminClient(const Reader &r)
{
    AdminClient c;
    c.id = r.string("id");
    // First names, tags and statuses recur from client to client.
    c.firstName = r.optSharedString("firstName");
    c.lastName = r.optString("lastName");
    c.phone = r.optString("phone");
    c.email = r.optString("email");
    c.ltv = r.optNumber("ltv");
    c.createdAt = r.optDate("createdAt");
    c.coursesCount = r.optInteger("coursesCount");
    c.unick = r.optString("unick");
    c.avatarUrl = r.optString("avatarUrl");
    c.tags = r.optSharedStrings("tags");
    c.customerStatus = r.optSharedString("customerStatus");
    return c;
}
} // namespace

AdminClient AdminClient::fromJson(const QJsonObject &json, DateForm dates)
{
    return readAdminClient(Records::JsonReader(json, dates));
}

AdminClient AdminClient::fromJson(const Records::StreamReader &object)
{
    return readAdminClient(object);
}

QJsonObject AdminClient::toJson(DateForm dates) const
{
    JsonWriter w(dates);
    w.put("id", id);
    w.put("firstName", firstName);
    w.put("lastName", lastName);
    w.put("phone", phone);
    w.put("email", email);
    // The plain number, not the text of ltvFormatted().
    w.put("ltv", ltv);
    w.put("createdAt", createdAt);
    w.put("coursesCount", coursesCount);
    w.put("unick", unick);
    w.put("avatarUrl", avatarUrl);
    w.put("tags", tags);
    w.put("customerStatus", customerStatus);
    return w.result();
}

size_t qHash(const AdminClient &c, size_t seed)
{
    // Includes the fields that may change on a copy, so an updated copy generally hashes
    // differently from the original.
    return Records::hashFields(seed, c.id, c.firstName, c.lastName, c.phone, c.email, c.ltv, c.createdAt,
                               c.coursesCount, c.unick, c.avatarUrl, c.tags, c.customerStatus);
}

} // namespace Models
