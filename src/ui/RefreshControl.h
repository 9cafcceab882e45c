#pragma once

// The refresh line: how long ago the sales data was refreshed (kept current
// every 30 seconds) and the button "Обновить" that refreshes payments and
// unpaid items now. A refresh that got no answer says so beside the time of
// the last good one, in room the line always holds (it keeps its width).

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
    QLabel *failedNote() const { return m_failed; }
    IconButton *button() const { return m_button; }

private:
    void refresh();

    Session &m_session;
    QWidget *m_slot;
    QLabel *m_caption;
    QLabel *m_failed;
    IconButton *m_button;
    QTimer *m_tick;
    QVariantAnimation *m_pulse;
};

} // namespace Ui
