#pragma once

// Keeps what a view shows in step with its data without work while the view
// is hidden: a change is made while the view is shown (at once, or with
// setNextTurn once on the next turn of the event loop however many came);
// while it is hidden the change is only noted, and made once when the view
// shows again, before it paints. A re-show with nothing noted does nothing.

#include <QObject>
#include <QPointer>
#include <functional>

class QWidget;

namespace Ui {

class ShownUpdates : public QObject {
    Q_OBJECT
public:
    enum class Hidden {
        // Not visible: also when only its window or a page around it is hidden.
        offScreen,
        // Hidden itself by its owner (a tab not chosen, a folded block); inside
        // a hidden window it still counts as shown.
        byOwner,
    };

    // Watches `view`; lives as its child.
    ShownUpdates(QWidget *view, std::function<void()> rebuild);
    // For a view without a widget of its own (a menu): never hidden.
    ShownUpdates(QObject *owner, std::function<void()> rebuild);

    void setHiddenRule(Hidden rule) { m_rule = rule; }
    // Changes while shown are made on the next turn of the event loop, once:
    // never inside the signal of a widget the rebuild deletes.
    void setNextTurn(bool nextTurn) { m_nextTurn = nextTurn; }
    // What the view lets go of when it is hidden (its rows); it is rebuilt
    // when shown again.
    void setRelease(std::function<void()> release) { m_release = std::move(release); }

    // What the view shows changed.
    void changed();
    // Hidden: notes the change for the next show and returns true. Shown:
    // returns false, and the caller decides what to make now.
    bool holdIfHidden();
    // Rebuilds now, whatever the view's visibility; nothing stays noted.
    void now();

    bool isHidden() const;
    // A change is noted for the next show.
    bool isStale() const { return m_stale; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> m_view;
    std::function<void()> m_rebuild;
    std::function<void()> m_release;
    Hidden m_rule = Hidden::offScreen;
    bool m_nextTurn = false;
    bool m_pending = false;
    bool m_stale = false;
};

} // namespace Ui
