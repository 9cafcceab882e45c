/*
 * The show and hide events start and stop the timer, so a hidden indicator asks for no repaints.
 */
#pragma once

// A small spinning arc shown while something loads.

#include <QTimer>
#include <QWidget>

namespace Inbox {

class BusyIndicator : public QWidget {
    Q_OBJECT
public:
    explicit BusyIndicator(int size = 22, QWidget *parent = nullptr);
    void setColor(const QColor &color);
    QSize sizeHint() const override { return {m_size, m_size}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    int m_size;
    int m_angle = 0;
    // Invalid until setColor is called; painting then uses the theme's secondary text colour.
    QColor m_color;
    QTimer m_timer;
};

} // namespace Inbox
