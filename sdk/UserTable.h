#pragma once
// The connection's cached user table and everything answered from it: the
// table read (command 9, or the chunked read of kind 5), the lookups by
// number, PIN2 and user ID through the indexes, the allocation of numbers
// for new users, the cache's upkeep after writes, the staging of user
// changes in batch mode, and the result mapping of deletions.
//
// Layout of the user buffer, whatever the read path: a 32-bit length, then
// the records back to back. The connection's user length counts record
// bytes; nothing past it is ever handed out.

#include <cstddef>
#include <cstdint>

#include "CallFrame.h"
#include "UserRecords.h"

namespace tarkoem {

inline constexpr uint32_t kCommandReadUsers = 9;
inline constexpr uint8_t kDataKindUsers = 5;
inline constexpr uint32_t kMaxUserNumber = 65534;
inline constexpr uint32_t kNoFreeNumber = 65535;
inline constexpr int kResultNumberTooLarge = -10;

// Long user numbers: a PIN width above 5 (0 until Q_GetPINWidth).
inline bool LongUserNumbers(const DeviceConnection& c) { return c.pinWidth > 5; }
bool FirmwareBelow504(const DeviceConnection& c);
// The form of the table for the exports without VKR in their names.
UserForm NumericForm(const DeviceConnection& c);

// Reads the whole table into the user buffer (allocated when absent). 1
// with users, 0 when the terminal has none (2001 without data), -2 when the
// read failed (the buffer is then dropped, so the next need reads again);
// -4 when the buffer cannot be had. Discards the template view.
int ReadUserTable(const CallFrame& f);
// The table, read when absent: 1 present (perhaps empty), else -2 (the read
// failed on the link or its buffer could not be had).
int EnsureUserTable(const CallFrame& f);
// Drops the cached table and its indexes; the next need reads it again.
void DropUserTable(DeviceConnection& c);

// The records of the cached table (null when absent) and their bytes.
inline uint8_t* UserRecords(const DeviceConnection& c) { return c.users.data() ? c.users.data() + 4 : nullptr; }
inline std::size_t UserRecordBytes(const DeviceConnection& c) {
    return c.users.data() && c.userLength > 0 ? static_cast<std::size_t>(c.userLength) : 0;
}

// Searches of the cached table (absent: nothing found). The first record
// wins where several match.
const uint8_t* FindUserByNumber(DeviceConnection& c, UserForm form, uint32_t number);
const uint8_t* FindUserByPin2(DeviceConnection& c, uint32_t pin2); // 28-byte form
// Exact comparison with the 72-byte records' ID text.
const uint8_t* FindUserById(DeviceConnection& c, const char* id);
// 28-byte record whose 4-byte card number and fifth card byte match.
const uint8_t* FindUserByCard(DeviceConnection& c, const uint8_t* card);

// After a write the terminal took: `record` replaces `existing` (a record of
// the table) or, when that is null, is appended. A table with no room left
// is dropped instead (it is read again on the next need).
void StoreUserRecord(DeviceConnection& c, UserForm form, const uint8_t* record, const uint8_t* existing);

// PIN2 of a user number: below "Ver 5.04" the number itself; else the PIN2
// of the record with that number when non-zero, otherwise the number. 1, or
// the table read's failure (pin2 then the number).
int LookupPin2ByNumber(const CallFrame& f, uint32_t number, uint32_t& pin2);
// The same from the cached table alone (absent: the number), for callers
// that read the table themselves when it is absent.
uint32_t CachedPin2ByNumber(DeviceConnection& c, uint32_t number);
// Whether LookupPin2ByNumber would have to read the table first.
inline bool Pin2LookupNeedsTable(const DeviceConnection& c) { return !c.users.data() && !FirmwareBelow504(c); }
// The user number of a PIN2: below "Ver 5.04", or with a PIN width of 5 or
// less and a value below 65535, the value itself. Otherwise the table is
// read (again while any connection asks for re-reads), then the record with
// that PIN2, on long-user-number terminals in batch mode also the batch user
// copy. 1 found; 0 no such user; -2 the table could not be read.
int LookupNumberByPin2(const CallFrame& f, uint32_t pin2, uint32_t& number);
// The number of the 72-byte record whose ID text equals `id`; not found: the
// last allocated number when non-zero and held by no record. 1; 0 none;
// -2 the table could not be read.
int LookupNumberById(const CallFrame& f, const char* id, uint32_t& number);
// A number for a new text-ID user: with an empty table the last allocated
// number plus one; otherwise the first number from 1 up that neither the
// table nor an earlier allocation holds (65535 when none is free). 1; -4 the
// number map cannot be had; -2 the table could not be read.
int AllocateUserNumber(const CallFrame& f, uint32_t& number);

// The batch user copy (28-byte users after a 4-byte prefix).
uint8_t* FindBatchUserByPin2(DeviceConnection& c, uint32_t pin2);
std::size_t BatchUserBytes(const DeviceConnection& c);

// One change staged in batch mode: the kind byte and `record` (when given)
// into the staged user records, and, when given, a new user into the batch
// user copy (its existing copy replaced when `batchCopyExisting` is given),
// a template record into the staged template records and a template into
// the staged template data (after its 16-bit length; the staged template
// record's 32-bit field at `templateOffsetAt` receives where it begins).
// All of it or nothing: -4 when any of it has no room; else 1.
inline constexpr uint8_t kStageDelete = 0, kStageSet = 2;
struct StagedUserChange {
    uint8_t kind = kStageSet;
    const uint8_t* record = nullptr;
    std::size_t recordSize = 0;
    const uint8_t* batchCopy = nullptr;   // 28-byte user for the batch user copy
    uint8_t* batchCopyExisting = nullptr; // its record already in the copy, to overwrite
    const uint8_t* templateRecord = nullptr;
    std::size_t templateSize = 0;
    const uint8_t* templateData = nullptr;
    std::size_t templateDataSize = 0; // at most 65535
    std::size_t templateOffsetAt = 0;
};
int StageUserChange(DeviceConnection& c, const StagedUserChange& change);
// Staged template records: kind, user number (16-bit) or ID text (24
// bytes), finger byte, 32-bit offset in the staged template data (-1 for a
// deletion). Kinds: 0 delete, 1 write, 2 write in a batch begun to
// overwrite.
inline constexpr std::size_t kTemplateDeleteSize = 8, kTextTemplateDeleteSize = 30;
inline constexpr std::size_t kStagedTemplateOffsetAt = 4, kStagedTextTemplateOffsetAt = 26;
void EncodeStagedTemplate(uint8_t kind, uint32_t number, uint8_t finger, uint32_t offset, uint8_t* out);
void EncodeStagedTextTemplate(uint8_t kind, const char* id, uint8_t finger, uint32_t offset, uint8_t* out);
// Deletion of every finger of a user (finger 255).
void EncodeTemplateDelete(uint32_t number, uint8_t* out);
void EncodeTextTemplateDelete(const char* id, uint8_t* out);
// A user's deletion in batch mode: `record` (the user's record, or the
// 4-byte number of a text-ID user) and the deletion of every finger.
int StageUserDelete(DeviceConnection& c, const uint8_t* record, std::size_t recordSize, const uint8_t* templates,
                    std::size_t templatesSize);
int StageTextUserDelete(DeviceConnection& c, const char* id, uint32_t number);

// Result of a deletion: 2000 → 1; 4991 → 0; 2001 with link status 2 → 0;
// anything else -2.
int DeletionResult(const Reply& reply);

} // namespace tarkoem
