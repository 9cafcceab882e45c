/*
 * Loads five on/off switches into memory once and writes each change through to QSettings. The
 * getters answer from memory, so a change made to the store by other means doesn't reach an
 * existing object.
 */
#include "shell/NotifSettings.h"

#include <QSettings>

namespace {
bool stored(const QSettings &defaults, const char *key)
{
    // Looks for the key first: an absent value would convert to false, not on.
    const QString k = QString::fromLatin1(key);
    return defaults.contains(k) ? defaults.value(k).toBool() : true;
}
} // namespace

NotifSettings &NotifSettings::shared()
{
    static NotifSettings *instance = new NotifSettings();
    return *instance;
}

NotifSettings::NotifSettings(QObject *parent) : QObject(parent)
{
    const QSettings defaults;
    m_master = stored(defaults, "notif.master");
    m_sales = stored(defaults, "notif.sales");
    m_leads = stored(defaults, "notif.leads");
    m_messengers = stored(defaults, "notif.messengers");
    m_comments = stored(defaults, "notif.comments");
}

// The member changes before the signal, so a slot that asks the getter sees the new value while
// the store still holds the old one. Setting an unchanged value signals and stores again.
void NotifSettings::assign(bool &member, bool on, void (NotifSettings::*changed)(), const char *key)
{
    member = on;
    emit(this->*changed)();
    QSettings().setValue(QString::fromLatin1(key), on);
}

void NotifSettings::setMaster(bool on) { assign(m_master, on, &NotifSettings::masterChanged, "notif.master"); }
void NotifSettings::setSales(bool on) { assign(m_sales, on, &NotifSettings::salesChanged, "notif.sales"); }
void NotifSettings::setLeads(bool on) { assign(m_leads, on, &NotifSettings::leadsChanged, "notif.leads"); }
void NotifSettings::setMessengers(bool on) { assign(m_messengers, on, &NotifSettings::messengersChanged, "notif.messengers"); }
void NotifSettings::setComments(bool on) { assign(m_comments, on, &NotifSettings::commentsChanged, "notif.comments"); }
