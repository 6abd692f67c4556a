// Users and credentials: the cached user table handed out record by record
// and queried without asking the terminal, user writes and deletes (staged
// in batch mode), groups, user zones, extended information, short messages,
// user data, work codes, enrolment and verification.

#include <algorithm>
#include <bitset>
#include <cstdlib>
#include <cstring>
#include <string>

#include "AccessRecords.h"
#include "CallFrame.h"
#include "DeviceCodecs.h"
#include "RecordBytes.h"
#include "UserTable.h"
#include "tarkoemsdk.h"

using namespace tarkoem;

namespace {

constexpr uint32_t kCommandSetUser = 8;
constexpr uint32_t kCommandDeleteUser = 18;
constexpr uint32_t kCommandGetGroup = 21;
constexpr uint32_t kCommandSetGroup = 22;
constexpr uint32_t kCommandGetUserZones = 23;
constexpr uint32_t kCommandSetUserZones = 24;
constexpr uint32_t kCommandSetUserInfoEx = 79;
constexpr uint32_t kCommandGetUserInfoEx = 80;
constexpr uint32_t kCommandDeleteUserInfoEx = 81;
constexpr uint32_t kCommandSetSms = 70;
constexpr uint32_t kCommandGetSms = 71;
constexpr uint32_t kCommandDeleteSms = 72;
constexpr uint32_t kCommandSetUserData = 73;
constexpr uint32_t kCommandDeleteUserData = 74;
// Commands 82 to 84 carry the numeric work-code exports as well as the VKR ones that send the code
// as text; the request layouts differ, so a change to one of these numbers moves both families.
constexpr uint32_t kCommandSetWorkCode = 82;
constexpr uint32_t kCommandGetWorkCode = 83;
constexpr uint32_t kCommandDeleteWorkCode = 84;
constexpr uint32_t kCommandClear = 14;
// Sent with a user number and finger byte to verify one user, and with an empty request to
// identify whoever is presented.
constexpr uint32_t kCommandVerify = 60;
constexpr uint32_t kCommandEnroll = 61;
constexpr uint32_t kCommandCancelOperation = 62;
constexpr uint32_t kCommandQueryState = 64;

// Data kinds of command 14.
constexpr uint8_t kClearSms = 6, kClearUserData = 7, kClearWorkCodes = 9, kClearTextWorkCodes = 17;

constexpr int kZoneReplyCapacity = 100;

// The sign is tested before the cast, since -1 would otherwise turn into 4294967295. Zero passes,
// so callers that give 0 a meaning of its own must deal with it themselves. 65535 is refused
// because it equals kNoFreeNumber.
bool validUserNumber(int number) { return number >= 0 && static_cast<uint32_t>(number) <= kMaxUserNumber; }
// Range check for values that go into 16-bit request fields without being user numbers, such as
// message numbers and numeric work codes; unlike validUserNumber it accepts 65535.
bool fitsSixteenBits(int value) { return value >= 0 && value <= 0xFFFF; }

// Writes at most room - 1 characters and a terminator; a null text gives an empty string. With
// room 8, "ABCDEFGHIJ" leaves "ABCDEFG". The room must be at least 1, because room - 1 is unsigned
// and would wrap. Bytes after the terminator keep what they held.
void copyText(char* out, std::size_t room, const char* text) {
    const std::size_t n = text ? strnlen(text, room - 1) : 0;
    // Skipped for a length of zero, because the text may then be null and memcpy must not be given
    // a null pointer.
    if (n)
        std::memcpy(out, text, n);
    out[n] = '\0';
}

// Makes an out parameter optional: a null pointer is passed over. T is deduced from both
// arguments, so pointer and value must agree in type exactly, which is why callers cast unsigned
// fields to int first.
template <class T> void put(T* out, T value) {
    if (out)
        *out = value;
}

// Enrolment and verification: 1 on 2000; a refusal (link status 1) is -4,
// the library's meaning of that status; other statuses pass back.
int enrolResult(const Reply& r) {
    if (r.ok())
        return kResultOk;
    if (r.linkStatus == kLinkRefused)
        return kResultWorkBuffer;
    // Status 1 has been taken above, so a positive status passed back here cannot be mistaken for
    // kResultOk, which is 1. Callers must therefore compare with kResultOk and not merely test for
    // a positive result. Zero and negative statuses fold into kResultFailed.
    return r.linkStatus > 0 ? r.linkStatus : kResultFailed;
}

// The kind byte alone selects what command 14 erases; the four clear exports here differ in
// nothing else.
int clearKind(void* handle, uint8_t kind) {
    return DeviceCommand(handle, kCommandClear, Request().u8(kind), 0, Timeout::command(3000));
}

// The user number of a group, zone or extended-information call: on TFT
// terminals the record whose ID is the user as decimal text, otherwise the
// user of that PIN2. 1, 0 (no such user) or the table read's failure.
int numberOfUser(const CallFrame& f, int user, uint32_t& number) {
    // The comparison is on exact text, so user 42 finds the ID "42" but not "042". The temporary
    // string lives until the call returns, which keeps the pointer from c_str valid for the whole
    // lookup.
    if (f.connection().tft)
        return LookupNumberById(f, std::to_string(user).c_str(), number);
    return LookupNumberByPin2(f, static_cast<uint32_t>(user), number);
}

// The number of a call that takes a number, or for 0 the user of a PIN2.
int numberOrPin2(const CallFrame& f, int number, int pin2, uint32_t& out) {
    // Zero has to be caught before the range check, because validUserNumber accepts it and the
    // call would go on with user number 0 instead of looking up the PIN2.
    if (number == 0)
        return LookupNumberByPin2(f, static_cast<uint32_t>(pin2), out);
    if (!validUserNumber(number))
        return kResultNumberTooLarge;
    out = static_cast<uint32_t>(number);
    return kResultOk;
}

// Extended information: on TFT terminals by ID text (the number, or the PIN2
// when the number is not above 0), otherwise as numberOrPin2.
int numberOfExtendedUser(const CallFrame& f, int number, int pin2, uint32_t& out) {
    // Number 5 searches for the ID "5" whatever the PIN2; number 0 with PIN2 77 searches for "77".
    if (f.connection().tft)
        return LookupNumberById(f, std::to_string(number > 0 ? number : pin2).c_str(), out);
    return numberOrPin2(f, number, pin2, out);
}

// The number of a text-ID user from the table alone (no allocated number).
int numberOfIdInTable(const CallFrame& f, const char* id, uint32_t& number) {
    // Checked before the table is needed, so a null ID costs no exchange with the terminal.
    if (!id)
        return kResultBadArgument;
    const int r = EnsureUserTable(f);
    if (r != kResultOk)
        return r;
    // The result points into the cached user buffer, so the number is copied out at once and the
    // pointer is not kept beyond this call.
    const uint8_t* record = FindUserById(f.connection(), id);
    if (!record)
        return kResultNone;
    number = UserNumberAt(record);
    return kResultOk;
}

// Outs of a 16- or 28-byte user.
void handOut(const DeviceConnection& c, const UserFields& u, UserForm form, int* number, char* name,
             int* privilege, int* enabled, char* password, unsigned char* card, int* pin2, int* group,
             int* zones) {
    // The same flag steers PrivilegeToByte when a user is written, so a privilege read here and
    // written back is translated under one convention as long as the flag does not change in
    // between.
    const bool raw = c.rawPrivileges != 0;
    put(number, static_cast<int>(u.number));
    if (name)
        copyText(name, Q_USER_NAME_SIZE, u.name);
    put(privilege, PrivilegeFromByte(u.privilegeByte, raw));
    put(enabled, EnabledFromByte(u.privilegeByte));
    if (password)
        copyText(password, Q_USER_PASSWORD_SIZE, u.password);
    // The old record has no card, PIN2, group or zones, so fixed values go out: a zeroed card,
    // PIN2 0, group 1 and -1 in zones[0]. The other zone entries are not written and keep the
    // caller's contents.
    if (form == UserForm::Old) {
        if (card)
            std::memset(card, 0, kCardBytes);
        put(pin2, 0);
        put(group, 1);
        if (zones)
            zones[0] = -1;
        return;
    }
    // Copies raw bytes, so the caller's card array must hold kCardBytes; the text-ID exports hand
    // the card out as one integer instead.
    if (card)
        std::memcpy(card, u.card, kCardBytes);
    put(pin2, static_cast<int>(u.pin2));
    put(group, static_cast<int>(u.group));
    if (zones)
        UnpackZones(u.zoneNibble, u.zoneWord, zones);
}

// Outs of a 72-byte user; the ID is cut to the PIN width.
void handOutText(const DeviceConnection& c, const UserFields& u, int* number, char* id, char* name,
                 int* privilege, int* enabled, char* password, int* card, int* group, int* zones) {
    put(number, static_cast<int>(u.number));
    if (id) {
        // The shortest of three limits wins: the text in its field (which may fill it without a
        // terminator), the PIN width, and the caller's buffer less one for the terminator. With
        // width 9, "1234567890" comes out as "123456789". While the width is still 0 the ID comes
        // out empty, so Q_GetPINWidth has to be called before IDs are read.
        const std::size_t width = c.pinWidth > 0 ? static_cast<std::size_t>(c.pinWidth) : 0;
        const std::size_t n = std::min({strnlen(u.id, kUserIdWidth), width, std::size_t{Q_USER_ID_SIZE - 1}});
        std::memcpy(id, u.id, n);
        id[n] = '\0';
    }
    if (name)
        copyText(name, Q_VKR_USER_NAME_SIZE, u.name);
    put(privilege, PrivilegeFromByte(u.privilegeByte, c.rawPrivileges != 0));
    put(enabled, EnabledFromByte(u.privilegeByte));
    if (password)
        copyText(password, Q_VKR_PASSWORD_SIZE, u.password);
    // The first four card bytes form one little-endian number. Values from 2147483648 up appear
    // negative as int; VKR_Q_SetUserInfo casts back to unsigned, so the bits survive a round trip.
    put(card, static_cast<int>(GetLe32(u.card)));
    put(group, static_cast<int>(u.group));
    // The caller's array needs four entries. This form stores four separate 16-bit zones, so no
    // unpacking is involved.
    if (zones)
        for (int k = 0; k < 4; ++k)
            zones[k] = u.zoneWords[k];
}

// A number for a new 28-byte user: the PIN2 itself when it is a free user
// number, else the first free number (65535 when none is).
uint32_t newUserNumber(const DeviceConnection& c, uint32_t pin2) {
    // The map takes 8 KB, so it is kept off the stack, and one per thread needs no lock. It
    // survives between calls and must be reset first, or numbers seen on an earlier call, perhaps
    // for another connection, would still count as taken. Its 65536 bits give every 16-bit number
    // a place.
    static thread_local std::bitset<65536> used;
    used.reset();
    const std::size_t size = RecordSize(UserForm::Numeric);
    const uint8_t* records = UserRecords(c);
    // Counts whole records only: 60 bytes hold two 28-byte records, and the last 4 bytes are
    // ignored. With no table the byte count is 0, so the null records pointer is never used.
    for (std::size_t at = 0; at + size <= UserRecordBytes(c); at += size)
        used.set(UserNumberAt(records + at));
    // New users staged in a batch are in this copy and not yet in the table. Without this pass two
    // new users of the same batch could be given the same number. The offset of 4 skips the copy's
    // prefix.
    for (std::size_t at = 0; at + size <= BatchUserBytes(c); at += size)
        used.set(UserNumberAt(c.batchUsers.data() + 4 + at));
    // PIN2 1234 becomes user number 1234 when that is free. PIN2 0, a PIN2 such as 100000 that is
    // no valid number, or one already taken falls through to the search: with 1, 2 and 4 in use,
    // the result is 3.
    if (pin2 >= 1 && pin2 <= kMaxUserNumber && !used.test(pin2))
        return pin2;
    for (uint32_t n = 1; n <= kMaxUserNumber; ++n)
        if (!used.test(n))
            return n;
    // Lies just above kMaxUserNumber, so the caller's range test recognises it without a separate
    // flag.
    return kNoFreeNumber;
}

// Writes a user in the old form. Q_SetUserInfo comes here before it looks at batch mode, so such a
// write goes to the terminal at once and is not staged.
int setOldUser(const CallFrame& f, const UserFields& u, int enabled) {
    uint8_t request[kOldUserWriteSize];
    EncodeOldUserWrite(u, enabled, request);
    const Reply r = f.exchange(kCommandSetUser, Request().bytes(request, sizeof request), 0, Timeout::commandTimes(4));
    if (!r.ok())
        return kResultFailed;
    // The cache is dropped rather than patched, so the next query reads the table again. This
    // happens only after the terminal took the write; a refused one leaves the cache as it was.
    DropUserTable(f.connection());
    return kResultOk;
}

} // namespace

