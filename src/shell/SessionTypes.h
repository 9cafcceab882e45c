#pragma once

// Small types the session store holds.

#include <memory>

// Handle of a running piece of work that can be asked to stop: the work keeps
// a copy and checks cancelled() after each suspension.
class TaskHandle {
public:
    TaskHandle() : m_cancelled(std::make_shared<bool>(false)) {}
    void cancel() const { *m_cancelled = true; }
    bool cancelled() const { return *m_cancelled; }
    bool operator==(const TaskHandle &other) const { return m_cancelled == other.m_cancelled; }

private:
    std::shared_ptr<bool> m_cancelled;
};
