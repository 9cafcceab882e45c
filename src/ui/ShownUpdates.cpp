/*
 * Decides when a rebuild callback runs, by the visibility of the view it serves. changed() either
 * rebuilds, queues one rebuild or marks the view stale, and the event filter on the view settles a
 * stale mark when it shows.
 */
#include "ui/ShownUpdates.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace Ui {

ShownUpdates::ShownUpdates(QWidget *view, std::function<void()> rebuild)
    : QObject(view), m_view(view), m_rebuild(std::move(rebuild))
{
    view->installEventFilter(this);
}

ShownUpdates::ShownUpdates(QObject *owner, std::function<void()> rebuild) : QObject(owner), m_rebuild(std::move(rebuild))
{
}

bool ShownUpdates::isHidden() const
{
    if (!m_view)
        return false;
    // A child that has never been shown also reports isHidden(); the explicit attribute tells it
    // from one its owner hid.
    if (m_rule == Hidden::byOwner)
        return m_view->isHidden() && m_view->testAttribute(Qt::WA_WState_ExplicitShowHide);
    return !m_view->isVisible();
}

bool ShownUpdates::holdIfHidden()
{
    if (!isHidden())
        return false;
    m_stale = true;
    return true;
}

void ShownUpdates::changed()
{
    if (holdIfHidden())
        return;
    if (!m_nextTurn) {
        now();
        return;
    }
    if (m_pending)
        return;
    m_pending = true;
    QTimer::singleShot(0, this, [this] {
        if (!m_pending)
            return; // made meanwhile
        m_pending = false;
        if (!holdIfHidden())
            now();
    });
}

void ShownUpdates::now()
{
    // Cleared before the callback, so a change noted during the rebuild isn't wiped afterwards.
    m_stale = false;
    m_pending = false;
    m_rebuild();
}

bool ShownUpdates::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view) {
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::ShowToParent:
            if (m_stale && !isHidden())
                now();
            break;
        case QEvent::Hide:
        case QEvent::HideToParent:
            // Marking it stale forces a rebuild on the next show and stops a second release
            // meanwhile.
            if (m_release && !m_stale && isHidden()) {
                m_stale = true;
                m_release();
            }
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace Ui
