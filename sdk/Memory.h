#pragma once
// Every allocation of the library goes through these, so a test can make the
// nth allocation fail and check that nothing leaks and nothing half-built is
// handed out.

#include <cstddef>

namespace tarkoem {

void* memoryAllocate(std::size_t size);
void* memoryAllocateZeroed(std::size_t size);
// As realloc: null on failure, the old block untouched.
void* memoryResize(void* block, std::size_t size);
void memoryRelease(void* block);

// Test seam: after `successes` more allocations (or resizes) succeed, every
// one fails until this is called again; a negative value turns failing off.
void failAllocationsAfter(long successes);

} // namespace tarkoem
