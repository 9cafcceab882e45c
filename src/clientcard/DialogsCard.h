#pragma once

// The dialogs card: one chip per messenger channel of the client; a chip of
// an existing dialog opens it in the inline chat below.

#include "clientcard/CollapsibleCard.h"

#include <functional>

class QHBoxLayout;
class QScrollArea;

namespace ClientCard {

class InlineChat;

class DialogsCard : public CollapsibleCard {
    Q_OBJECT
public:
    DialogsCard(ClientCardStore &store, std::function<void(QString)> onOpenThread, QWidget *parent = nullptr);

    InlineChat *chat() const { return m_chat; }

private:
    void rebuildChips();
    void syncChat();

    ClientCardStore &m_store;
    QWidget *m_chipsHost = nullptr;
    QHBoxLayout *m_chipsHostLayout = nullptr;
    InlineChat *m_chat = nullptr;
};

} // namespace ClientCard
