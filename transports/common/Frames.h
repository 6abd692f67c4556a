#pragma once
// Wire frames shared by the transports and the payload limits of one message.

#include <cstddef>
#include <cstdint>

namespace velora::transport {

// Largest payload (one protocol message) each transport moves.
inline constexpr std::size_t kPayloadLimitRs232 = 1124;
inline constexpr std::size_t kPayloadLimitUsbDisk = 1527;
inline constexpr std::size_t kPayloadLimitTcp = 66552;
inline constexpr std::size_t kPayloadLimitUdp = 65507; // largest IPv4 datagram
inline constexpr std::size_t kModemSendLimit = 100;

inline constexpr std::size_t kFrameHeaderSize = 8;

// RFC 1071 Internet checksum: little-endian 16-bit words, a final odd byte as
// a word whose high byte is 0, carries folded, ones' complement.
uint16_t internetChecksum(const uint8_t* data, std::size_t length);

// TCP frame header: 'P' 'P' 0x82 0x7D, then the payload length (u32 LE).
void putTcpHeader(uint8_t* out, uint32_t payloadLength);
bool tcpHeaderMarkersOk(const uint8_t* header);
uint32_t tcpPayloadLength(const uint8_t* header);

// Serial frame: address twice, 0x81 0x7E, payload length (u16 LE), checksum
// (u16 LE, computed with the field at 0 over header and payload), payload.
// `out` must hold 8 + length bytes; returns the frame size.
std::size_t buildSerialFrame(uint8_t machineAddress, const uint8_t* payload, uint16_t length,
                             uint8_t* out);

} // namespace velora::transport
