// Fuzz target: what a terminal answers to a connect and to the option,
// identity, status, clock and data reads. A scripted protocol table serves
// the input as replies, one record each: a selector byte (bit 0 clear: reply
// 2000; else 2001, 4991 or 65535), a 16-bit length and the reply bytes,
// placed as the protocol library does (never more than the capacity asked
// for; a data read's total first). A spent script answers nothing. Every out
// buffer is exactly the size the header gives it.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Protocol.h"
#include "tarkoemsdk.h"

namespace {

// Cursor over the fuzz input, which it does not own. Once spent, byte() gives 0 and leaves p where
// it is, so p stays within the input.
struct Script {
    const uint8_t* p = nullptr;
    std::size_t left = 0;
    uint8_t byte() {
        if (!left)
            return 0;
        --left;
        return *p++;
    }
};
// Shared by the scripted functions and the entry's loop, which both draw from it; the entry resets
// it for each input.
Script g;
int g_link;

struct Record {
    uint32_t code = 0;
    const uint8_t* bytes = nullptr;
    std::size_t length = 0;
};

// Takes one record off the script, or returns false and consumes nothing when fewer than the 3
// header bytes are left. The length is low byte first and clamped to the rest. Header 3, 16, 0
// with 5 bytes behind it gives code 4991 (3 >> 1 is 1) and length 5.
bool next(Record& r) {
    if (g.left < 3)
        return false;
    const uint8_t selector = g.byte();
    std::size_t length = g.byte();
    length |= std::size_t{g.byte()} << 8;
    length = std::min(length, g.left);
    static const uint32_t kOther[] = {2001, 4991, 65535};
    r.code = selector & 1 ? kOther[(selector >> 1) % 3] : 2000;
    r.bytes = g.p;
    r.length = length;
    g.p += length;
    g.left -= length;
    return true;
}

void* open(const char*, const char*, int, int, int, int, int, int) { return &g_link; }
void* openModem(const char*, const char*, int, int, int, int, int, const char*) { return &g_link; }
int close(void*) { return 1; }
int exchange(void*, uint32_t* command, void* buffer, int capacity, int, int) {
    Record r;
    if (!next(r)) {
        *command = 0;
        return 4;
    }
    *command = r.code;
    if (r.code != 2000)
        return 2;
    // A negative capacity counts as 0 instead of turning into a huge size. Bytes beyond the
    // capacity are dropped, as next() has already consumed the whole record.
    const std::size_t n = std::min(r.length, static_cast<std::size_t>(std::max(capacity, 0)));
    std::memcpy(buffer, r.bytes, n);
    return static_cast<int>(n);
}
// Unlike exchange(), refuses a record that does not fit along with its 4-byte total, though the
// record is still consumed. A 300-byte record is written as 2C 01 00 00 plus the data, and 304 is
// returned.
int readData(void*, uint32_t* command, void* buffer, int capacity, int, int, int) {
    Record r;
    if (!next(r) || r.code != 2000 || r.length + 4 > static_cast<std::size_t>(std::max(capacity, 0))) {
        *command = 0;
        return 0;
    }
    auto* out = static_cast<uint8_t*>(buffer);
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<uint8_t>(r.length >> (8 * i));
    std::memcpy(out + 4, r.bytes, r.length);
    *command = 2000;
    return static_cast<int>(r.length + 4);
}
// On entry *word is the capacity; on success it is set to 0. An empty or oversized record returns
// 0 and leaves *word alone.
int readChunked(void*, int, int, void* buffer, int* word) {
    Record r;
    if (!next(r) || r.code != 2000 || r.length == 0 || r.length > static_cast<std::size_t>(std::max(*word, 0)))
        return 0;
    std::memcpy(buffer, r.bytes, r.length);
    *word = 0;
    return static_cast<int>(r.length);
}
int lastError() { return 0; }
int connectStatus(void*) { return 0; }
int setOperate(void*, int) { return 1; }
int setBufferLength(void*, int) { return 1; }
int setMode(void*, int, int) { return 1; }

const tarkoem::ProtocolApi kScripted{open, openModem, close, exchange, readData, lastError, connectStatus,
                                     setOperate, setBufferLength, setMode, readChunked, nullptr, nullptr,
                                     nullptr, nullptr};

// A heap block of exactly N bytes, so a sanitizer can see a write past it. The 'x' filling means
// there is no terminator until something writes one.
template <std::size_t N> struct Text {
    std::vector<char> b = std::vector<char>(N, 'x');
    char* get() { return b.data(); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < 1)
        return 0;
    tarkoem::setProtocol(&kScripted);
    // Has to be set before connecting, since exchanges made during the connect already draw on the
    // script.
    g = Script{data + 1, size - 1};
    void* h = data[0] & 1 ? Q_Connect_NET("127.0.0.1", 4370, 0, 0, 0) : Q_Connect_NETEX("127.0.0.1", 4370, 0, 0, 0);
    if (!h)
        return 0;
    // One byte picks the call and three more are the least a record needs. Each pass consumes at
    // least that first byte, so the loop ends.
    while (g.left >= 4) {
        const uint8_t what = g.byte();
        int value = 0;
        switch (what % 12) {
        case 0: { Text<Q_OPTION_TEXT_SIZE> t; Q_GetSerialNumber(h, t.get()); break; }
        case 1: { Text<Q_OPTION_TEXT_SIZE> t; Q_GetVendor(h, t.get()); break; }
        // The same byte picks both the call and its argument: 14 lands here (14 % 12 is 2) and
        // asks for item 15.
        case 2: Q_GetDeviceInfo(h, 1 + what % 70, &value); break;
        case 3: { Text<Q_OPTION_TEXT_SIZE> t; Q_GetDeviceStrInfo(h, 1 + what % 70, t.get()); break; }
        case 4: { Text<Q_SYS_OPTION_SIZE> t; Q_GetSysOption(h, "~Platform", t.get()); break; }
        case 5: Q_GetCardFun(h, &value); break;
        case 6: Q_GetDeviceStatus(h, 1 + what % 25, &value); break;
        case 7: Q_GetPINWidth(h, &value); break;
        case 8: Q_QueryDevStatus(h); break;
        case 9: {
            int y, mo, d, hh, mi, s;
            Q_GetTime(h, &y, &mo, &d, &hh, &mi, &s);
            break;
        }
        case 10: {
            // Only bytes that leave 10 modulo 12 get here, so the buffer runs from 14 to 254
            // bytes, zero after its first.
            std::vector<uint8_t> buffer(4 + what);
            buffer[0] = 1;
            Q_ReadData(h, buffer.data(), static_cast<int>(buffer.size()));
            break;
        }
        default: {
            Text<Q_FIRMWARE_TEXT_SIZE> t;
            Q_GetFirmwareVersion(h, t.get());
            Text<Q_OPTION_TEXT_SIZE> name;
            // For this item the int pointer carries a text buffer that goes in holding an option
            // name; strcpy's terminator ends the name before the 'x' filling.
            std::strcpy(name.get(), "~ZKFPVersion");
            Q_GetDeviceInfo(h, 8999, reinterpret_cast<int*>(name.get()));
        }
        }
    }
    Q_Close(h);
    return 0;
}
