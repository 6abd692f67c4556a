#pragma once
// A growable byte buffer for bulk data and the table texts: appends at the
// position, grows on demand, or wraps memory that belongs to the caller
// (never freed, never grown). Failures are reported by the results only.
//
// Invariant: start <= position <= end, end = start + capacity; the free room
// is end - position.

#include <cstddef>
#include <cstdint>

namespace tarkoem {

struct ByteBuffer {
    uint8_t* start = nullptr;
    std::size_t capacity = 0;
    uint8_t* position = nullptr;
    uint8_t* end = nullptr;
    int borrowed = 0; // 1: the memory is the caller's
};

// Smallest step by which ByteBufferAppendGrow enlarges a buffer.
inline constexpr std::size_t kByteBufferGrowStep = 10240;

// An owning buffer of `size` bytes; null when either allocation fails.
ByteBuffer* ByteBufferCreate(std::size_t size);
// A borrowed buffer over the caller's memory; null when the record cannot be
// allocated.
ByteBuffer* ByteBufferWrap(void* memory, std::size_t size);
// Frees owned memory and the record; accepts null.
void ByteBufferFree(ByteBuffer* buffer);
// Free room in bytes (0 for null).
std::size_t ByteBufferRoom(const ByteBuffer* buffer);
// Bytes used so far.
std::size_t ByteBufferLength(const ByteBuffer* buffer);
// Copies at most the free room; the bytes copied.
std::size_t ByteBufferAppend(ByteBuffer* buffer, const void* data, std::size_t length);
// Copies all of it, first growing by the shortfall, by 10240 bytes or by
// half the capacity, whichever is largest, when the room is short. `length`, or 0 (nothing
// copied) when growing is needed on a borrowed buffer or fails.
std::size_t ByteBufferAppendGrow(ByteBuffer* buffer, const void* data, std::size_t length);
// Reallocates to `capacity` keeping content and position. 1, or 0 (buffer
// unchanged) for a borrowed buffer, a capacity below the bytes used, or a
// failed reallocation.
int ByteBufferGrow(ByteBuffer* buffer, std::size_t capacity);

} // namespace tarkoem