// ---------------------------------------------------------------- reading

int Q_ReadUserInfo(void* handle) {
    // Uses ReadUserTable and not EnsureUserTable, so an existing cache is refreshed; the other
    // calls here are content with the table already held. A terminal without users shows up as 0,
    // not as a failure.
    return WithDevice(handle, [](const CallFrame& f) { return ReadUserTable(f); });
}

// Hands out one record per call and moves the connection's cursor on. The cursor counts from the
// start of the buffer, so the first record is at 4. Two 28-byte users end at 60: the calls read at
// 4 and 32, and the third finds 60 + 28 past the end and returns kResultNone. VKR_Q_GetUserInfo
// moves the same cursor, so the two must not be mixed in one pass.
int Q_GetUserInfo(void* handle, int* number, char* name, int* privilege, int* enabled, char* password,
                  unsigned char* card, int* pin2, int* group, int* zones) {
    return WithDevice(handle, [=](const CallFrame& f) {
        DeviceConnection& c = f.connection();
        if (EnsureUserTable(f) != kResultOk)
            return kResultFailed;
        const UserForm form = NumericForm(c);
        const std::size_t size = RecordSize(form);
        const std::size_t end = 4 + UserRecordBytes(c);
        // The lower bound is tested before the cast, which would turn a negative cursor into a
        // huge offset. It also keeps the length prefix from being read as a record.
        if (c.userCursor < 4 || static_cast<std::size_t>(c.userCursor) + size > end)
            return kResultNone;
        UserFields u;
        DecodeUser(c.users.data() + c.userCursor, size, form, u);
        c.userCursor += static_cast<int32_t>(size);
        handOut(c, u, form, number, name, privilege, enabled, password, card, pin2, group, zones);
        return kResultOk;
    });
}

