#pragma once

// The band on top of the client card: back and refresh, the page's failure
// text, the client's name with nick and the deferred and favourite marks,
// her status and lifetime values, and the creation date with a short id.

#include <QWidget>
#include <functional>

class QLabel;
class QHBoxLayout;

namespace Ui {
class ElidedLabel;
class FlagView;
class IconButton;
}

namespace Ui {
class UnconfirmedLine;
}

namespace ClientCard {

class ClientCardStore;

class ClientHeader : public QWidget {
    Q_OBJECT
public:
    ClientHeader(ClientCardStore &store, std::function<void()> onBack, QWidget *parent = nullptr);

    Ui::IconButton *refreshButton() const { return m_refresh; }
    Ui::IconButton *favoriteButton() const { return m_favorite; }
    Ui::IconButton *deferredButton() const { return m_deferred; }
    QLabel *errorLabel() const { return m_error; }
    Ui::FlagView *phoneFlag() const { return m_flag; }

private:
    void sync();

    ClientCardStore &m_store;
    Ui::IconButton *m_refresh = nullptr;
    Ui::IconButton *m_deferred = nullptr;
    Ui::IconButton *m_favorite = nullptr;
    QLabel *m_error = nullptr;
    Ui::UnconfirmedLine *m_unconfirmed = nullptr;
    Ui::ElidedLabel *m_name = nullptr; // one line, "…" when it lacks the room
    QLabel *m_nickInline = nullptr;
    Ui::FlagView *m_flag = nullptr;
    QLabel *m_nickBelow = nullptr;
    QLabel *m_status = nullptr;
    QLabel *m_ltv = nullptr;
    QLabel *m_ltv2 = nullptr;
    QLabel *m_created = nullptr;
};

} // namespace ClientCard
