/*
 * Builds and takes apart the byte forms the simulator exchanges: little-endian integers,
 * checksummed messages, TCP, serial and USB framing, packed time stamps and XOR-chained hex text.
 * A message is an 8-byte header and its data; serialFrame puts a second header of that size around
 * it, and usbUnit pads such a frame to whole 512-byte blocks. Both headers use the same word sum,
 * computed while their checksum field is 0 and stored afterwards. No state is kept between calls.
 * Functions that take a bare pointer without a length rely on the caller for enough bytes.
 */
#include "SimWire.h"

#include <cstring>
#include <ctime>

namespace velora::simterminal {

uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

uint32_t le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

void appendLe16(Bytes& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void appendLe32(Bytes& out, uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<uint8_t>(v >> shift));
}

namespace {

// Adds the little-endian 16-bit words of `data` to `total` (an odd last byte
// as a low byte), eight bytes at a time with each half added as a 32-bit
// value: folding the wide total back to 16 bits gives the word sum. With
// `Copy` the bytes also go to `out` in the same pass.
template <bool Copy> uint64_t addWords(uint64_t total, const uint8_t* data, std::size_t n, uint8_t* out) {
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t w;
        std::memcpy(&w, data + i, sizeof w);
        if constexpr (Copy)
            std::memcpy(out + i, &w, sizeof w);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
        w = __builtin_bswap64(w);
#endif
        // 65536 leaves remainder 1 when divided by 65535, so the upper word of each half counts
        // the same as the lower once folded. Each round adds less than 2^33, which leaves the
        // 64-bit total ample room.
        total += (w & 0xFFFFFFFFu) + (w >> 32);
    }
    if constexpr (Copy) {
        if (n > i)
            std::memcpy(out + i, data + i, n - i);
    }
    for (; i + 1 < n; i += 2)
        total += data[i] | (static_cast<uint64_t>(data[i + 1]) << 8);
    if (i < n)
        total += data[i]; // the odd byte is a low byte
    return total;
}

// Folds the carries back in until 16 bits remain, then complements: 0x12345 becomes 0x1 + 0x2345 =
// 0x2346, and the result is 0xDCB9.
uint16_t complementOf(uint64_t total) {
    while (total > 0xFFFF)
        total = (total >> 16) + (total & 0xFFFF);
    return static_cast<uint16_t>(0xFFFF - total);
}

} // namespace

uint16_t onesComplementSum(const uint8_t* data, std::size_t n) {
    return complementOf(addWords<false>(0, data, n, nullptr));
}

Bytes encodeMessage(uint16_t code, uint16_t session, uint16_t sequence, const Bytes& data) {
    Bytes m;
    encodeMessageInto(m, code, session, sequence, data.data(), data.size());
    return m;
}

// The data must not lie inside m, because the resize can move the buffer before the bytes are
// read.
void encodeMessageInto(Bytes& m, uint16_t code, uint16_t session, uint16_t sequence, const uint8_t* data,
                       std::size_t n) {
    // Sized, not cleared: a message of the size before needs no filling,
    // and the data is copied and summed in one pass.
    m.resize(kHeaderSize + n);
    // The checksum slot is written as 0 first, which also removes the old checksum from a reused
    // buffer before the sum is taken.
    const uint16_t header[4] = {code, 0, session, sequence};
    for (std::size_t k = 0; k < 4; ++k) {
        m[2 * k] = static_cast<uint8_t>(header[k] & 0xFF);
        m[2 * k + 1] = static_cast<uint8_t>(header[k] >> 8);
    }
    // The header has an even length, so summing it and the data one after the other equals one sum
    // over the whole message.
    const uint64_t total = addWords<true>(addWords<false>(0, m.data(), kHeaderSize, nullptr), data, n,
                                          m.data() + kHeaderSize);
    const uint16_t sum = complementOf(total);
    m[2] = static_cast<uint8_t>(sum & 0xFF);
    m[3] = static_cast<uint8_t>(sum >> 8);
}

std::optional<Header> decodeHeader(const uint8_t* msg, std::size_t n) {
    if (n < kHeaderSize)
        return std::nullopt;
    return Header{le16(msg), le16(msg + 2), le16(msg + 4), le16(msg + 6)};
}

bool checksumHolds(const uint8_t* msg, std::size_t n) {
    if (n < kHeaderSize)
        return false;
    // Works on a copy, since the checksum bytes must be 0 for the sum and the caller's message is
    // const.
    Bytes copy(msg, msg + n);
    copy[2] = copy[3] = 0;
    return onesComplementSum(copy.data(), copy.size()) == le16(msg + 2);
}

Bytes tcpFrame(const Bytes& message) {
    Bytes f = {0x50, 0x50, 0x82, 0x7D};
    // Counts the message alone, without the 8 bytes in front of it.
    appendLe32(f, static_cast<uint32_t>(message.size()));
    f.insert(f.end(), message.begin(), message.end());
    return f;
}

Bytes serialFrame(uint8_t address, const Bytes& message) {
    Bytes f = {address, address, 0x81, 0x7E};
    appendLe16(f, static_cast<uint16_t>(message.size()));
    appendLe16(f, 0);
    f.insert(f.end(), message.begin(), message.end());
    // Covers the frame's own header as well as the message, so it comes after the address and
    // length are in place.
    const uint16_t sum = onesComplementSum(f.data(), f.size());
    f[6] = static_cast<uint8_t>(sum & 0xFF);
    f[7] = static_cast<uint8_t>(sum >> 8);
    return f;
}

