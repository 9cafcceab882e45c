/*
 * Builds the funnel screen and redraws it from the model. The constructor lays out a lasting
 * header above a spinner, an error text and a content area, of which render() shows at most one;
 * the model's changed() leads to render(). The first show starts the first load, and the period
 * chips start later ones through selectPeriod(). Cards and table are built anew when the answer
 * differs from m_lastAnswer, while layoutKpis() also runs on a resize to spread the figure cards
 * over columns.
 */
#include "funnel/FunnelAnalyticsView.h"

#include "base/Launch.h"
#include "funnel/FunnelAnalytics.h"
#include "funnel/FunnelCards.h"
#include "funnel/FunnelLogic.h"
#include "ui/CardParts.h"
#include "ui/Looks.h"
#include "ui/PeriodChips.h"
#include "ui/SmallParts.h"
#include "ui/Spinner.h"
#include "ui/Theme.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace Funnel {

namespace {

// A scroll area that scrolls its table sideways only: it is as tall as the
// whole table, and as its bar too while the table is wider than the room,
// so nothing of the table scrolls up and down inside it (a wheel over it
// goes on to the page).
class SidewaysOnly : public QScrollArea {
public:
    SidewaysOnly()
    {
        setProperty("scrollsSideways", true);
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The height is set by fit(), and both size hints report it back to the layout.
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        setMinimumWidth(0);
    }

    QSize sizeHint() const override
    {
        const QWidget *table = widget();
        return {table ? table->sizeHint().width() : 0, height()};
    }

    QSize minimumSizeHint() const override { return {0, height()}; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The table was rebuilt (another order, another answer): its height may have changed.
        const bool table = watched == widget();
        // QScrollArea installs itself as an event filter on the widget it holds, so the table's
        // events arrive here without further setup.
        const bool result = QScrollArea::eventFilter(watched, event);
        if (table && (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Resize))
            fit();
        return result;
    }

    void resizeEvent(QResizeEvent *event) override
    {
        QScrollArea::resizeEvent(event);
        fit(); // the bar comes or goes with the width
    }

public:
    // As tall as the table and, while it is wider than the room, its bar.
    void fit()
    {
        const QWidget *table = widget();
        if (!table)
            return;
        // With a table of minimum size 700 by 200, a hinted height of 220 and a bar of 14, a room
        // 600 wide gives 234 and a room 800 wide gives 220.
        const QSize least = table->minimumSizeHint();
        const int bar = least.width() > width() - 2 * frameWidth() ? horizontalScrollBar()->sizeHint().height() : 0;
        const int wanted = std::max(least.height(), table->sizeHint().height()) + bar + 2 * frameWidth();
        // setFixedHeight() can resize this widget and so lead back here through resizeEvent(); the
        // comparison ends that circle.
        if (height() != wanted || minimumHeight() != wanted)
            setFixedHeight(wanted);
    }
};

} // namespace

FunnelAnalyticsView::FunnelAnalyticsView(Session &session, QWidget *parent)
    : QWidget(parent), m_session(session), m_model(new FunnelAnalyticsModel(session, this))
{
    auto *scroll = Ui::pageScrollArea(this, false);
    auto *page = new QWidget;
    scroll->setWidget(page);
    auto *centre = new QHBoxLayout(page);
    centre->setContentsMargins(0, 0, 0, 0);
    auto *columnHost = new QWidget(page);
    columnHost->setMaximumWidth(1400);
    centre->addWidget(columnHost, 1);
    auto *column = new QVBoxLayout(columnHost);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(18);

    auto *header = new QHBoxLayout;
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(Ui::textLabel(QStringLiteral("Воронка продаж"), Ui::Theme::systemFont(22, QFont::Bold),
                                       Ui::Theme::primaryText()));
    m_subtitle = Ui::textLabel(QString(), Ui::Theme::font(Ui::TextStyle::caption), Ui::Theme::secondaryText());
    titles->addWidget(m_subtitle);
    header->addLayout(titles);
    header->addStretch(1);
    m_chips = new Ui::PeriodChipsRow([this] { return m_model->period(); },
                                     [this](SalesPeriod p) { m_model->selectPeriod(p); }, columnHost);
    header->addWidget(m_chips, 0, Qt::AlignVCenter);
    column->addLayout(header);

    m_spinner = new Ui::Spinner(32, columnHost);
    m_spinner->setMinimumHeight(300);
    column->addWidget(m_spinner, 0, Qt::AlignHCenter);
    m_error = Ui::textLabel(QString(), Ui::Theme::font(Ui::TextStyle::body), Ui::Theme::secondaryText());
    m_error->setMinimumHeight(200);
    m_error->setAlignment(Qt::AlignCenter);
    m_error->setWordWrap(true);
    column->addWidget(m_error);
    m_content = new QWidget(columnHost);
    m_contentColumn = new QVBoxLayout(m_content);
    m_contentColumn->setContentsMargins(0, 0, 0, 0);
    m_contentColumn->setSpacing(18);
    column->addWidget(m_content);
    column->addStretch(1);

    connect(m_model, &FunnelAnalyticsModel::changed, this, &FunnelAnalyticsView::render);
    // Puts the spinner up: the model starts as loading and without data, before a request is made.
    render();
}

