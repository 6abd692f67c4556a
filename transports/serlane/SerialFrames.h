#pragma once
// How a serial link cuts frames into the agent's chunks and recognises a
// frame header in the received bytes.

#include <cstdint>

namespace velora::transport {

// The next chunk of n bytes still to hand over: 512 while more than 512
// remain; otherwise all of them, except that a rest of 31, 95, ... 479
// bytes (n - 31 a multiple of 64) goes as n - 20 and then 20.
inline int serialChunkLength(int n) {
    if (n > 512)
        return 512;
    if (n >= 31 && (n - 31) % 64 == 0)
        return n - 20;
    return n;
}

// A frame of this link: address twice, 0x81 0x7E. The checksum is not
// examined.
inline bool serialHeaderAccepted(const uint8_t* h, uint8_t address) {
    return h[2] + h[3] == 0xFF && h[2] == 0x81 && h[0] == h[1] && h[0] == address;
}

inline int serialPayloadLength(const uint8_t* h) { return h[4] | (h[5] << 8); }

} // namespace velora::transport
