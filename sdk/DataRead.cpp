/*
 * Checks the caller's buffer, then runs one data read into it whose request is its first byte.
 */
#include "DataRead.h"

namespace tarkoem {

int ReadDataInto(const CallFrame& f, void* buffer, int capacity) {
    if (!buffer || capacity < 4)
        return kResultBadArgument;
    return ReplyResult(f.readData(kCommandReadData, buffer, capacity, 1));
}

} // namespace tarkoem
