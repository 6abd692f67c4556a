/*
 * Packs calendar fields into the terminal's 32-bit stamp and back, rewrites firmware text into a
 * form that sorts by bytes, picks serial time-outs and hex-encodes hidden values. The functions
 * work on their arguments alone, except DrawScrambleSeed, which keeps a generator per thread. The
 * firmware comparisons put build dates in order just for text that NormalizeFirmwareVersion has
 * rewritten, and ScrambleHiddenValue expects its caller to bring the seed.
 */
#include "DeviceCodecs.h"

#include <chrono>
#include <cstring>
#include <random>

namespace tarkoem {

// 2008-11-19 00:00:00 goes 8, then 8 * 12 + 10 = 106 months, then 106 * 31 + 18 = 3304 days, and
// 3304 * 86400 = 285465600.
uint32_t EncodeDeviceTime(const DeviceTime& t) {
    uint32_t v = static_cast<uint32_t>(t.year % 100);
    v = v * 12 + static_cast<uint32_t>(t.month) - 1;
    v = v * 31 + static_cast<uint32_t>(t.day) - 1;
    v = v * 24 + static_cast<uint32_t>(t.hour);
    v = v * 60 + static_cast<uint32_t>(t.minute);
    return v * 60 + static_cast<uint32_t>(t.second);
}

DeviceTime DecodeDeviceTime(uint32_t stamp) {
    DeviceTime t;
    t.second = static_cast<int>(stamp % 60);
    t.minute = static_cast<int>(stamp / 60 % 60);
    t.hour = static_cast<int>(stamp / 3600 % 24);
    const uint32_t days = stamp / 86400;
    t.day = static_cast<int>(days % 31) + 1;
    t.month = static_cast<int>(days / 31 % 12) + 1;
    // 372 is 12 * 31. The year is not reduced modulo 100, so the largest stamps decode to 2133.
    t.year = static_cast<int>(days / 372) + 2000;
    return t;
}

void NormalizeFirmwareVersion(char* text) {
    static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // Twenty characters make every index up to 19 valid. The rewritten text has 17, so a second
    // call leaves it alone.
    if (!text || std::strlen(text) < 20)
        return;
    int month = 13;
    for (int i = 0; i < 12; ++i)
        if (std::strncmp(text + 9, kMonths[i], 3) == 0) {
            month = i + 1;
            break;
        }
    // The month digits overwrite places 13 and 14, so the day is saved first; the year is moved
    // before the day lands on place 16.
    const char day[2] = {text[13], text[14]};
    std::memmove(text + 9, text + 16, 4); // the year
    text[13] = static_cast<char>('0' + month / 10);
    text[14] = static_cast<char>('0' + month % 10);
    text[15] = day[0];
    text[16] = day[1];
    text[17] = '\0';
}

// A text that continues past the literal sorts above it: "Ver 6.01 20081119" is not below "Ver
// 6.01".
bool FirmwareBelow(const char* firmware, const char* literal) { return std::strcmp(firmware, literal) < 0; }

bool FirmwareAbove(const char* firmware, const char* literal) { return std::strcmp(firmware, literal) > 0; }

std::optional<LinkTimeouts> SerialTimeouts(int baudRate) {
    switch (baudRate) {
    case 9600:
        return LinkTimeouts{12000, 12000};
    case 19200:
        return LinkTimeouts{10000, 10000};
    case 38400:
        return LinkTimeouts{8000, 8000};
    case 57600:
        return LinkTimeouts{6000, 6000};
    case 115200:
        return LinkTimeouts{5000, 5000};
    default:
        if (baudRate <= 0)
            return std::nullopt;
        // 4800 baud gives 24000, so 48000 and 72000.
        return LinkTimeouts{115200000 / baudRate * 2, 115200000 / baudRate * 3};
    }
}

std::string ScrambleHiddenValue(std::string_view value, uint8_t seed) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string hex;
    hex.reserve(2 * (value.size() + 1));
    uint8_t byte = seed;
    for (std::size_t i = 0;; ++i) {
        hex.push_back(kHex[byte >> 4]);
        hex.push_back(kHex[byte & 15]);
        // The test follows the write, so an empty value still yields the seed's two digits. Seed
        // 5A with "A" (41) gives "5A1B".
        if (i == value.size())
            return hex;
        byte = static_cast<uint8_t>(byte ^ static_cast<uint8_t>(value[i]));
    }
}

uint8_t DrawScrambleSeed() {
    thread_local std::minstd_rand random{std::random_device{}()};
    const auto ticks = static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                 std::chrono::steady_clock::now().time_since_epoch())
                                                 .count());
    return static_cast<uint8_t>((ticks + static_cast<uint32_t>(random())) * 1000u);
}

} // namespace tarkoem
