/*
 * Builds the widgets of the sales-funnel screen from figures that are already computed: key-figure
 * cards, the funnel table with its bars, the daily line chart and the sortable offers table.
 * Formulas and number texts come from FunnelLogic; the code here lays them out. Key-figure cards,
 * funnel and chart are filled once from the data passed in, so new figures need new widgets. The
 * offers table keeps a reference to the model and refills itself in rebuild(), where hidden labels
 * measure the rows and a single OfferRows widget then paints them on the columns of the header
 * grid.
 */
#include "funnel/FunnelCards.h"

#include "base/MoscowTime.h"
#include "funnel/FunnelLogic.h"
#include "ui/StyledLooks.h"
#include "ui/Looks.h"
#include "ui/ElidedLabel.h"
#include "ui/CardParts.h"
#include "base/Money.h"
#include "ui/IconRegistry.h"
#include "ui/Theme.h"
#include "ui/SmallParts.h"

#include <QAreaSeries>
#include <QChart>
#include <QChartView>
#include <QDateTimeAxis>
#include <QFrame>
#include <QGraphicsLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineSeries>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolTip>
#include <QValueAxis>
#include <QVBoxLayout>

#include <algorithm>

namespace Funnel {

using Ui::headingLabel;
using Ui::symbolLabel;
using Ui::textLabel;
using Ui::withDigits;

namespace {

QWidget *divider()
{
    return Ui::hairline();
}

// Works on a copy, so the shared palette colour stays as it was. The alpha is replaced, not
// multiplied: a colour that was already half transparent ends up at exactly `opacity`.
QColor withOpacity(QColor c, double opacity)
{
    c.setAlphaF(float(opacity));
    return c;
}

QLabel *caption(const QString &text)
{
    return textLabel(text, Ui::Theme::font(Ui::TextStyle::caption), Ui::Theme::secondaryText());
}

// Used both for visible figures in funnelContent() and for the hidden measuring labels in
// OffersTable::rebuild(). A change of font here therefore also changes the measured widths and the
// fonts the offer rows are painted with.
QLabel *digits(const QString &text, QFont::Weight weight = QFont::Normal)
{
    return textLabel(text, withDigits(Ui::Theme::systemFont(13, weight)), Ui::Theme::primaryText());
}

} // namespace

// The layout sits on the card, so adding `content` makes it a child of the card, which then
// deletes it. The caller must not delete it or keep it in another layout.
QWidget *titledCard(const QString &title, QWidget *content, QWidget *parent)
{
    auto *card = new Ui::CardSurface(12, Ui::Theme::surface(), Ui::Theme::quaternaryText(), 1, parent);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(10);
    column->addWidget(textLabel(title, Ui::Theme::systemFont(15, QFont::DemiBold), Ui::Theme::primaryText()));
    column->addWidget(content);
    return card;
}

// ---------------------------------------------------------------------------

KpiCard::KpiCard(const QString &title, const KpiValue &value, const QString &kind, const QString &icon,
                 QWidget *parent)
    : QWidget(parent)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *surface = new Ui::CardSurface(12, Ui::Theme::surface(), Ui::Theme::quaternaryText(), 1, this);
    outer->addWidget(surface);
    auto *column = new QVBoxLayout(surface);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(5);
    auto *top = new QHBoxLayout;
    QLabel *heading = headingLabel(title.toUpper());
    // The font is read back from the label and changed, so whatever else headingLabel() set on it
    // is kept; a new QFont would lose that.
    QFont f = heading->font();
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    heading->setFont(f);
    top->addWidget(heading);
    top->addStretch(1);
    top->addWidget(symbolLabel(icon, 11, Ui::Theme::quaternaryText()));
    column->addLayout(top);
    // The text depends on `kind`: "currency" and "percent" have their own formats, and anything
    // else is shown as a plain number. It is formatted here once, as the card has no setter for a
    // new value.
    m_value = textLabel(kpiValueText(value.current, kind), withDigits(Ui::Theme::systemFont(22, QFont::Bold)),
                        Ui::Theme::primaryText());
    column->addWidget(m_value);
    // One KpiChange drives the arrow, the colour and the text, so the three can't disagree. With
    // 120 now and 100 before, the text starts with "+20.0%" beside a green rising arrow; with 90
    // it starts with "-10.0%" in red. An unchanged figure counts as rising.
    const KpiChange change = kpiChange(value.current, value.previous);
    m_rising = change.rising;
    const QColor tone = change.rising ? FunnelAnalyticsModel::greenC() : Ui::Theme::red();
    auto *changeRow = new QHBoxLayout;
    changeRow->setSpacing(2);
    changeRow->addWidget(symbolLabel(change.rising ? QStringLiteral("arrow.up.right") : QStringLiteral("arrow.down.right"),
                                     8, tone));
    m_change = textLabel(change.text, Ui::Theme::systemFont(10, QFont::Medium), tone);
    changeRow->addWidget(m_change);
    changeRow->addStretch(1);
    column->addLayout(changeRow);
    setMinimumWidth(190);
}

