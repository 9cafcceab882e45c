#pragma once

// The three cards of the expanded revenue block: the average cheque and pace
// grid, the products of today and this month, and the bonuses. Each follows
// the session's statistics and recomputes on every change.

#include <QList>
#include <QWidget>
#include <array>

namespace Ui {
class ElidedLabel;
class ShownUpdates;
}

class QGridLayout;
class QLabel;
class QVBoxLayout;
class Session;

namespace Sales {

class AvgCheckCard : public QWidget {
    Q_OBJECT
public:
    explicit AvgCheckCard(Session &session, QWidget *parent = nullptr);
    void refresh();
    // The whole texts, also where a narrow card shows them cut.
    QString cellText(int row, int column) const;
    QString headerText(int column) const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    static constexpr int kWidestGap = 26;
    static constexpr int kLeastGap = 8;
    void fitGaps();

    Session &m_session;
    QGridLayout *m_grid = nullptr;
    int m_sides = 0;
    std::array<QLabel *, 6> m_rowLabels{};
    std::array<Ui::ElidedLabel *, 6> m_headers{};
    std::array<std::array<Ui::ElidedLabel *, 6>, 6> m_cells{};
};

class ProductsCard : public QWidget {
    Q_OBJECT
public:
    explicit ProductsCard(Session &session, QWidget *parent = nullptr);
    void refresh();
    // The shown rows as "name | today | month"; empty while "Оплат пока не было" shows.
    QStringList rowTexts() const;
    bool emptyShown() const;

private:
    Session &m_session;
    QLabel *m_empty;
    QWidget *m_table;
    QGridLayout *m_grid;
    QStringList m_rowTexts;
    // Hidden (the block folded), the card holds no rows; shown, it builds them.
    Ui::ShownUpdates *m_shown;
};

class BonusCard : public QWidget {
    Q_OBJECT
public:
    explicit BonusCard(Session &session, QWidget *parent = nullptr);
    void refresh();
    QString cellText(int row, int column) const; // column 0 today, 1 month

private:
    Session &m_session;
    std::array<std::array<QLabel *, 2>, 2> m_cells{};
};

} // namespace Sales
