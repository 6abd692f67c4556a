/*
 * Keeps one flag under a mutex and lets threads wait for it: acquire clears the flag it waited
 * for, while wait only looks.
 */
#include "LockEvent.h"

#include <chrono>

namespace velora::transport {

bool LockEvent::acquire(int timeoutMs) {
    std::unique_lock lock(mutex_);
    // A negative time-out counts as 0, which still takes an event already signalled, because the
    // predicate is tested before any waiting.
    if (!changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs),
                           [this] { return signalled_; }))
        return false;
    signalled_ = false;
    return true;
}

void LockEvent::set() {
    {
        std::lock_guard lock(mutex_);
        signalled_ = true;
    }
    // Both kinds of waiter share this condition, so waking just one could leave a taker asleep.
    changed_.notify_all();
}

void LockEvent::reset() {
    std::lock_guard lock(mutex_);
    signalled_ = false;
}

bool LockEvent::wait(int timeoutMs) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs),
                             [this] { return signalled_; });
}

bool LockEvent::isSignalled() const {
    std::lock_guard lock(mutex_);
    return signalled_;
}

} // namespace velora::transport
