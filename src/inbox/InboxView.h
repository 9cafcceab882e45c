#pragma once

// The "Общение" section: every dialog of every channel on the left (header,
// channel chips, the list), the open dialog on the right. Dialogs, selection,
// search text and the hidden switch live in the Session; the view follows them.

#include "inbox/ChatPane.h"
#include "inbox/ThreadListView.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QListView;
class QMenu;
class QStackedWidget;
class Session;

namespace Ui {
class IconButton;
class Spinner;
}

namespace Inbox {

class AttachmentCache;
class ChipBar;
class ThreadDelegate;
class ThreadListModel;
class ThreadListView;

class InboxView : public QWidget {
    Q_OBJECT
public:
    // `openClient` opens a client's card (the window's navigation); the
    // caches default to the shared ones.
    InboxView(Session &session, ChatPane::OpenClient openClient, QWidget *parent = nullptr,
              AttachmentCache *cache = nullptr);
    ~InboxView() override;

    ThreadListModel &model() const { return *m_model; }
    QListView *list() const { return m_list; }
    ChipBar *chipBar() const { return m_chips; }
    ChatPane *pane() const { return m_pane; }
    QString chipFilter() const { return m_chipFilter; }
    void setChipFilter(const QString &key);
    bool isCompact() const { return m_compact; }
    // The session's dialogs are still on their way into the list's rows.
    bool rowsPending() const;
    int listPanelWidth() const;
    QString title() const;
    // The menu of a dialog's row, as built for it.
    QMenu *contextMenuFor(const QString &threadId);
    // The compact form's least size, whichever form is shown: a narrower
    // section turns the list compact rather than scroll sideways.
    QSize minimumSizeHint() const override;
    // Replaces the voice source of panes made from now on (tests).
    void setVoiceFactory(std::function<std::unique_ptr<VoiceBackend>()> factory) { m_voiceFactory = std::move(factory); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void onThreads();
    void onThreadsPrepared();
    void setQuery(const QString &query);
    void refreshHeader();
    void refreshChips();
    void refreshListState();
    void syncSelection();
    void syncPane();
    void applyCompact(bool compact);

    Session &m_session;
    ChatPane::OpenClient m_openClient;
    AttachmentCache &m_cache;
    std::function<std::unique_ptr<VoiceBackend>()> m_voiceFactory;
    ThreadListModel *m_model;
    QString m_chipFilter = QStringLiteral("all");
    bool m_compact = false;
    bool m_syncing = false;
    bool m_loadedOnce = false;
    // While a row is pressed the list keeps its order: a new list waits for
    // the release, and the dialog opened is the one pressed.
    bool m_pointerDown = false;
    bool m_threadsWaiting = false;
    QString m_pressedId;

    QWidget *m_panel;
    QWidget *m_fullHeader;
    QLabel *m_title;
    Ui::IconButton *m_hiddenButton;
    Ui::IconButton *m_refreshButton;
    QWidget *m_dot;
    QLabel *m_count;
    QLabel *m_compactCount;
    ChipBar *m_chips;
    QStackedWidget *m_listStack;
    Ui::Spinner *m_spinner;
    ThreadListView *m_list;
    ThreadDelegate *m_delegate;
    QStackedWidget *m_right;
    QWidget *m_placeholder;
    QPointer<ChatPane> m_pane;
    Outbox *m_outbox = nullptr;
};

} // namespace Inbox