int VKR_Q_GetUserInfo(void* handle, int* number, char* id, char* name, int* privilege, int* enabled,
                      char* password, int* card, int* group, int* zones) {
    return WithDevice(handle, [=](const CallFrame& f) {
        DeviceConnection& c = f.connection();
        if (EnsureUserTable(f) != kResultOk)
            return kResultFailed;
        const std::size_t size = RecordSize(UserForm::TextId);
        const std::size_t end = 4 + UserRecordBytes(c);
        while (c.userCursor >= 4 && static_cast<std::size_t>(c.userCursor) + size <= end) {
            const uint8_t* record = c.users.data() + c.userCursor;
            // Advanced before the record is judged, so skipping one still makes progress;
            // otherwise the continue below would loop on the same record forever.
            c.userCursor += static_cast<int32_t>(size);
            // Records with user number 0 are passed over and never reach the caller, so one call
            // may consume several records.
            if (UserNumberAt(record) == 0)
                continue;
            UserFields u;
            DecodeUser(record, size, UserForm::TextId, u);
            handOutText(c, u, number, id, name, privilege, enabled, password, card, group, zones);
            return kResultOk;
        }
        return kResultNone;
    });
}

int Q_QueryUserInfo(void* handle, int number, char* name, int* privilege, int* enabled, char* password,
                    unsigned char* card, int* pin2, int* group, int* zones) {
    return WithDevice(handle, [=](const CallFrame& f) {
        DeviceConnection& c = f.connection();
        // With number 0 the PIN2 pointer is an input, the search key, so it may not be null; with
        // any other number it is just an optional output.
        if (number == 0 && !pin2)
            return kResultBadArgument;
        if (EnsureUserTable(f) != kResultOk)
            return kResultFailed;
        const UserForm form = NumericForm(c);
        const uint8_t* record = nullptr;
        // On a table in the old form number 0 matches neither branch, since those records have no
        // PIN2 to search by, and the call ends with kResultNone.
        if (number != 0)
            record = FindUserByNumber(c, form, static_cast<uint32_t>(number));
        else if (form == UserForm::Numeric)
            record = FindUserByPin2(c, static_cast<uint32_t>(*pin2));
        if (!record)
            return kResultNone;
        UserFields u;
        DecodeUser(record, RecordSize(form), form, u);
        // The number is not handed out, even when the user was found by PIN2; Q_QueryUserByPIN2
        // returns it. For a 28-byte record the caller's PIN2 is overwritten with the stored one.
        handOut(c, u, form, nullptr, name, privilege, enabled, password, card, pin2, group, zones);
        return kResultOk;
    });
}

int VKR_Q_QueryUserInfo(void* handle, const char* id, char* name, int* privilege, int* enabled, char* password,
                        int* card, int* group, int* zones, int* number) {
    return WithDevice(handle, [=](const CallFrame& f) {
        if (!id)
            return kResultBadArgument;
        if (EnsureUserTable(f) != kResultOk)
            return kResultFailed;
        const uint8_t* record = FindUserById(f.connection(), id);
        if (!record)
            return kResultNone;
        UserFields u;
        DecodeUser(record, RecordSize(UserForm::TextId), UserForm::TextId, u);
        // The ID was the search key and is not handed back; the user number is, as the other calls
        // need it.
        handOutText(f.connection(), u, number, nullptr, name, privilege, enabled, password, card, group, zones);
        return kResultOk;
    });
}

