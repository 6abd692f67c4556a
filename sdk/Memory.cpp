/*
 * Wraps the C heap calls behind one shared countdown that can make allocations and resizes fail on
 * demand, while releasing always works.
 */
#include "Memory.h"

#include <atomic>
#include <cstdlib>

namespace tarkoem {

namespace {

// Allocations left before failing begins; negative: never fail.
std::atomic<long> g_allowed{-1};

bool allowed() {
    long left = g_allowed.load();
    // The exchange retries if another thread changed the count, so two callers cannot both take
    // the last permitted allocation.
    while (left > 0 && !g_allowed.compare_exchange_weak(left, left - 1)) {
    }
    return left != 0;
}

} // namespace

void* memoryAllocate(std::size_t size) { return allowed() ? std::malloc(size ? size : 1) : nullptr; }

void* memoryAllocateZeroed(std::size_t size) { return allowed() ? std::calloc(1, size ? size : 1) : nullptr; }

// Size 0 becomes 1, since realloc with 0 may free the block and return null.
void* memoryResize(void* block, std::size_t size) {
    return allowed() ? std::realloc(block, size ? size : 1) : nullptr;
}

void memoryRelease(void* block) { std::free(block); }

void failAllocationsAfter(long successes) { g_allowed.store(successes < 0 ? -1 : successes); }

} // namespace tarkoem
