#pragma once

// The card's column of what happens with the client: the AI review slot,
// dialogs with the inline chat, the robot's drafts, the message-chain
// placeholder, comments and the change history.

#include <QList>
#include <QString>
#include <QWidget>
#include <functional>

class QVBoxLayout;

namespace ClientCard {

class ClientCardStore;
class DialogsCard;
class CommentsCard;
class HistoryCard;

class ActivityColumn : public QWidget {
    Q_OBJECT
public:
    ActivityColumn(ClientCardStore &store, std::function<void(QString)> onOpenThread, QWidget *parent = nullptr);

    // The AI review card stands first, outside the collapsible cards.
    void setReviewCard(QWidget *card);
    DialogsCard *dialogsCard() const { return m_dialogs; }
    CommentsCard *commentsCard() const { return m_comments; }
    HistoryCard *historyCard() const { return m_history; }

private:
    void syncDrafts();

    ClientCardStore &m_store;
    QVBoxLayout *m_stack = nullptr;
    QVBoxLayout *m_reviewSlot = nullptr;
    DialogsCard *m_dialogs = nullptr;
    QVBoxLayout *m_drafts = nullptr;
    CommentsCard *m_comments = nullptr;
    HistoryCard *m_history = nullptr;
    QStringList m_shownDrafts;
};

} // namespace ClientCard