QString KpiCard::valueText() const { return m_value->text(); }
QString KpiCard::changeText() const { return m_change->text(); }

// ---------------------------------------------------------------------------

GradientBar::GradientBar(double fraction, QColor from, QColor to, qreal minimum, qreal radius, int height, bool track,
                         QWidget *parent)
    : QWidget(parent), m_fraction(fraction), m_from(std::move(from)), m_to(std::move(to)), m_minimum(minimum),
      m_radius(radius), m_track(track)
{
    // The height is fixed while the width follows the layout; barWidth() then scales the fraction
    // to whatever width the cell got.
    setFixedHeight(height);
    setMinimumWidth(8);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// Computed from the current width at each call, so the bar follows a resize without stored state.
// With a minimum of 8, a fraction of 0.04 in a cell 100 wide gives 4 and is raised to 8; in a cell
// 300 wide it gives 12 and stays.
qreal GradientBar::barWidth() const
{
    return std::max(m_fraction * width(), m_minimum);
}

void GradientBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    // The track covers the whole widget and has to be painted before the bar, which would
    // otherwise be hidden under it.
    if (m_track) {
        p.setBrush(Ui::Theme::quaternaryFill());
        p.drawRoundedRect(QRectF(rect()), m_radius, m_radius);
    }
    // Wider than the cell when the fraction is above 1: drawn as computed, clipped by the widget.
    const QRectF bar(0, 0, barWidth(), height());
    // The gradient runs over the bar and not over the widget, so a short bar still goes through
    // both colours from end to end.
    QLinearGradient g(bar.topLeft(), bar.topRight());
    g.setColorAt(0, m_from);
    g.setColorAt(1, m_to);
    p.setBrush(g);
    p.drawRoundedRect(bar, m_radius, m_radius);
}

// ---------------------------------------------------------------------------

