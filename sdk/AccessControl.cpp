// Access-control settings and function keys: weekly time zones, access
// groups and their zones, unlock combinations and groups, holidays and
// holiday time zones, the lock, customised attendance states and voices,
// and the function keys that switch the attendance state. Every argument is
// checked before anything is sent.

#include <cstring>
#include <string_view>

#include "AccessRecords.h"
#include "CallFrame.h"
#include "DeviceCodecs.h"
#include "Memory.h"
#include "RecordBytes.h"
#include "tarkoemsdk.h"

using namespace tarkoem;

namespace {

// Reads and writes the access settings of a connected terminal. The exported functions run their
// work through WithDevice or DeviceCommand, which hands them the connection as a CallFrame; they
// check arguments, build a Request, exchange it and turn the Reply into a result code or decoded
// values. The connection decides the layouts: its tft flag those of time zones and zone lists, its
// firmware that of function keys, and its extendedLogFormat whether customised states are
// accepted. Function keys need two steps, because the terminal's whole table is read and compared
// before a key is written.
constexpr uint32_t kCommandGetTimeZone = 27;
constexpr uint32_t kCommandSetTimeZone = 28;
// The group commands serve two pairs of functions with different requests: the access record of
// Q_GetGroupTZ and Q_SetGroupTZ, and the number or zone list of Q_GetGroupTZs and Q_SetGroupTZs.
constexpr uint32_t kCommandGetGroup = 25;
constexpr uint32_t kCommandSetGroup = 26;
// Also shared: Q_GetUnlockGroups and Q_SetUnlockGroups exchange one text for all groups,
// Q_GetlockComb and Q_SetlockComb a record for one combination.
constexpr uint32_t kCommandGetUnlock = 29;
constexpr uint32_t kCommandSetUnlock = 30;
constexpr uint32_t kCommandGetHolidays = 300;
constexpr uint32_t kCommandSetHolidays = 301;
constexpr uint32_t kCommandGetHolidayZone = 91;
constexpr uint32_t kCommandSetHolidayZone = 92;
constexpr uint32_t kCommandUnlock = 31;
constexpr uint32_t kCommandDoorState = 75;
constexpr uint32_t kCommandSetState = 1703;
constexpr uint32_t kCommandSetVoice = 1704;
constexpr uint32_t kCommandEnableState = 1705;
constexpr uint32_t kCommandEnableVoice = 1706;
constexpr uint32_t kCommandDeleteState = 1707;
constexpr uint32_t kCommandDeleteVoice = 1708;
constexpr uint32_t kCommandReadKeys = 86;
constexpr uint32_t kCommandWriteKey = 85;

constexpr int kReplyCapacity = 100;
// One less than the caller's buffer, which keeps room for the terminating zero.
constexpr std::size_t kUnlockTextLimit = Q_UNLOCK_GROUPS_SIZE - 1;
constexpr int kKeyTableCapacity = 5120;
// Width of the name field in the voice request. A name may have 19 characters at most, so that a
// zero always ends it.
constexpr std::size_t kVoiceNameWidth = 20;
// Both limits are themselves valid: states run from 0 to 7 and voices from 0 to 20.
constexpr int kMaxStateIndex = 7, kMaxVoiceIndex = 20;

// Negative values count as out of range: they would travel as large ones.
bool inRange(int value, int low, int high) { return value >= low && value <= high; }

// A reply 2001 of the 8-byte record reads: the terminal does not keep them.
int recordReadResult(const Reply& r) {
    return r.code == kReplyFailed ? kResultNotSupported : kResultFailed;
}

// Asks for a record by sending one of the same shape with only its number filled in. The reply may
// be decoded only after kResultOk, which also promises that a whole record arrived; a shorter
// answer is a failure, not a lack of support.
int readRecord(const CallFrame& f, uint32_t command, const uint8_t* request, Reply& reply) {
    reply = f.exchange(command, Request().bytes(request, kAccessRecordSize), kAccessRecordSize);
    if (!reply.ok())
        return recordReadResult(reply);
    return reply.size() >= kAccessRecordSize ? kResultOk : kResultFailed;
}

// Customised states and voices: the index (and `valid`, the other
// arguments), and for states the extended log format, checked before
// anything is sent.
int customCommand(void* handle, uint32_t command, int index, int maxIndex, bool needsExtendedLog,
                  const Request& request, int capacity, bool valid = true) {
    // Callers build the request before the index is checked, so it may already hold a converted
    // negative index; refusing here keeps it from being sent. The check stands inside the call
    // because the log format is known only from the connection.
    return WithDevice(handle, [&](const CallFrame& f) {
        if (!valid || !inRange(index, 0, maxIndex) || (needsExtendedLog && f.connection().extendedLogFormat == 0))
            return kResultBadArgument;
        return ReplyResult(f.exchange(command, request, capacity));
    });
}

// ----------------------------------------------------------- function keys

bool wideKeys(const DeviceConnection& c) { return !FirmwareBelow(c.firmware, "Ver 6.60"); }

// The terminal's key table: a 4-byte head, then whole records. 1; -4 no
// memory; -2 no answer 2000 or a table that is not whole records.
struct KeyTable {
    // Owned by the table and released with it. Pass the table by reference: a copy would release
    // the same buffer a second time.
    uint8_t* buffer = nullptr;
    // Points into buffer, past both heads, and is valid only as long as the table lives.
    const uint8_t* records = nullptr;
    std::size_t count = 0;
    ~KeyTable() { memoryRelease(buffer); }
};

// Fills a table that the caller owns. The buffer is stored there before anything can fail, so the
// early returns need no release of their own.
int readKeyTable(const CallFrame& f, std::size_t recordSize, KeyTable& table) {
    table.buffer = static_cast<uint8_t*>(memoryAllocate(kKeyTableCapacity));
    if (!table.buffer)
        return kResultWorkBuffer;
    const Reply r = f.readData(kCommandReadKeys, table.buffer, kKeyTableCapacity, 0, Timeout::data(1000));
    if (!r.ok() || r.size() < 4)
        return kResultFailed;
    // The answer begins with a length, which is capped by the bytes that really came, so a length
    // too large cannot lead the scan past them.
    const std::size_t data = std::min<std::size_t>(GetLe32(table.buffer), r.size() - 4);
    // The first test also guards the subtraction, which would wrap around for fewer than 4 bytes.
    // Exactly 4 is a valid table without keys: the remainder is 0 and so is the count.
    if (data < 4 || (data - 4) % recordSize != 0)
        return kResultFailed;
    // Skips the 4 bytes of length and the 4-byte head of the table. A length of 4 + 3 x recordSize
    // gives a count of 3.
    table.records = table.buffer + 8;
    table.count = (data - 4) / recordSize;
    return kResultOk;
}

// Whether `key` may join the table: functions 2 and 3 once; a state key's
// code once (below "Ver 6.60" among all keys, from it among state keys);
// two auto-switching state keys never at the same time of the same day.
bool conflicts(const ShortKey& key, const KeyTable& table, bool wide) {
    // The stride must match the form the table was read in; with the other size the records would
    // be cut at the wrong places.
    const std::size_t size = wide ? kWideShortKeySize : kShortKeySize;
    for (std::size_t i = 0; i < table.count; ++i) {
        ShortKey other;
        DecodeShortKey(table.records + i * size, wide, other);
        // The key's own old record is about to be replaced, so it cannot stand in its way. Without
        // this, writing a key again unchanged would be refused.
        if (other.key == key.key)
            continue;
        // The two functions do not exclude each other: a key with function 2 clashes only with
        // another 2, and its state and times are not compared.
        if (key.function == 2 || key.function == 3) {
            if (other.function == key.function)
                return true;
            continue;
        }
        if (key.function != kStateKeyFunction)
            continue;
        // In the narrow form the state of a key with any function blocks the code; in the wide
        // form a match with a key that is not a state key is let through.
        if (other.state == key.state && (!wide || other.function == kStateKeyFunction))
            return true;
        // Both keys must switch by themselves. A time of 0 is left out of the comparison, so two
        // keys with 0 on the same day do not clash, while two with the same other value on one day
        // do.
        if (other.function == kStateKeyFunction && key.autoSwitch && other.autoSwitch)
            for (int d = 0; d < 7; ++d)
                if (key.times[d] != 0 && key.times[d] == other.times[d])
                    return true;
    }
    return false;
}

} // namespace

