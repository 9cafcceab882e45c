#pragma once

// Frees a large list on a worker thread. Dropping the last handle of a list
// of thousands of records frees every text they hold, which costs the GUI
// thread milliseconds; handing the handle to a worker moves that cost off it,
// and it is freed once the GUI thread has nothing left to do (see
// Lumera::releaseWhenIdle), never while it paints.

#include "base/Background.h"

#include <QList>
#include <memory>
#include <utility>

namespace Lumera {

template<typename T>
void releaseLater(QList<T> list)
{
    // Still shared elsewhere (or empty): dropping this handle frees nothing.
    if (list.size() < 256 || !list.isDetached())
        return;
    releaseWhenIdle(std::make_shared<QList<T>>(std::move(list)));
}

} // namespace Lumera
