#pragma once

// The body of "Доступ клиента": the service's 30-day link, a custom link,
// the link history with copy and revoke, a new password and the ways to send
// the credentials.

#include <QWidget>

class QVBoxLayout;

namespace ClientCard {

class ClientCardStore;

class AccessPanel : public QWidget {
    Q_OBJECT
public:
    AccessPanel(ClientCardStore &store, QWidget *parent = nullptr);

    // Opens a mail or share address; tests replace it.
    std::function<void(const QUrl &)> openUrl;

private:
    void rebuild();
    void rebuildRows();
    QWidget *history();

    ClientCardStore &m_store;
    QVBoxLayout *m_stack = nullptr;
};

} // namespace ClientCard
