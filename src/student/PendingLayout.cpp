#include "student/PendingLayout.h"

#include <QCoreApplication>
#include <QEvent>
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
} // namespace

void layOutPending()
{
    auto *app = QCoreApplication::instance();
    if (!app)
        return;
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

void showInLayout(QWidget *widget)
{
    if (widget && widget->isHidden() && !widget->testAttribute(Qt::WA_WState_ExplicitShowHide))
        widget->show();
}

} // namespace Student
