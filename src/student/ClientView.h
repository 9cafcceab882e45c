#pragma once

// The student's window: a sidebar with her five sections, the build caption
// and "Выйти", and the selected section's page. Switching sections discards
// the shown page and builds the new one afresh.

#include "student/NavStack.h"
#include "student/StudentLogic.h"

#include <QPointer>
#include <QWidget>

class Session;
class QAbstractButton;
class QListWidget;
class QVBoxLayout;

namespace Student {


class PictureLender;
class Outbox;

class ClientView : public QWidget {
    Q_OBJECT
public:
    explicit ClientView(Session *session, QWidget *parent = nullptr);

    CSection section() const { return m_section; }
    void setSection(CSection section);
    // The page shown in the detail area.
    QWidget *page() const { return m_page; }
    // The page's navigation stack (home and courses only).
    NavStack *stack() const { return m_stack; }
    QListWidget *sidebar() const { return m_sidebar; }
    QAbstractButton *signOutButton() const { return m_signOut; }
    // Her chat messages and lesson comments on their way, kept across the
    // pages she opens and leaves, and across a sign-out of her account (see
    // Outbox::of()).
    Outbox *outbox() const { return m_outbox; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildPage();

    Session &m_session;
    Outbox *m_outbox;
    CSection m_section = CSection::home;
    QListWidget *m_sidebar;
    QAbstractButton *m_signOut;
    QWidget *m_detail;
    QVBoxLayout *m_detailLayout;
    QPointer<QWidget> m_page;
    QPointer<NavStack> m_stack;
    // The one video picture of the window, lent to each lesson opened.
    PictureLender *m_pictures;
};

} // namespace Student
