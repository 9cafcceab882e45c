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

class RobotHeader : public QWidget {
    Q_OBJECT
public:
    explicit RobotHeader(RobotStore &store, QWidget *parent = nullptr);

    LabelledSwitch *activeSwitch() const { return m_active; }
    LabelledSwitch *dryRunSwitch() const { return m_dryRun; }
    QPushButton *saveButton() const { return m_save; }
    Ui::IconButton *refreshButton() const { return m_refresh; }
    QLabel *failureLabel() const { return m_failure; }

private:
    void sync();

    RobotStore &m_store;
    LabelledSwitch *m_active;
    LabelledSwitch *m_dryRun;
    QPushButton *m_save;
    Ui::IconButton *m_refresh;
    QLabel *m_failure;
};

// Shown under the title while the last reload kept earlier figures.
inline const QString kLoadFailedText = QStringLiteral("Не загрузилось — показаны прежние данные");

// The save button's text: "Сохранить", or "Сохраняю…" while saving.
QString saveButtonText(bool saving);

} // namespace Robot
