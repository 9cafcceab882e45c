/*
 * Picks the wording by the age of the refresh and appends its Moscow clock time to each.
 */
#include "base/RefreshCaption.h"

#include "base/MoscowTime.h"

namespace Lumera {

QString mskTime(const QDateTime &date)
{
    if (!date.isValid())
        return QString();
    return date.toTimeZone(Msk::zone()).toString(QStringLiteral("HH:mm"));
}

QString relativeAgo(const QDateTime &date, const QDateTime &now)
{
    const QString t = mskTime(date);
    // Whole seconds toward zero (msecsTo is exact; dividing truncates).
    const qint64 s = date.msecsTo(now) / 1000;
    // A date ahead of `now` gives a negative age and lands here; so does an invalid one, for which
    // msecsTo() returns 0.
    if (s <= 19)
        return QStringLiteral("обновлено только что · ") + t;
    if (s < 60)
        return QStringLiteral("обновлено %1 сек назад · %2").arg(s).arg(t);
    // Whole minutes, the rest dropped: 119 s reads as 1, 3599 s as 59.
    if (s < 3600)
        return QStringLiteral("обновлено %1 мин назад · %2").arg(s / 60).arg(t);
    if (s < 86400)
        return QStringLiteral("обновлено %1 ч назад · %2").arg(s / 3600).arg(t);
    return QStringLiteral("обновлено ") + t;
}

QString relativeAgo(const QDateTime &date)
{
    return relativeAgo(date, QDateTime::currentDateTimeUtc());
}

} // namespace Lumera
