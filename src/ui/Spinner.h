#pragma once

// A small indeterminate activity indicator: twelve spokes turning, as the
// system's own. It animates only while it is running and visible; stopped,
// it keeps its place and draws nothing.

#include <QBasicTimer>
#include <QColor>
#include <QWidget>

namespace Ui {

class Spinner : public QWidget {
    Q_OBJECT
public:
    // `diameter` is 16, 24 or 32 (other values take the nearest of these).
    explicit Spinner(int diameter = 16, QWidget *parent = nullptr);

    void setRunning(bool running);
    bool isRunning() const { return m_running; }
    // Running and shown: the timer is going.
    bool isAnimating() const { return m_timer.isActive(); }

    void setDiameter(int diameter);
    int diameter() const { return m_diameter; }
    // The spokes' colour; the secondary text colour by default.
    void setColor(const QColor &color);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void timerEvent(QTimerEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void updateTimer();

    QBasicTimer m_timer;
    QColor m_color;
    int m_diameter = 16;
    int m_step = 0;
    bool m_running = false;
};

} // namespace Ui
