/*
 * Turns message fields into bytes and back, and adds or checks the checksum. Numbers are handled
 * byte by byte, so neither the host's byte order nor the buffer's alignment matters.
 */
#include "Message.h"

#include <cstring>

#include "common/Frames.h"

namespace velora::corlane {

// Low byte first: 3100 (0x0C1C) becomes 1C 0C.
void putLe16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

void putLe32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

uint16_t getLe16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

uint32_t getLe32(const uint8_t* p) {
    // Widening before the shift keeps a top byte of 0x80 or more out of the sign bit of int.
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

void buildMessage(std::vector<uint8_t>& out, uint16_t code, uint16_t session, uint16_t sequence,
                  const uint8_t* data, std::size_t length, const uint8_t* more,
                  std::size_t moreLength) {
    out.resize(kHeaderSize + length + moreLength);
    uint8_t* p = out.data();
    putLe16(p, code);
    // The checksum covers the header too, so its field must be zero while summing and is filled in
    // last.
    putLe16(p + 2, 0);
    putLe16(p + 4, session);
    putLe16(p + 6, sequence);
    if (length)
        std::memcpy(p + kHeaderSize, data, length);
    if (moreLength)
        std::memcpy(p + kHeaderSize + length, more, moreLength);
    putLe16(p + 2, transport::internetChecksum(p, out.size()));
}

// Checks nothing; the caller must have at least kHeaderSize bytes.
Header readHeader(const uint8_t* m) {
    return Header{getLe16(m), getLe16(m + 2), getLe16(m + 4), getLe16(m + 6)};
}

bool checksumValid(const uint8_t* message, std::size_t length) {
    // With its own checksum in place the sum complements to 0.
    return length >= kHeaderSize && transport::internetChecksum(message, length) == 0;
}

} // namespace velora::corlane
