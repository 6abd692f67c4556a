#pragma once
// Data reads through the protocol library's table read.

#include "CallFrame.h"

namespace tarkoem {

inline constexpr uint32_t kCommandReadData = 7;

// Command 7 with the buffer's first byte (the data kind) as the request; the
// 32-bit total, then the data, replace it. 1 on reply 2000, -2 otherwise
// (data that does not fit is not read); 4 for a null buffer or a capacity
// below 4.
int ReadDataInto(const CallFrame& f, void* buffer, int capacity);

} // namespace tarkoem
