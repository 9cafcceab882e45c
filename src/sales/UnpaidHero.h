#pragma once

// The unpaid money block: how many rouble orders, leads and failed payments
// of today and of this month were not paid, and for how much.

#include <QWidget>

class Session;

namespace Sales {

class StatCard;

class UnpaidHero : public QWidget {
    Q_OBJECT
public:
    explicit UnpaidHero(Session &session, QWidget *parent = nullptr);
    void refresh();
    StatCard *todayCard() const { return m_today; }
    StatCard *monthCard() const { return m_month; }

private:
    Session &m_session;
    StatCard *m_today;
    StatCard *m_month;
};

} // namespace Sales