// ------------------------------------------------------------ time zones

int Q_GetTZInfo(void* handle, int number, char* text) {
    return WithDevice(handle, [=](const CallFrame& f) {
        if (!text)
            return kResultBadArgument;
        const Reply r = f.exchange(kCommandGetTimeZone, Request().u32(static_cast<uint32_t>(number)), kReplyCapacity);
        // The offset enters the length check as well: a TFT answer needs two bytes more before its
        // fields may be read.
        const std::size_t from = f.connection().tft ? 2 : 0; // TFT terminals put the number first
        if (!r.ok() || r.size() < from + kTimeZoneFields)
            return kResultFailed;
        return TimeZoneText(r.data() + from, text) ? kResultOk : kResultFailed;
    });
}

int Q_SetTZInfo(void* handle, int number, const char* text) {
    return WithDevice(handle, [=](const CallFrame& f) {
        uint8_t fields[kTimeZoneFields];
        // The text is turned into fields completely before a request exists, so one that cannot be
        // parsed never reaches the terminal, not even in part.
        if (!ParseTimeZoneText(text, fields))
            return kResultBadArgument;
        uint8_t request[kTimeZoneRequestSize];
        EncodeTimeZoneRequest(static_cast<uint32_t>(number), fields, request);
        return ReplyResult(f.exchange(kCommandSetTimeZone, Request().bytes(request, sizeof request), 0));
    });
}

