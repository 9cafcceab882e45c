#pragma once

// The sales period chips: five chips (today, yesterday, 7, 30 and 90 days)
// and an ellipsis menu with the current month, the current year and 365
// days. They keep no state: they show the session's period and pick a new
// one through choosePeriod().

#include "shell/SalesPeriods.h"
#include "ui/PlainLabel.h"

#include <QAbstractButton>
#include <QList>
#include <QString>
#include <QWidget>
#include <array>
#include <functional>

class QMenu;
class Session;

namespace Ui {

inline constexpr std::array<SalesPeriod, 5> directPeriods{SalesPeriod::today, SalesPeriod::yesterday, SalesPeriod::days7,
                                                          SalesPeriod::days30, SalesPeriod::days90};
inline constexpr std::array<SalesPeriod, 3> furtherPeriods{SalesPeriod::thisMonth, SalesPeriod::thisYear,
                                                           SalesPeriod::days365};

// Picks a period: nothing when it already is the session's period; otherwise
// stores it and starts a payments reload without force. True when it started one.
bool choosePeriod(Session &session, SalesPeriod period);

// One capsule chip: 11-point semibold text (or a symbol), padded 9 × 4;
// brand fill with white text when chosen, a quiet fill otherwise.
class PeriodChip : public QAbstractButton {
    Q_OBJECT
public:
    explicit PeriodChip(const QString &text, QWidget *parent = nullptr);
    // Shows a symbol of the icon registry instead of the text.
    void setSymbol(const QString &symbol);
    void setChosen(bool chosen);
    bool isChosen() const { return m_chosen; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_symbol;
    bool m_chosen = false;
    KeptLine m_line;
};

class PeriodChipsRow : public QWidget {
    Q_OBJECT
public:
    // The session's sales period, picked with choosePeriod().
    explicit PeriodChipsRow(Session &session, QWidget *parent = nullptr);
    // Any other period: `current` reads it, `choose` is called on a pick (also
    // of the chosen period: the owner decides); call sync() when it changes.
    PeriodChipsRow(std::function<SalesPeriod()> current, std::function<void(SalesPeriod)> choose,
                   QWidget *parent = nullptr);

    PeriodChip *chip(SalesPeriod period) const;
    PeriodChip *moreChip() const { return m_more; }
    // The ellipsis menu, filled for the current period (built on each opening).
    QMenu *menu() const { return m_menu; }
    void refreshMenu();
    void sync();

private:
    void build();

    std::function<SalesPeriod()> m_current;
    std::function<void(SalesPeriod)> m_choose;
    QList<PeriodChip *> m_chips;
    PeriodChip *m_more = nullptr;
    QMenu *m_menu = nullptr;
};

} // namespace Ui
