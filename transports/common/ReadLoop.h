#pragma once
// The shape every socket transport's read shares: take the link's lock (or
// give 0 without touching the flags), poll until the time-out has passed,
// stop at once when the lock is found signalled (EMBUDP_TERMINALREAD), both
// reader flags are clear or the link is closing, release the lock and re-arm
// the flags on every way out.

#include <algorithm>
#include <atomic>
#include <optional>

#include <poll.h>

#include "LockEvent.h"
#include "ReaderFlags.h"
#include "Shim.h"

namespace velora::transport {

inline constexpr int kLinkLockTimeoutMs = 1000;
// Longest wait between two looks at the stop signal.
inline constexpr int kPollStepMs = 20;

// onReadable(deadline) gives the read's result, or nothing to poll on; the
// deadline (start + time-out) bounds what it may wait. onPollError() gives
// the result when waiting on the socket failed (errno set).
template <class OnReadable, class OnPollError>
int pollingRead(LockEvent& lock, ReaderFlags& flags, const std::atomic<bool>& closing, int fd,
                int timeoutMs, OnReadable onReadable, OnPollError onPollError) {
    if (!lock.acquire(kLinkLockTimeoutMs))
        return 0;
    const int64_t start = nowMs();
    int result = 0;
    for (;;) {
        if (closing.load() || lock.isSignalled() || flags.bothClear())
            break;
        const int64_t left = start + timeoutMs - nowMs();
        const int ready = waitFd(fd, POLLIN, static_cast<int>(std::clamp<int64_t>(left, 1, kPollStepMs)));
        if (ready < 0) {
            result = onPollError();
            break;
        }
        if (ready > 0) {
            if (const std::optional<int> r = onReadable(start + timeoutMs)) {
                result = *r;
                break;
            }
        }
        if (nowMs() - start > timeoutMs)
            break;
    }
    lock.set();
    flags.readEnded();
    return result;
}

// EMBUDP_TERMINALREAD: stop this link's read, and idle reads of the library.
inline int stopReading(LockEvent& lock, ReaderFlags& flags) {
    flags.stopPolling();
    lock.set();
    return 1;
}

} // namespace velora::transport
