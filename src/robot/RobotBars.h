#pragma once

// The period chips with the chosen period's title, and the row of tabs.

#include "robot/RobotLogic.h"

#include <QAbstractButton>
#include <QList>
#include <QWidget>

class QLabel;

namespace Robot {

class RobotStore;

// A capsule chip or a tab button: text on a fill that marks the chosen one.
class BarButton : public QAbstractButton {
    Q_OBJECT
public:
    enum class Kind { chip, tab };
    BarButton(Kind kind, const QString &text, QWidget *parent = nullptr);
    void setChosen(bool chosen);
    bool isChosen() const { return m_chosen; }
    // A second text after the first, in the secondary colour (the log's count).
    void setTrailing(const QString &text);
    QString trailing() const { return m_trailing; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QFont textFont() const;
    Kind m_kind;
    bool m_chosen = false;
    QString m_trailing;
};

class PeriodBar : public QWidget {
    Q_OBJECT
public:
    explicit PeriodBar(RobotStore &store, QWidget *parent = nullptr);
    const QList<BarButton *> &chips() const { return m_chips; }
    QString caption() const;

private:
    void sync();
    RobotStore &m_store;
    QList<BarButton *> m_chips;
    QLabel *m_caption;
};

class TabsBar : public QWidget {
    Q_OBJECT
public:
    explicit TabsBar(RobotStore &store, QWidget *parent = nullptr);
    BarButton *button(Tab tab) const { return m_buttons.at(static_cast<int>(tab)); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void sync();
    RobotStore &m_store;
    QList<BarButton *> m_buttons;
};

} // namespace Robot