// ------------------------------------------------ unlock groups, combinations

int Q_GetUnlockGroups(void* handle, char* text) {
    return WithDevice(handle, [=](const CallFrame& f) {
        if (!text)
            return kResultBadArgument;
        // Cleared before the exchange, so the caller finds an empty text and not an old one when
        // the terminal refuses.
        text[0] = '\0';
        const Reply r = f.exchange(kCommandGetUnlock, Request(), static_cast<int>(kUnlockTextLimit));
        if (!r.ok())
            return kResultFailed;
        GetFieldText(r.data(), r.size(), text, Q_UNLOCK_GROUPS_SIZE);
        return kResultOk;
    });
}

int Q_SetUnlockGroups(void* handle, const char* text) {
    return WithDevice(handle, [=](const CallFrame& f) {
        if (!text)
            return kResultBadArgument;
        // Looks one character past the limit and no further. A text of exactly kUnlockTextLimit
        // characters passes; a longer one gives kUnlockTextLimit + 1 and is refused, not cut.
        const std::size_t n = strnlen(text, kUnlockTextLimit + 1);
        if (n > kUnlockTextLimit)
            return kResultBadArgument;
        return ReplyResult(f.exchange(kCommandSetUnlock, Request().text(std::string_view(text, n), false), 0));
    });
}

int Q_GetlockComb(void* handle, int number, int* groups) {
    return WithDevice(handle, [=](const CallFrame& f) {
        if (!groups || !inRange(number, 0, 10))
            return kResultBadArgument;
        // The read request has the same form as a written record, so the encoder is reused with
        // five zeros in place of the groups.
        const int none[5] = {};
        uint8_t request[kAccessRecordSize];
        EncodeLockCombination(number, none, request);
        Reply r;
        // Not supported and failed are passed on as they are, and groups is left untouched in both
        // cases.
        const int read = readRecord(f, kCommandGetUnlock, request, r);
        if (read != kResultOk)
            return read;
        DecodeLockCombination(r.data(), r.size(), groups);
        return kResultOk;
    });
}

int Q_SetlockComb(void* handle, int number, const int* groups) {
    return WithDevice(handle, [=](const CallFrame& f) {
        if (!groups || !inRange(number, 0, 10))
            return kResultBadArgument;
        // All five places are checked before the record is encoded, so a single value such as 100
        // or -1 refuses the whole combination.
        for (int k = 0; k < 5; ++k)
            if (!inRange(groups[k], 0, 99))
                return kResultBadArgument;
        uint8_t record[kAccessRecordSize];
        EncodeLockCombination(number, groups, record);
        return ReplyResult(f.exchange(kCommandSetUnlock, Request().bytes(record, sizeof record), 0));
    });
}

// ------------------------------------------------------------------ groups

int Q_GetGroupTZ(void* handle, int group, int* zone1, int* zone2, int* zone3, int* holidayValid, int* verifyStyle) {
    return WithDevice(handle, [=](const CallFrame& f) {
        // Group 0 can be read but not written: Q_SetGroupTZ begins at 1.
        if (!inRange(group, 0, 99) || !zone1 || !zone2 || !zone3 || !holidayValid || !verifyStyle)
            return kResultBadArgument;
        GroupRecord g;
        g.group = group;
        uint8_t request[kAccessRecordSize];
        EncodeGroupRecord(g, request);
        Reply r;
        const int read = readRecord(f, kCommandGetGroup, request, r);
        if (read != kResultOk)
            return read;
        // Decoded into the same record that made the request, and only now copied out, so a failed
        // read changes none of the caller's values.
        DecodeGroupRecord(r.data(), r.size(), g);
        *zone1 = g.zones[0];
        *zone2 = g.zones[1];
        *zone3 = g.zones[2];
        *holidayValid = g.holidayValid;
        *verifyStyle = g.verifyStyle;
        return kResultOk;
    });
}