QWidget *funnelContent(const Data0 &d, QWidget *parent)
{
    auto *host = new QWidget(parent);
    auto *grid = new QGridLayout(host);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(14);
    grid->setVerticalSpacing(8);
    grid->setColumnMinimumWidth(4, 40);
    // The bar column takes the spare width; the text columns keep to what their contents need.
    grid->setColumnStretch(4, 1);
    int row = 0;
    grid->addWidget(caption(QStringLiteral("Этап")), row, 0);
    grid->addWidget(caption(QStringLiteral("Всего")), row, 1, Qt::AlignRight);
    // Headings wrap onto two lines before the table gets wider than the window.
    for (const auto &[text, column] : {std::pair{QStringLiteral("Уник. клиенты"), 2},
                                       std::pair{QStringLiteral("Уник. клиент+продукт"), 3}}) {
        QLabel *heading = caption(text);
        heading->setWordWrap(true);
        heading->setAlignment(Qt::AlignRight | Qt::AlignBottom);
        grid->addWidget(heading, row, column);
    }
    ++row;
    // Captures `row` by reference and moves it on by two: one grid row for the hairline, one for
    // the cells. Calls must therefore come in the order the rows are to appear.
    const auto addRow = [&](const QString &label, qint64 a, qint64 b, qint64 c, double width, double opacity) {
        grid->addWidget(divider(), row++, 0, 1, 5);
        grid->addWidget(textLabel(label, Ui::Theme::systemFont(13, QFont::Medium), Ui::Theme::primaryText()), row, 0);
        grid->addWidget(digits(QString::number(a)), row, 1, Qt::AlignRight);
        grid->addWidget(digits(QString::number(b)), row, 2, Qt::AlignRight);
        grid->addWidget(digits(QString::number(c)), row, 3, Qt::AlignRight);
        // Both ends of the gradient get the same opacity, so the rows fade from 1 over 0.8 to 0.6
        // while their colours stay the same. The bar is at least 8 wide, whatever `width` says.
        grid->addWidget(new GradientBar(width, withOpacity(FunnelAnalyticsModel::primaryC(), opacity),
                                        withOpacity(FunnelAnalyticsModel::secondaryC(), opacity), 8, 4, 20),
                        row, 4);
        ++row;
    };
    // Leads are the base of the funnel and fill the whole bar; the two rows below are drawn as
    // fractions of the total leads, not of the unique ones.
    addRow(QStringLiteral("Зацепки"), d.funnelLeads, d.funnelLeadsUnique, d.funnelLeadsUniqueProduct, 1, 1);
    // With 50 leads and 20 deals the fraction is 0.4. barFraction() also covers zero leads, so no
    // check is needed here.
    addRow(QStringLiteral("Сделки"), d.funnelDeals, d.funnelDealsUnique, d.funnelDealsUniqueProduct,
           barFraction(d.funnelDeals, d.funnelLeads), 0.8);
    // Payments have one count here, which is repeated in the three columns; the conversions below
    // divide that same count.
    addRow(QStringLiteral("Оплаты"), d.funnelPayments, d.funnelPayments, d.funnelPayments,
           barFraction(d.funnelPayments, d.funnelLeads), 0.6);
    grid->addWidget(divider(), row++, 0, 1, 5);
    grid->addWidget(caption(QStringLiteral("Конверсия")), row, 0);
    // Each cell divides the payments by the lead count of its own column. With 5 payments, 50
    // leads and 40 unique clients, the first two cells read "10.0%" and "12.5%". A column without
    // leads shows a dash.
    grid->addWidget(caption(conversionCell(d.funnelPayments, d.funnelLeads)), row, 1, Qt::AlignRight);
    grid->addWidget(caption(conversionCell(d.funnelPayments, d.funnelLeadsUnique)), row, 2, Qt::AlignRight);
    grid->addWidget(caption(conversionCell(d.funnelPayments, d.funnelLeadsUniqueProduct)), row, 3, Qt::AlignRight);
    return host;
}

// ---------------------------------------------------------------------------