int Q_GetUserPIN2(void* handle, int number) {
    return WithDevice(handle, [=](const CallFrame& f) {
        DeviceConnection& c = f.connection();
        // Older terminals are refused before any table read, because the search below assumes the
        // 28-byte form. An unknown number gives -1, which stays distinct from kResultFailed.
        if (FirmwareBelow504(c) || EnsureUserTable(f) != kResultOk)
            return kResultFailed;
        const uint8_t* record = FindUserByNumber(c, UserForm::Numeric, static_cast<uint32_t>(number));
        return record ? static_cast<int>(UserPin2At(record)) : -1;
    });
}

int Q_GetUserID(void* handle, int pin2) {
    return WithDevice(handle, [=](const CallFrame& f) {
        DeviceConnection& c = f.connection();
        if (FirmwareBelow504(c) || EnsureUserTable(f) != kResultOk)
            return kResultFailed;
        // The same search as in Q_QueryUserByPIN2 with other results: here a missing user is -1
        // and an old terminal is kResultFailed, while there both are kResultNone.
        const uint8_t* record = FindUserByPin2(c, static_cast<uint32_t>(pin2));
        return record ? static_cast<int>(UserNumberAt(record)) : -1;
    });
}

int Q_QueryUserByPIN2(void* handle, int pin2) {
    return WithDevice(handle, [=](const CallFrame& f) {
        DeviceConnection& c = f.connection();
        if (EnsureUserTable(f) != kResultOk)
            return kResultFailed;
        if (NumericForm(c) != UserForm::Numeric)
            return kResultNone;
        const uint8_t* record = FindUserByPin2(c, static_cast<uint32_t>(pin2));
        return record ? static_cast<int>(UserNumberAt(record)) : kResultNone;
    });
}

int Q_QueryUserByCard(void* handle, const unsigned char* card) {
    return WithDevice(handle, [=](const CallFrame& f) {
        DeviceConnection& c = f.connection();
        if (!card)
            return kResultBadArgument;
        if (EnsureUserTable(f) != kResultOk)
            return kResultFailed;
        if (NumericForm(c) != UserForm::Numeric)
            return kResultNone;
        // Compares the 4-byte card number and a fifth byte, so the caller's array must hold at
        // least five bytes, not just the number.
        const uint8_t* record = FindUserByCard(c, card);
        return record ? static_cast<int>(UserNumberAt(record)) : kResultNone;
    });
}

// ---------------------------------------------------------------- writing

int Q_SetUserInfo(void* handle, int number, const char* name, int privilege, int enabled, const char* password,
                  const unsigned char* card, int pin2, int group, const int* zones) {
    return WithDevice(handle, [=](const CallFrame& f) {
        DeviceConnection& c = f.connection();
        // Number 0 passes on purpose: further down it means that the user is to be found, or
        // created, by PIN2.
        if (!validUserNumber(number))
            return kResultNumberTooLarge;
        UserFields u;
        u.privilegeByte = PrivilegeToByte(privilege, enabled, c.rawPrivileges != 0);
        copyText(u.name, sizeof u.name, name);
        copyText(u.password, sizeof u.password, password);
        // The old form has no place for card, PIN2, group or zones, so those arguments are ignored
        // on this path, and no table is needed because nothing is looked up.
        if (FirmwareBelow504(c)) {
            u.number = static_cast<uint32_t>(number);
            return setOldUser(f, u, enabled);
        }
        if (EnsureUserTable(f) != kResultOk)
            return kResultFailed;

        // At most one of these two is set, because the batch copy is searched only after the table
        // had no match. Both point into buffers of the connection and hold only while those
        // buffers stay in place.
        const uint8_t* existing = nullptr; // in the table
        uint8_t* copied = nullptr;         // in the batch user copy
        auto target = static_cast<uint32_t>(number);
        if (number == 0) {
            existing = FindUserByPin2(c, static_cast<uint32_t>(pin2));
            // Catches a user created earlier in the same batch, who is not in the table yet.
            // Without it a second write for that PIN2 would allocate another number.
            if (!existing && c.batch)
                copied = FindBatchUserByPin2(c, static_cast<uint32_t>(pin2));
            if (existing || copied)
                target = UserNumberAt(existing ? existing : copied);
            else
                target = newUserNumber(c, static_cast<uint32_t>(pin2));
            if (target > kMaxUserNumber)
                return kResultNumberTooLarge; // every number is taken
        } else {
            // Whatever the PIN2, a write to a number replaces that user.
            existing = FindUserByNumber(c, UserForm::Numeric, target);
        }

        u.number = target;
        if (card)
            std::memcpy(u.card, card, kCardBytes);
        // The 28-byte form keeps four bits of the group, so 17 is stored as 1.
        u.group = static_cast<uint8_t>(group & 0x0F);
        PackZones(zones, u.zoneNibble, u.zoneWord);
        u.pin2 = static_cast<uint32_t>(pin2);
        // PIN2 0 on a known user means keep the one it has. If the stored PIN2 is 0 as well, the
        // user number takes its place: a record with number 7 and PIN2 0 is written with PIN2 7. A
        // new user gets the 0 as given.
        if (pin2 == 0 && (existing || copied)) {
            const uint8_t* found = existing ? existing : copied;
            u.pin2 = UserPin2At(found) ? UserPin2At(found) : UserNumberAt(found);
        }
        uint8_t record[RecordSize(UserForm::Numeric)];
        EncodeUser(u, UserForm::Numeric, record);

        // In batch mode nothing is sent here. A user absent from the table also goes into the
        // batch copy, where FindBatchUserByPin2 and newUserNumber will see it; passing the copy
        // already found overwrites it and avoids a duplicate.
        if (c.batch) {
            StagedUserChange change;
            change.record = record;
            change.recordSize = sizeof record;
            if (!existing) {
                change.batchCopy = record;
                change.batchCopyExisting = copied;
            }
            return StageUserChange(c, change);
        }
        const Reply r = f.exchange(kCommandSetUser, Request().bytes(record, sizeof record),
                                   static_cast<int>(sizeof record), Timeout::command(2000));
        if (!r.ok())
            return kResultFailed;
        // Runs only after the terminal accepted the record, so a failed write leaves the cache
        // unchanged. `existing` must still point into the table at this moment; nothing between
        // the lookup and this call may drop or reread it.
        StoreUserRecord(c, UserForm::Numeric, record, existing);
        return kResultOk;
    });
}