int Q_SetGroupTZ(void* handle, int group, int zone1, int zone2, int zone3, int holidayValid, int verifyStyle) {
    return WithDevice(handle, [=](const CallFrame& f) {
        if (!inRange(group, 1, 99) || !inRange(zone1, 0, 50) || !inRange(zone2, 0, 50) || !inRange(zone3, 0, 50))
            return kResultBadArgument;
        // Filled by position, so the order here has to follow the order of the fields in
        // GroupRecord.
        const GroupRecord g{group, {zone1, zone2, zone3}, holidayValid, verifyStyle};
        uint8_t record[kAccessRecordSize];
        EncodeGroupRecord(g, record);
        return ReplyResult(f.exchange(kCommandSetGroup, Request().bytes(record, sizeof record), 0));
    });
}

int Q_GetGroupTZs(void* handle, int group, int* zones) {
    return WithDevice(handle, [=](const CallFrame& f) {
        if (!zones)
            return kResultBadArgument;
        const Reply r = f.exchange(kCommandGetGroup, Request().u32(static_cast<uint32_t>(group)), kReplyCapacity);
        ZoneList list;
        // The reply has two layouts, and the tft flag chooses how it is decoded. Q_SetGroupTZs
        // passes the same flag to its encoder, so the two functions must stay in step.
        if (!r.ok() || !DecodeZoneListReply(r.data(), r.size(), f.connection().tft != 0, list))
            return kResultFailed;
        for (int k = 0; k < 3; ++k)
            zones[k] = list.zones[k];
        return kResultOk;
    });
}

int Q_SetGroupTZs(void* handle, int group, const int* zones) {
    return WithDevice(handle, [=](const CallFrame& f) {
        Request request;
        // A null zones pointer is a valid call here, unlike in Q_SetlockComb: the request then
        // carries the group number alone.
        if (zones) {
            uint8_t list[kZoneListRequestSize];
            EncodeZoneListRequest(static_cast<uint32_t>(group), zones, f.connection().tft != 0, list);
            request.bytes(list, sizeof list);
        } else {
            request.u32(static_cast<uint32_t>(group));
        }
        return ReplyResult(f.exchange(kCommandSetGroup, request, kReplyCapacity));
    });
}

// ---------------------------------------------------------------- holidays

int Q_GetHoliday(void* handle, char* text, int* length) {
    return WithDevice(handle, [=](const CallFrame& f) {
        if (!text || !length)
            return kResultBadArgument;
        const Reply r = f.exchange(kCommandGetHolidays, Request().u32(kHolidayTableTag), 210);
        // HolidayText is given no length, so the size of the table has to be proved before the
        // call.
        if (!r.ok() || r.size() < kHolidayTableSize)
            return kResultFailed;
        // The count goes through a local, so *length changes only when the whole table could be
        // turned into text.
        int filled = 0;
        if (!HolidayText(r.data(), text, filled))
            return kResultFailed;
        *length = filled;
        return kResultOk;
    });
}

int Q_SetHoliday(void* handle, const char* text) {
    return WithDevice(handle, [=](const CallFrame& f) {
        uint8_t table[kHolidayTableSize];
        if (!ParseHolidayText(text, table))
            return kResultBadArgument;
        // The table travels behind the same tag that Q_GetHoliday sends to ask for it.
        return ReplyResult(
            f.exchange(kCommandSetHolidays, Request().u32(kHolidayTableTag).bytes(table, sizeof table), 0));
    });
}

