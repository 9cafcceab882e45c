#pragma once

// A figure tile (symbol, title, value) and the row of them that reads the
// period's statistics.

#include "robot/RobotLogic.h"

#include <QList>
#include <QWidget>

class QLabel;

namespace Robot {

class RobotStore;

class KpiTile : public QWidget {
    Q_OBJECT
public:
    KpiTile(const QString &title, const QString &symbol, Tone tone, QWidget *parent = nullptr);
    void setValue(int64_t value);
    QString valueText() const;
    QString title() const { return m_title; }
    // The least width that still shows the tile's content: the symbol, the
    // title (cut no shorter than its first letters and "…") and the whole value.
    int leastWidth() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_title;
    QWidget *m_symbol;
    QLabel *m_titleLabel;
    QLabel *m_value;
};

// Tiles of `tiles` side by side, sharing the width equally, showing intVal
// of the statistics; in rows of equal length only where one row no longer
// gives every tile room for its content.
class KpiRow : public QWidget {
    Q_OBJECT
public:
    KpiRow(RobotStore &store, const QList<KpiSpec> &tiles, QWidget *parent = nullptr);
    const QList<Robot::KpiTile *> &tiles() const { return m_tiles; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void sync();
    // The tiles in one row, or in as many columns as the width gives room for.
    void arrange();
    RobotStore &m_store;
    QList<Robot::KpiTile *> m_tiles;
    int m_columns = 0;
    QStringList m_keys;
};

} // namespace Robot
