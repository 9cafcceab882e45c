#include "ui/OnePress.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QCursor>
#include <QApplication>
#include <QMouseEvent>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QStyleHints>
#include <QWidget>

#include <cmath>
#include <utility>

namespace Ui {

namespace {

// The list whose rows `widget` shows (its viewport), if any.
QAbstractItemView *listOf(QWidget *widget)
{
    auto *view = qobject_cast<QAbstractItemView *>(widget->parentWidget());
    return view && view->viewport() == widget ? view : nullptr;
}

class QuickPresses : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick && type != QEvent::MouseButtonRelease)
            return false;
        // Presses from the user (or a test standing in for one); a press a
        // widget hands on to another in code is that widget's business.
        if (!watched->isWidgetType() || !event->spontaneous())
            return false;
        if (type == QEvent::MouseButtonRelease) {
            m_released = true;
            // The release of a swallowed press goes nowhere either: a widget
            // that acts on the release would act without having been pressed.
            if (std::exchange(m_swallowRelease, false)) {
                event->accept();
                return true;
            }
            return false;
        }
        auto *widget = static_cast<QWidget *>(watched);
        const auto *mouse = static_cast<const QMouseEvent *>(event);
        if (passedOn(widget, mouse))
            return false; // the press a child let through goes where the child's went
        const bool later = type == QEvent::MouseButtonDblClick || followsQuickly(mouse);
        m_released = false;
        m_lastStamp = mouse->timestamp();
        m_lastPoint = mouse->globalPosition();
        m_lastButton = mouse->button();
        if (!later) {
            m_first = widget;
            QAbstractItemView *list = listOf(widget);
            m_firstRow = list ? QPersistentModelIndex(list->indexAt(mouse->position().toPoint())) : QPersistentModelIndex();
            m_rowTaken = false;
            if (list)
                watchRowPresses(list);
            m_swallowRelease = false;
            return false;
        }
        if (keepsBurst(widget, mouse))
            return false;
        event->accept(); // swallowed: its parents do not get it either
        m_swallowRelease = true;
        return true;
    }

private:
    // Notes when `list` takes a press as a press on a row (it emits pressed
    // for it): a press that a control drawn in the row took, or that went
    // past the rows, never gets there.
    void watchRowPresses(QAbstractItemView *list)
    {
        if (list->property(kRowPressesWatched).toBool())
            return;
        list->setProperty(kRowPressesWatched, true);
        connect(list, &QAbstractItemView::pressed, this, [this, list](const QModelIndex &index) {
            if (m_first == list->viewport() && index.isValid() && QPersistentModelIndex(index) == m_firstRow)
                m_rowTaken = true;
        });
    }

    static constexpr const char *kRowPressesWatched = "kitRowPressesWatched";

    // The first press, offered to a parent after the widget under the
    // pointer did not take it: the same time and point, and the parent
    // holds the widget that got it first.
    bool passedOn(QWidget *widget, const QMouseEvent *mouse) const
    {
        return m_first && widget != m_first && widget->isAncestorOf(m_first) && mouse->timestamp() == m_lastStamp
            && mouse->globalPosition() == m_lastPoint;
    }

    // A plain press of the same button within the double-click time of the
    // last press, at about its point, after that press was let go: a third
    // click of a quick burst.
    bool followsQuickly(const QMouseEvent *mouse) const
    {
        if (!m_released || mouse->timestamp() == 0 || m_lastStamp == 0 || mouse->button() != m_lastButton)
            return false; // not a click after a click, or no time to tell by
        const QStyleHints *hints = QGuiApplication::styleHints();
        const QPointF moved = mouse->globalPosition() - m_lastPoint;
        const int near = hints->mouseDoubleClickDistance();
        return mouse->timestamp() >= m_lastStamp
            && mouse->timestamp() - m_lastStamp < ulong(hints->mouseDoubleClickInterval())
            && std::abs(moved.x()) <= near && std::abs(moved.y()) <= near;
    }

    // The later press goes on only where a quick burst means more than one
    // click, and only to the widget (or a parent it passes the press on to)
    // that took the first press: a list that took the first press as a press
    // on its row, that row still under the pointer (a double click opens it),
    // a text field (a word, a line). A button, or anything else that acts on
    // a click, takes the burst as the one click it already had: so does a
    // control drawn inside a row (a heart, a link), which takes the press
    // from the list, and a row that acts on its click (the pointing hand).
    bool keepsBurst(QWidget *widget, const QMouseEvent *mouse) const
    {
        if (!m_first || (widget != m_first && !widget->isAncestorOf(m_first)))
            return false;
        if (QAbstractItemView *list = listOf(widget))
            return m_rowTaken && m_firstRow == list->indexAt(mouse->position().toPoint()) && !actsOnClick(widget);
        return !actsOnClick(widget);
    }

    // A button, or a widget that shows the pointing hand: the kit's sign of
    // a thing that acts when clicked (cards, rows, capsules, links).
    static bool actsOnClick(const QWidget *widget)
    {
        return qobject_cast<const QAbstractButton *>(widget) || widget->cursor().shape() == Qt::PointingHandCursor;
    }

    QPointer<QWidget> m_first;
    QPersistentModelIndex m_firstRow;
    bool m_rowTaken = false; // the list took the first press as a press on m_firstRow
    ulong m_lastStamp = 0;
    QPointF m_lastPoint;
    Qt::MouseButton m_lastButton = Qt::NoButton;
    bool m_released = false;
    bool m_swallowRelease = false;
};

class UsersChoice : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::FocusIn:
            if (auto *list = qobject_cast<QAbstractItemView *>(watched))
                keepUnchosen(list);
            return false;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseButtonRelease:
            if (!watched->isWidgetType() || static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton
                || !listOf(static_cast<QWidget *>(watched)))
                return false;
            event->accept(); // nor does it go on to the list's parents
            return true;
        default:
            return false;
        }
    }

private:
    // The view makes its first row current when the focus comes without a
    // press and it has no current row yet (unless one was ever set on it):
    // set none on it first, which leaves everything as it is.
    static void keepUnchosen(QAbstractItemView *list)
    {
        if (!list->selectionModel() || list->currentIndex().isValid())
            return;
        const QAbstractItemView::SelectionMode mode = list->selectionMode();
        list->setSelectionMode(QAbstractItemView::NoSelection); // the selection stays as it is
        list->setCurrentIndex(QModelIndex());
        list->setSelectionMode(mode);
    }
};

} // namespace

void keepListsToTheUsersChoice()
{
    static const bool kept = [] {
        qApp->installEventFilter(new UsersChoice(qApp));
        return true;
    }();
    Q_UNUSED(kept);
}

void keepQuickPressesToOne()
{
    static const bool kept = [] {
        qApp->installEventFilter(new QuickPresses(qApp));
        return true;
    }();
    Q_UNUSED(kept);
}

} // namespace Ui
