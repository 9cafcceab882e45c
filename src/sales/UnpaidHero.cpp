/*
 * Lays out two stat cards and refills both from the session's unpaid list. The constructor creates
 * the cards before connecting the session's signals and then calls refresh() itself, so they are
 * filled without waiting for a signal. Each refresh() works the sums out afresh from the whole
 * list.
 */
#include "sales/UnpaidHero.h"

#include "base/Clock.h"
#include "base/Launch.h"
#include "sales/RevenueBlock.h"
#include "sales/SalesLogic.h"
#include "sales/StatCard.h"
#include "shell/Session.h"
#include "ui/NarrowLayout.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace Sales {

UnpaidHero::UnpaidHero(Session &session, QWidget *parent) : QWidget(parent), m_session(session)
{
    QVBoxLayout *column =
        blockTop(this, QStringLiteral("НЕДОПОЛУЧЕНО · ДЕНЬГИ"), QStringLiteral("· не оплачено и провалившиеся оплаты"))
            .column;
    auto *cards = new QHBoxLayout;
    cards->setSpacing(12);
    m_today = new StatCard(this);
    m_month = new StatCard(this);
    cards->addWidget(m_today, 1, Qt::AlignTop);
    cards->addWidget(m_month, 1, Qt::AlignTop);
    column->addLayout(cards);
    Ui::stackBelowWidth(cards, this, RevenueBlock::kSideBySideFrom);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);

    connect(&m_session, &Session::unpaidChanged, this, &UnpaidHero::refresh);
    connect(&m_session, &Session::loadStatesChanged, this, &UnpaidHero::refresh);
    refresh();
}

void UnpaidHero::refresh()
{
    // One reading of the clock serves both periods, so the two cards cannot disagree about the day
    // around midnight.
    const UnpaidPeriodStats s = unpaidPeriodStats(m_session.unpaid(), Lumera::now());
    StatCardParams p;
    p.accent = QColor::fromRgbF(0.85f, 0.45f, 0.10f);
    p.countLabel = QStringLiteral("не оплачено");
    // Before the first unpaid items of this account: loading, or failed.
    p.loading = !m_session.unpaidLoaded() && !m_session.unpaidFailed();
    // Once a list has loaded, both flags are false whatever unpaidFailed() says, so the sums stay
    // on show.
    p.failed = !m_session.unpaidLoaded() && m_session.unpaidFailed();
    Session *session = &m_session;
    p.retry = [session] { Lumera::launch(session->reloadUnpaid(), "unpaid figures: loading again"); };
    // The second card reuses p: accent, label, flags and retry carry over, and only title, amount
    // and count are replaced.
    p.title = QStringLiteral("Сегодня");
    p.amount = s.todaySum;
    p.count = s.todayCount;
    m_today->setParams(p);
    p.title = QStringLiteral("За месяц");
    p.amount = s.monthSum;
    p.count = s.monthCount;
    m_month->setParams(p);
}

} // namespace Sales
