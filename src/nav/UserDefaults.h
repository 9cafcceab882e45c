#pragma once

// The per-user settings the window keeps under fixed key names
// ("macSidebarOrder", "macHeaderButtons", ...), behind a small interface so
// that tests can use a store in memory.

#include <QHash>
#include <QString>
#include <QVariant>

namespace Nav {

class UserDefaults {
public:
    virtual ~UserDefaults() = default;
    // An invalid QVariant when the key is missing.
    virtual QVariant value(const QString &key) const = 0;
    virtual void setValue(const QString &key, const QVariant &value) = 0;

    QString string(const QString &key, const QString &fallback = QString()) const;
    bool boolean(const QString &key, bool fallback) const;
};

// The application's QSettings (its standard location and format).
class SettingsDefaults final : public UserDefaults {
public:
    QVariant value(const QString &key) const override;
    void setValue(const QString &key, const QVariant &value) override;
};

class MemoryDefaults final : public UserDefaults {
public:
    QVariant value(const QString &key) const override { return m_values.value(key); }
    void setValue(const QString &key, const QVariant &value) override { m_values.insert(key, value); }
    bool contains(const QString &key) const { return m_values.contains(key); }

private:
    QHash<QString, QVariant> m_values;
};

} // namespace Nav
