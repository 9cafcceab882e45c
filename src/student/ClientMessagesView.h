#pragma once

// "Сообщения": the list of her chats on the left (280 points) and the
// selected chat's pane on the right.

#include "student/ChatModels.h"

#include <QPointer>
#include <QWidget>

class QAbstractButton;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace Ui {
class EmptyState;
class IconButton;
class Spinner;
}

namespace Ui {
class UnconfirmedLine;
}

namespace Student {

class ClientChatPane : public QWidget {
    Q_OBJECT
public:
    // `outbox`: where her sends live beyond this pane (the student window's).
    ClientChatPane(const QString &chatId, const QString &token, const QString &userId, Outbox *outbox = nullptr,
                   QWidget *parent = nullptr);
    ~ClientChatPane() override;

    ChatPaneModel *model() const { return m_model; }
    QPlainTextEdit *composer() const { return m_draft; }
    QPushButton *sendButton() const { return m_send; }
    QLabel *errorLabel() const { return m_error; }
    // The line of a message whose answer never came, while it is checked.
    Ui::UnconfirmedLine *unconfirmedLine() const { return m_unconfirmed; }
    // Shown when the messages did not load.
    QPushButton *retryButton() const { return m_retry; }
    // Bubble texts in order, her own marked with a leading "» ".
    QStringList bubbles() const;
    // The messages' scroll view and the invisible line after the last bubble.
    QScrollArea *messagesArea() const { return m_scroll; }
    QWidget *bottomMarker() const { return m_bottom; }
    // The messages area shows the spinner (the chat loads and nothing is there yet).
    bool showsSpinner() const;
    void send();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void takeBack();
    void render();
    void renderComposer();
    void renderNote();
    // Shows the end of the chat, the bottom marker at the view's lower edge.
    void jumpToEnd();
    // A message of this chat came back not stored: its text goes back into
    // the composer, ahead of anything typed since, with the failure.
    void giveBack(const QString &text, const QString &note);

    ChatPaneModel *m_model;
    QStackedWidget *m_area;
    QScrollArea *m_scroll;
    QWidget *m_list;
    QVBoxLayout *m_listLayout;
    QWidget *m_bottom;
    QPlainTextEdit *m_draft;
    QPushButton *m_send;
    Ui::Spinner *m_spinner;
    QLabel *m_error;
    Ui::UnconfirmedLine *m_unconfirmed = nullptr;
    QPushButton *m_retry;
    int m_shownCount = -1;
    // Kept at the end while the bubbles take their real heights (and the
    // view its size), until she scrolls.
    bool m_atEnd = false;
    bool m_holdsUnsent = false; // the composer holds a send's text that came back
};

class ClientMessagesView : public QWidget {
    Q_OBJECT
public:
    explicit ClientMessagesView(Session &session, Outbox *outbox = nullptr, QWidget *parent = nullptr);

    ChatListModel *model() const { return m_model; }
    QListWidget *list() const { return m_list; }
    ClientChatPane *pane() const { return m_pane; }
    bool showsEmptyList() const;
    bool showsPlaceholder() const;
    // The chats did not load and none were shown before: the failure with "Повторить".
    bool showsFailure() const;
    // The failure in the narrow form: a retry button in the column, the
    // failure itself where the chat would be.
    QAbstractButton *narrowRetryButton() const;
    QWidget *failureBeside() const;

    // The list column's width, and how wide the chat beside it must stay.
    static constexpr int kColumnWidth = 280;
    static constexpr int kNarrowColumnWidth = 52;
    static constexpr int kLeastChatWidth = 320;
    bool isNarrow() const { return m_narrow; }

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void renderList();
    void renderDetail();
    // No chat open: the placeholder, or in the narrow form the failure.
    void showNoChat();

    Session &m_session;
    Outbox *m_outbox;
    ChatListModel *m_model;
    QStackedWidget *m_column;
    QWidget *m_columnBox = nullptr;
    QLabel *m_heading = nullptr;
    bool m_narrow = true;
    bool m_rowsStale = false; // the rows shown are of the other width
    QListWidget *m_list;
    Ui::EmptyState *m_failed;
    QWidget *m_narrowFailed;
    Ui::IconButton *m_narrowRetry;
    QStackedWidget *m_detail;
    QWidget *m_placeholder;
    Ui::EmptyState *m_failedBeside;
    QPointer<ClientChatPane> m_pane;
};

} // namespace Student
