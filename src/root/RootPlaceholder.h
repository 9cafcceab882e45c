#pragma once

// The first page of a signed-in root until its own screens exist: who is
// signed in, and "Выйти".

#include <QWidget>

class QLabel;
class Session;

class RootPlaceholder : public QWidget {
    Q_OBJECT
public:
    RootPlaceholder(Session *session, const QString &heading, QWidget *parent = nullptr);

private:
    void refresh();

    Session *m_session;
    QLabel *m_name;
};
