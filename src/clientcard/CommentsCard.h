#pragma once

// The comments card: a composer and the first ten CRM comments.

#include "clientcard/CollapsibleCard.h"

class QVBoxLayout;

namespace Ui {
class IconButton;
}

class QLabel;

namespace Ui {
class UnconfirmedLine;
}

namespace ClientCard {

class GrowingTextEdit;

class CommentsCard : public CollapsibleCard {
    Q_OBJECT
public:
    CommentsCard(ClientCardStore &store, QWidget *parent = nullptr);

    GrowingTextEdit *field() const { return m_field; }
    Ui::IconButton *sendButton() const { return m_send; }

private:
    void rebuildList();
    void syncComposer();

    ClientCardStore &m_store;
    GrowingTextEdit *m_field = nullptr;
    Ui::IconButton *m_send = nullptr;
    QVBoxLayout *m_list = nullptr;
    QLabel *m_note = nullptr; // a comment being checked
    Ui::UnconfirmedLine *m_unconfirmed = nullptr;
};

} // namespace ClientCard
