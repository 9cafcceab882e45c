#pragma once

// The fixed clock of the feed and inbox call tests: "now" is 14 March 2026,
// 09:30 UTC; server times are written as ISO 8601 texts.

#include <QDateTime>

namespace TestSupport::FixedNow {

inline const QDateTime kNow(QDate(2026, 3, 14), QTime(9, 30), Qt::UTC);

inline QDateTime fixedNow()
{
    return kNow;
}

inline QDateTime utc(const char *iso)
{
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODateWithMs).toUTC();
}

} // namespace TestSupport::FixedNow