QWidget *dynamicsContent(const Data0 &d, QWidget *parent)
{
    // This return must stay ahead of the code below, which calls byDay.first(); that is not
    // allowed on an empty list.
    if (d.byDay.isEmpty())
        return textLabel(QStringLiteral("Нет данных"), Ui::Theme::font(Ui::TextStyle::caption),
                         Ui::Theme::tertiaryText(), parent);
    auto *host = new QWidget(parent);
    auto *column = new QVBoxLayout(host);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    auto *chart = new QChart;
    chart->legend()->hide();
    chart->setBackgroundVisible(false);
    chart->setPlotAreaBackgroundVisible(false);
    chart->setMargins(QMargins(0, 0, 0, 0));
    chart->layout()->setContentsMargins(0, 0, 0, 0);

    // The leads need two series with the same points: this one becomes the upper boundary of the
    // filled area, while leadsLine is added to the chart as a line of its own.
    auto *leadsUpper = new QLineSeries;
    auto *leadsLine = new QLineSeries;
    auto *dealsLine = new QLineSeries;
    auto *paymentsLine = new QLineSeries;
    // Starts at 1 so that days with nothing but zeros still give the value axis a range above
    // zero.
    qint64 top = 1;
    // The axis labels dates in the machine's zone: place each day at local
    // midnight of its Moscow date, so that the labels read Moscow days.
    const auto xOf = [](const QDateTime &moment) {
        return QDateTime(Lumera::Msk::date(moment), QTime(0, 0));
    };
    // The smallest and largest day are searched for instead of taken from the ends of the list, so
    // the axis range is right for unsorted days too. The lines, however, join the points in list
    // order.
    QDateTime first = xOf(d.byDay.first().date);
    QDateTime last = first;
    for (const DayPoint &p : d.byDay) {
        first = std::min(first, xOf(p.date));
        last = std::max(last, xOf(p.date));
        const qreal x = qreal(xOf(p.date).toMSecsSinceEpoch());
        leadsUpper->append(x, qreal(p.leads));
        leadsLine->append(x, qreal(p.leads));
        dealsLine->append(x, qreal(p.deals));
        paymentsLine->append(x, qreal(p.payments));
        top = std::max({top, p.leads, p.deals, p.payments});
    }
    auto *area = new QAreaSeries(leadsUpper);
    leadsUpper->setParent(area); // the area series does not own its boundary
    area->setColor(withOpacity(FunnelAnalyticsModel::primaryC(), 0.12));
    area->setBorderColor(Qt::transparent);
    chart->addSeries(area);
    const auto pen = [](const QColor &c) {
        QPen p(c);
        p.setWidthF(2);
        return p;
    };
    leadsLine->setPen(pen(FunnelAnalyticsModel::primaryC()));
    dealsLine->setPen(pen(FunnelAnalyticsModel::secondaryC()));
    paymentsLine->setPen(pen(FunnelAnalyticsModel::greenC()));
    chart->addSeries(leadsLine);
    chart->addSeries(dealsLine);
    chart->addSeries(paymentsLine);

    auto *xAxis = new QDateTimeAxis;
    xAxis->setFormat(QStringLiteral("dd.MM"));
    // With a single day both ends would be equal and the axis would have no width, so it is
    // stretched to the day after.
    xAxis->setRange(first, last > first ? last : first.addDays(1));
    // One tick per day, kept between 2 and 8: 1 day gives 2 ticks, 5 days give 5, and 90 days give
    // 8. An axis needs at least two ticks.
    xAxis->setTickCount(std::min<int>(int(d.byDay.size()), 8) < 2 ? 2 : std::min<int>(int(d.byDay.size()), 8));
    auto *yAxis = new QValueAxis;
    // Leaves a tenth of the height free above the highest point: a peak of 50 gives an axis up to
    // 55.
    yAxis->setRange(0, double(top) * 1.1);
    yAxis->setLabelFormat(QStringLiteral("%d"));
    // The casts give the braced list a single element type; two different axis pointers would not
    // compile here.
    for (QAbstractAxis *axis : {static_cast<QAbstractAxis *>(xAxis), static_cast<QAbstractAxis *>(yAxis)}) {
        axis->setLabelsFont(Ui::Theme::font(Ui::TextStyle::caption2));
        axis->setLabelsColor(Ui::Theme::secondaryText());
        axis->setGridLineColor(Ui::Theme::separator());
        axis->setLinePenColor(Ui::Theme::separator());
        axis->setMinorGridLineVisible(false);
    }
    // Axes and series must both belong to the chart before attachAxis() can link them. Sharing one
    // pair of axes keeps the area and the three lines on the same scale.
    chart->addAxis(xAxis, Qt::AlignBottom);
    chart->addAxis(yAxis, Qt::AlignLeft);
    for (QAbstractSeries *s : chart->series()) {
        s->attachAxis(xAxis);
        s->attachAxis(yAxis);
    }
    // The view takes over the chart, which in turn owns the series and axes added to it, so
    // deleting `host` frees them together.
    auto *view = new QChartView(chart, host);
    view->setRenderHint(QPainter::Antialiasing, true);
    view->setFixedHeight(280);
    view->setFrameShape(QFrame::NoFrame);
    Ui::seeThrough(view);
    view->setObjectName(QStringLiteral("dynamicsChart"));
    column->addWidget(view);

    auto *legend = new QHBoxLayout;
    legend->setSpacing(14);
    const auto dot = [&](const QColor &color, const QString &label) {
        auto *entry = new QHBoxLayout;
        entry->setSpacing(4);
        // A bar 8 by 8 with a radius of 4, a fraction of 1 and the same colour at both ends comes
        // out as a filled circle.
        auto *circle = new GradientBar(1, color, color, 8, 4, 8);
        circle->setFixedWidth(8);
        entry->addWidget(circle);
        entry->addWidget(caption(label));
        legend->addLayout(entry);
    };
    dot(FunnelAnalyticsModel::primaryC(), QStringLiteral("Зацепки"));
    dot(FunnelAnalyticsModel::secondaryC(), QStringLiteral("Сделки"));
    dot(FunnelAnalyticsModel::greenC(), QStringLiteral("Оплаты"));
    legend->addStretch(1);
    column->addLayout(legend);
    return host;
}