int VKR_Q_SetUserInfo(void* handle, const char* id, const char* name, int privilege, int enabled,
                      const char* password, const int* card, int group, const int* zones) {
    return WithDevice(handle, [=](const CallFrame& f) {
        DeviceConnection& c = f.connection();
        if (!id)
            return kResultBadArgument;
        if (EnsureUserTable(f) != kResultOk)
            return kResultFailed;
        const uint8_t* existing = FindUserById(c, id);
        uint32_t number = 0;
        // An ID already in the table keeps its user number; only an unknown one is given a new
        // number. AllocateUserNumber can succeed and still yield 65535 when all are taken, hence
        // the range check after its result check.
        if (existing) {
            number = UserNumberAt(existing);
        } else {
            const int r = AllocateUserNumber(f, number);
            if (r != kResultOk)
                return r;
            if (number > kMaxUserNumber)
                return kResultNumberTooLarge;
        }
        UserFields u;
        u.number = number;
        u.privilegeByte = PrivilegeToByte(privilege, enabled, c.rawPrivileges != 0);
        copyText(u.password, sizeof u.password, password);
        copyText(u.name, sizeof u.name, name);
        if (card)
            PutLe32(u.card, static_cast<uint32_t>(*card));
        // A full byte here, unlike the four bits of the 28-byte form: group 17 stays 17.
        u.group = static_cast<uint8_t>(group);
        if (zones)
            for (int k = 0; k < 4; ++k)
                u.zoneWords[k] = static_cast<uint16_t>(zones[k]);
        copyText(u.id, sizeof u.id, id);
        uint8_t record[RecordSize(UserForm::TextId)];
        EncodeUser(u, UserForm::TextId, record);

        // Unlike the numeric export, the cached table takes the user as soon as staging succeeds.
        // A second write of the same ID in this batch then finds the record and reuses its number.
        // If staging has no room, the cache is left alone so that it does not show a user who will
        // not be sent.
        if (c.batch) {
            StagedUserChange change;
            change.record = record;
            change.recordSize = sizeof record;
            const int r = StageUserChange(c, change);
            if (r == kResultOk)
                StoreUserRecord(c, UserForm::TextId, record, existing);
            return r;
        }
        const Reply r = f.exchange(kCommandSetUser, Request().bytes(record, sizeof record),
                                   static_cast<int>(sizeof record), Timeout::command(2000));
        if (!r.ok())
            return kResultFailed;
        StoreUserRecord(c, UserForm::TextId, record, existing);
        return kResultOk;
    });
}

int Q_DelUser(void* handle, int pin2) {
    return WithDevice(handle, [=](const CallFrame& f) {
        DeviceConnection& c = f.connection();
        uint32_t number = 0;
        // A result of 0, no such user, goes straight back to the caller, so deleting an unknown
        // PIN2 sends no delete command.
        const int found = LookupNumberByPin2(f, static_cast<uint32_t>(pin2), number);
        if (found != kResultOk)
            return found;
        // The lookup may return the PIN2 value itself, for example 70000 below "Ver 5.04". That
        // does not fit the 16-bit number in the request and could otherwise name a different user.
        if (number > kMaxUserNumber)
            return kResultNumberTooLarge;
        if (c.batch) {
            // A staged deletion needs no more than the user number in the first two bytes; the
            // rest of the record stays zero. The template deletion is staged with it, so both are
            // recorded or neither is.
            uint8_t record[RecordSize(UserForm::Numeric)] = {};
            PutLe16(record, number);
            uint8_t templates[kTemplateDeleteSize];
            EncodeTemplateDelete(number, templates);
            return StageUserDelete(c, record, sizeof record, templates, sizeof templates);
        }
        return DeletionResult(
            f.exchange(kCommandDeleteUser, Request().u16(number), 0, Timeout::command(16000)));
    });
}

int VKR_Q_DelUser(void* handle, const char* id) {
    return WithDevice(handle, [=](const CallFrame& f) {
        DeviceConnection& c = f.connection();
        if (!id)
            return kResultBadArgument;
        uint32_t number = 0;
        const int found = LookupNumberById(f, id, number);
        if (found != kResultOk)
            return found;
        // Staging needs the ID as well as the number, while the direct command below carries the
        // number alone.
        if (c.batch)
            return StageTextUserDelete(c, id, number);
        return DeletionResult(f.exchange(kCommandDeleteUser, Request().u16(number), 0, Timeout::command(2000)));
    });
}

// ------------------------------------------------------ groups and zones

namespace {

int getGroup(const CallFrame& f, uint32_t number, int* group) {
    const Reply r = f.exchange(kCommandGetGroup, Request().u32(number), 4);
    uint32_t word = 0;
    // The out value is written only after a good reply with a full 32-bit word, so on failure the
    // caller's variable is untouched. The group is the word's low byte: 0x105 gives 5. Callers
    // must have ruled out a null pointer.
    if (!r.ok() || !r.u32(0, word))
        return kResultFailed;
    *group = static_cast<int>(word & 0xFF);
    return kResultOk;
}

// The request is five bytes, a 32-bit user number and one group byte, although the reply to
// getGroup carries the group in a 32-bit word.
int setGroup(const CallFrame& f, uint32_t number, int group) {
    return ReplyResult(f.exchange(kCommandSetGroup, Request().u32(number).u8(static_cast<uint32_t>(group)), 8));
}

} // namespace

int Q_GetUserGroup(void* handle, int user, int* group) {
    return WithDevice(handle, [=](const CallFrame& f) {
        if (!group)
            return kResultBadArgument;
        uint32_t number = 0;
        const int found = numberOfUser(f, user, number);
        return found == kResultOk ? getGroup(f, number, group) : found;
    });
}

