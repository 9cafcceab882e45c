#pragma once

// A turn of the mouse wheel as the window system delivers it: to the window
// at a point, then to the widget under that point and, while nobody takes
// it, to the widgets it lies in (a wheel a test sends to a widget itself
// stops there and never reaches the page around it).

#include <QApplication>
#include <QPointF>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>
#include <QtTest/qtestspontaneevent.h>

namespace TestSupport {

// One notch at `at` (in `window`'s coordinates): `angle` in eighths of a
// degree, (0, -120) down, (0, 120) up, (-120, 0) right and (120, 0) left as
// the sideways wheel buttons give them.
inline void turnWheel(QWidget *window, QPoint at, QPoint angle)
{
    QWindow *handle = window->window()->windowHandle();
    if (!handle)
        return;
    const QPoint inWindow = window->mapTo(window->window(), at);
    QWheelEvent event(QPointF(inWindow), QPointF(window->window()->mapToGlobal(inWindow)), QPoint(), angle,
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    // Spontaneous as the window system's own: sendEvent() would take that
    // mark off again.
    QSpontaneKeyEvent::setSpontaneous(&event);
    QCoreApplication::instance()->notify(handle, &event);
    QApplication::processEvents();
}

// The sideways wheel's notch to the right (button 7 of the X server).
inline void wheelRight(QWidget *window, QPoint at)
{
    turnWheel(window, at, QPoint(-120, 0));
}

} // namespace TestSupport
