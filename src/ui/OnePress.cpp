#include "ui/OnePress.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QMouseEvent>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QStyleHints>
#include <QWidget>

#include <cmath>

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
        if (!later) {
            m_first = widget;
            QAbstractItemView *list = listOf(widget);
            m_firstRow = list ? QPersistentModelIndex(list->indexAt(mouse->position().toPoint())) : QPersistentModelIndex();
            return false;
        }
        if (reachesFirst(widget, mouse) && !(type == QEvent::MouseButtonDblClick && qobject_cast<QAbstractButton *>(widget)))
            return false;
        event->accept(); // swallowed: its parents do not get it either
        return true;
    }

private:
    // The first press, offered to a parent after the widget under the
    // pointer did not take it: the same time and point, and the parent
    // holds the widget that got it first.
    bool passedOn(QWidget *widget, const QMouseEvent *mouse) const
    {
        return m_first && widget != m_first && widget->isAncestorOf(m_first) && mouse->timestamp() == m_lastStamp
            && mouse->globalPosition() == m_lastPoint;
    }

    // A plain press within the double-click time of the last press, at about
    // its point, after that press was let go: a third click of a quick burst.
    bool followsQuickly(const QMouseEvent *mouse) const
    {
        if (!m_released || mouse->timestamp() == 0 || m_lastStamp == 0)
            return false; // not a click after a click, or no time to tell by
        const QStyleHints *hints = QGuiApplication::styleHints();
        const QPointF moved = mouse->globalPosition() - m_lastPoint;
        const int near = hints->mouseDoubleClickDistance();
        return mouse->timestamp() >= m_lastStamp
            && mouse->timestamp() - m_lastStamp < ulong(hints->mouseDoubleClickInterval())
            && std::abs(moved.x()) <= near && std::abs(moved.y()) <= near;
    }

    // The widget, or a parent it passes the press on to, took the first press
    // of the burst; in a list, the first press's row is still under the pointer.
    bool reachesFirst(QWidget *widget, const QMouseEvent *mouse) const
    {
        if (!m_first || (widget != m_first && !widget->isAncestorOf(m_first)))
            return false;
        if (QAbstractItemView *list = listOf(widget))
            return m_firstRow == list->indexAt(mouse->position().toPoint());
        return true;
    }

    QPointer<QWidget> m_first;
    QPersistentModelIndex m_firstRow;
    ulong m_lastStamp = 0;
    QPointF m_lastPoint;
    bool m_released = false;
};

} // namespace

void keepQuickPressesToOne()
{
    static const bool kept = [] {
        qApp->installEventFilter(new QuickPresses(qApp));
        return true;
    }();
    Q_UNUSED(kept);
}

} // namespace Ui