int Q_SetUserGroup(void* handle, int user, int group) {
    return WithDevice(handle, [=](const CallFrame& f) {
        uint32_t number = 0;
        const int found = numberOfUser(f, user, number);
        return found == kResultOk ? setGroup(f, number, group) : found;
    });
}

int Q_VKR_GetUserGroup(void* handle, const char* id, int* group) {
    return WithDevice(handle, [=](const CallFrame& f) {
        // Looked at first, so a terminal without text IDs answers kResultNotSupported whatever the
        // other arguments are.
        if (!f.connection().tft)
            return kResultNotSupported;
        if (!id || !group)
            return kResultBadArgument;
        uint32_t number = 0;
        const int found = LookupNumberById(f, id, number);
        return found == kResultOk ? getGroup(f, number, group) : found;
    });
}

int Q_VKR_SetUserGroup(void* handle, const char* id, int group) {
    return WithDevice(handle, [=](const CallFrame& f) {
        if (!f.connection().tft)
            return kResultNotSupported;
        if (!id)
            return kResultBadArgument;
        uint32_t number = 0;
        const int found = LookupNumberById(f, id, number);
        return found == kResultOk ? setGroup(f, number, group) : found;
    });
}

int Q_GetUserTZs(void* handle, int user, int* zones, int* ownZones) {
    return WithDevice(handle, [=](const CallFrame& f) {
        if (!zones)
            return kResultBadArgument;
        uint32_t number = 0;
        const int found = numberOfUser(f, user, number);
        if (found != kResultOk)
            return found;
        const Reply r = f.exchange(kCommandGetUserZones, Request().u32(number), kZoneReplyCapacity);
        ZoneList list;
        if (!r.ok() || !DecodeZoneListReply(r.data(), r.size(), f.connection().tft != 0, list))
            return kResultFailed;
        // The array is input as well as output: zones[0] must be set by the caller before the
        // call, and it has to be read here because the loop below overwrites it. The array needs
        // three entries.
        const bool followedGroup = zones[0] == -1;
        for (int k = 0; k < 3; ++k)
            zones[k] = list.zones[k];
        // Applies only when the caller passed -1 in zones[0] and the reply has its own-zones value
        // set. A decoded list of 5, 6, 7 then goes out as -1, 6, 5: the first zone moves to the
        // last place, replacing the 7, before -1 is put in front. The order of the two assignments
        // matters.
        if (followedGroup && list.own) {
            zones[2] = zones[0];
            zones[0] = -1;
        }
        put(ownZones, list.own);
        return kResultOk;
    });
}

int Q_SetUserTZs(void* handle, int user, const int* zones) {
    return WithDevice(handle, [=](const CallFrame& f) {
        uint32_t number = 0;
        const int found = numberOfUser(f, user, number);
        if (found != kResultOk)
            return found;
        Request request;
        // Without a zone array the request is the bare 32-bit user number, not a list of zeros;
        // the two differ in length.
        if (zones) {
            uint8_t list[kZoneListRequestSize];
            EncodeZoneListRequest(number, zones, f.connection().tft != 0, list);
            request.bytes(list, sizeof list);
        } else {
            request.u32(number);
        }
        return ReplyResult(f.exchange(kCommandSetUserZones, request, kZoneReplyCapacity));
    });
}

int Q_SetUserInfoEx(void* handle, int number, int pin2, int value) {
    return WithDevice(handle, [=](const CallFrame& f) {
        uint32_t user = 0;
        const int found = numberOfExtendedUser(f, number, pin2, user);
        if (found != kResultOk)
            return found;
        // Fixed 24-byte record: the user number in bytes 0 and 1, the value in byte 2, zeros after
        // that. Only the low byte of the value is kept, so 300 is sent as 44.
        uint8_t request[24] = {};
        PutLe16(request, user);
        request[2] = static_cast<uint8_t>(value);
        return ReplyResult(f.exchange(kCommandSetUserInfoEx, Request().bytes(request, sizeof request), 0));
    });
}

int Q_GetUserInfoEx(void* handle, int number, int pin2, int* value) {
    return WithDevice(handle, [=](const CallFrame& f) {
        if (!value)
            return kResultBadArgument;
        uint32_t user = 0;
        const int found = numberOfExtendedUser(f, number, pin2, user);
        if (found != kResultOk)
            return found;
        const Reply r = f.exchange(kCommandGetUserInfoEx, Request().u16(user), 26);
        uint8_t byte = 0;
        // Reads the value at offset 2, the place where Q_SetUserInfoEx puts it. A reply too short
        // to reach it counts as a failure, and the caller's variable is not written.
        if (!r.ok() || !r.u8(2, byte))
            return kResultFailed;
        *value = byte;
        return kResultOk;
    });
}

int Q_DeleteUserInfoEx(void* handle, int number, int pin2) {
    return WithDevice(handle, [=](const CallFrame& f) {
        uint32_t user = 0;
        const int found = numberOfExtendedUser(f, number, pin2, user);
        if (found != kResultOk)
            return found;
        return DeletionResult(f.exchange(kCommandDeleteUserInfoEx, Request().u16(user), 0, Timeout::command(4000)));
    });
}

// ------------------------------------------------ messages and user data

int Q_SetSMS(void* handle, int number, int tag, int validMinutes, int year, int month, int day, int hour,
             int minute, int second, const char* content) {
    return WithDevice(handle, [=](const CallFrame& f) {
        // Must come before the cast to 16 bits below, which would quietly turn 65537 into message
        // 1.
        if (!fitsSixteenBits(number))
            return kResultBadArgument;
        const bool tft = f.connection().tft != 0;
        SmsFields sms;
        sms.tag = static_cast<uint8_t>(tag);
        sms.number = static_cast<uint16_t>(number);
        sms.validMinutes = static_cast<uint16_t>(validMinutes);
        sms.start = EncodeDeviceTime({year, month, day, hour, minute, second});
        // The buffer is sized for the TFT record, as an array needs a constant size, while only
        // SmsRecordSize(tft) bytes are sent. This relies on the TFT record being the larger of the
        // two.
        uint8_t record[SmsRecordSize(true)];
        EncodeSms(sms, content, tft, record);
        const std::size_t size = SmsRecordSize(tft);
        return ReplyResult(f.exchange(kCommandSetSms, Request().bytes(record, size), static_cast<int>(size)));
    });
}

