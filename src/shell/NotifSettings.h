#pragma once

// The five switches of the app's desktop notifications, kept in the user
// defaults ("notif.master", "notif.sales", "notif.leads", "notif.messengers",
// "notif.comments"); a switch never set is on.

#include <QObject>

class NotifSettings : public QObject {
    Q_OBJECT
public:
    static NotifSettings &shared();
    // Reads the stored switches; writes nothing.
    explicit NotifSettings(QObject *parent = nullptr);

    bool master() const { return m_master; }
    bool sales() const { return m_sales; }
    bool leads() const { return m_leads; }
    bool messengers() const { return m_messengers; }
    bool comments() const { return m_comments; }

    // Each assignment announces the value, then stores it.
    void setMaster(bool on);
    void setSales(bool on);
    void setLeads(bool on);
    void setMessengers(bool on);
    void setComments(bool on);

signals:
    void masterChanged();
    void salesChanged();
    void leadsChanged();
    void messengersChanged();
    void commentsChanged();

private:
    void assign(bool &member, bool on, void (NotifSettings::*changed)(), const char *key);

    bool m_master = true;
    bool m_sales = true;
    bool m_leads = true;
    bool m_messengers = true;
    bool m_comments = true;
};
