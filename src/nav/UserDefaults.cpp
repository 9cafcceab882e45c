/*
 * Turns stored variants into strings and booleans with a fallback, on top of a virtual value(),
 * which SettingsDefaults implements with a QSettings object made for each call.
 */
#include "nav/UserDefaults.h"

#include <QSettings>

namespace Nav {

QString UserDefaults::string(const QString &key, const QString &fallback) const
{
    const QVariant v = value(key);
    // Only a missing key gives the fallback; a stored empty string is returned as it is.
    return v.isValid() ? v.toString() : fallback;
}

bool UserDefaults::boolean(const QString &key, bool fallback) const
{
    const QVariant v = value(key);
    if (!v.isValid())
        return fallback;
    // QSettings hands back text for values read from its INI file.
    if (v.typeId() == QMetaType::QString) {
        // " True " reads as true, while "yes" gives the fallback.
        const QString s = v.toString().trimmed().toLower();
        if (s == QLatin1String("true") || s == QLatin1String("1"))
            return true;
        if (s == QLatin1String("false") || s == QLatin1String("0"))
            return false;
        return fallback;
    }
    return v.toBool();
}

QVariant SettingsDefaults::value(const QString &key) const
{
    return QSettings().value(key);
}

void SettingsDefaults::setValue(const QString &key, const QVariant &value)
{
    QSettings().setValue(key, value);
}

} // namespace Nav
