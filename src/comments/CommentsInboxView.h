#pragma once

// The "Комментарии" section: students' lesson comments from the session, by
// status filter and day, in smart order when the service enables it; j/k walk
// the list, e marks done and moves on; the thread pane answers. Drafts are
// kept per comment, so a reply always goes to the comment it was written for.

#include "comments/CommentsLogic.h"

#include <QCoroTask>
#include <QHash>
#include <QWidget>

class QHBoxLayout;
class QLabel;
class QListWidget;
class QStackedWidget;
class QSplitter;
class Session;

namespace Ui {
class SegmentedControl;
class ShownUpdates;
}

namespace Comments {

class CommentThreadPane;

class CommentsInboxView : public QWidget {
    Q_OBJECT
public:
    explicit CommentsInboxView(Session &session, QWidget *parent = nullptr);

    Filter filter() const { return m_filter; }
    void setFilter(Filter filter);
    std::optional<int64_t> dayFilter() const { return m_dayFilter; }
    void setDayFilter(const std::optional<int64_t> &day);
    std::optional<QString> selectedId() const { return m_selectedId; }
    void setSelectedId(const std::optional<QString> &id);

    QList<Api::ECComment> filtered() const;
    std::optional<Api::ECComment> selected() const;
    void moveSelection(int step);
    void markDoneAndAdvance();
    QCoro::Task<void> send();
    bool sending() const { return m_sending; }

    QListWidget *list() const { return m_list; }
    CommentThreadPane *threadPane() const { return m_thread; }
    Ui::SegmentedControl *filterControl() const { return m_segments; }
    QWidget *chipRow() const { return m_chips; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The session's comments, triage switch or loading flag changed: the
    // page follows at once when shown and only if what it shows changed;
    // hidden, it is made once when it shows again.
    void sessionChanged();
    bool spinnerWanted() const;
    void refresh();
    void rebuildChips();
    void refreshThread();
    // Stacked under the list on a narrow page, the thread shows only once a
    // comment is chosen, so that the list keeps the room.
    void syncThreadShown();

    Session &m_session;
    Filter m_filter = Filter::unread;
    std::optional<int64_t> m_dayFilter;
    std::optional<QString> m_selectedId;
    QHash<QString, QString> m_drafts; // comment id -> reply being written
    bool m_sending = false;
    bool m_started = false;
    QList<Api::ECComment> m_rows;     // what the list shows
    // What the page was last made from; a change while it was hidden is made
    // once it shows.
    QList<Api::ECComment> m_madeFrom;
    bool m_madeWithTriage = false;
    bool m_madeWithSpinner = false;
    Ui::ShownUpdates *m_updates;

    Ui::SegmentedControl *m_segments;
    QWidget *m_chips;
    QHBoxLayout *m_chipLayout;
    QWidget *m_smart;
    QStackedWidget *m_content;
    QListWidget *m_list;
    QLabel *m_emptyText;
    CommentThreadPane *m_thread;
    QSplitter *m_split = nullptr;
};

} // namespace Comments
