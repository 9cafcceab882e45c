#include "student/PendingLayout.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLayout>
#include <QWidget>

namespace Student {

namespace {
// Counts the layout requests delivered while it is installed.
class LayoutRequestCounter : public QObject {
public:
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::LayoutRequest)
            ++count;
        return false;
    }
};

bool holds(const QLayout *layout, const QWidget *widget)
{
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (item->widget() == widget || (item->layout() && holds(item->layout(), widget)))
            return true;
    }
    return false;
}

// A widget put into the layout of a widget on screen is shown by the layout
// on a later turn of the event loop, unless it was hidden on purpose: it is
// shown now, so that it takes its room in this pass with the rest.
void showWhatLayoutsWillShow(QWidget *page)
{
    // Parents come before their children, so a part shown here lets its own
    // parts be shown after it.
    for (QWidget *w : page->findChildren<QWidget *>()) {
        QWidget *parent = w->parentWidget();
        if (w->isWindow() || !w->isHidden() || w->testAttribute(Qt::WA_WState_ExplicitShowHide) || !parent
            || !parent->isVisible() || !parent->layout() || !holds(parent->layout(), w))
            continue;
        w->show();
    }
}
} // namespace

void layOutPending(QWidget *page)
{
    auto *app = QCoreApplication::instance();
    if (!app || !page || !page->isVisible())
        return;
    showWhatLayoutsWillShow(page);
    LayoutRequestCounter counter;
    app->installEventFilter(&counter);
    // One pass serves the requests posted before it; a layout that changes a
    // size posts one to its parent, served by the next pass. A page is a few
    // levels deep: the cap only guards against layouts that never settle.
    for (int pass = 0; pass < 16; ++pass) {
        const int before = counter.count;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        if (counter.count == before)
            break;
    }
    app->removeEventFilter(&counter);
}

} // namespace Student
