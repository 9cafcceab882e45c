#pragma once

// One open dialog on the right of the inbox: header, the messages by day,
// the composer, and the drop target for files. A new pane is made for every
// dialog, so its draft, errors and recorder start fresh; the dialog's sends
// live in the inbox's outbox and show again in it.

#include "records/ChatThread.h"
#include "records/Client.h"

#include <QWidget>
#include <functional>
#include <memory>

class QLabel;
class QStackedWidget;
class Session;

namespace Inbox {

class AttachmentCache;
class ChatHeader;
class ChatPaneModel;
class Composer;
class DropOverlay;
class MessageList;
class Outbox;
class VoiceBackend;

class ChatPane : public QWidget {
    Q_OBJECT
public:
    using OpenClient = std::function<void(const Models::AdminClient &)>;

    // `outbox`: where the dialog's sends live (the pane keeps its own without one).
    ChatPane(Session &session, const Models::AdminChatThread &thread, const QString &token, OpenClient openClient,
             AttachmentCache &cache, Outbox *outbox = nullptr, std::unique_ptr<VoiceBackend> voice = nullptr,
             QWidget *parent = nullptr);
    ~ChatPane() override;

    const QString &threadId() const;
    ChatPaneModel &model() { return *m_model; }
    ChatHeader *header() const { return m_header; }
    MessageList *messageList() const { return m_list; }
    Composer *composer() const { return m_composer; }
    DropOverlay *dropOverlay() const { return m_overlay; }
    // What the content area shows: "loading", "error" or "messages".
    QString contentState() const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void refreshContent();

    std::unique_ptr<ChatPaneModel> m_model;
    ChatHeader *m_header;
    QStackedWidget *m_content;
    QWidget *m_loading;
    QWidget *m_errorPanel;
    QLabel *m_errorText;
    MessageList *m_list;
    Composer *m_composer;
    DropOverlay *m_overlay;
};

} // namespace Inbox
