#pragma once
// Per-link lock of the transports: a manual-reset event used as a lock with a
// time-out. Signalled means free; taking it resets it. A stop request
// (EMBUDP_TERMINALREAD) signals it while a read holds it, and the read takes
// the signalled state as the order to stop.

#include <condition_variable>
#include <mutex>

namespace velora::transport {

class LockEvent {
public:
    explicit LockEvent(bool signalled = true) : signalled_(signalled) {}
    LockEvent(const LockEvent&) = delete;
    LockEvent& operator=(const LockEvent&) = delete;

    // Waits at most timeoutMs for the event to be signalled and resets it in
    // the same step, so two waiters never both take the lock.
    bool acquire(int timeoutMs);
    // Releases the lock, or tells the holder to stop.
    void set();
    // Takes the lock without waiting, whatever its state.
    void reset();
    // Waits at most timeoutMs for the event to be signalled, leaving it so.
    bool wait(int timeoutMs) const;
    bool isSignalled() const;

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    bool signalled_;
};

} // namespace velora::transport
