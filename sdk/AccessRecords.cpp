/*
 * Converts the terminal's door-access records between structs, fixed-size byte records and digit
 * text. The functions keep no state: encoders fill a caller's buffer that must be large enough,
 * and decoders with a length argument check it before reading any field. The text parsers and the
 * zone list and short key decoders build their result locally and copy it out at the end, so a
 * rejected input leaves the caller's data as it was.
 */
#include "AccessRecords.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "RecordBytes.h"

namespace tarkoem {

namespace {

// Two decimal digits at `p`; -1 when either is not a digit.
int twoDigits(const char* p) {
    // The casts matter because isdigit is undefined for negative char values. An end byte in p[0]
    // also stops the test before p[1] is read.
    if (!std::isdigit(static_cast<unsigned char>(p[0])) || !std::isdigit(static_cast<unsigned char>(p[1])))
        return -1;
    return (p[0] - '0') * 10 + (p[1] - '0');
}

// Writes `n` byte values as two digits each; false when one is above 99.
bool digitPairs(const uint8_t* values, std::size_t n, char* out) {
    // All values are checked before the first digit is written, so a failure leaves `out`
    // untouched.
    for (std::size_t i = 0; i < n; ++i)
        if (values[i] > 99)
            return false;
    for (std::size_t i = 0; i < n; ++i) {
        out[2 * i] = static_cast<char>('0' + values[i] / 10);
        out[2 * i + 1] = static_cast<char>('0' + values[i] % 10);
    }
    out[2 * n] = '\0';
    return true;
}

} // namespace

bool ParseTimeZoneText(const char* text, uint8_t* fields) {
    // strnlen looks at no more than 56 characters. Longer text passes, and what follows the 56th
    // character is ignored.
    if (!text || strnlen(text, kTimeZoneTextLength) < kTimeZoneTextLength)
        return false;
    uint8_t parsed[kTimeZoneFields];
    for (std::size_t i = 0; i < kTimeZoneFields; ++i) {
        const int v = twoDigits(text + 2 * i);
        // Even positions are hours and odd ones minutes: "08301745" gives 8, 30, 17, 45.
        const bool hour = i % 2 == 0;
        if (v < 0 || v > (hour ? 23 : 59))
            return false;
        parsed[i] = static_cast<uint8_t>(v);
    }
    std::memcpy(fields, parsed, kTimeZoneFields);
    return true;
}

bool TimeZoneText(const uint8_t* fields, char* out) { return digitPairs(fields, kTimeZoneFields, out); }

void EncodeTimeZoneRequest(uint32_t number, const uint8_t* fields, uint8_t* out) {
    PutLe32(out, number);
    std::memcpy(out + 4, fields, kTimeZoneFields);
}

void EncodeZoneListRequest(uint32_t number, const int* zones, bool tft, uint8_t* out) {
    // On TFT the array must hold four values, otherwise three are enough. The mode counts only up
    // to the first zero, so zones 5, 0, 7 give mode 1, yet all three zones are still sent.
    int mode = 3;
    if (tft)
        mode = zones[3];
    else if (zones[0] == 0)
        mode = 0;
    else if (zones[1] == 0)
        mode = 1;
    else if (zones[2] == 0)
        mode = 2;
    PutLe32(out, number);
    PutLe32(out + 4, static_cast<uint32_t>(mode));
    for (int k = 0; k < 3; ++k)
        PutLe32(out + 8 + 4 * k, static_cast<uint32_t>(zones[k]));
}

bool DecodeZoneListReply(const uint8_t* p, std::size_t length, bool tft, ZoneList& out) {
    ZoneList z;
    if (tft) {
        if (length < 8)
            return false;
        // The flag is inverted: 1 gives own = 0, and every other value gives own = 1.
        z.own = GetLe16(p) != 1;
        for (int k = 0; k < 3; ++k)
            z.zones[k] = GetLe16(p + 2 + 2 * k);
    } else {
        if (length < 4)
            return false;
        auto count = static_cast<int32_t>(GetLe32(p));
        if (count < 0) {
            // The complement keeps a zero count expressible: -1 becomes 0 and -3 becomes 2. Unlike
            // negation, it cannot overflow for the lowest 32-bit value.
            count = ~count;
            z.own = 1;
        }
        const int taken = count < 3 ? count : 3;
        // The length is checked against the capped count, so a reply that claims 7 zones needs
        // only 16 bytes.
        if (length < 4 + 4 * static_cast<std::size_t>(taken))
            return false;
        for (int k = 0; k < taken; ++k)
            z.zones[k] = static_cast<int32_t>(GetLe32(p + 4 + 4 * k));
    }
    out = z;
    return true;
}

void EncodeGroupRecord(const GroupRecord& g, uint8_t* out) {
    out[0] = static_cast<uint8_t>(g.group);
    for (int k = 0; k < 3; ++k)
        PutLe16(out + 1 + 2 * k, static_cast<uint32_t>(g.zones[k]));
    // Style 5 with valid holidays is stored as 0x85. Masking the style keeps a larger value from
    // setting the holiday bit.
    out[7] = static_cast<uint8_t>((g.verifyStyle & 0x7F) | (g.holidayValid ? 0x80 : 0));
}

bool DecodeGroupRecord(const uint8_t* p, std::size_t length, GroupRecord& out) {
    if (length < kAccessRecordSize)
        return false;
    out.group = p[0];
    for (int k = 0; k < 3; ++k)
        out.zones[k] = GetLe16(p + 1 + 2 * k);
    out.verifyStyle = p[7] & 0x7F;
    out.holidayValid = p[7] >> 7;
    return true;
}

void EncodeLockCombination(int number, const int* groups, uint8_t* out) {
    out[0] = static_cast<uint8_t>(number);
    int count = 0;
    for (int k = 0; k < 5; ++k) {
        out[1 + k] = static_cast<uint8_t>(groups[k]);
        // The comparison adds 1 for each non-zero group wherever it stands, so groups 1, 0, 3, 0,
        // 0 count as 2.
        count += groups[k] != 0;
    }
    out[6] = static_cast<uint8_t>(count);
    out[7] = 0;
}

bool DecodeLockCombination(const uint8_t* p, std::size_t length, int* groups) {
    if (length < kAccessRecordSize)
        return false;
    // Only the five groups are returned; the number and the count byte are not compared with
    // anything.
    for (int k = 0; k < 5; ++k)
        groups[k] = p[1 + k];
    return true;
}

bool ParseHolidayText(const char* text, uint8_t* table) {
    if (!text)
        return false;
    const std::size_t length = strnlen(text, kHolidayTextLength + 1);
    uint8_t parsed[kHolidayTableSize] = {};
    for (std::size_t entry = 0; entry < static_cast<std::size_t>(kHolidayEntries) && 8 * entry < length;
         ++entry) {
        // A text of 12 characters fails at the second entry, where only 4 are left. An empty text
        // runs no entry and gives a table of zeros.
        if (length - 8 * entry < 8)
            return false;
        for (std::size_t k = 0; k < 4; ++k) {
            const int v = twoDigits(text + 8 * entry + 2 * k);
            const bool month = k % 2 == 0;
            // Zero passes for month and day, so the unused entries that HolidayText writes as
            // "00000000" can be parsed again.
            if (v < 0 || v > (month ? 12 : 31))
                return false;
            parsed[4 * entry + k] = static_cast<uint8_t>(v);
        }
    }
    std::memcpy(table, parsed, kHolidayTableSize);
    return true;
}

bool HolidayText(const uint8_t* table, char* out, int& length) {
    if (!digitPairs(table, kHolidayTableSize, out))
        return false;
    length = 0;
    for (int entry = 0; entry < kHolidayEntries; ++entry) {
        const uint8_t* e = table + 4 * entry;
        // Used entries are counted wherever they stand, while the text always has all 192 digits.
        // Entries 0 and 5 in use give 16, which is not where the last one ends.
        if (e[0] | e[1] | e[2] | e[3])
            length += 8;
    }
    return true;
}

void EncodeHolidayZone(const HolidayZone& h, uint8_t* out) {
    PutLe16(out, static_cast<uint32_t>(h.number));
    out[2] = static_cast<uint8_t>(h.startMonth);
    out[3] = static_cast<uint8_t>(h.startDay);
    out[4] = static_cast<uint8_t>(h.endMonth);
    out[5] = static_cast<uint8_t>(h.endDay);
    PutLe16(out + 6, static_cast<uint32_t>(h.zone));
}

bool DecodeHolidayZone(const uint8_t* p, std::size_t length, HolidayZone& out) {
    if (length < kAccessRecordSize)
        return false;
    out.number = GetLe16(p);
    out.startMonth = p[2];
    out.startDay = p[3];
    out.endMonth = p[4];
    out.endDay = p[5];
    out.zone = GetLe16(p + 6);
    return true;
}

void EncodeShortKey(const ShortKey& k, bool wide, uint8_t* out) {
    const std::size_t size = wide ? kWideShortKeySize : kShortKeySize;
    std::memset(out, 0, size);
    out[0] = static_cast<uint8_t>(k.key);
    out[1] = static_cast<uint8_t>(k.function);
    if (k.function != kStateKeyFunction) {
        // The remaining bytes stay zero from the memset above.
        out[2] = 255;
        return;
    }
    out[2] = static_cast<uint8_t>(k.state);
    // The name's first 16 bytes; in the narrow record the times then take
    // its last two.
    PutFieldText(out + 3, kShortKeyNameWidth, k.name);
    // The name field starts at byte 3 and is 26 or 14 bytes wide, hence 29 or 17. Seven 2-byte
    // times follow, which leaves the last byte, 43 or 31, for the auto-switch flag.
    const std::size_t timesAt = wide ? 29 : 17;
    for (int d = 0; d < 7; ++d)
        PutLe16(out + timesAt + 2 * d, k.times[d]);
    out[size - 1] = static_cast<uint8_t>(k.autoSwitch);
}

// There is no length argument, so the caller must supply the full 44 or 32 bytes for `wide`.
void DecodeShortKey(const uint8_t* p, bool wide, ShortKey& out) {
    ShortKey k;
    k.key = p[0];
    k.function = p[1];
    k.state = p[2];
    // The narrow name is read as 14 bytes so that the first switch time is not taken for text.
    GetFieldText(p + 3, wide ? kShortKeyNameWidth : 14, k.name, sizeof k.name);
    const std::size_t timesAt = wide ? 29 : 17;
    for (int d = 0; d < 7; ++d)
        k.times[d] = GetLe16(p + timesAt + 2 * d);
    k.autoSwitch = p[(wide ? kWideShortKeySize : kShortKeySize) - 1];
    out = k;
}

bool ParseSwitchTimes(const char* text, uint16_t* times) {
    uint16_t parsed[7] = {};
    const char* p = text ? text : "";
    for (int d = 0; d < 7; ++d) {
        char* end = nullptr;
        const long hour = std::strtol(p, &end, 10);
        // No number here ends the list, and the days left keep 0. A null or empty text therefore
        // succeeds with all zeros.
        if (end == p)
            break;
        long minute = 0;
        const bool pair = *end == ':';
        if (pair) {
            p = end + 1;
            minute = std::strtol(p, &end, 10);
            if (end == p)
                minute = 0;
        }
        if (hour < 0 || hour > 23 || minute < 0 || minute > 59)
            return false;
        parsed[d] = static_cast<uint16_t>(hour * 100 + minute);
        // Parsing goes on only after a full pair and a semicolon: "8:30;17" gives 830, 1700 and
        // five zeros, and whatever follows the 17 is not read.
        if (!pair || *end != ';')
            break;
        p = end + 1;
    }
    std::memcpy(times, parsed, sizeof parsed);
    return true;
}

void SwitchTimesText(const uint16_t* times, char* out) {
    std::size_t at = 0;
    out[0] = '\0';
    for (int d = 0; d < 7; ++d) {
        // 830 becomes "08:30;". Both remainders stay below 100, so each entry takes 6 characters,
        // and seven of them plus the end byte fill the 43 exactly.
        const int n = std::snprintf(out + at, 43 - at, "%02d:%02d;", times[d] / 100 % 100, times[d] % 100);
        if (n < 0 || at + static_cast<std::size_t>(n) >= 43)
            break;
        at += static_cast<std::size_t>(n);
    }
}

} // namespace tarkoem
