#pragma once

// One lead case of the console: avatar, name with LTV and status badges,
// phone and product, the number badges, and the sent count with the time.

#include "robot/RobotLogic.h"

#include <QJsonObject>
#include <QWidget>

namespace Robot {

class CaseRowView : public QWidget {
    Q_OBJECT
public:
    explicit CaseRowView(const QJsonObject &item, QWidget *parent = nullptr);
    const CaseRow &row() const { return m_row; }
    // Rows of one shape have one height: the lines they show.
    static int shapeOf(const CaseRow &row);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    CaseRow m_row;
};

} // namespace Robot