int Q_GetHolidayTZ(void* handle, int number, int* startMonth, int* startDay, int* endMonth, int* endDay, int* zone) {
    return WithDevice(handle, [=](const CallFrame& f) {
        if (!inRange(number, 1, 24) || !startMonth || !startDay || !endMonth || !endDay || !zone)
            return kResultBadArgument;
        // Only the number is set for the request; the remaining fields are filled by decoding the
        // answer into the same object.
        HolidayZone h;
        h.number = number;
        uint8_t request[kAccessRecordSize];
        EncodeHolidayZone(h, request);
        Reply r;
        const int read = readRecord(f, kCommandGetHolidayZone, request, r);
        if (read != kResultOk)
            return read;
        DecodeHolidayZone(r.data(), r.size(), h);
        *startMonth = h.startMonth;
        *startDay = h.startDay;
        *endMonth = h.endMonth;
        *endDay = h.endDay;
        *zone = h.zone;
        return kResultOk;
    });
}

int Q_SetHolidayTZ(void* handle, int number, int startMonth, int startDay, int endMonth, int endDay, int zone) {
    return WithDevice(handle, [=](const CallFrame& f) {
        // Each field is checked by itself, and 0 is accepted for months and days but not for the
        // number, which runs from 1 to 24.
        if (!inRange(number, 1, 24) || !inRange(startMonth, 0, 12) || !inRange(endMonth, 0, 12) ||
            !inRange(startDay, 0, 31) || !inRange(endDay, 0, 31))
            return kResultBadArgument;
        // Filled by position like the group record: number, start, end, zone.
        const HolidayZone h{number, startMonth, startDay, endMonth, endDay, zone};
        uint8_t record[kAccessRecordSize];
        EncodeHolidayZone(h, record);
        return ReplyResult(f.exchange(kCommandSetHolidayZone, Request().bytes(record, sizeof record), 0));
    });
}

// -------------------------------------------------------------- the door

int Q_Unlock(void* handle, int delay) {
    // The delay is sent as the caller gives it, without converting any unit.
    return DeviceCommand(handle, kCommandUnlock, Request().u32(static_cast<uint32_t>(delay)), 0);
}

int Q_GetDoorState(void* handle, int* state) {
    return WithDevice(handle, [=](const CallFrame& f) {
        if (!state)
            return kResultBadArgument;
        const Reply r = f.exchange(kCommandDoorState, Request(), 1);
        uint8_t value = 0;
        // An accepted answer without a data byte counts as a failure, and *state then keeps its
        // old value.
        if (!r.ok() || !r.u8(0, value))
            return kResultFailed;
        *state = value;
        return kResultOk;
    });
}

// ------------------------------------------- customised states and voices

int Q_SetCustomizeAttState(void* handle, int index, int state) {
    // Index, state and a fixed 1, two bytes each. The range of the state is passed on as `valid`,
    // because customCommand itself checks only the index.
    const Request request = Request().u16(static_cast<uint32_t>(index)).u16(static_cast<uint32_t>(state)).u16(1);
    return customCommand(handle, kCommandSetState, index, kMaxStateIndex, true, request, 6, inRange(state, 0, 127));
}

int Q_EnableCustomizeAttState(void* handle, int index, int flag) {
    // Any flag other than 0 is sent as 1. Q_EnableCustomizeVoice differs: it hands its flag on
    // without this step.
    const Request request = Request().u16(static_cast<uint32_t>(index)).u8(flag ? 1 : 0).u8(0).u16(0);
    return customCommand(handle, kCommandEnableState, index, kMaxStateIndex, true, request, 6);
}

int Q_DelCustomizeAttState(void* handle, int index) {
    // Deleting takes the index as four bytes, where setting and enabling take two.
    return customCommand(handle, kCommandDeleteState, index, kMaxStateIndex, true,
                         Request().u32(static_cast<uint32_t>(index)), 4);
}

int Q_SetCustomizeVoice(void* handle, int index, const char* name) {
    return WithDevice(handle, [=](const CallFrame& f) {
        if (!inRange(index, 0, kMaxVoiceIndex) || !name)
            return kResultBadArgument;
        // Reads at most 20 characters. A name that long or longer comes out as 20 and is refused
        // below, while one of 19 still leaves a zero at the end of the field.
        const std::string_view file(name, strnlen(name, kVoiceNameWidth));
        // Accepts a bare file name only: a backslash would make it a path, and "beep.wav" may not
        // be replaced through this call.
        if (file.empty() || file.size() >= kVoiceNameWidth || file.find('\\') != std::string_view::npos ||
            file == "beep.wav")
            return kResultBadArgument;
        uint8_t field[kVoiceNameWidth] = {};
        std::memcpy(field, file.data(), file.size());
        // The parts add up to 2 + 4 + 4 + 20 + 1 + 1 = 32 bytes. The name field was zeroed first,
        // so what follows a short name is zeros and not leftover memory.
        const Request request =
            Request().u16(static_cast<uint32_t>(index)).u32(0).u32(0).bytes(field, sizeof field).u8(1).u8(0);
        return ReplyResult(f.exchange(kCommandSetVoice, request, 32));
    });
}

