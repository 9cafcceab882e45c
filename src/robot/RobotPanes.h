#pragma once

// The contents of the console's tabs: cases, AI proposals, settings,
// analytics and log. Each rebuilds from the store when its data changes; the
// lists (cases, proposals, log) hold no rows while their tab is not shown and
// build them when it is.

#include "robot/RobotHeader.h"

#include <QList>
#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace Ui {
class LazyRows;
class ShownUpdates;
class Spinner;
}

namespace Ui {
class UnconfirmedLine;
}

namespace Robot {

class RobotStore;
class LabelledSwitch;
class KpiRow;

class CasesPane : public QWidget {
    Q_OBJECT
public:
    explicit CasesPane(RobotStore &store, QWidget *parent = nullptr);
    // The cases listed, and those of them with a widget now (near the visible part).
    int rowCount() const;
    int builtRowCount() const;
    Ui::LazyRows *rows() const { return m_rows; }
    bool spinnerShown() const;

private:
    void rebuild();
    void syncSpinner();
    RobotStore &m_store;
    QWidget *m_spinnerBox;
    Ui::Spinner *m_spinner;
    Ui::LazyRows *m_rows;
};

class LatePane : public QWidget {
    Q_OBJECT
public:
    explicit LatePane(RobotStore &store, QWidget *parent = nullptr);
    // The buttons of card `index` (null while the card is far from the visible part).
    QPushButton *sendButton(int index) const;
    QPushButton *skipButton(int index) const;
    // The proposals listed, and those of them with a card widget now.
    int cardCount() const;
    int builtCardCount() const;
    Ui::LazyRows *cards() const { return m_cards; }
    bool emptyTextShown() const;

private:
    void rebuild();
    void syncBusy();
    void keepFocusInPlace();
    QWidget *card(int index, QWidget *parent);
    void syncCard(QWidget *card, const QString &id) const;
    RobotStore &m_store;
    QLabel *m_empty;
    QLabel *m_note; // a decision being checked, or why it did not go
    Ui::UnconfirmedLine *m_unconfirmed = nullptr;
    Ui::LazyRows *m_cards;
};

class ConfigPane : public QWidget {
    Q_OBJECT
public:
    explicit ConfigPane(RobotStore &store, QWidget *parent = nullptr);
    LabelledSwitch *activeSwitch() const { return m_controls.active; }
    LabelledSwitch *dryRunSwitch() const { return m_controls.dryRun; }
    QPushButton *saveButton() const { return m_controls.save; }
    QString tileValue(int index) const;

private:
    void sync();
    RobotStore &m_store;
    ConfigControls m_controls;
    QList<QLabel *> m_values;
};

class AnalyticsPane : public QWidget {
    Q_OBJECT
public:
    explicit AnalyticsPane(RobotStore &store, QWidget *parent = nullptr);
    // The texts of the channel rows' keys, and the funnel line (empty: none).
    QStringList channelKeys() const;
    QString funnelText() const;
    bool channelHeadingShown() const;

private:
    void rebuild();
    RobotStore &m_store;
    QVBoxLayout *m_dynamic;
    QLabel *m_heading = nullptr;
    QLabel *m_funnel = nullptr;
    QStringList m_keys;
};

class LogPane : public QWidget {
    Q_OBJECT
public:
    explicit LogPane(RobotStore &store, QWidget *parent = nullptr);
    // The entries listed, and those of them with a widget now (near the visible part).
    int rowCount() const;
    int builtRowCount() const;

private:
    void rebuild();
    QWidget *logRowWidget(int index, QWidget *parent) const;
    RobotStore &m_store;
    Ui::LazyRows *m_rows;
};

// Deletes every item of a layout with its widgets and sub-layouts.
void clearLayout(QVBoxLayout *layout);
// A list pane follows its store while its tab is shown (also inside a hidden
// window); a hidden tab holds no rows and builds them when shown again.
Ui::ShownUpdates *followWhileTabShown(QWidget *pane, RobotStore &store, Ui::LazyRows *rows,
                                      std::function<void()> rebuild);

} // namespace Robot
