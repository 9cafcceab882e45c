#pragma once

// The comment thread under a lesson: the header with the order menu, the
// reply banner, the composer and the two-level list of comments.

#include "api/LessonChats.h"

#include <QWidget>
#include <optional>

class QLabel;
class QPushButton;
class QPlainTextEdit;
class QVBoxLayout;

namespace Ui {
class Spinner;
}

namespace Ui {
class UnconfirmedLine;
}

namespace Student {

class LessonPlayerModel;

class CommentsSection : public QWidget {
    Q_OBJECT
public:
    CommentsSection(LessonPlayerModel *model, QWidget *parent = nullptr);

    QPlainTextEdit *composer() const { return m_draft; }
    QPushButton *sendButton() const { return m_send; }
    QPushButton *orderButton() const { return m_order; }
    QLabel *emptyNote() const { return m_empty; }
    // Shown under the note when the thread did not load.
    QPushButton *retryButton() const { return m_retry; }
    // Under the composer: a send being checked or why it failed.
    QLabel *sendNote() const { return m_note; }
    // The line of a comment whose answer never came, while it is checked.
    Ui::UnconfirmedLine *unconfirmedLine() const { return m_unconfirmed; }
    const std::optional<Api::LessonComment> &replyTo() const { return m_replyTo; }
    void setReplyTo(const std::optional<Api::LessonComment> &comment);
    // The ids of the rows in the order shown, answers marked with a leading "  ".
    QStringList shownRows() const;
    void send();

private:
    void render();
    // Scrolls the page this section sits in until `w` shows.
    void reveal(QWidget *w);
    void renderComposer();
    // The send from this composer went: what went leaves the field.
    void letGo();
    QWidget *row(const Api::LessonComment &comment, bool isReply);

    LessonPlayerModel *m_model;
    QPushButton *m_order;
    QWidget *m_banner;
    QLabel *m_bannerText;
    QPlainTextEdit *m_draft;
    QPushButton *m_send;
    Ui::Spinner *m_spinner;
    QLabel *m_note;
    Ui::UnconfirmedLine *m_unconfirmed = nullptr;
    QLabel *m_empty;
    QPushButton *m_retry;
    QWidget *m_list;
    QVBoxLayout *m_listLayout;
    QStringList m_shown;
    // A comment was sent: the next list shows where it landed.
    bool m_revealNew = false;
    QStringList m_shownBeforeSend;
    std::optional<Api::LessonComment> m_replyTo;
    // The field's text when the send under way from it started.
    std::optional<QString> m_sending;
    bool m_holdsUnsent = false; // the composer holds a comment's text that did not go
    void holdUnsent(bool holds);
    quint64 m_sendNo = 0;
};

} // namespace Student
