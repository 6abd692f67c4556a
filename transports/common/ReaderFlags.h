#pragma once
// The two reader flags every transport library keeps for all its links.
// A read polls only while at least one is 1, so after EMBUDP_TERMINALREAD
// the next read without a preceding send ends at once, on any link of the
// library. Each library defines its own instance; relaxed atomics are enough
// because the flags only steer polling and order nothing else.

#include <atomic>

namespace velora::transport {

struct ReaderFlags {
    std::atomic<int> justSent{0};
    std::atomic<int> keepPolling{1};

    void noteSend() { justSent.store(1, std::memory_order_relaxed); }
    void stopPolling() { keepPolling.store(0, std::memory_order_relaxed); }
    void readEnded() {
        keepPolling.store(1, std::memory_order_relaxed);
        justSent.store(0, std::memory_order_relaxed);
    }
    bool bothClear() const {
        return justSent.load(std::memory_order_relaxed) == 0 &&
               keepPolling.load(std::memory_order_relaxed) == 0;
    }
};

} // namespace velora::transport
