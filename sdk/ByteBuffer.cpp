/*
 * Keeps a byte buffer as a heap record whose pointers split one memory block into a used and a
 * free part. Appends copy at the position and move it on, and growth swaps the block while keeping
 * the used bytes. The borrowed flag decides whether the block may be resized or released.
 */
#include "ByteBuffer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

#include "Memory.h"

namespace tarkoem {

namespace {

// Placement new applies the member defaults to the raw memory. The record is later released
// without a destructor call, so its members must stay trivially destructible.
ByteBuffer* newRecord() {
    void* p = memoryAllocateZeroed(sizeof(ByteBuffer));
    return p ? new (p) ByteBuffer : nullptr;
}

void place(ByteBuffer* b, uint8_t* memory, std::size_t capacity, std::size_t used) {
    b->start = memory;
    b->capacity = capacity;
    b->position = memory + used;
    b->end = memory + capacity;
}

} // namespace

ByteBuffer* ByteBufferCreate(std::size_t size) {
    ByteBuffer* b = newRecord();
    if (!b)
        return nullptr;
    auto* memory = static_cast<uint8_t*>(memoryAllocate(size));
    if (!memory) {
        memoryRelease(b);
        return nullptr;
    }
    place(b, memory, size, 0);
    return b;
}

// The position starts at 0, so whatever the memory already holds counts as free room and is
// overwritten by appends.
ByteBuffer* ByteBufferWrap(void* memory, std::size_t size) {
    ByteBuffer* b = newRecord();
    if (!b)
        return nullptr;
    place(b, static_cast<uint8_t*>(memory), memory ? size : 0, 0);
    b->borrowed = 1;
    return b;
}

void ByteBufferFree(ByteBuffer* buffer) {
    if (!buffer)
        return;
    if (!buffer->borrowed)
        memoryRelease(buffer->start);
    memoryRelease(buffer);
}

std::size_t ByteBufferRoom(const ByteBuffer* buffer) {
    return buffer ? static_cast<std::size_t>(buffer->end - buffer->position) : 0;
}

std::size_t ByteBufferLength(const ByteBuffer* buffer) {
    return buffer ? static_cast<std::size_t>(buffer->position - buffer->start) : 0;
}

std::size_t ByteBufferAppend(ByteBuffer* buffer, const void* data, std::size_t length) {
    const std::size_t n = std::min(length, ByteBufferRoom(buffer));
    if (n == 0 || !data)
        return 0;
    std::memcpy(buffer->position, data, n);
    buffer->position += n;
    return n;
}

std::size_t ByteBufferAppendGrow(ByteBuffer* buffer, const void* data, std::size_t length) {
    if (!buffer || (length && !data))
        return 0;
    const std::size_t room = ByteBufferRoom(buffer);
    if (length > room) {
        // By half the capacity at least, so many small appends copy the
        // content a logarithmic number of times.
        const std::size_t step = std::max({length - room, kByteBufferGrowStep, buffer->capacity / 2});
        // The first test keeps the sum from wrapping. With capacity 100, 90 used and 50 to append,
        // the shortfall is 40, the step 10240 and the new capacity 10340.
        if (buffer->capacity > SIZE_MAX - step || !ByteBufferGrow(buffer, buffer->capacity + step))
            return 0;
    }
    // An empty append may come with null data, which memcpy must not be given even for zero bytes.
    if (length) {
        std::memcpy(buffer->position, data, length);
        buffer->position += length;
    }
    return length;
}

int ByteBufferGrow(ByteBuffer* buffer, std::size_t capacity) {
    if (!buffer || buffer->borrowed)
        return 0;
    const std::size_t used = ByteBufferLength(buffer);
    if (capacity < used)
        return 0;
    auto* memory = static_cast<uint8_t*>(memoryResize(buffer->start, capacity));
    if (!memory)
        return 0;
    // The block may have moved, so every pointer is rebuilt from the new address; pointers taken
    // into it earlier are stale.
    place(buffer, memory, capacity, used);
    return 1;
}

} // namespace tarkoem
