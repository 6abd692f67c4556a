// Fuzz target: real-time events as the terminal object decodes them. Byte
// 0 says whether the terminal is TFT (bit 0), bytes 1-2 the event code
// (little-endian), the rest the event data (zero-padded to its full size).
// Every value stays within its field's width and an ID within its 24 bytes.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "../TerminalEvents.h"

using namespace tarkoemkeeper;

namespace {

void check(bool condition) {
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < 3)
        return 0;
    const bool tft = (data[0] & 1) != 0;
    const int code = data[1] | data[2] << 8;
    unsigned char event[kEventDataSize] = {};
    std::memcpy(event, data + 3, size - 3 < sizeof event ? size - 3 : sizeof event);
    const auto e = DecodeTerminalEvent(code, event, tft);
    if (!e)
        return 0;
    check(e->score >= 0 && e->score <= 0xFFFF);
    check(e->result >= 0 && e->result <= 0xFFFF);
    check(e->length >= 0 && e->length <= 0xFFFF);
    check(e->finger >= 0 && e->finger <= 0xFF);
    check(e->card >= 0 && e->card <= 0xFFFFFFFFLL);
    check(e->user.size() <= 24 || !tft);
    return 0;
}
