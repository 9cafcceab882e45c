/*
 * Reads, writes and hashes payments and prepares their amounts for display. A payment carries two
 * sums, amount in roubles and originalAmount in its own currency; the formatting methods choose
 * between them by comparing currency with one constant. These display texts are computed on each
 * call and are not part of the JSON.
 */
#include "records/Payment.h"

#include "base/Money.h"

using Records::DateForm;
using Records::JsonReader;
using Records::JsonWriter;

namespace Models {

namespace {
// Compared case-sensitively by both amount methods.
const QLatin1String kRub("RUB");
}

QString AdminPayment::currencySymbol() const
{
    return Lumera::currencySymbol(currency);
}

// For currency "USD", amount 9000 and originalAmount 100, this formats 100 with the dollar sign,
// and amountRubConverted() supplies the 9000. A currency of "rub" also takes originalAmount,
// though its symbol is still the rouble's.
QString AdminPayment::amountFormatted() const
{
    const double value = currency == kRub ? amount : originalAmount;
    return Lumera::money(value, currencySymbol());
}

std::optional<QString> AdminPayment::amountRubConverted() const
{
    // Written as a negated comparison so that NaN is turned away along with zero and negative
    // amounts.
    if (currency == kRub || !(amount > 0))
        return std::nullopt;
    return QStringLiteral("\u2248 ") + Lumera::rub(amount);
}

bool AdminPayment::isSuccess() const
{
    // Lower-casing first lets "PAID" and "Confirmed" count as well; any other status, including an
    // empty one, is not a success.
    const QString lower = status.toLower();
    return lower == QLatin1String("paid") || lower == QLatin1String("confirmed");
}

AdminPayment AdminPayment::fromJson(const QJsonObject &json, DateForm dates)
{
    const JsonReader r(json, dates);
    AdminPayment p;
    p.id = r.string("id");
    p.amount = r.number("amount");
    p.currency = r.string("currency");
    p.originalAmount = r.number("originalAmount");
    p.createdAt = r.date("createdAt");
    p.status = r.string("status");
    p.provider = r.optString("provider");
    p.clientId = r.optString("clientId");
    p.clientName = r.string("clientName");
    p.clientPhone = r.optString("clientPhone");
    p.clientEmail = r.optString("clientEmail");
    p.courseTitle = r.optString("courseTitle");
    p.isNewClient = r.boolean("isNewClient");
    p.ltv = r.number("ltv");
    p.tgBook = r.optString("tgBook");
    p.price = r.optNumber("price").value_or(0);
    p.bonusAmount = r.optNumber("bonusAmount").value_or(0);
    p.depositAmount = r.optNumber("depositAmount").value_or(0);
    // The fallback applies only when there is no value: a stored 0 stays 0. A default-constructed
    // payment also has 0, unlike one read without this key.
    p.paymentCount = r.optInteger("paymentCount").value_or(1);
    p.avatarUrl = r.optString("avatarUrl");
    p.chat = r.optRecord<AdminChatPreview>("chat");
    return p;
}

QJsonObject AdminPayment::toJson(DateForm dates) const
{
    JsonWriter w(dates);
    w.put("id", id);
    w.put("amount", amount);
    w.put("currency", currency);
    w.put("originalAmount", originalAmount);
    w.put("createdAt", createdAt);
    w.put("status", status);
    w.put("provider", provider);
    w.put("clientId", clientId);
    w.put("clientName", clientName);
    w.put("clientPhone", clientPhone);
    w.put("clientEmail", clientEmail);
    w.put("courseTitle", courseTitle);
    w.put("isNewClient", isNewClient);
    w.put("ltv", ltv);
    w.put("tgBook", tgBook);
    w.put("price", price);
    w.put("bonusAmount", bonusAmount);
    w.put("depositAmount", depositAmount);
    w.put("paymentCount", paymentCount);
    w.put("avatarUrl", avatarUrl);
    w.putRecord("chat", chat);
    return w.result();
}

// Takes in the chat excerpt too, so payments differing only there are unequal and normally hash
// apart.
size_t qHash(const AdminPayment &p, size_t seed)
{
    return Records::hashFields(seed, p.id, p.amount, p.currency, p.originalAmount, p.createdAt, p.status,
                               p.provider, p.clientId, p.clientName, p.clientPhone, p.clientEmail, p.courseTitle,
                               p.isNewClient, p.ltv, p.tgBook, p.price, p.bonusAmount, p.depositAmount,
                               p.paymentCount, p.avatarUrl, p.chat);
}

} // namespace Models
