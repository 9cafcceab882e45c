#pragma once

// The deal page's status menu: the status badge and a chevron (a small
// turning arc while a change runs), borderless; a click opens the five
// statuses. While busy the menu does not open: one change at a time.

#include <QAbstractButton>

class QMenu;
class QTimer;

namespace Deals {

class StatusMenuButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit StatusMenuButton(QWidget *parent = nullptr);
    void setStatus(const QString &status);
    void setBusy(bool busy);
    bool busy() const { return m_busy; }
    QMenu *menu() const { return m_menu; }
    QSize sizeHint() const override;

signals:
    void chosen(const QString &key);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_status;
    bool m_busy = false;
    int m_angle = 0;
    QMenu *m_menu;
    QTimer *m_spin;
};

} // namespace Deals