// Judges only the start of the line. Defaults come back while more bytes are needed; Skip gives up
// a single byte, so the caller can try again at the next one; Frame reports the whole frame as
// consumed.
SerialScan scanSerial(const uint8_t* line, std::size_t n, std::size_t limit) {
    SerialScan s;
    if (n == 0)
        return s;
    // Check each byte as soon as it is there, so junk is skipped early.
    const bool start = (n < 2 || line[1] == line[0]) && (n < 3 || line[2] == 0x81) && (n < 4 || line[3] == 0x7E) &&
                       (n < 6 || le16(line + 4) <= limit);
    if (!start) {
        s.kind = SerialScan::Skip;
        s.consumed = 1;
        return s;
    }
    if (n < kHeaderSize || n < kHeaderSize + le16(line + 4))
        return s;
    const std::size_t length = le16(line + 4);
    s.kind = SerialScan::Frame;
    s.consumed = kHeaderSize + length;
    s.address = line[0];
    s.message.assign(line + kHeaderSize, line + kHeaderSize + length);
    return s;
}

Bytes usbUnit(uint8_t address, const Bytes& message) {
    Bytes u = serialFrame(address, message);
    // A frame this large leaves no room for the end byte; callers must expect the empty result.
    if (u.size() >= kUsbUnitMax)
        return {};
    // Always rounds up past the frame so the end byte fits: 100 bytes give a unit of 512, and
    // exactly 512 give 1024.
    const std::size_t size = (u.size() / 512 + 1) * 512;
    u.push_back(0xFF);
    u.resize(size, 0);
    return u;
}

std::optional<std::pair<uint8_t, Bytes>> decodeUsbUnit(const uint8_t* unit) {
    const std::size_t length = le16(unit + 4);
    // The length is tested before it serves as an index: at most 1527, it puts the end byte at
    // offset 1535, the last of a 1,536-byte unit.
    if (unit[2] != 0x81 || unit[3] != 0x7E || length >= 1528 || unit[kHeaderSize + length] != 0xFF)
        return std::nullopt;
    return std::make_pair(unit[0], Bytes(unit + kHeaderSize, unit + kHeaderSize + length));
}

// Packs the fields as mixed-radix digits with 31 days to every month and only two digits of the
// year. 5 March 2024, 10:00:00 gives 24 * 12 + 2 = 290, then 290 * 31 + 4 = 8994 days, and finally
// 777117600.
uint32_t encodeStamp(const std::tm& t) {
    uint32_t v = static_cast<uint32_t>((t.tm_year + 1900) % 100);
    v = v * 12 + static_cast<uint32_t>(t.tm_mon);
    v = v * 31 + static_cast<uint32_t>(t.tm_mday - 1);
    v = v * 24 + static_cast<uint32_t>(t.tm_hour);
    v = v * 60 + static_cast<uint32_t>(t.tm_min);
    return v * 60 + static_cast<uint32_t>(t.tm_sec);
}

// Takes the fields off in reverse order. The century is not in the stamp, so years count from
// 2000, and a day such as 30 February can come out.
std::tm decodeStamp(uint32_t stamp) {
    std::tm t{};
    t.tm_sec = static_cast<int>(stamp % 60);
    stamp /= 60;
    t.tm_min = static_cast<int>(stamp % 60);
    stamp /= 60;
    t.tm_hour = static_cast<int>(stamp % 24);
    stamp /= 24;
    t.tm_mday = static_cast<int>(stamp % 31) + 1;
    stamp /= 31;
    t.tm_mon = static_cast<int>(stamp % 12);
    t.tm_year = static_cast<int>(stamp / 12) + 100;
    return t;
}

std::tm civilTime(int year, int month, int day, int hour, int minute, int second) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return t;
}

uint32_t addCalendarSeconds(uint32_t stamp, int64_t seconds) {
    // timegm counts a day the month lacks on into the next month.
    std::tm t = decodeStamp(stamp);
    // Adding to the stamp itself would go wrong at month ends: one second after 29 February 2024,
    // 23:59:59 would be 30 February, while the real calendar gives 1 March.
    const time_t at = timegm(&t) + static_cast<time_t>(seconds);
    std::tm c{};
    gmtime_r(&at, &c);
    // The packing of encodeStamp without the reduction of the year to two digits, done in 64 bits
    // and cut to 32 at the end.
    const int64_t encoded = ((int64_t{c.tm_year - 100} * 12 + c.tm_mon) * 31 + c.tm_mday - 1) * 86400 +
                            c.tm_hour * 3600 + c.tm_min * 60 + c.tm_sec;
    return static_cast<uint32_t>(encoded);
}

// Each character is the XOR of two neighbouring bytes, so n bytes give n - 1 characters: "4123"
// gives 0x41 ^ 0x23 = 0x62, "b". A single byte gives an empty string, while an odd length, no
// input or a non-hex digit gives nullopt.
std::optional<std::string> unscramble(const std::string& hex) {
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        return -1;
    };
    if (hex.size() < 2 || hex.size() % 2 != 0)
        return std::nullopt;
    Bytes chain;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int hi = nibble(hex[i]), lo = nibble(hex[i + 1]);
        if (hi < 0 || lo < 0)
            return std::nullopt;
        chain.push_back(static_cast<uint8_t>(hi * 16 + lo));
    }
    std::string plain;
    for (std::size_t i = 1; i < chain.size(); ++i)
        plain.push_back(static_cast<char>(chain[i] ^ chain[i - 1]));
    return plain;
}

} // namespace velora::simterminal
