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
    // that took the first press: a list whose first row is still under the
    // pointer (a double click opens it), a text field (a word, a line). A
    // button, or anything else that acts on a click, takes the burst as the
    // one click it already had.
    bool keepsBurst(QWidget *widget, const QMouseEvent *mouse) const
    {
        if (!m_first || (widget != m_first && !widget->isAncestorOf(m_first)))
            return false;
        if (QAbstractItemView *list = listOf(widget))
            return m_firstRow == list->indexAt(mouse->position().toPoint());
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
    ulong m_lastStamp = 0;
    QPointF m_lastPoint;
    Qt::MouseButton m_lastButton = Qt::NoButton;
    bool m_released = false;
    bool m_swallowRelease = false;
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