int Q_GetSMS(void* handle, int number, int* tag, int* validMinutes, int* year, int* month, int* day, int* hour,
             int* minute, int* second, char* content) {
    return WithDevice(handle, [=](const CallFrame& f) {
        if (!fitsSixteenBits(number))
            return kResultBadArgument;
        const bool tft = f.connection().tft != 0;
        const Reply r = f.exchange(kCommandGetSms, Request().u16(static_cast<uint32_t>(number)),
                                   static_cast<int>(SmsRecordSize(tft) + 2));
        SmsFields sms;
        if (!r.ok() || !DecodeSmsHeader(r.data(), r.size(), sms))
            return kResultFailed;
        put(tag, static_cast<int>(sms.tag));
        put(validMinutes, static_cast<int>(sms.validMinutes));
        const DeviceTime t = DecodeDeviceTime(sms.start);
        put(year, t.year);
        put(month, t.month);
        put(day, t.day);
        put(hour, t.hour);
        put(minute, t.minute);
        put(second, t.second);
        // The caller's buffer must hold SmsContentWidth(tft) + 1 bytes, which depends on the
        // terminal type. A short reply yields only the text it contains. The subtraction is
        // unsigned, so it relies on the header having been decoded from a reply at least
        // kSmsHeaderSize long.
        if (content)
            GetFieldText(r.data() + kSmsHeaderSize,
                         std::min(SmsContentWidth(tft), r.size() - kSmsHeaderSize), content,
                         SmsContentWidth(tft) + 1);
        return kResultOk;
    });
}

int Q_DeleteSMS(void* handle, int number) {
    return WithDevice(handle, [=](const CallFrame& f) {
        if (!fitsSixteenBits(number))
            return kResultBadArgument;
        return DeletionResult(f.exchange(kCommandDeleteSms, Request().u16(static_cast<uint32_t>(number)), 0,
                                         Timeout::command(4000)));
    });
}

int Q_ClearSMS(void* handle) { return clearKind(handle, kClearSms); }

namespace {

// Setting and deleting share one request, the user and the message number in 16 bits each.
// Deletion differs in its longer timeout and in its result, where DeletionResult can report that
// there was nothing to delete.
int userData(const CallFrame& f, uint32_t command, uint32_t user, int message) {
    if (!fitsSixteenBits(message))
        return kResultBadArgument;
    const Request request = Request().u16(user).u16(static_cast<uint32_t>(message));
    if (command == kCommandDeleteUserData)
        return DeletionResult(f.exchange(command, request, 0, Timeout::command(4000)));
    return ReplyResult(f.exchange(command, request, 0));
}

// Resolves the user by number, or by PIN2 when the number is 0, and leaves the rest to userData;
// textUserData does the same for an ID.
int numberedUserData(void* handle, uint32_t command, int number, int pin2, int message) {
    return WithDevice(handle, [=](const CallFrame& f) {
        uint32_t user = 0;
        const int found = numberOrPin2(f, number, pin2, user);
        return found == kResultOk ? userData(f, command, user, message) : found;
    });
}

int textUserData(void* handle, uint32_t command, const char* id, int message) {
    return WithDevice(handle, [=](const CallFrame& f) {
        uint32_t user = 0;
        const int found = numberOfIdInTable(f, id, user);
        return found == kResultOk ? userData(f, command, user, message) : found;
    });
}

} // namespace

int Q_SetUData(void* handle, int number, int pin2, int message) {
    return numberedUserData(handle, kCommandSetUserData, number, pin2, message);
}

int Q_DeleteUData(void* handle, int number, int pin2, int message) {
    return numberedUserData(handle, kCommandDeleteUserData, number, pin2, message);
}

int Q_SetVkrUData(void* handle, const char* id, int message) {
    return textUserData(handle, kCommandSetUserData, id, message);
}

int Q_DelVkrUData(void* handle, const char* id, int message) {
    return textUserData(handle, kCommandDeleteUserData, id, message);
}

int Q_ClearUData(void* handle) { return clearKind(handle, kClearUserData); }

// ------------------------------------------------------------- work codes

int Q_GetWorkCode(void* handle, int number, int* code) {
    return WithDevice(handle, [=](const CallFrame& f) {
        if (!code || !fitsSixteenBits(number))
            return kResultBadArgument;
        const Reply r = f.exchange(kCommandGetWorkCode, Request().u16(static_cast<uint32_t>(number)), 12);
        uint32_t value = 0;
        // The code is a 32-bit value that starts after the first two reply bytes; a reply shorter
        // than six bytes is a failure.
        if (!r.ok() || !r.u32(2, value))
            return kResultFailed;
        *code = static_cast<int>(value);
        return kResultOk;
    });
}

int Q_SetWorkCode(void* handle, int number, int code) {
    return WithDevice(handle, [=](const CallFrame& f) {
        if (!fitsSixteenBits(number))
            return kResultBadArgument;
        uint8_t record[kWorkCodeSize];
        EncodeWorkCode(static_cast<uint16_t>(number), static_cast<uint32_t>(code), record);
        return ReplyResult(f.exchange(kCommandSetWorkCode, Request().bytes(record, sizeof record), sizeof record));
    });
}

int Q_DeleteWorkCode(void* handle, int number) {
    return WithDevice(handle, [=](const CallFrame& f) {
        if (!fitsSixteenBits(number))
            return kResultBadArgument;
        return DeletionResult(f.exchange(kCommandDeleteWorkCode, Request().u16(static_cast<uint32_t>(number)), 0,
                                         Timeout::command(4000)));
    });
}