void FunnelAnalyticsView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Building the view costs no request, and showing it again does not reload.
    if (!m_started) {
        m_started = true;
        Lumera::launch(m_model->load(), "sales funnel");
    }
}

QString FunnelAnalyticsView::subtitle() const
{
    return m_subtitle->text();
}

QString FunnelAnalyticsView::state() const
{
    // isHidden() tells what render() asked for even while the window is not on screen, where
    // isVisible() would be false for all three.
    if (!m_spinner->isHidden())
        return QStringLiteral("spinner");
    if (!m_error->isHidden())
        return QStringLiteral("error");
    if (!m_content->isHidden())
        return QStringLiteral("data");
    return QStringLiteral("nothing");
}

QString FunnelAnalyticsView::errorShown() const
{
    return m_error->isHidden() ? QString() : m_error->text();
}

QList<KpiCard *> FunnelAnalyticsView::kpiCards() const
{
    return m_kpiCards;
}

void FunnelAnalyticsView::render()
{
    m_subtitle->setText(QStringLiteral("Аналитика за ") + rawValue(m_model->period()));
    m_chips->sync();
    const auto &data = m_model->data();
    // Spinner and error both need the absence of data: after a first answer the content stays up
    // while another load runs.
    const bool spinner = m_model->loading() && !data;
    const bool error = !spinner && m_model->errorText() && !data;
    m_spinner->setVisible(spinner);
    m_spinner->setRunning(spinner);
    m_error->setVisible(error);
    m_error->setText(m_model->errorText().value_or(QString()));
    m_content->setVisible(data.has_value());
    if (!data)
        return;
    // Rebuilt only for a new answer; a sort change only reorders the table.
    if (m_lastAnswer && *m_lastAnswer == *data) {
        if (m_offers)
            m_offers->rebuild();
        return;
    }
    m_lastAnswer = *data;
    // takeAt() hands over the layout item but does not delete the widget behind it, so both are
    // freed here. The widget goes later, from the event loop, in case one of its events is still
    // being handled.
    while (QLayoutItem *item = m_contentColumn->takeAt(0)) {
        if (QWidget *w = item->widget())
            w->deleteLater();
        delete item;
    }
    // The old cards go with their host; layoutKpis() must not put them into the new grid.
    m_kpiCards.clear();
    m_kpiHost = new QWidget(m_content);
    m_kpiGrid = new QGridLayout(m_kpiHost);
    m_kpiGrid->setContentsMargins(0, 0, 0, 0);
    m_kpiGrid->setSpacing(10);
    // The order comes from kKpiRows, not from the answer, and a figure the answer lacks gets no
    // card.
    for (const KpiRow &row : kKpiRows) {
        const QString key = QString::fromLatin1(row.key);
        if (!data->kpi.contains(key))
            continue;
        m_kpiCards << new KpiCard(QString::fromUtf8(row.title), data->kpi.value(key), QString::fromLatin1(row.kind),
                                  QString::fromLatin1(row.icon), m_kpiHost);
    }
    layoutKpis();
    m_contentColumn->addWidget(m_kpiHost);
    m_contentColumn->addWidget(titledCard(QStringLiteral("Воронка"), funnelContent(*data)));
    m_contentColumn->addWidget(titledCard(QStringLiteral("Динамика"), dynamicsContent(*data)));
    m_offers = new OffersTable(*m_model);
    // Seven columns of figures don't fit a narrow window: the table alone
    // scrolls sideways inside its card there, and the page scrolls it up
    // and down with the rest.
    auto *offersScroll = new SidewaysOnly;
    Ui::slimScrollBars(offersScroll);
    offersScroll->setWidget(m_offers);
    offersScroll->fit();
    // setWidget() turns background filling on for the table, so this has to come after it.
    m_offers->setAutoFillBackground(false);
    offersScroll->viewport()->setAutoFillBackground(false);
    m_contentColumn->addWidget(titledCard(QStringLiteral("По продуктам"), offersScroll));
}

void FunnelAnalyticsView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutKpis();
}

void FunnelAnalyticsView::layoutKpis()
{
    // A resize can come before the first answer, when there is no grid yet.
    if (!m_kpiGrid)
        return;
    for (KpiCard *card : m_kpiCards)
        m_kpiGrid->removeWidget(card);
    // 1400 is the column's maximum width and 40 its two side margins. Columns of 190 with gaps of
    // 10 need 200 each less one gap, hence the added 10: a view 1000 wide has 960 available and
    // gets 970 / 200 = 4 columns. Below 190 the division gives 0, and the maximum keeps one
    // column, which the modulo below needs.
    const int available = std::min(width(), 1400) - 40;
    const int columns = std::max(1, (available + 10) / (190 + 10));
    for (int i = 0; i < m_kpiCards.size(); ++i)
        m_kpiGrid->addWidget(m_kpiCards[i], i / columns, i % columns);
    for (int c = 0; c < columns; ++c)
        m_kpiGrid->setColumnStretch(c, 1);
}

} // namespace Funnel
