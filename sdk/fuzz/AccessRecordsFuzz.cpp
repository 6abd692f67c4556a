// Fuzz target: door-access replies as a terminal sends them (zone lists,
// group, combination and holiday-zone records, time zones, the holiday table,
// function-key records) and the texts the SDK parses for them. Outputs stay
// within their sizes; what a text parser accepts formats back to itself.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "AccessRecords.h"

using namespace tarkoem;

namespace {

void check(bool condition) {
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    ZoneList z;
    for (bool tft : {false, true})
        if (DecodeZoneListReply(data, size, tft, z))
            check(z.own == 0 || z.own == 1);
    GroupRecord g;
    if (DecodeGroupRecord(data, size, g))
        check(g.verifyStyle < 128 && g.holidayValid <= 1);
    int groups[5];
    DecodeLockCombination(data, size, groups);
    HolidayZone h;
    DecodeHolidayZone(data, size, h);

    char text[kHolidayTextLength + 1];
    if (size >= kTimeZoneFields && TimeZoneText(data, text))
        check(std::strlen(text) == kTimeZoneTextLength);
    int length = -1;
    if (size >= kHolidayTableSize && HolidayText(data, text, length))
        check(std::strlen(text) == kHolidayTextLength && length >= 0 && length <= 192 && length % 8 == 0);
    for (bool wide : {false, true}) {
        if (size < (wide ? kWideShortKeySize : kShortKeySize))
            continue;
        ShortKey k;
        DecodeShortKey(data, wide, k);
        check(std::strlen(k.name) <= kShortKeyNameWidth);
        char times[43];
        SwitchTimesText(k.times, times);
        check(std::strlen(times) <= 42);
    }

    // The same bytes as texts a caller gives.
    const std::string s(reinterpret_cast<const char*>(data), size);
    uint8_t fields[kTimeZoneFields];
    if (ParseTimeZoneText(s.c_str(), fields)) {
        check(TimeZoneText(fields, text));
        check(s.compare(0, kTimeZoneTextLength, text) == 0);
    }
    uint8_t table[kHolidayTableSize];
    if (ParseHolidayText(s.c_str(), table))
        check(HolidayText(table, text, length));
    uint16_t switchTimes[7];
    if (ParseSwitchTimes(s.c_str(), switchTimes))
        for (uint16_t t : switchTimes)
            check(t / 100 <= 23 && t % 100 <= 59);
    return 0;
}
