/*
 * Shows the pulse screen: a period picker over three metric cards and one bar per funnel stage, or
 * a spinner or a short text while there is no funnel. The session holds the period, the funnel and
 * the busy flag; the view changes the period and starts loads, then redraws on the session's
 * signals. A new funnel or period asks for a full render(), while the busy flag asks for the
 * lighter syncState(). The texts on display are also kept as string lists, which the accessors
 * return.
 */
#include "funnel/PulseView.h"

#include "base/Launch.h"
#include "funnel/FunnelCards.h"
#include "funnel/FunnelLogic.h"
#include "ui/FlowLayout.h"
#include "ui/NarrowLayout.h"
#include "ui/CardParts.h"
#include "shell/Session.h"
#include "ui/SegmentedControl.h"
#include "ui/ShownUpdates.h"
#include "ui/Spinner.h"
#include "ui/Theme.h"
#include "ui/Looks.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace Funnel {

namespace {

QWidget *metricCard(const QString &title, const QString &value, const QString &subtitle, const QColor &accent)
{
    auto *card = new Ui::CardSurface(16, Ui::Theme::surface(), Ui::Theme::quaternaryText(), 1);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(6);
    column->addWidget(Ui::textLabel(title, Ui::Theme::font(Ui::TextStyle::subheadline), Ui::Theme::secondaryText()));
    column->addWidget(Ui::textLabel(value, Ui::Theme::systemFont(26, QFont::Bold), accent));
    column->addWidget(Ui::textLabel(subtitle, Ui::Theme::font(Ui::TextStyle::caption), Ui::Theme::secondaryText()));
    card->setMinimumWidth(180);
    // Vertically the card grows no taller than its content asks for.
    card->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Maximum);
    return card;
}

} // namespace

// Builds the lasting frame once: header, divider, scroll area, spinner, empty text and content
// column. Later updates refill just the content column. The session is held by reference and must
// outlive the view.
PulseView::PulseView(Session &session, QWidget *parent)
    : QWidget(parent), m_session(session)
    // The render's watch goes in last and so is asked first at a show: a full
    // render syncs the state too.
    , m_stateUpdates(new Ui::ShownUpdates(this, [this] { syncState(); }))
    , m_renderUpdates(new Ui::ShownUpdates(this, [this] { render(); }))
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *header = new QHBoxLayout;
    header->setContentsMargins(20, 16, 20, 0);
    header->setSpacing(10);
    header->addWidget(Ui::textLabel(QStringLiteral("Пульс"), Ui::roundedTitleFont(), Ui::Theme::brand()));
    header->addStretch(1);
    QStringList titles;
    for (const PulsePeriod &p : kPulsePeriods)
        titles << QString::fromUtf8(p.title);
    // Segments stand in the order of kPulsePeriods, so an index of the picker is also an index
    // into that table, both here and in render().
    m_picker = new Ui::SegmentedControl(titles, this);
    header->addWidget(m_picker);
    outer->addLayout(header);
    // The period picker goes under the title when both don't fit on a line.
    Ui::stackBelowWidth(header, this, 440);
    auto *dividerHost = new QWidget(this);
    auto *dividerLayout = new QVBoxLayout(dividerHost);
    dividerLayout->setContentsMargins(0, 10, 0, 0);
    auto *line = new QFrame(dividerHost);
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    QPalette pal = line->palette();
    pal.setColor(QPalette::Window, Ui::Theme::separator());
    line->setPalette(pal);
    dividerLayout->addWidget(line);
    outer->addWidget(dividerHost);

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    Ui::slimScrollBars(scroll);
    // The scroll area, its viewport and the page don't fill their backgrounds, so the gradient
    // from paintEvent() shows through.
    scroll->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(scroll, 1);
    auto *page = new QWidget;
    page->setAutoFillBackground(false);
    scroll->setWidget(page);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    m_spinner = new Ui::Spinner(32, page);
    m_spinner->setContentsMargins(40, 40, 40, 40);
    column->addWidget(m_spinner, 0, Qt::AlignHCenter);
    m_empty = Ui::textLabel(QStringLiteral("Нет данных"), Ui::Theme::font(Ui::TextStyle::body),
                               Ui::Theme::secondaryText(), page);
    m_empty->setContentsMargins(40, 40, 40, 40);
    column->addWidget(m_empty);
    m_content = new QWidget(page);
    m_contentColumn = new QVBoxLayout(m_content);
    m_contentColumn->setContentsMargins(20, 20, 20, 20);
    m_contentColumn->setSpacing(20);
    column->addWidget(m_content);
    column->addStretch(1);

    // An index outside the table is dropped. The comparison with the session's period ends the
    // round trip: when render() moves the picker to the current period, a signal from that changes
    // nothing and starts no load.
    connect(m_picker, &Ui::SegmentedControl::currentChanged, this, [this](int index) {
        if (index < 0 || index >= int(kPulsePeriods.size()))
            return;
        const QString value = QString::fromLatin1(kPulsePeriods[size_t(index)].value);
        if (value == m_session.funnelPeriod())
            return;
        m_session.setFunnelPeriod(value);
    });
    // Every change of the period (not its first value) loads the funnel again.
    connect(&m_session, &Session::funnelPeriodChanged, this, [this] {
        m_renderUpdates->changed();
        Lumera::launch(m_session.loadFunnel(), "funnel pulse");
    });
    connect(&m_session, &Session::funnelChanged, m_renderUpdates, &Ui::ShownUpdates::changed);
    // The general busy flag (it also turns on and off with every reload of
    // the dialogs) only decides the spinner while no funnel is there.
    connect(&m_session, &Session::loadingChanged, m_stateUpdates, &Ui::ShownUpdates::changed);
    // Brings picker and state into line with the session at once, as it may already hold a funnel
    // and would then send no signal.
    render();
}

