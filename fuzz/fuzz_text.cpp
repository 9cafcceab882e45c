// Money text, Moscow dates, server timestamps and the cache's date form.
#include "FuzzSupport.h"
#include "api/Api.h"
#include "base/Money.h"
#include "base/MoscowTime.h"
#include "records/JsonForm.h"

#include <cmath>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size >= sizeof(double)) {
        double value;
        std::memcpy(&value, data, sizeof value);
        const QString number = Lumera::moneyNumber(value);
        FUZZ_CHECK(!number.isEmpty());
        Lumera::money(value, QStringLiteral("₽"));
        Lumera::rub(value);
    }
    const QString text = QString::fromUtf8(Fuzz::body(data, size));
    Lumera::currencySymbol(text);

    // A server timestamp that reads lies in the years 1 to 9999, and the
    // cache's form of it reads back as the same second.
    if (const std::optional<QDateTime> at = Api::parseISO(text)) {
        FUZZ_CHECK(at->isValid());
        FUZZ_CHECK(at->date().year() >= 1 && at->date().year() <= 9999);
        const QJsonValue written = Records::writeDate(*at, Records::DateForm::Iso8601);
        const std::optional<QDateTime> back = Records::readDate(written, Records::DateForm::Iso8601);
        FUZZ_CHECK(back.has_value());
        const QDateTime utc = at->toUTC();
        const QTime second(utc.time().hour(), utc.time().minute(), utc.time().second());
        FUZZ_CHECK(*back == QDateTime(utc.date(), second, Qt::UTC));

        // Moscow days: the day holds the moment, and its text reads back as that day.
        const auto [start, end] = Lumera::Msk::dayBounds(*at);
        if (start.isValid() && end.isValid()) {
            FUZZ_CHECK(start <= *at && *at < end);
            // (The last hours of 9999 fall on a Moscow day of year 10000.)
            const QDate day = Lumera::Msk::date(*at);
            if (day.year() <= 9999)
                FUZZ_CHECK(QDate::fromString(Lumera::Msk::dayString(day), QStringLiteral("yyyy-MM-dd")) == day);
        }
    }
    // Whatever the cache's reader accepts it writes back unchanged.
    if (const auto d = Records::readDate(QJsonValue(text), Records::DateForm::Iso8601))
        FUZZ_CHECK(Records::writeDate(*d, Records::DateForm::Iso8601).toString() == text);
    return 0;
}
