/*
 * Shows revenue for today and the month beside two forecasts, with detail cards that unfold below.
 * Clicks on the switches, the expander or the folded forecast only emit requests; the setters
 * change the state and have syncSwitches() bring the widgets in line with it. The constructor
 * without view states leaves the requests to the host, while the one with them stores each new
 * value and applies it. refresh() recomputes the figures from the session and hands them to the
 * four stat cards, on the session's signals and when the block folds or unfolds.
 */
#include "sales/RevenueBlock.h"

#include "base/Clock.h"
#include "base/Launch.h"
#include "base/Money.h"
#include "ui/CardParts.h"
#include "sales/MoneyCards.h"
#include "sales/SalesLogic.h"
#include "sales/StatCard.h"
#include "nav/ViewState.h"
#include "shell/Session.h"
#include "ui/Buttons.h"
#include "ui/NarrowLayout.h"
#include "ui/Theme.h"

#include <QGraphicsBlurEffect>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace Sales {

using Ui::headingLabel;
using Ui::setSymbol;

namespace {
const QColor kAccent = QColor::fromRgbF(0.16f, 0.46f, 0.92f);
}

QString toggledPayLayout(const QString &current)
{
    // Any value other than productFirst is treated like nameFirst, so an unknown one turns into
    // productFirst.
    return current == QLatin1String("productFirst") ? QStringLiteral("nameFirst") : QStringLiteral("productFirst");
}

ForecastColumn::ForecastColumn(QWidget *parent) : QWidget(parent)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_inner = new QWidget(this);
    outer->addWidget(m_inner);
    auto *column = new QVBoxLayout(m_inner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    setCursor(Qt::PointingHandCursor);
    // The column is not visible yet, so this sets the tooltip and cursor but no effects;
    // showEvent() adds those.
    setExpanded(false);
}

QVBoxLayout *ForecastColumn::content() const
{
    // The cast holds because the constructor gave m_inner a QVBoxLayout; another kind of layout
    // there would break it.
    return static_cast<QVBoxLayout *>(m_inner->layout());
}

void ForecastColumn::setExpanded(bool expanded)
{
    m_expanded = expanded;
    // A folded column that is not on screen gets no effects here; showEvent() puts them on when it
    // appears, and hideEvent() takes them off.
    setDimmed(!expanded && isVisible());
    if (expanded) {
        setToolTip(QStringLiteral("Прогноз по текущему темпу"));
        setCursor(Qt::ArrowCursor);
    } else {
        setToolTip(QStringLiteral("Нажмите, чтобы раскрыть прогноз"));
        setCursor(Qt::PointingHandCursor);
    }
}

void ForecastColumn::setDimmed(bool dimmed)
{
    // Two effects need two widgets: the opacity on the column, the blur inside it.
    if (!dimmed) {
        // Passing nullptr deletes the installed effect, so a later setDimmed(true) creates both
        // anew.
        setGraphicsEffect(nullptr);
        m_inner->setGraphicsEffect(nullptr);
        return;
    }
    // Both effects are set and removed together, so the opacity alone tells that the column is
    // already dimmed.
    if (graphicsEffect())
        return;
    auto *opacity = new QGraphicsOpacityEffect(this);
    opacity->setOpacity(0.38);
    setGraphicsEffect(opacity);
    auto *blur = new QGraphicsBlurEffect(m_inner);
    blur->setBlurRadius(3);
    m_inner->setGraphicsEffect(blur);
}

void ForecastColumn::showEvent(QShowEvent *event)
{
    setDimmed(!m_expanded);
    QWidget::showEvent(event);
}

void ForecastColumn::hideEvent(QHideEvent *event)
{
    setDimmed(false);
    QWidget::hideEvent(event);
}

void ForecastColumn::mouseReleaseEvent(QMouseEvent *event)
{
    // Dragging off the column before letting go cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
    QWidget::mouseReleaseEvent(event);
}

