#pragma once

// The student's home page: her avatar and name, the course to continue and
// her deposit and bonus balances. It reads only what the Session holds.

#include "records/Student.h"
#include "student/StudentWidgets.h"

#include <optional>

class Session;
class QVBoxLayout;

namespace Ui {
class Spinner;
}

namespace Student {

class RemotePicture;

class ClientHomeView : public QWidget {
    Q_OBJECT
public:
    explicit ClientHomeView(Session &session, QWidget *parent = nullptr);

    const std::optional<Models::ClientCourse> &activeCourseShown() const { return m_active; }
    QString greetingName() const;
    QString initialsText() const;
    QWidget *continueCard() const { return m_card; }
    QWidget *balances() const { return m_balances; }
    bool showsBalanceSpinner() const;
    QStringList balanceTexts() const;
    // Whether the avatar asks for a picture.
    bool avatarHasAddress() const { return m_avatarHasAddress; }

signals:
    void courseChosen(const Models::ClientCourse &course);

private:
    void renderHeader();
    void renderCard();
    void renderBalances();

    Session &m_session;
    QVBoxLayout *m_column;
    QWidget *m_headerAvatarHost;
    RemotePicture *m_avatar = nullptr;
    bool m_avatarHasAddress = false;
    QLabel *m_name;
    QString m_initials;
    QWidget *m_cardHost;
    QWidget *m_card = nullptr;
    std::optional<Models::ClientCourse> m_active;
    QWidget *m_balancesHost;
    QWidget *m_balances = nullptr;
    QWidget *m_spinnerBox;
    Ui::Spinner *m_spinner;
};

} // namespace Student
