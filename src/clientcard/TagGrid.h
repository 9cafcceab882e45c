#pragma once

// The chip grid of the tags card: as many equal columns as fit at 90 points
// or more, 6 apart; each chip is "#tag" with a remove button.

#include <QColor>
#include <QStringList>
#include <QWidget>
#include <functional>

class QGridLayout;

namespace ClientCard {

class TagGrid : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMinColumnWidth = 90;
    static constexpr int kSpacing = 6;

    TagGrid(QStringList tags, QColor accent, std::function<void(QString)> onDelete, QWidget *parent = nullptr);
    int columns() const { return m_columns; }
    static int columnsFor(int width);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void arrange(int columns);

    QStringList m_tags;
    QColor m_accent;
    std::function<void(QString)> m_onDelete;
    QGridLayout *m_grid = nullptr;
    QList<QWidget *> m_chips;
    int m_columns = 0;
};

} // namespace ClientCard
