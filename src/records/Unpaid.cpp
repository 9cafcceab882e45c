/*
 * Turns entries of the unpaid feed into records and back, hashes them and names their source for
 * display. fromJson and toJson walk the same fields in the same order under the same keys, which
 * makes the two lists easy to compare when a field is added. Whether a field is read with a plain
 * or an opt method follows its type in the struct: a plain member is required, an optional one may
 * be missing. The label is derived from source on demand and is not part of the JSON.
 */
#include "records/Unpaid.h"

using Records::DateForm;
using Records::JsonReader;
using Records::JsonWriter;

namespace Models {

// Compares the exact text, so "lead" gives its label while "Lead" falls through all four tests and
// comes back as "Lead".
QString AdminUnpaidItem::sourceLabel() const
{
    if (source == QLatin1String("lead"))
        return QStringLiteral("Зацепка");
    if (source == QLatin1String("deal"))
        return QStringLiteral("Сделка");
    if (source == QLatin1String("payment_failed"))
        return QStringLiteral("Провал оплаты");
    if (source == QLatin1String("paid"))
        return QStringLiteral("Оплачено");
    // A source without a label of its own is shown raw; an empty source therefore gives an empty
    // label.
    return source;
}

// Builds the record field by field; a required member that is missing or mistyped ends the whole
// read with an exception, so no half-filled item is returned.
AdminUnpaidItem AdminUnpaidItem::fromJson(const QJsonObject &json, DateForm dates)
{
    const JsonReader r(json, dates);
    AdminUnpaidItem u;
    u.id = r.string("id");
    u.source = r.string("source");
    u.number = r.optString("number");
    u.clientName = r.string("clientName");
    u.clientId = r.optString("clientId");
    u.phone = r.optString("phone");
    u.email = r.optString("email");
    // An absent amount stays empty and is distinct from 0. The currency after it is required even
    // then, unlike paidCurrency, which may be missing along with paidAmount.
    u.amount = r.optNumber("amount");
    u.currency = r.string("currency");
    u.product = r.optString("product");
    u.ltv = r.number("ltv");
    u.isReturning = r.boolean("isReturning");
    u.status = r.string("status");
    // The only required date. The other four, recoverySentAt, checkinLoginAt, tarvelSentAt and
    // paidAt, may be absent, and all five are read in the same date form.
    u.createdAt = r.date("createdAt");
    u.reason = r.optString("reason");
    u.reasonMessage = r.optString("reasonMessage");
    u.provider = r.optString("provider");
    u.channel = r.optString("channel");
    u.recoveryInstance = r.optString("recoveryInstance");
    u.recoverySentAt = r.optDate("recoverySentAt");
    u.recoveryStatus = r.optString("recoveryStatus");
    u.recoveryFailureReason = r.optString("recoveryFailureReason");
    u.recoveryThreadId = r.optString("recoveryThreadId");
    u.ip = r.optString("ip");
    u.geoCity = r.optString("geoCity");
    u.geoCountry = r.optString("geoCountry");
    u.deviceOs = r.optString("deviceOs");
    u.deviceType = r.optString("deviceType");
    // The three check-in flags and the bonus points are required, though the login details beside
    // them are optional: false and 0 must be sent, not left out.
    u.checkinEnteredApp = r.boolean("checkinEnteredApp");
    u.checkinBonusPoints = r.integer("checkinBonusPoints");
    u.checkinAccessGranted = r.boolean("checkinAccessGranted");
    u.checkinEmailSent = r.boolean("checkinEmailSent");
    u.checkinLoginAt = r.optDate("checkinLoginAt");
    u.checkinLoginMethod = r.optString("checkinLoginMethod");
    u.checkinDeviceType = r.optString("checkinDeviceType");
    u.checkinDeviceName = r.optString("checkinDeviceName");
    u.tarvelInstance = r.optString("tarvelInstance");
    u.tarvelSentAt = r.optDate("tarvelSentAt");
    u.tarvelStatus = r.optString("tarvelStatus");
    u.tarvelFailureReason = r.optString("tarvelFailureReason");
    u.avatarUrl = r.optString("avatarUrl");
    // A nested record of its own type; an item without a chat keeps the optional empty.
    u.chat = r.optRecord<AdminChatPreview>("chat");
    u.paidDealNumber = r.optString("paidDealNumber");
    u.paidAmount = r.optNumber("paidAmount");
    u.paidCurrency = r.optString("paidCurrency");
    u.paidAt = r.optDate("paidAt");
    u.intentNumber = r.optString("intentNumber");
    return u;
}

QJsonObject AdminUnpaidItem::toJson(DateForm dates) const
{
    JsonWriter w(dates);
    w.put("id", id);
    // Writes the raw source, not sourceLabel(), because reading back expects the code such as
    // "lead".
    w.put("source", source);
    w.put("number", number);
    w.put("clientName", clientName);
    w.put("clientId", clientId);
    w.put("phone", phone);
    w.put("email", email);
    // An empty optional leaves its key out, while an amount of 0 is written as 0, so the
    // difference survives a round trip.
    w.put("amount", amount);
    w.put("currency", currency);
    w.put("product", product);
    w.put("ltv", ltv);
    w.put("isReturning", isReturning);
    w.put("status", status);
    w.put("createdAt", createdAt);
    w.put("reason", reason);
    w.put("reasonMessage", reasonMessage);
    w.put("provider", provider);
    w.put("channel", channel);
    w.put("recoveryInstance", recoveryInstance);
    w.put("recoverySentAt", recoverySentAt);
    w.put("recoveryStatus", recoveryStatus);
    w.put("recoveryFailureReason", recoveryFailureReason);
    w.put("recoveryThreadId", recoveryThreadId);
    w.put("ip", ip);
    w.put("geoCity", geoCity);
    w.put("geoCountry", geoCountry);
    w.put("deviceOs", deviceOs);
    w.put("deviceType", deviceType);
    w.put("checkinEnteredApp", checkinEnteredApp);
    w.put("checkinBonusPoints", checkinBonusPoints);
    w.put("checkinAccessGranted", checkinAccessGranted);
    w.put("checkinEmailSent", checkinEmailSent);
    w.put("checkinLoginAt", checkinLoginAt);
    w.put("checkinLoginMethod", checkinLoginMethod);
    w.put("checkinDeviceType", checkinDeviceType);
    w.put("checkinDeviceName", checkinDeviceName);
    w.put("tarvelInstance", tarvelInstance);
    w.put("tarvelSentAt", tarvelSentAt);
    w.put("tarvelStatus", tarvelStatus);
    w.put("tarvelFailureReason", tarvelFailureReason);
    w.put("avatarUrl", avatarUrl);
    // Counterpart of optRecord in fromJson: the preview is written as a nested object under the
    // key, not as a plain value.
    w.putRecord("chat", chat);
    w.put("paidDealNumber", paidDealNumber);
    w.put("paidAmount", paidAmount);
    w.put("paidCurrency", paidCurrency);
    w.put("paidAt", paidAt);
    w.put("intentNumber", intentNumber);
    return w.result();
}

size_t qHash(const AdminUnpaidItem &u, size_t seed)
{
    // Covers the changeable fields too, so a copy with a new recoveryStatus is another key and a
    // hash lookup with it misses the earlier item. To find the same entry after a change, compare
    // id.
    return Records::hashFields(seed, u.id, u.source, u.number, u.clientName, u.clientId, u.phone, u.email,
                               u.amount, u.currency, u.product, u.ltv, u.isReturning, u.status, u.createdAt,
                               u.reason, u.reasonMessage, u.provider, u.channel, u.recoveryInstance,
                               u.recoverySentAt, u.recoveryStatus, u.recoveryFailureReason,
                               u.recoveryThreadId, u.ip, u.geoCity, u.geoCountry, u.deviceOs, u.deviceType,
                               u.checkinEnteredApp, u.checkinBonusPoints, u.checkinAccessGranted,
                               u.checkinEmailSent, u.checkinLoginAt, u.checkinLoginMethod,
                               u.checkinDeviceType, u.checkinDeviceName, u.tarvelInstance, u.tarvelSentAt,
                               u.tarvelStatus, u.tarvelFailureReason, u.avatarUrl, u.chat, u.paidDealNumber,
                               u.paidAmount, u.paidCurrency, u.paidAt, u.intentNumber);
}

} // namespace Models