// ---------------------------------------------------------------------------

namespace {

// The offers' rows, painted as the labels of a grid would show them: the
// title cut with "…" to the first column (the whole title as its tooltip
// then), six figures flush right in the header's columns, a hairline under
// each row.
class OfferRows : public QWidget {
public:
    struct Cell {
        QString text;
        int width = 0; // as wide as a label holding the text would want
    };
    // One offer, ready to paint. The cells stand in the order of columns 1 to 6 of the table, and
    // `height` is that of the tallest of the title and the six figures.
    struct Row {
        QString title;
        Cell cells[6];
        int height = 0;
    };

    // Expects rows that are already sorted and were measured with these same fonts. Other fonts
    // would make the stored widths and heights wrong, so that figures lose their right edge or get
    // cut.
    OfferRows(OffersTable *table, QList<Row> rows, QFont titleFont, QFont digitsFont, QFont boldFont, QColor text,
              QColor rule)
        : QWidget(table), m_table(table), m_rows(std::move(rows)), m_titleFont(std::move(titleFont)),
          m_digitsFont(std::move(digitsFont)), m_boldFont(std::move(boldFont)), m_text(std::move(text)),
          m_rule(std::move(rule))
    {
        // Every row takes its height, a gap, the 1-pixel rule and another gap; the gap after the
        // last rule is dropped. Two rows of 16 give 2 × 29 − 6 = 52. The max() keeps an empty list
        // at 0 instead of −6.
        int height = 0;
        for (const Row &row : m_rows)
            height += row.height + kGap + 1 + kGap;
        setFixedHeight(std::max(0, height - kGap));
        // The width is ignored and hinted as 0, so this widget, which spans all seven columns,
        // can't widen them. The column widths come from the header and from the minimums set in
        // OffersTable::rebuild().
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override { return {0, height()}; }
    QSize minimumSizeHint() const override { return {0, height()}; }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPainter p(this);
        const QRect dirty = event->rect();
        const QRect title = column(0);
        int y = 0;
        for (const Row &row : m_rows) {
            const int bottom = y + row.height + kGap + 1;
            // Paints just the rows that touch the dirty area. With rows of 16, row 0 ends before y
            // = 23 and row 1 starts at 29, so a repaint of 30 to 40 draws row 1 alone, and the
            // loop stops when y reaches 58.
            if (bottom > dirty.top() && y <= dirty.bottom()) {
                p.setPen(m_text);
                p.setFont(m_titleFont);
                p.drawText(QRect(title.x(), y, title.width(), row.height), kAlign, shownTitle(row, title.width()));
                for (int c = 0; c < 6; ++c) {
                    const Cell &cell = row.cells[c];
                    const QRect r = column(c + 1);
                    // The last figure, the revenue, is bold. rebuild() measures the same cell with
                    // its bold label, and the two choices have to stay alike.
                    p.setFont(c == 5 ? m_boldFont : m_digitsFont);
                    // Figures are set flush right by moving the rectangle, not by alignment: in a
                    // column at x = 400 that is 80 wide, a text 50 wide starts at 430 and ends at
                    // 480.
                    p.drawText(QRect(r.x() + r.width() - cell.width, y, cell.width, row.height), kAlign, cell.text);
                }
                p.fillRect(QRect(0, y + row.height + kGap, width(), 1), m_rule);
            }
            y = bottom + kGap;
            if (y > dirty.bottom())
                break;
        }
    }

