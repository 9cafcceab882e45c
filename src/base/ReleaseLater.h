#pragma once

// Frees a large list on a worker thread. Dropping the last handle of a list
// of thousands of records frees every text they hold, which costs the GUI
// thread milliseconds; handing the handle to a worker moves that cost off it.

#include <QList>
#include <QThreadPool>
#include <utility>

namespace Lumera {

template<typename T>
void releaseLater(QList<T> list)
{
    // Still shared elsewhere (or empty): dropping this handle frees nothing.
    if (list.size() < 256 || !list.isDetached())
        return;
    QThreadPool::globalInstance()->start([held = std::move(list)]() mutable { held = QList<T>(); });
}

} // namespace Lumera
