/*
 * Draws a channel's chart and its list of senders as two cards. The chart card sets the totals and
 * the legend above CommsBars, which paints a pair of bars, sent and inbound, for each time bucket.
 * CommsBars keeps its own copy of the chart and works out its geometry on each paint, so a resize
 * needs no other handling. Totals on the chart card come from the reply, whereas the senders'
 * total is added up from the rows shown.
 */
#include "comms/CommsChartCard.h"

#include "comms/CommsFormat.h"
#include "ui/CardParts.h"
#include "ui/NarrowLayout.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace Comms {

using Ui::Theme;

// The height is fixed and the width is free, so only the columns' width varies with the card.
CommsBars::CommsBars(const CommsChart &chart, QWidget *parent) : QWidget(parent), m_chart(chart)
{
    setFixedHeight(130);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void CommsBars::paintEvent(QPaintEvent *)
{
    // An empty chart leaves the area blank; the return also protects the division by `count`
    // below.
    const qsizetype count = m_chart.buckets.size();
    if (count == 0)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    const QFont labelFont = Theme::systemFont(9);
    const QFontMetricsF fm(labelFont);
    const qreal labelHeight = fm.height();
    // The strip under this line is kept for the labels: with a font height of 11 the bars stand at
    // 130 - 11 - 3 = 116.
    const qreal baseline = height() - labelHeight - 3; // the bars stand on this line
    const qreal spacing = 3;
    // The gaps are taken off before the width is shared out: 24 buckets in 357 pixels give (357 -
    // 69) / 24 = 12 for each column, and a new column starts every 15. The floor of 1 keeps the
    // width positive when the gaps alone use up the widget.
    const qreal columnWidth = std::max<qreal>((width() - spacing * (count - 1)) / count, 1);
    // Both series are measured against this one maximum, so sent and inbound bars can be compared
    // with each other.
    const double max = chartMaxValue(m_chart);
    p.setFont(labelFont);
    for (qsizetype i = 0; i < count; ++i) {
        const CommsBucket &b = m_chart.buckets[i];
        const qreal x = i * (columnWidth + spacing);
        // Two bars and a gap of 1 fill the column: a width of 12 gives bars of 5.5, the second
        // starting at x + 6.5 and ending at x + 12.
        const qreal barWidth = std::max<qreal>((columnWidth - 1) / 2, 0.5);
        const qreal radius = std::min<qreal>(2, barWidth / 2);
        const struct {
            qint64 value;
            QColor color;
            qreal left;
        } bars[] = {{b.sent, commsDarkBar(), x}, {b.inbound, commsLightBar(), x + barWidth + 1}};
        for (const auto &bar : bars) {
            const qreal h = barHeight(bar.value, max);
            // A bar without height is skipped, but its place stays empty, so the other one does
            // not move.
            if (h <= 0)
                continue;
            QPainterPath path;
            // The vertical radius is limited to half the height, so a bar 3 high is rounded by 1.5
            // and its corner curves do not overlap.
            path.addRoundedRect(QRectF(bar.left, baseline - h, barWidth, h), radius, std::min<qreal>(radius, h / 2));
            p.fillPath(path, bar.color);
        }
        // An empty label means this bucket goes unlabelled; its bars are drawn all the same.
        const QString label = bucketLabel(m_chart, b);
        if (!label.isEmpty()) {
            p.setPen(Theme::tertiaryText());
            const qreal w = fm.horizontalAdvance(label);
            // drawText takes the text's baseline, so subtracting the descent puts the lowest
            // strokes on the bottom edge. The label is centred on its column and may reach past
            // it: 20 wide over a column of 12 starts 4 to the left.
            p.drawText(QPointF(x + (columnWidth - w) / 2, height() - fm.descent()), label);
        }
    }
}

namespace {

QWidget *legendItem(const QColor &swatch, const QString &text)
{
    auto *item = new QWidget;
    auto *h = new QHBoxLayout(item);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(5);
    auto *box = new Ui::CardSurface(2, swatch);
    box->setFixedSize(10, 10);
    h->addWidget(box);
    h->addWidget(Ui::textLabel(text, Theme::systemFont(11), Theme::secondaryText()));
    return item;
}

} // namespace

// The header's title and totals must both be in place before its width is measured for the
// stacking rule, so keep stackBelowWidth after the last addLayout on the header.
CommsChartCard::CommsChartCard(const CommsDetailData &detail, QWidget *parent) : CommsCard(14, 10, parent)
{
    setObjectName(QStringLiteral("commsChartCard"));
    QVBoxLayout *col = column();
    const CommsChart &chart = detail.chart;
    auto *header = new QHBoxLayout;
    auto *titleLine = new QHBoxLayout;
    auto *title = Ui::textLabel(chartTitle(detail.period), Theme::systemFont(16, QFont::Bold), Theme::primaryText());
    title->setObjectName(QStringLiteral("chartTitle"));
    titleLine->addWidget(title, 0, Qt::AlignBottom);
    titleLine->addWidget(Ui::textLabel(QStringLiteral("по Москве"), Theme::font(Ui::TextStyle::caption),
                                       Theme::secondaryText()),
                         0, Qt::AlignBottom);
    titleLine->addStretch(1);
    header->addLayout(titleLine);
    header->addStretch(1);
    auto *tiles = new QHBoxLayout;
    tiles->setSpacing(18);
    tiles->addWidget(commsStat(chart.totals.sent, QStringLiteral("ушло ") + detail.period.word));
    tiles->addWidget(commsStat(chart.totals.inbound, QStringLiteral("пришло ") + detail.period.word));
    tiles->addStretch(1);
    header->addLayout(tiles);
    col->addLayout(header);
    // The totals go under the title where the card is too narrow for both
    // whole: side by side their captions would be cut (they give up their
    // width to the last letter, so their least widths alone never say so).
    const QMargins margins = col->contentsMargins();
    // The limit is what the card needs for one row, its own side margins included: a header hint
    // of 400 and margins of 14 on each side give 428.
    Ui::stackBelowWidth(header, this, margins.left() + margins.right() + header->sizeHint().width());

    auto *legend = new QHBoxLayout;
    legend->setSpacing(16);
    // The legend uses the same totals as the tiles above, not a sum over the buckets, so the two
    // always agree.
    legend->addWidget(legendItem(commsDarkBar(), QStringLiteral("ушло: %1").arg(chart.totals.sent)));
    legend->addWidget(legendItem(commsLightBar(), QStringLiteral("пришло: %1").arg(chart.totals.inbound)));
    legend->addStretch(1);
    col->addLayout(legend);
    col->addWidget(new CommsBars(chart));
}

CommsSendersCard::CommsSendersCard(const CommsDetailData &detail, QWidget *parent) : CommsCard(14, 8, parent)
{
    setObjectName(QStringLiteral("commsSendersCard"));
    QVBoxLayout *col = column();
    col->addWidget(Ui::textLabel(QStringLiteral("Кто писал ") + detail.period.word, Theme::systemFont(16, QFont::Bold),
                                 Theme::primaryText()));
    // Without senders the card ends after this sentence; no total row is made.
    if (detail.senders.isEmpty()) {
        col->addWidget(Ui::textLabel(QStringLiteral("Отправок за период не было."), Theme::font(Ui::TextStyle::callout),
                                     Theme::secondaryText()));
        return;
    }
    // Summed from the very rows that are listed, so the last line matches what stands above it:
    // senders with 5 and 3 give 8, whatever the chart's totals say.
    qint64 total = 0;
    for (const CommsSender &s : detail.senders) {
        total += s.n;
        auto *row = new QHBoxLayout;
        row->setContentsMargins(0, 3, 0, 3);
        row->addWidget(commsLabel(s.label, Theme::systemFont(13), Theme::primaryText()), 1);
        row->addWidget(Ui::textLabel(QString::number(s.n), Ui::withDigits(Theme::systemFont(13, QFont::DemiBold)),
                                     Theme::primaryText()));
        col->addLayout(row);
        // The divider after the last sender also sets off the total row below.
        col->addWidget(commsDivider());
    }
    auto *totalRow = new QHBoxLayout;
    totalRow->addWidget(Ui::textLabel(QStringLiteral("Всего"), Theme::systemFont(13, QFont::DemiBold),
                                      Theme::primaryText()));
    totalRow->addStretch(1);
    auto *sum = Ui::textLabel(QString::number(total), Ui::withDigits(Theme::systemFont(13, QFont::Bold)),
                              Theme::primaryText());
    sum->setObjectName(QStringLiteral("sendersTotal"));
    totalRow->addWidget(sum);
    col->addLayout(totalRow);
}

} // namespace Comms