    bool event(QEvent *event) override
    {
        // Only tooltip requests are handled here, since the rows have no child widgets that could
        // carry a tooltip; other events take the usual way.
        if (event->type() != QEvent::ToolTip)
            return QWidget::event(event);
        auto *help = static_cast<QHelpEvent *>(event);
        const QRect title = column(0);
        int y = 0;
        for (const Row &row : m_rows) {
            const QRect cell(title.x(), y, title.width(), row.height);
            if (cell.contains(help->pos())) {
                // Compares with the very text that was painted, so a title that is shown whole
                // gets no tooltip. A title with a line break gets one even when its first line
                // fits, because the other lines are cut off.
                if (shownTitle(row, title.width()) != row.title) {
                    // Passing the cell's rectangle makes the tooltip go away once the pointer
                    // leaves this title.
                    QToolTip::showText(help->globalPos(), row.title, this, cell);
                    return true;
                }
                break;
            }
            // The same step as in the constructor and in paintEvent(). If one of them changes
            // alone, the tooltips belong to the wrong rows.
            y += row.height + kGap + 1 + kGap;
        }
        // Reached over a figure, a gap or a title shown whole: a tooltip left from another row is
        // taken down.
        QToolTip::hideText();
        event->ignore();
        return true;
    }

private:
    static constexpr int kGap = 6; // the grid's spacing between rows
    static constexpr int kAlign = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextExpandTabs;

    // Turns a column of the table into this widget's coordinates. It is asked for afresh at each
    // paint and tooltip, so the rows follow the header after a resize. Only x and width mean
    // anything; top and height are left at 0.
    QRect column(int c) const
    {
        const QRect r = m_table->columnRect(c);
        return {r.x() - x(), 0, r.width(), 0};
    }

    // Gives the first line of the title, cut with "…" if it is too wide. paintEvent() and event()
    // both use it, which keeps the painted text and the tooltip's decision in step.
    QString shownTitle(const Row &row, int width) const
    {
        return QFontMetrics(m_titleFont).elidedText(row.title.section(QLatin1Char('\n'), 0, 0), Qt::ElideRight,
                                                     std::max(0, width));
    }

    // Not owned: the table is this widget's parent and so outlives it.
    OffersTable *m_table;
    QList<Row> m_rows;
    QFont m_titleFont;
    QFont m_digitsFont;
    QFont m_boldFont;
    QColor m_text;
    QColor m_rule;
};

} // namespace

OffersTable::OffersTable(FunnelAnalyticsModel &model, QWidget *parent) : QWidget(parent), m_model(model)
{
    m_grid = new QGridLayout(this);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setHorizontalSpacing(14);
    // Must equal OfferRows::kGap, which repeats this spacing between the painted rows.
    m_grid->setVerticalSpacing(6);
    m_grid->setColumnStretch(0, 1);
    rebuild();
}

// Reads the header's row, because the painted body is a single item across the columns. The result
// is meaningful once the grid has been laid out.
QRect OffersTable::columnRect(int column) const
{
    return m_grid->cellRect(0, column);
}

QString OffersTable::headerText(const QString &key) const
{
    for (const SortHeader &h : kSortHeaders) {
        if (key != QLatin1String(h.key))
            continue;
        return QString::fromUtf8(h.title);
    }
    return {};
}

QString OffersTable::headerSymbol(const QString &key) const
{
    if (m_model.sortField() != key)
        return {};
    return m_model.sortAsc() ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down");
}

// With "revenue" sorted descending, a click on "revenue" turns it ascending, and a click on
// "leads" sorts by leads, descending. A table without a parent has no screen to redraw it, so it
// rebuilds itself.
void OffersTable::clickHeader(const QString &key)
{
    const auto [field, ascending] = toggledSort(m_model.sortField(), m_model.sortAsc(), key);
    m_model.setSort(field, ascending); // the screen redraws the table on the model's change
    if (!parentWidget())
        rebuild();
}

