#include "Frames.h"

#include <cstring>

namespace velora::transport {

namespace {

// A word loaded from little-endian bytes.
inline uint32_t le32(uint32_t loaded) {
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    return __builtin_bswap32(loaded);
#else
    return loaded;
#endif
}

} // namespace

uint16_t internetChecksum(const uint8_t* data, std::size_t length) {
    // 32-bit little-endian words summed in 64 bits, four sums side by side:
    // a ones'-complement sum keeps its value when wider words are folded
    // back to 16 bits at the end, and this runs at memory speed over the
    // largest messages.
    uint64_t a = 0, b = 0, c = 0, d = 0;
    std::size_t i = 0;
    for (; i + 16 <= length; i += 16) {
        uint32_t w[4];
        std::memcpy(w, data + i, sizeof w);
        a += le32(w[0]);
        b += le32(w[1]);
        c += le32(w[2]);
        d += le32(w[3]);
    }
    uint64_t sum = a + b + c + d;
    for (; i + 1 < length; i += 2)
        sum += static_cast<uint32_t>(data[i]) | (static_cast<uint32_t>(data[i + 1]) << 8);
    if (i < length)
        sum += data[i]; // an odd last byte is a low byte
    while (sum >> 16)
        sum = (sum & 0xFFFFu) + (sum >> 16);
    return static_cast<uint16_t>(~sum & 0xFFFFu);
}

void putTcpHeader(uint8_t* out, uint32_t payloadLength) {
    out[0] = 'P';
    out[1] = 'P';
    out[2] = 0x82;
    out[3] = 0x7D;
    for (int i = 0; i < 4; ++i)
        out[4 + i] = static_cast<uint8_t>(payloadLength >> (8 * i));
}

bool tcpHeaderMarkersOk(const uint8_t* header) {
    return header[0] == 'P' && header[1] == 'P' && header[2] == 0x82 && header[3] == 0x7D;
}

uint32_t tcpPayloadLength(const uint8_t* header) {
    return static_cast<uint32_t>(header[4]) | (static_cast<uint32_t>(header[5]) << 8) |
           (static_cast<uint32_t>(header[6]) << 16) | (static_cast<uint32_t>(header[7]) << 24);
}

std::size_t buildSerialFrame(uint8_t machineAddress, const uint8_t* payload, uint16_t length,
                             uint8_t* out) {
    out[0] = machineAddress;
    out[1] = machineAddress;
    out[2] = 0x81;
    out[3] = 0x7E;
    out[4] = static_cast<uint8_t>(length);
    out[5] = static_cast<uint8_t>(length >> 8);
    out[6] = 0;
    out[7] = 0;
    if (length)
        std::memcpy(out + kFrameHeaderSize, payload, length);
    const uint16_t sum = internetChecksum(out, kFrameHeaderSize + length);
    out[6] = static_cast<uint8_t>(sum);
    out[7] = static_cast<uint8_t>(sum >> 8);
    return kFrameHeaderSize + length;
}

} // namespace velora::transport
