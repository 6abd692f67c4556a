#pragma once
// The door-access records of the terminal as pure conversions: weekly time
// zones and their 56-digit text, zone lists of users and groups, group and
// unlock-combination records, the holiday table and its text, holiday time
// zones and function keys. Decoders take a pointer and a length and report a
// record too short instead of reading past it.

#include <cstddef>
#include <cstdint>

namespace tarkoem {

// ------------------------------------------------------------- time zones

// Seven days from Sunday, each start hour, start minute, end hour, end
// minute: 28 bytes; as text 8 digits a day, 56 in all.
inline constexpr std::size_t kTimeZoneFields = 28;
inline constexpr std::size_t kTimeZoneTextLength = 56;
inline constexpr std::size_t kTimeZoneRequestSize = 32; // number (4), then the fields
// The fields of a text: false when it is shorter than 56 characters, holds
// anything but digits there, or an hour above 23 or a minute above 59.
bool ParseTimeZoneText(const char* text, uint8_t* fields);
// The text of 28 fields into `out` (57 bytes); false (nothing written) when a
// field is above 99 and cannot take two digits.
bool TimeZoneText(const uint8_t* fields, char* out);
void EncodeTimeZoneRequest(uint32_t number, const uint8_t* fields, uint8_t* out);

// -------------------------------------------------------------- zone lists

// Request of commands 24 and 26: number, mode, three zones (20 bytes). The
// mode is, on TFT terminals, the caller's fourth value; otherwise the count
// of leading non-zero zones.
inline constexpr std::size_t kZoneListRequestSize = 20;
void EncodeZoneListRequest(uint32_t number, const int* zones, bool tft, uint8_t* out);

// Reply of commands 23 and 25. TFT: 16-bit flag and three 16-bit zones; the
// own-zones indicator is 1 when the flag is not 1. Others: a 32-bit count
// and that many 32-bit zones (at most 3 taken); a negative count is the
// complement of the real one and sets the indicator. Zones not given are 0.
struct ZoneList {
    int zones[3] = {};
    int own = 0;
};
bool DecodeZoneListReply(const uint8_t* reply, std::size_t length, bool tft, ZoneList& out);

// ------------------------------------------------ groups and combinations

inline constexpr std::size_t kAccessRecordSize = 8;
// Group: number, time zones 1-3 (16-bit each), verify style in the low 7
// bits with bit 7 set when holidays are valid.
struct GroupRecord {
    int group = 0;
    int zones[3] = {};
    int holidayValid = 0;
    int verifyStyle = 0;
};
void EncodeGroupRecord(const GroupRecord& g, uint8_t* out);
bool DecodeGroupRecord(const uint8_t* record, std::size_t length, GroupRecord& out);

// Unlock combination: number, five groups, the count of non-zero groups, 0.
void EncodeLockCombination(int number, const int* groups, uint8_t* out);
bool DecodeLockCombination(const uint8_t* record, std::size_t length, int* groups);

// ---------------------------------------------------------------- holidays

// 24 entries of start month, start day, end month, end day.
inline constexpr int kHolidayEntries = 24;
inline constexpr std::size_t kHolidayTableSize = 96;
inline constexpr uint32_t kHolidayTableTag = 103; // heads both requests
inline constexpr std::size_t kHolidayTextLength = 192;
// Entries of a text of 8 digits each, as many as the text holds (at most
// 24; the rest zeros). False for a trailing entry shorter than 8 characters,
// anything but digits, a month above 12 or a day above 31.
bool ParseHolidayText(const char* text, uint8_t* table);
// The 192-digit text (out: 193 bytes) and 8 × the entries with any non-zero
// byte; false (nothing written) when a value is above 99.
bool HolidayText(const uint8_t* table, char* out, int& length);

// Holiday time zone: number (16-bit), start month, start day, end month, end
// day, time zone (16-bit).
struct HolidayZone {
    int number = 0;
    int startMonth = 0, startDay = 0, endMonth = 0, endDay = 0;
    int zone = 0;
};
void EncodeHolidayZone(const HolidayZone& h, uint8_t* out);
bool DecodeHolidayZone(const uint8_t* record, std::size_t length, HolidayZone& out);

// ----------------------------------------------------------- function keys

// Below "Ver 6.60" 32 bytes (a 14-byte state name), from it 44 bytes (a
// 26-byte field of which 16 bytes are used): key, function (1 = attendance
// state), state code, name, seven switch times from Sunday (hour × 100 +
// minute), auto-switch flag. Other functions carry key, function, 255.
inline constexpr std::size_t kShortKeySize = 32, kWideShortKeySize = 44;
inline constexpr std::size_t kShortKeyNameWidth = 16;
inline constexpr int kStateKeyFunction = 1;
struct ShortKey {
    int key = 0, function = 0, state = 0;
    char name[kShortKeyNameWidth + 1] = {};
    uint16_t times[7] = {};
    int autoSwitch = 0;
};
void EncodeShortKey(const ShortKey& k, bool wide, uint8_t* out);
void DecodeShortKey(const uint8_t* record, bool wide, ShortKey& out);
// Seven "%d:%d;" pairs from Sunday; a missing pair is 0:0. False for an hour
// above 23, a minute above 59 or a negative value.
bool ParseSwitchTimes(const char* text, uint16_t* times);
// "%02d:%02d;" seven times (out: 43 bytes).
void SwitchTimesText(const uint16_t* times, char* out);

} // namespace tarkoem
