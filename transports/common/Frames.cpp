#include "Frames.h"

#include <cstring>

namespace velora::transport {

uint16_t internetChecksum(const uint8_t* data, std::size_t length) {
    uint32_t sum = 0;
    std::size_t i = 0;
    for (; i + 1 < length; i += 2) {
        sum += static_cast<uint32_t>(data[i]) | (static_cast<uint32_t>(data[i + 1]) << 8);
        if (sum & 0x80000000u)
            sum = (sum & 0xFFFFu) + (sum >> 16);
    }
    if (i < length)
        sum += data[i];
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
