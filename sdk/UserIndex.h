#pragma once
// Indexes over the cached user table, so that lookups by number, PIN2 or
// user ID cost a search instead of a scan of the table. They hold offsets of
// records (from the first record); where several records share a key the
// first one wins, as a scan would find it. The table code (UserTable.cpp)
// keeps them in step with the table.

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

#include "Memory.h"

namespace tarkoem {

// Memory for the indexes comes from the library's allocator, so a test can
// make it fail; the failure surfaces as std::bad_alloc, which the table code
// catches (lookups then scan the table).
template <class T> struct SdkAllocator {
    using value_type = T;
    SdkAllocator() = default;
    template <class U> SdkAllocator(const SdkAllocator<U>&) {}
    T* allocate(std::size_t n) {
        if (void* p = memoryAllocate(n * sizeof(T)))
            return static_cast<T*>(p);
        throw std::bad_alloc();
    }
    void deallocate(T* p, std::size_t) { memoryRelease(p); }
    template <class U> bool operator==(const SdkAllocator<U>&) const { return true; }
};
template <class T> using SdkVector = std::vector<T, SdkAllocator<T>>;

struct UserIndex {
    std::size_t recordSize = 0;  // the form it describes; 0: not built
    SdkVector<int32_t> byNumber; // 65536 slots: offset of the first record of that number, -1 none
    SdkVector<uint64_t> byPin2;  // PIN2 << 32 | offset, ascending (28-byte form)
    SdkVector<int32_t> byId;     // offsets ordered by user ID text, then offset (72-byte form)

    // Drops the indexes and their memory.
    void clear() {
        recordSize = 0;
        SdkVector<int32_t>().swap(byNumber);
        SdkVector<uint64_t>().swap(byPin2);
        SdkVector<int32_t>().swap(byId);
    }
};

} // namespace tarkoem
