// Fuzz target: log downloads as a terminal sends them. The bytes are walked
// as compact attendance records (4 or 8 bytes) to their end, and every other
// record form is decoded at every offset: nothing is read past the input,
// texts stay within their fields, and a compact record's size is 4 or 8.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "DeviceCodecs.h"
#include "LogRecords.h"

using namespace tarkoem;

namespace {

void check(bool condition) {
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    uint32_t last = 0;
    for (std::size_t at = 0; at < size;) {
        AttLogFields a;
        const std::size_t n = DecodeAttLogRecord(data + at, size - at, last, a);
        if (n == 0)
            break;
        check((n == 4 || n == 8) && n <= size - at);
        const DeviceTime t = DecodeDeviceTime(a.stamp);
        check(t.month >= 1 && t.month <= 12 && t.day >= 1 && t.day <= 31);
        at += n;
    }
    for (std::size_t at = 0; at < size; ++at) {
        const uint8_t* p = data + at;
        const std::size_t left = size - at;
        AttLogFields a;
        if (DecodeExtendedAttRecord(p, left, a))
            check(left >= kExtendedAttSize);
        for (bool va : {false, true})
            if (DecodeTextAttRecord(p, left, va, a))
                check(std::strlen(a.id) <= (va ? 10u : 24u));
        OpLogFields o;
        for (bool extended : {false, true})
            if (DecodeOpLogRecord(p, left, extended, o))
                check(left >= OpLogSize(extended));
        if (DecodeTextOpLogRecord(p, left, o))
            check(std::strlen(o.adminId) <= 24 && std::strlen(o.objectId) <= 24);
        if (DecodeOpWindowRecord(p, left, o))
            check(std::strlen(o.text) <= 24);
        uint8_t event[kRtEventDataSize];
        int code = 0;
        for (bool tft : {false, true})
            for (bool newer : {false, true})
                check(DecodeRtEvent(p, left, tft, newer, code, event) <= kRtEventDataSize);
    }
    return 0;
}