int Q_ClearWorkCode(void* handle) { return clearKind(handle, kClearWorkCodes); }

int Q_VKR_GetWorkCode(void* handle, int code, char* name) {
    return WithDevice(handle, [=](const CallFrame& f) {
        // The first byte stays zero and the code follows as text from offset 1.
        // Q_VKR_DeleteWorkCode sends the text without that leading byte, so the two requests are
        // not interchangeable.
        uint8_t request[1 + kWorkCodeTextWidth] = {};
        if (!name || !PutCodeText(code, request + 1, kWorkCodeTextWidth))
            return kResultBadArgument;
        const Reply r = f.exchange(kCommandGetWorkCode, Request().bytes(request, sizeof request), 40);
        // A reply that ends before the name's field has no name to hand out.
        if (!r.ok() || r.size() < kWorkCodeNameAt + kWorkCodeNameWidth)
            return kResultFailed;
        // The caller's buffer must hold Q_WORKCODE_NAME_SIZE bytes.
        GetFieldText(r.data() + kWorkCodeNameAt, kWorkCodeNameWidth, name, Q_WORKCODE_NAME_SIZE);
        return kResultOk;
    });
}

int Q_VKR_SetWorkCode(void* handle, int code, const char* name) {
    return WithDevice(handle, [=](const CallFrame& f) {
        uint8_t record[kTextWorkCodeSize];
        if (!EncodeTextWorkCode(code, name, record))
            return kResultBadArgument;
        return ReplyResult(f.exchange(kCommandSetWorkCode, Request().bytes(record, sizeof record), sizeof record));
    });
}

int Q_VKR_DeleteWorkCode(void* handle, int code) {
    return WithDevice(handle, [=](const CallFrame& f) {
        uint8_t request[kWorkCodeTextWidth];
        if (!PutCodeText(code, request, sizeof request))
            return kResultBadArgument;
        const Reply r =
            f.exchange(kCommandDeleteWorkCode, Request().bytes(request, sizeof request), 0, Timeout::command(4000));
        if (r.ok())
            return kResultOk;
        // Both conditions together mean that there was no such work code; the same reply code with
        // another link status, or any other reply, is a real failure.
        return r.code == kReplyFailed && r.linkStatus == kLinkOtherReply ? kResultNone : kResultFailed;
    });
}

int Q_VKR_ClearWorkCode(void* handle) { return clearKind(handle, kClearTextWorkCodes); }

// -------------------------------------------------- enrolment, verification

int Q_StartEnroll(void* handle, int number, int finger) {
    return WithDevice(handle, [=](const CallFrame& f) {
        DeviceConnection& c = f.connection();
        Request request;
        // The two layouts differ in length: a 32-bit number plus the finger makes five bytes, a
        // 16-bit one three. The range check belongs to the short layout only, as long numbers may
        // exceed 65534.
        if (LongUserNumbers(c)) {
            request.u32(static_cast<uint32_t>(number));
            MarkUserReRead(c); // the terminal may add this user on its own
        } else {
            if (!validUserNumber(number))
                return kResultNumberTooLarge;
            request.u16(static_cast<uint32_t>(number));
        }
        request.u8(static_cast<uint32_t>(finger));
        return enrolResult(f.exchange(kCommandEnroll, request, 10));
    });
}

int Q_StartEnrollEx(void* handle, const char* user, int finger, int flag) {
    return WithDevice(handle, [=](const CallFrame& f) {
        DeviceConnection& c = f.connection();
        if (!user)
            return kResultBadArgument;
        Request request;
        if (c.tft) {
            uint8_t id[kUserIdWidth];
            PutFieldText(id, sizeof id, user);
            request.bytes(id, sizeof id);
        } else {
            char* end = nullptr;
            const unsigned long long value = std::strtoull(user, &end, 10);
            // Refuses text without digits and text with anything after them, such as "12a". The
            // value is parsed in 64 bits, so 4294967296 is still seen as too large, and a number
            // beyond even that saturates and is refused too.
            if (end == user || *end != '\0' || value > 0xFFFFFFFFull)
                return kResultBadArgument;
            if (LongUserNumbers(c)) {
                request.u32(static_cast<uint32_t>(value));
                MarkUserReRead(c);
            } else {
                if (value > kMaxUserNumber)
                    return kResultNumberTooLarge;
                request.u16(static_cast<uint32_t>(value));
            }
        }
        // Finger and flag follow the user in each of the three layouts, so they are appended once
        // here.
        request.u8(static_cast<uint32_t>(finger)).u8(static_cast<uint32_t>(flag));
        return enrolResult(f.exchange(kCommandEnroll, request, 30));
    });
}

int Q_StartVerify(void* handle, int pin2, int finger) {
    return WithDevice(handle, [=](const CallFrame& f) {
        // The PIN2 has to be turned into a user number first, because the request names the user
        // by number.
        uint32_t number = 0;
        const int found = LookupNumberByPin2(f, static_cast<uint32_t>(pin2), number);
        if (found != kResultOk)
            return found;
        return enrolResult(
            f.exchange(kCommandVerify, Request().u16(number).u8(static_cast<uint32_t>(finger)), 100));
    });
}

int Q_StartIdentify(void* handle) {
    return WithDevice(handle, [](const CallFrame& f) { return enrolResult(f.exchange(kCommandVerify, Request(), 100)); });
}

int Q_CancelOperation(void* handle) {
    return WithDevice(handle,
                      [](const CallFrame& f) { return enrolResult(f.exchange(kCommandCancelOperation, Request(), 0)); });
}

int Q_QueryState(void* handle, int* state) {
    return WithDevice(handle, [=](const CallFrame& f) {
        if (!state)
            return kResultBadArgument;
        const Reply r = f.exchange(kCommandQueryState, Request(), 100);
        // The state reported is the number of data bytes in the reply, not their content; a
        // successful reply without data gives 0.
        if (!r.ok())
            return kResultFailed;
        *state = static_cast<int>(r.size());
        return kResultOk;
    });
}
