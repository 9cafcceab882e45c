#pragma once

// The refresh line: how long ago the sales data was refreshed (kept current
// every 30 seconds) and the button "Обновить" that refreshes payments and
// unpaid items now.

#include <QWidget>

class QLabel;
class QTimer;
class QVariantAnimation;

class Session;

namespace Ui {

class IconButton;

class RefreshControl : public QWidget {
    Q_OBJECT
public:
    explicit RefreshControl(Session &session, QWidget *parent = nullptr);

    QLabel *caption() const { return m_caption; }
    IconButton *button() const { return m_button; }

private:
    void refresh();

    Session &m_session;
    QLabel *m_caption;
    IconButton *m_button;
    QTimer *m_tick;
    QVariantAnimation *m_pulse;
};

} // namespace Ui
