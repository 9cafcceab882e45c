/*
 * Converts the statistics records to and from JSON objects and hashes them. Reading goes through a
 * JsonReader and writing through a JsonWriter, both made with the caller's date form, so an object
 * has to be read back in the form it was written in. Each key is spelled once in fromJson and once
 * in toJson, and the two lists must stay equal or a written record does not read back.
 */
#include "records/Statistics.h"

using Records::DateForm;
using Records::JsonReader;
using Records::JsonWriter;

namespace Models {

// The snapshot holds no date, so dates is only handed on to the reader.
AdminStatsSnapshot AdminStatsSnapshot::fromJson(const QJsonObject &json, DateForm dates)
{
    const JsonReader r(json, dates);
    AdminStatsSnapshot s;
    s.todayAmount = r.number("todayAmount");
    s.todayCount = r.integer("todayCount");
    s.yesterdayAmount = r.number("yesterdayAmount");
    s.yesterdayCount = r.integer("yesterdayCount");
    s.monthAmount = r.number("monthAmount");
    s.monthCount = r.integer("monthCount");
    s.quarterAmount = r.number("quarterAmount");
    s.quarterCount = r.integer("quarterCount");
    return s;
}

QJsonObject AdminStatsSnapshot::toJson(DateForm dates) const
{
    JsonWriter w(dates);
    w.put("todayAmount", todayAmount);
    w.put("todayCount", todayCount);
    w.put("yesterdayAmount", yesterdayAmount);
    w.put("yesterdayCount", yesterdayCount);
    w.put("monthAmount", monthAmount);
    w.put("monthCount", monthCount);
    w.put("quarterAmount", quarterAmount);
    w.put("quarterCount", quarterCount);
    return w.result();
}

SalesToday SalesToday::fromJson(const QJsonObject &json, DateForm dates)
{
    const JsonReader r(json, dates);
    SalesToday s;
    s.amountRub = r.number("amountRub");
    s.paymentCount = r.integer("paymentCount");
    s.refundCount = r.integer("refundCount");
    s.yesterdayAmountRub = r.number("yesterdayAmountRub");
    s.yesterdayPaymentCount = r.integer("yesterdayPaymentCount");
    // The one member that depends on the date form.
    s.updatedAt = r.date("updatedAt");
    return s;
}

QJsonObject SalesToday::toJson(DateForm dates) const
{
    JsonWriter w(dates);
    w.put("amountRub", amountRub);
    w.put("paymentCount", paymentCount);
    w.put("refundCount", refundCount);
    w.put("yesterdayAmountRub", yesterdayAmountRub);
    w.put("yesterdayPaymentCount", yesterdayPaymentCount);
    w.put("updatedAt", updatedAt);
    return w.result();
}

size_t qHash(const AdminStatsSnapshot &s, size_t seed)
{
    // The defaulted operator== picks up a new struct field by itself, this list does not. A field
    // left out here only makes records that differ in it collide.
    return Records::hashFields(seed, s.todayAmount, s.todayCount, s.yesterdayAmount, s.yesterdayCount,
                               s.monthAmount, s.monthCount, s.quarterAmount, s.quarterCount);
}

size_t qHash(const SalesToday &s, size_t seed)
{
    return Records::hashFields(seed, s.amountRub, s.paymentCount, s.refundCount, s.yesterdayAmountRub,
                               s.yesterdayPaymentCount, s.updatedAt);
}

} // namespace Models
