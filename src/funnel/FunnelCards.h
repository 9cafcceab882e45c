#pragma once

// The cards of the sales-funnel screen: one key figure, the funnel with its
// bars, the daily chart and the sortable offers table.

#include "funnel/FunnelAnalytics.h"

#include <QWidget>

class QGridLayout;
class QLabel;
class QVBoxLayout;

namespace Funnel {

class FunnelAnalyticsModel;

// The frame of the three cards: a 15-point title over the content.
QWidget *titledCard(const QString &title, QWidget *content, QWidget *parent = nullptr);

class KpiCard : public QWidget {
    Q_OBJECT
public:
    KpiCard(const QString &title, const KpiValue &value, const QString &kind, const QString &icon,
            QWidget *parent = nullptr);
    QString valueText() const;
    QString changeText() const;
    bool rising() const { return m_rising; }

private:
    QLabel *m_value;
    QLabel *m_change;
    bool m_rising = true;
};

// A bar from the leading edge: a fraction of the cell (at least `minimum`
// points), in a horizontal gradient of two colours at one opacity.
class GradientBar : public QWidget {
    Q_OBJECT
public:
    GradientBar(double fraction, QColor from, QColor to, qreal minimum, qreal radius, int height,
                bool track = false, QWidget *parent = nullptr);
    qreal barWidth() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_fraction;
    QColor m_from;
    QColor m_to;
    qreal m_minimum;
    qreal m_radius;
    bool m_track;
};

QWidget *funnelContent(const Data0 &data, QWidget *parent = nullptr);
QWidget *dynamicsContent(const Data0 &data, QWidget *parent = nullptr);

// The offers table; follows the model's sort and answer. The header is made
// of widgets; the rows are painted by one widget under it, on the header's
// columns, so a long list costs no widget per cell.
class OffersTable : public QWidget {
    Q_OBJECT
public:
    explicit OffersTable(FunnelAnalyticsModel &model, QWidget *parent = nullptr);
    void rebuild();
    QStringList titles() const;
    QString headerText(const QString &key) const;
    // "chevron.up" or "chevron.down" on the sort column, else empty.
    QString headerSymbol(const QString &key) const;
    void clickHeader(const QString &key);
    // Where column `column` lies, in this widget's coordinates.
    QRect columnRect(int column) const;

private:
    FunnelAnalyticsModel &m_model;
    QGridLayout *m_grid;
    QStringList m_titles;
};

} // namespace Funnel