RevenueBlock::RevenueBlock(Session &session, QWidget *parent) : QWidget(parent), m_session(session)
{
    const BlockTop top =
        blockTop(this, QStringLiteral("ДЕНЕЖНАЯ ВЫРУЧКА"), QStringLiteral("· бонусы и депозит сюда не входят"));
    QVBoxLayout *column = top.column;
    QHBoxLayout *header = top.header;
    m_layoutSwitch = new Ui::IconButton(QStringLiteral("person.text.rectangle"), this);
    m_layoutSwitch->setIconSize(12);
    m_foreignSwitch = new Ui::IconButton(QStringLiteral("globe"), this);
    m_foreignSwitch->setIconSize(12);
    header->addWidget(m_layoutSwitch);
    header->addWidget(m_foreignSwitch);
    connect(m_layoutSwitch, &QAbstractButton::clicked, this,
            [this] { emit payLayoutRequested(toggledPayLayout(m_payLayout)); });
    connect(m_foreignSwitch, &QAbstractButton::clicked, this, [this] { emit foreignOnlyRequested(!m_foreignOnly); });

    auto *cards = new QHBoxLayout;
    cards->setSpacing(12);
    auto *left = new QWidget(this);
    auto *leftColumn = new QVBoxLayout(left);
    leftColumn->setContentsMargins(0, 0, 0, 0);
    leftColumn->setSpacing(10);
    m_today = new StatCard(left);
    m_month = new StatCard(left);
    leftColumn->addWidget(m_today);
    leftColumn->addWidget(m_month);
    m_forecastColumn = new ForecastColumn(this);
    QVBoxLayout *rightColumn = m_forecastColumn->content();
    // No parent is given: rightColumn is m_inner's layout, so addWidget() makes m_inner the
    // parent, and the cards fall under both effects.
    m_forecastMonth = new StatCard;
    m_forecastYear = new StatCard;
    rightColumn->addWidget(m_forecastMonth);
    rightColumn->addWidget(m_forecastYear);
    cards->addWidget(left, 1, Qt::AlignTop);
    cards->addWidget(m_forecastColumn, 1, Qt::AlignTop);
    column->addLayout(cards);
    // The forecast goes under the actual figures when the two columns would
    // cut the amounts.
    Ui::stackBelowWidth(cards, this, kSideBySideFrom);
    // Once the block is unfolded, a click on the forecast requests nothing; folding is left to the
    // expander.
    connect(m_forecastColumn, &ForecastColumn::clicked, this, [this] {
        if (!m_expanded)
            emit expandedRequested(true);
    });

    auto *expanderRow = new QHBoxLayout;
    m_expander = new Ui::IconButton(QStringLiteral("chevron.down"), this);
    m_expander->setIconSize(11);
    m_expander->setFont(Ui::Theme::font(Ui::TextStyle::caption));
    m_expander->setTint(Ui::Theme::brand());
    m_expander->setTextColor(Ui::Theme::brand());
    expanderRow->addWidget(m_expander);
    expanderRow->addStretch(1);
    column->addLayout(expanderRow);
    connect(m_expander, &QAbstractButton::clicked, this, [this] { emit expandedRequested(!m_expanded); });

    // These three follow the session on their own; the block only shows and hides them.
    m_avgCheck = new AvgCheckCard(m_session, this);
    m_products = new ProductsCard(m_session, this);
    m_bonus = new BonusCard(m_session, this);
    column->addWidget(m_avgCheck);
    column->addWidget(m_products);
    column->addWidget(m_bonus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);

    connect(&m_session, &Session::statsPaymentsChanged, this, &RevenueBlock::refresh);
    connect(&m_session, &Session::paymentsChanged, this, &RevenueBlock::refresh);
    connect(&m_session, &Session::unpaidChanged, this, &RevenueBlock::refresh);
    connect(&m_session, &Session::loadStatesChanged, this, &RevenueBlock::refresh);
    // syncSwitches() touches the switches, the forecast column, the expander and the three cards,
    // so all of them must exist by now.
    syncSwitches();
    refresh();
}

RevenueBlock::RevenueBlock(Session &session, Nav::ViewStates &states, QWidget *parent) : RevenueBlock(session, parent)
{
    // The first constructor has set up the defaults; the stored state now replaces them. The
    // lambdas below keep a reference to states, so it must outlive the block.
    setExpanded(states.sales.statsExpanded());
    setPayLayout(states.payments.payLayoutRaw());
    setForeignOnly(states.payments.foreignOnly);
    // Connected first, so the state is stored before the host hears of it.
    connect(this, &RevenueBlock::expandedRequested, this, [this, &states](bool on) {
        states.sales.setStatsExpanded(on);
        setExpanded(on);
    });
    connect(this, &RevenueBlock::payLayoutRequested, this, [this, &states](const QString &layout) {
        states.payments.setPayLayoutRaw(layout);
        setPayLayout(layout);
    });
    connect(this, &RevenueBlock::foreignOnlyRequested, this, [this, &states](bool on) {
        states.payments.foreignOnly = on;
        setForeignOnly(on);
    });
}

QWidget *RevenueBlock::expander() const
{
    return m_expander;
}

