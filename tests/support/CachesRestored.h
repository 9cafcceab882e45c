#pragma once

// A Session reads its disk caches on a worker: tests that look at the
// restored lists wait for that read to land first.

#include "Await.h"
#include "shell/Session.h"

namespace TestSupport {

inline bool cachesRestored(const Session &session)
{
    return spinUntil([&] { return !session.restoringCaches(); });
}

} // namespace TestSupport