// Loads when there is no funnel yet, so showing the view again after a load that brought nothing
// starts another one. A funnel that is already there is kept as it is.
void PulseView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_session.funnel())
        Lumera::launch(m_session.loadFunnel(), "funnel pulse");
}

void PulseView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0, Ui::Theme::withAlpha(Ui::Theme::brand(), 0.05));
    g.setColorAt(1, Qt::transparent);
    p.fillRect(rect(), g);
}

QString PulseView::state() const
{
    // isHidden() tells whether the widget itself was hidden, so the answer also holds while the
    // whole view is off screen; isVisible() would then be false for all three.
    if (!m_content->isHidden())
        return QStringLiteral("funnel");
    if (!m_spinner->isHidden())
        return QStringLiteral("spinner");
    return QStringLiteral("empty");
}

QStringList PulseView::metricTexts() const
{
    return m_metricTexts;
}

QStringList PulseView::rowTexts() const
{
    return m_rowTexts;
}

// Exactly one of the three is shown: the content with a funnel, even during a reload; the spinner
// without one while the session is loading; otherwise the empty text.
void PulseView::syncState()
{
    const auto &funnel = m_session.funnel();
    m_content->setVisible(funnel.has_value());
    const bool spinning = !funnel && m_session.loading();
    m_spinner->setVisible(spinning);
    m_spinner->setRunning(spinning);
    m_empty->setVisible(!funnel && !spinning);
}

void PulseView::render()
{
    // The period may have been changed from elsewhere in the session, so the picker follows it. A
    // period that is not in the table leaves the picker where it was.
    for (size_t i = 0; i < kPulsePeriods.size(); ++i)
        if (m_session.funnelPeriod() == QLatin1String(kPulsePeriods[i].value))
            m_picker->setCurrentIndex(int(i));
    // Comes before the early return below, so that spinner and empty text are right without a
    // funnel too.
    m_stateUpdates->now();
    const auto &funnel = m_session.funnel();
    while (QLayoutItem *item = m_contentColumn->takeAt(0)) {
        if (QWidget *w = item->widget())
            w->deleteLater();
        delete item;
    }
    // Cleared before the check for a funnel, so the accessors don't return texts of cards that are
    // gone.
    m_metricTexts.clear();
    m_rowTexts.clear();
    if (!funnel)
        return;

    // The cards wrap onto a second line when the window is narrow.
    auto *metrics = new Ui::FlowLayout(nullptr, 14, 14);
    const QString conversion = percentText(pulseConversion(*funnel));
    const QString leads = QString::number(leadsOf(*funnel));
    const QString payments = QString::number(funnel->payments());
    metrics->addWidget(metricCard(QStringLiteral("Конверсия"), conversion, QStringLiteral("посетитель → оплата"),
                                  Ui::Theme::brand()));
    metrics->addWidget(metricCard(QStringLiteral("Зацепки"), leads, QStringLiteral("за период"), QColor(124, 58, 237)));
    metrics->addWidget(metricCard(QStringLiteral("Оплат"), payments, QStringLiteral("за период"), QColor(87, 191, 95)));
    m_metricTexts = {conversion, leads, payments};
    auto *metricsHost = new QWidget;
    // The cards were made without a parent; setting the layout makes them children of this host,
    // which is deleted with them at the next render.
    metricsHost->setLayout(metrics);
    metrics->setContentsMargins(0, 0, 0, 0);
    m_contentColumn->addWidget(metricsHost);

    auto *bars = new QWidget;
    auto *barColumn = new QVBoxLayout(bars);
    barColumn->setContentsMargins(0, 0, 0, 0);
    barColumn->setSpacing(10);
    // Bars are measured against the largest stage, the percentages against the first one. A stage
    // of 50 with a largest stage of 200 fills a quarter of its track.
    const qint64 scale = pulseScale(*funnel);
    for (const Models::FunnelStage &stage : funnel->stages) {
        auto *row = new QHBoxLayout;
        row->setSpacing(12);
        QLabel *label = Ui::textLabel(stage.label, Ui::Theme::font(Ui::TextStyle::callout), Ui::Theme::primaryText());
        label->setFixedWidth(130);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        row->addWidget(label);
        // A copy of the stage's colour with less opacity, so the bar fades slightly towards its
        // right end.
        QColor to = stage.color();
        to.setAlphaF(0.8f);
        // The division is safe from zero, as `scale` is at least 1. A stage of 0 still shows a bar
        // 6 wide on its track.
        row->addWidget(new GradientBar(double(stage.value) / double(scale), stage.color(), to, 6, 8, 30, true), 1);
        QLabel *value = Ui::textLabel(QString::number(stage.value),
                                         Ui::withDigits(Ui::Theme::font(Ui::TextStyle::body, QFont::Bold)),
                                         Ui::Theme::primaryText());
        value->setFixedWidth(64);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        row->addWidget(value);
        const QString share = stageShare(*funnel, stage);
        QLabel *shareLabel =
            Ui::textLabel(share, Ui::Theme::font(Ui::TextStyle::caption), Ui::Theme::secondaryText());
        shareLabel->setFixedWidth(56);
        shareLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        row->addWidget(shareLabel);
        barColumn->addLayout(row);
        // Joins what the row shows as label, value and share; the last two read "12 | 6.0%" for 12
        // out of 200.
        m_rowTexts << stage.label + " | " + QString::number(stage.value) + " | " + share;
    }
    m_contentColumn->addWidget(bars);
}

} // namespace Funnel
