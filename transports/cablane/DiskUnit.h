#pragma once
// The units a USB-disk link writes at the start of the terminal's file and
// the rule by which it recognises the terminal's answer there.
//
// A unit is the serial frame (8-byte header, payload), the end byte 0xFF,
// then zeros up to 512, 1,024 or 1,536 bytes: the smallest that holds the
// frame without its end byte in 511, 1,023 or 1,535 bytes.

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace velora::transport {

inline constexpr std::size_t kDiskUnitMax = 1536;
inline constexpr std::size_t kDiskAnswerLengthLimit = 1528; // lengths from here count as 0

// Unit size for a frame of `frameLength` bytes (header and payload); 0 when
// the frame is too long to be written.
inline std::size_t diskUnitSize(std::size_t frameLength) {
    if (frameLength == 0 || frameLength >= kDiskUnitMax)
        return 0;
    return (frameLength / 512 + 1) * 512;
}

// Payload length of the answer at the start of the file (kDiskUnitMax
// bytes), or -1 when there is none: a length below 1,528 and above 0, the
// byte after the payload 0xFF, and a first payload word that is not 0.
// Addresses, markers and checksum are not examined.
inline int diskAnswerLength(const uint8_t* unit) {
    std::size_t n = static_cast<std::size_t>(unit[4] | (unit[5] << 8));
    if (n >= kDiskAnswerLengthLimit)
        n = 0;
    if (n == 0 || unit[8 + n] != 0xFF)
        return -1;
    if ((unit[8] | (unit[9] << 8)) == 0)
        return -1;
    return static_cast<int>(n);
}

inline constexpr int kNoDiskAnswer = -2;

// What a read takes from the start of the file (kDiskUnitMax bytes): the
// answer's payload copied into the buffer and its length; -1 when it is
// longer than the buffer (nothing copied); kNoDiskAnswer when the file holds
// no answer, or still the link's own last unit.
inline int takeDiskAnswer(const uint8_t* unit, const uint8_t* ownUnit, std::size_t ownUnitSize, uint8_t* buffer,
                          int size) {
    if (ownUnitSize && std::memcmp(unit, ownUnit, ownUnitSize) == 0)
        return kNoDiskAnswer;
    const int n = diskAnswerLength(unit);
    if (n < 0)
        return kNoDiskAnswer;
    if (n > size)
        return -1;
    std::memcpy(buffer, unit + 8, static_cast<std::size_t>(n));
    return n;
}

} // namespace velora::transport