void OffersTable::rebuild()
{
    while (QLayoutItem *item = m_grid->takeAt(0)) {
        // Deletion of the widgets is put off because clickHeader() can lead here from the clicked
        // signal of one of these very buttons. The layout item itself is no longer owned by the
        // grid and goes at once.
        if (QWidget *w = item->widget())
            w->deleteLater();
        delete item;
    }
    m_titles.clear();
    int row = 0;
    m_grid->addWidget(caption(QStringLiteral("Продукт")), row, 0);
    int column = 1;
    // The order of kSortHeaders sets columns 1 to 6. The `texts` array below lists its figures in
    // that same order by hand, so a new or moved header needs a matching change there.
    for (const SortHeader &h : kSortHeaders) {
        const QString key = QString::fromLatin1(h.key);
        auto *button = new QPushButton(headerText(key));
        button->setFlat(true);
        button->setCursor(Qt::PointingHandCursor);
        button->setFont(Ui::Theme::font(Ui::TextStyle::caption));
        // Going through rgb() drops the alpha channel, so the button's text colour is opaque.
        Ui::setButtonLook(button, Ui::flatTextLook(QColor(Ui::Theme::secondaryText().rgb()), Qt::AlignRight));
        if (const QString symbol = headerSymbol(key); !symbol.isEmpty()) {
            // The chevron after the title.
            button->setLayoutDirection(Qt::RightToLeft);
            button->setIcon(QIcon(Ui::Icons::pixmap(symbol, Ui::Theme::secondaryText(), 8, devicePixelRatioF())));
            button->setIconSize(QSize(8, 8));
        }
        // The key is captured by value, as the loop's variable is gone by the time of the click.
        connect(button, &QPushButton::clicked, this, [this, key] { clickHeader(key); });
        m_grid->addWidget(button, row, column++, Qt::AlignRight);
    }
    ++row;
    m_grid->addWidget(divider(), row++, 0, 1, 7);
    const QList<OfferRow> offers =
        m_model.data() ? sortedOffers(m_model.data()->byOffer, m_model.sortField(), m_model.sortAsc()) : QList<OfferRow>{};
    // Minimum widths stay in the grid after its items are removed. Without this reset, a table
    // that has become empty would keep the columns of its former rows.
    for (int c = 1; c < 7; ++c)
        m_grid->setColumnMinimumWidth(c, 0);
    if (offers.isEmpty())
        return;
    // Labels like the ones a grid of cells would hold measure the rows, so
    // the painted rows take the very room and columns such a grid would.
    auto *titleLabel = new Ui::ElidedLabel(QString(), this);
    titleLabel->setFont(Ui::Theme::systemFont(13));
    Ui::setLabelColor(titleLabel, Ui::Theme::primaryText());
    QLabel *digitsLabel = digits(QString());
    QLabel *boldLabel = digits(QString(), QFont::DemiBold);
    digitsLabel->setParent(this);
    boldLabel->setParent(this);
    for (QWidget *w : {static_cast<QWidget *>(titleLabel), static_cast<QWidget *>(digitsLabel),
                       static_cast<QWidget *>(boldLabel)}) {
        // The labels are children of the table, so they take on its style, and are polished before
        // measuring so that their size hints rest on the final fonts. Hidden, they don't flash on
        // the screen.
        w->hide();
        w->ensurePolished();
    }
    int widths[7] = {};
    QList<OfferRows::Row> rows;
    rows.reserve(offers.size());
    for (const OfferRow &o : offers) {
        OfferRows::Row line;
        line.title = o.title;
        titleLabel->setText(o.title);
        // Calls QLabel's own size hint by name, past any override in ElidedLabel.
        line.height = titleLabel->QLabel::sizeHint().height();
        const QString texts[6] = {QString::number(o.leads),         QString::number(o.deals),
                                  QString::number(o.payments),      percentText(o.conversionRate),
                                  Lumera::rub(o.avgCheck),          Lumera::rub(o.revenue)};
        for (int c = 0; c < 6; ++c) {
            QLabel *measure = c == 5 ? boldLabel : digitsLabel;
            measure->setText(texts[c]);
            const QSize hint = measure->sizeHint();
            line.cells[c] = {texts[c], hint.width()};
            line.height = std::max(line.height, hint.height());
            // Keeps the widest text of each figure column: hints of 20 and 35 give 35. Column 0 is
            // not measured, since it stretches and its titles are cut to fit.
            widths[c + 1] = std::max(widths[c + 1], hint.width());
        }
        rows << line;
        m_titles << o.title;
    }
    for (int c = 1; c < 7; ++c)
        m_grid->setColumnMinimumWidth(c, widths[c]);
    // Fonts and colour are taken from the measuring labels, so this has to come before they are
    // deleted.
    auto *body = new OfferRows(this, std::move(rows), titleLabel->font(), digitsLabel->font(), boldLabel->font(),
                               digitsLabel->palette().color(QPalette::WindowText), Ui::Theme::separator());
    delete titleLabel;
    delete digitsLabel;
    delete boldLabel;
    // Row 2, under the header and its hairline, across the same seven columns.
    m_grid->addWidget(body, row, 0, 1, 7);
}

QStringList OffersTable::titles() const
{
    return m_titles;
}

} // namespace Funnel
