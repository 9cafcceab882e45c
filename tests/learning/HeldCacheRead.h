#pragma once

// Holds the learning store's cache read on its worker thread until released:
// the section and the load go on meanwhile, and the test decides what happens
// before the cached list lands.

#include "learning/LearningStore.h"

#include <QSemaphore>
#include <memory>

namespace TestSupport {

class HeldCacheRead {
public:
    HeldCacheRead()
    {
        Learning::LearningStore::setCacheReader([gate = m_gate](const QString &path) {
            gate->acquire();
            return Learning::LearningStore::readCache(path);
        });
    }
    ~HeldCacheRead()
    {
        release();
        Learning::LearningStore::setCacheReader({});
    }
    HeldCacheRead(const HeldCacheRead &) = delete;
    HeldCacheRead &operator=(const HeldCacheRead &) = delete;

    void release()
    {
        if (!m_released) {
            m_released = true;
            m_gate->release();
        }
    }

private:
    std::shared_ptr<QSemaphore> m_gate = std::make_shared<QSemaphore>();
    bool m_released = false;
};

} // namespace TestSupport
