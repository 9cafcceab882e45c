#pragma once

// The right pane of the comments inbox: the selected comment with its replies
// as bubbles, the read toggle and the reply composer (Ctrl+Return sends,
// Return alone starts a new line). The pane shows; the inbox acts.

#include "api/Learning.h"

#include <QWidget>
#include <optional>

class QLabel;
namespace Ui {
class ElidedLabel;
}
class QPlainTextEdit;
class QScrollArea;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace Comments {

class CommentThreadPane : public QWidget {
    Q_OBJECT
public:
    explicit CommentThreadPane(QWidget *parent = nullptr);

    void setComment(const std::optional<Api::ECComment> &comment);
    // The composer's text for the shown comment (set without echoing back).
    void setDraft(const QString &draft);
    QString draft() const;
    void setSending(bool sending);
    // After a reply went: the end of the conversation (the new bubble) comes
    // into view and stays there while the bubbles take their heights, until
    // the conversation is scrolled or another comment shows.
    void scrollToEnd();

    QPlainTextEdit *composer() const { return m_composer; }
    QPushButton *sendButton() const { return m_send; }
    QPushButton *readButton() const { return m_read; }

signals:
    void draftEdited(const QString &text);
    void sendRequested();
    void readToggled(const QString &commentId, bool read);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *bubble(const QString &author, const QString &role, const QString &text, const QDateTime &date,
                    int64_t depth);
    void updateSendEnabled();

    std::optional<Api::ECComment> m_comment;
    bool m_sending = false;
    QStackedWidget *m_stack;
    QLabel *m_avatar;
    Ui::ElidedLabel *m_name;
    Ui::ElidedLabel *m_subtitle;
    QPushButton *m_read;
    QVBoxLayout *m_bubbles;
    QScrollArea *m_scroll;
    bool m_followEnd = false;
    QPlainTextEdit *m_composer;
    QPushButton *m_send;
};

} // namespace Comments