void RevenueBlock::setExpanded(bool expanded)
{
    if (expanded == m_expanded)
        return;
    m_expanded = expanded;
    syncSwitches();
    // The amounts do not depend on folding, but showNet follows m_expanded, so the cards need new
    // parameters.
    refresh();
}

// No refresh is needed: the layout changes the switch's symbol and tooltip, not the figures.
void RevenueBlock::setPayLayout(const QString &layout)
{
    m_payLayout = layout;
    syncSwitches();
}

void RevenueBlock::setForeignOnly(bool on)
{
    m_foreignOnly = on;
    syncSwitches();
}

void RevenueBlock::syncSwitches()
{
    const bool productFirst = m_payLayout == QLatin1String("productFirst");
    m_layoutSwitch->setSymbol(productFirst ? QStringLiteral("bag.fill") : QStringLiteral("person.text.rectangle"));
    m_layoutSwitch->setToolTip(productFirst ? QStringLiteral("Показать имя крупным")
                                            : QStringLiteral("Показать продукт крупным"));
    m_layoutSwitch->setTint(Ui::Theme::secondaryText());
    m_foreignSwitch->setSymbol(m_foreignOnly ? QStringLiteral("globe.europe.africa.fill") : QStringLiteral("globe"));
    m_foreignSwitch->setTint(m_foreignOnly ? Ui::Theme::brand() : Ui::Theme::secondaryText());
    m_foreignSwitch->setToolTip(m_foreignOnly ? QStringLiteral("Показаны только зарубежные (не Россия)")
                                              : QStringLiteral("Показать только зарубежных (кроме России)"));
    m_forecastColumn->setExpanded(m_expanded);
    m_expander->setSymbol(m_expanded ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down"));
    m_expander->setText(m_expanded ? QStringLiteral("Свернуть") : QStringLiteral("Подробнее · чистыми · продукты"));
    m_avgCheck->setVisible(m_expanded);
    m_products->setVisible(m_expanded);
    m_bonus->setVisible(m_expanded);
}

void RevenueBlock::refresh()
{
    // One moment serves all the figures below, so that around midnight two cards cannot take
    // different days as today.
    const QDateTime now = Lumera::now();
    const RevenueFigures f = revenueFigures(m_session.statsPayments(), now);
    const int leads = todayLeadsCount(m_session.unpaid(), now);
    const int deals = todayDealsCount(m_session.unpaid(), m_session.payments(), now);

    // One set of parameters serves the four cards in turn. A field keeps its value until it is
    // overwritten, so whatever the next card must not show has to be reset first.
    StatCardParams p;
    p.accent = kAccent;
    p.showNet = m_expanded;
    p.countLabel = QStringLiteral("сделок");
    // Without the statistics of this account: loading, or failed with a retry.
    p.loading = !m_session.statsLoaded() && !m_session.statsFailed();
    // When statsLoaded() is true, loading and failed are both false and the figures stay, whatever
    // statsFailed() says.
    p.failed = !m_session.statsLoaded() && m_session.statsFailed();
    // The retry captures the session rather than the block, so it needs only the session to be
    // alive when it runs.
    Session *session = &m_session;
    p.retry = [session] { Lumera::launch(session->loadStats(), "revenue figures: loading the statistics again"); };

    p.title = QStringLiteral("Сегодня");
    p.amount = f.today.sum;
    p.count = f.today.count;
    // The leads and deals of today are counted once both lists have arrived.
    if (m_session.unpaidLoaded() && m_session.paymentsLoaded())
        p.extra = leadsDealsText(leads, deals);
    p.deltaVs90 = f.todayDelta;
    p.avg90Hint = Lumera::rub(f.dailyAverage);
    m_today->setParams(p);
    m_today->setToolTip(todayDebugHint(f, m_session.statsPayments().size()));

    p.title = QStringLiteral("За месяц");
    p.amount = f.month.sum;
    p.count = f.month.count;
    // Leads and deals are counted for today only, so the month's card must not inherit them.
    p.extra.reset();
    p.deltaVs90 = f.monthDelta;
    p.avg90Hint = Lumera::rub(f.monthTarget);
    m_month->setParams(p);

    // The last two cards are forecasts; the comparison with the average belongs to the actual
    // figures and is cleared.
    p.forecast = true;
    p.deltaVs90.reset();
    p.avg90Hint.reset();
    p.title = QStringLiteral("Прогноз месяца");
    p.amount = f.forecastMonth;
    p.count = f.forecastMonthCount;
    m_forecastMonth->setParams(p);
    p.title = QStringLiteral("Прогноз года");
    p.amount = f.forecastYear;
    p.count = f.forecastYearCount;
    m_forecastYear->setParams(p);
}

} // namespace Sales
