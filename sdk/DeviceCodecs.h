#pragma once
// Pure conversions of the device protocol: the device time stamp, the
// firmware version text and its ordering, serial-link time-outs and the
// scrambling of hidden option values. No terminal needed.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarkoem {

// Calendar fields of a device time stamp.
struct DeviceTime {
    int year = 2000, month = 1, day = 1, hour = 0, minute = 0, second = 0;
    bool operator==(const DeviceTime&) const = default;
};

// Seconds from 2000-01-01 in a calendar of 31-day months and 12-month years
// (years 2000 to 2099; the year is taken modulo 100). Unsigned 32-bit
// arithmetic, so fields out of range give a wrapped value, never a trap.
uint32_t EncodeDeviceTime(const DeviceTime& t);
DeviceTime DecodeDeviceTime(uint32_t stamp);

// "Ver 6.21 Nov 19 2008" becomes "Ver 6.21 20081119": year, two-digit month
// (13 for an unknown name), day, from fixed places (month at 9, day at 13,
// year at 16). A text shorter than 20 characters is left as it is.
void NormalizeFirmwareVersion(char* text);

// Byte-wise order of a normalised firmware text against a literal such as
// "Ver 6.01" or "Ver 6.18 20070807".
bool FirmwareBelow(const char* firmware, const char* literal);
bool FirmwareAbove(const char* firmware, const char* literal);

// Command and data time-outs of a serial link, by baud rate; nothing for a
// rate of 0 or below (no link can be opened).
struct LinkTimeouts {
    int command = 0, data = 0;
    bool operator==(const LinkTimeouts&) const = default;
};
std::optional<LinkTimeouts> SerialTimeouts(int baudRate);

// Hidden option values travel as a chain of bytes in upper-case hex: the
// seed, then each byte the previous one XOR the next character.
std::string ScrambleHiddenValue(std::string_view value, uint8_t seed);
// A seed from a monotonic millisecond clock and a pseudo-random number.
uint8_t DrawScrambleSeed();

} // namespace tarkoem