int Q_EnableCustomizeVoice(void* handle, int index, int flag) {
    const Request request = Request().u16(static_cast<uint32_t>(index)).u8(static_cast<uint32_t>(flag)).u8(0).u16(0);
    return customCommand(handle, kCommandEnableVoice, index, kMaxVoiceIndex, false, request, 6);
}

int Q_DelCustomizeVoice(void* handle, int index) {
    // Voices do not depend on the extended log format, so false is passed here and in
    // Q_EnableCustomizeVoice.
    return customCommand(handle, kCommandDeleteVoice, index, kMaxVoiceIndex, false,
                         Request().u32(static_cast<uint32_t>(index)), 4);
}

// ----------------------------------------------------------- function keys

int Q_VKR_SetShortKey(void* handle, int key, int function, int state, const char* name, int autoSwitch,
                      const char* times) {
    // Builds the key, brings it into the terminal's form, reads the present table and writes only
    // if no other key conflicts. A conflict returns kResultBadArgument, the same as times that
    // cannot be parsed.
    return WithDevice(handle, [=](const CallFrame& f) {
        const bool wide = wideKeys(f.connection());
        ShortKey k;
        k.key = key;
        k.function = function;
        // State, name and times belong to state keys alone. For other functions these arguments
        // are ignored, so even times that would not parse do no harm.
        if (function == kStateKeyFunction) {
            if (!ParseSwitchTimes(times, k.times))
                return kResultBadArgument;
            k.state = state;
            if (name) {
                // A name longer than the field is cut to its width, not refused; a null name
                // leaves the field as ShortKey starts it.
                const std::size_t n = strnlen(name, kShortKeyNameWidth);
                std::memcpy(k.name, name, n);
            }
            k.autoSwitch = autoSwitch;
        }
        // Sized for the wide form, which serves both; only the part the terminal's form needs is
        // sent.
        uint8_t record[kWideShortKeySize];
        EncodeShortKey(k, wide, record);
        DecodeShortKey(record, wide, k); // compare keys as the terminal will hold them
        KeyTable table;
        const int read = readKeyTable(f, wide ? kWideShortKeySize : kShortKeySize, table);
        if (read != kResultOk)
            return read;
        if (conflicts(k, table, wide))
            return kResultBadArgument;
        const std::size_t size = wide ? kWideShortKeySize : kShortKeySize;
        return ReplyResult(f.exchange(kCommandWriteKey, Request().bytes(record, size), static_cast<int>(size)));
    });
}

int Q_VKR_GetShortKey(void* handle, int key, int* function, int* state, char* name, int* autoSwitch, char* times) {
    return WithDevice(handle, [=](const CallFrame& f) {
        if (!function || !state || !name || !autoSwitch || !times)
            return kResultBadArgument;
        const bool wide = wideKeys(f.connection());
        const std::size_t size = wide ? kWideShortKeySize : kShortKeySize;
        KeyTable table;
        const int read = readKeyTable(f, size, table);
        if (read != kResultOk)
            return read;
        // The terminal is asked for its whole table, so one key is found by going through the
        // records; the first with this number is returned.
        for (std::size_t i = 0; i < table.count; ++i) {
            ShortKey k;
            DecodeShortKey(table.records + i * size, wide, k);
            if (k.key != key)
                continue;
            *function = k.function;
            if (k.function == kStateKeyFunction) {
                *state = k.state;
                // Copies the whole field whatever the length of the name, so the caller's buffer
                // must hold at least sizeof k.name bytes.
                std::memcpy(name, k.name, sizeof k.name);
                *autoSwitch = k.autoSwitch;
                SwitchTimesText(k.times, times);
            } else {
                *state = 0;
                // Keys without a state clear these outputs, so a caller who reuses his buffers
                // does not take the previous key's name and times for this one's.
                name[0] = '\0';
                *autoSwitch = 0;
                times[0] = '\0';
            }
            return kResultOk;
        }
        // The table was read but holds no such key. This differs from a failed read, and the
        // outputs are untouched.
        return kResultNone;
    });
}
