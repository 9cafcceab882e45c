#pragma once

// The section "Ещё": a searchable directory of 25 destinations (in-app
// sections and pages of the web administration), the five notification
// switches above them and the sign-out button below.

#include "ui/HoverButton.h"
#include "window/MoreModel.h"

#include <QAbstractButton>
#include <QList>
#include <QWidget>
#include <functional>

class NotifSettings;
class QLineEdit;
class QVBoxLayout;

class Session;

namespace Window {


// A switch-style toggle (the track and its knob).
class ToggleSwitch : public QAbstractButton {
    Q_OBJECT
public:
    explicit ToggleSwitch(QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// One destination: its symbol, title and path, and the arrow or the browser sign.
class MoreItemRow : public Ui::HoverButton {
    Q_OBJECT
public:
    MoreItemRow(const MoreItem &item, QWidget *parent = nullptr);
    const MoreItem &item() const { return m_item; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    MoreItem m_item;
};

class MoreView : public QWidget {
    Q_OBJECT
public:
    // `notif` null: NotifSettings::shared().
    MoreView(Session &session, std::function<void(Section)> onSection, NotifSettings *notif = nullptr,
             QWidget *parent = nullptr);

    QLineEdit *searchField() const { return m_search; }
    const QList<MoreGroup> &groups() const { return m_groups; }
    QList<MoreGroup> filtered() const;
    // The rows shown now, top to bottom.
    QList<MoreItemRow *> itemRows() const;
    // The group headers shown now, top to bottom ("Уведомления" included).
    QStringList sectionHeaders() const;
    ToggleSwitch *notificationSwitch(const QString &key) const; // "master", "sales", ...
    QAbstractButton *signOutButton() const { return m_signOut; }

    // Opens an item: its section in the window, else its page in the browser.
    void open(const MoreItem &item);

private:
    void rebuild();
    QWidget *notificationsCard();
    void syncSwitches();

    Session &m_session;
    std::function<void(Section)> m_onSection;
    NotifSettings &m_notif;
    QList<MoreGroup> m_groups;
    QLineEdit *m_search;
    QWidget *m_list;
    QVBoxLayout *m_listLayout;
    QAbstractButton *m_signOut = nullptr;
};

} // namespace Window
