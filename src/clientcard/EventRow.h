#pragma once

// One entry of the change history: a full row (payments, deals, leads,
// messages) or a compact one (activity and unknown kinds).

#include "records/ClientEvent.h"

#include <QWidget>

class QLabel;

namespace ClientCard {

class HistoryCard;

class EventRow : public QWidget {
    Q_OBJECT
public:
    EventRow(const Models::ClientEvent &event, HistoryCard &card, QWidget *parent = nullptr);

    // Only full rows of an entry with a dialog can be clicked.
    bool opensChat() const { return m_opensChat; }

signals:
    void openChatRequested(const QString &threadId, const QString &label, const std::optional<QString> &messageId);

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool hovered() const;

    Models::ClientEvent m_event;
    HistoryCard &m_card;
    bool m_opensChat = false;
    QLabel *m_openMark = nullptr;
};

} // namespace ClientCard
