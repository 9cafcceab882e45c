#pragma once

// The console's header: the robot's icon and title, its two switches, the
// save button and the refresh button.

#include <QWidget>

class QLabel;
class QPushButton;

namespace Ui {
class IconButton;
}

namespace Robot {

class RobotStore;
class LabelledSwitch;

// The robot's two switches ("active", "test mode") and its save button, as
// the header and the settings pane both show them: presses go to the store,
// and sync() shows the store's state.
struct ConfigControls {
    ConfigControls() = default;
    ConfigControls(const QString &activeLabel, const QString &dryRunLabel, QWidget *parent);
    void connectTo(RobotStore &store, QObject *context) const;
    void sync(const RobotStore &store) const;

    LabelledSwitch *active = nullptr;
    LabelledSwitch *dryRun = nullptr;
    QPushButton *save = nullptr;
};

class RobotHeader : public QWidget {
    Q_OBJECT
public:
    explicit RobotHeader(RobotStore &store, QWidget *parent = nullptr);

    LabelledSwitch *activeSwitch() const { return m_controls.active; }
    LabelledSwitch *dryRunSwitch() const { return m_controls.dryRun; }
    QPushButton *saveButton() const { return m_controls.save; }
    Ui::IconButton *refreshButton() const { return m_refresh; }
    QLabel *failureLabel() const { return m_failure; }

private:
    void sync();

    RobotStore &m_store;
    ConfigControls m_controls;
    Ui::IconButton *m_refresh;
    QLabel *m_failure;
};

// Shown under the title while the last reload kept earlier figures.
inline const QString kLoadFailedText = QStringLiteral("Не загрузилось — показаны прежние данные");

// The save button's text: "Сохранить", or "Сохраняю…" while saving.
QString saveButtonText(bool saving);

} // namespace Robot
