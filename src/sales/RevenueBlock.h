#pragma once

// The revenue block over the paid payments: today and the month against the
// 90-day daily average, the month and year forecasts, and, expanded, net
// amounts with the average-cheque, products and bonus cards. Its three
// switches (expanded, payment layout, foreign only) are kept by the host:
// the block shows them and asks for changes through its signals.

#include <QString>
#include <QWidget>

class QLabel;
namespace Nav {
struct ViewStates;
}
class QVBoxLayout;
class Session;

namespace Ui {
class IconButton;
}

namespace Sales {

class AvgCheckCard;
class BonusCard;
class ProductsCard;
class StatCard;

// The layout value after a press of the layout switch.
QString toggledPayLayout(const QString &current);

// The forecast column: dimmed and blurred while collapsed; a click expands.
// The effects keep a picture of the column each; a hidden column (its section
// left) drops them with its effects and takes them again when shown.
class ForecastColumn : public QWidget {
    Q_OBJECT
public:
    explicit ForecastColumn(QWidget *parent = nullptr);
    void setExpanded(bool expanded);
    QVBoxLayout *content() const;
signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void setDimmed(bool dimmed);

    QWidget *m_inner;
    bool m_expanded = false;
};

class RevenueBlock : public QWidget {
    Q_OBJECT
public:
    // Narrower than this, the two columns of cards stand one above the other.
    static constexpr int kSideBySideFrom = 560;

    explicit RevenueBlock(Session &session, QWidget *parent = nullptr);
    // Shows and stores the window's switches: expanded (sales state, kept in
    // the user defaults), the payment layout (kept too) and foreign only. The
    // request signals still fire after the state is stored, so the host can
    // refilter its list.
    RevenueBlock(Session &session, Nav::ViewStates &states, QWidget *parent = nullptr);

    void setExpanded(bool expanded);
    bool isExpanded() const { return m_expanded; }
    void setPayLayout(const QString &layout);
    QString payLayout() const { return m_payLayout; }
    void setForeignOnly(bool on);
    bool foreignOnly() const { return m_foreignOnly; }

    void refresh();

    StatCard *todayCard() const { return m_today; }
    StatCard *monthCard() const { return m_month; }
    StatCard *forecastMonthCard() const { return m_forecastMonth; }
    StatCard *forecastYearCard() const { return m_forecastYear; }
    ForecastColumn *forecastColumn() const { return m_forecastColumn; }
    QWidget *expander() const;
    Ui::IconButton *layoutSwitch() const { return m_layoutSwitch; }
    Ui::IconButton *foreignSwitch() const { return m_foreignSwitch; }
    AvgCheckCard *avgCheckCard() const { return m_avgCheck; }
    ProductsCard *productsCard() const { return m_products; }
    BonusCard *bonusCard() const { return m_bonus; }

signals:
    // Asked by the expander and the forecast column; the host stores and calls setExpanded().
    void expandedRequested(bool expanded);
    void payLayoutRequested(const QString &layout);
    void foreignOnlyRequested(bool on);

private:
    void syncSwitches();

    Session &m_session;
    bool m_expanded = false;
    QString m_payLayout = QStringLiteral("nameFirst");
    bool m_foreignOnly = false;
    Ui::IconButton *m_layoutSwitch;
    Ui::IconButton *m_foreignSwitch;
    StatCard *m_today;
    StatCard *m_month;
    StatCard *m_forecastMonth;
    StatCard *m_forecastYear;
    ForecastColumn *m_forecastColumn;
    Ui::IconButton *m_expander;
    AvgCheckCard *m_avgCheck;
    ProductsCard *m_products;
    BonusCard *m_bonus;
};

} // namespace Sales
