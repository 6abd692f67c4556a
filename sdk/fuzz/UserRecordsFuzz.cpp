// Fuzz target: user tables as a terminal sends them. The input's first byte
// picks the form (16, 28 or 72 bytes), the rest is the table. Every record
// decodes to bounded texts and survives a second encoding; the lookups
// through the indexes answer as a scan of the table does.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "DeviceConnection.h"
#include "UserRecords.h"
#include "UserTable.h"

using namespace tarkoem;

namespace {

void check(bool condition) {
    if (!condition)
        std::abort();
}

// Returns the first match, so with duplicate keys the lowest record wins and an index has to name
// that same one. A partial record at the end is never offered to the predicate.
const uint8_t* scan(const uint8_t* base, std::size_t bytes, std::size_t size, auto&& matches) {
    for (std::size_t at = 0; at + size <= bytes; at += size)
        if (matches(base + at))
            return base + at;
    return nullptr;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < 1)
        return 0;
    const UserForm forms[] = {UserForm::Old, UserForm::Numeric, UserForm::TextId};
    // The remainder maps every byte to a form: 0 gives Old, 1 Numeric, 5 TextId.
    const UserForm form = forms[data[0] % 3];
    const std::size_t recordSize = RecordSize(form);
    const uint8_t* table = data + 1;
    const std::size_t bytes = size - 1;

    // The bound includes bytes itself, so the decoder is also tried with nothing left. With 40
    // bytes of 16-byte records, offsets 0 and 16 must decode, and 32, with 8 left, must be
    // refused.
    for (std::size_t at = 0; at <= bytes; at += recordSize) {
        UserFields u;
        if (!DecodeUser(table + at, bytes - at, form, u)) {
            check(bytes - at < recordSize);
            break;
        }
        check(std::strlen(u.name) <= (form == UserForm::TextId ? kTextNameWidth : kNameWidth));
        check(std::strlen(u.password) <= (form == UserForm::TextId ? kTextPasswordWidth : kPasswordWidth));
        check(std::strlen(u.id) <= kUserIdWidth);
        // Room for the largest form, so one buffer serves all three.
        uint8_t again[72];
        EncodeUser(u, form, again);
        UserFields back;
        check(DecodeUser(again, recordSize, form, back));
        check(std::strcmp(u.name, back.name) == 0 && std::strcmp(u.id, back.id) == 0 && u.pin2 == back.pin2);
        // -9 lies outside the range accepted below, so a first zone left unwritten fails the
        // check.
        int zones[4] = {-9, -9, -9, -9};
        UnpackZones(u.zoneNibble, u.zoneWord, zones);
        check(zones[0] >= -1 && zones[0] < 64);
        PrivilegeFromByte(u.privilegeByte, false);
    }

    // The same table cached by a connection: index answers equal scans.
    DeviceConnection* c = CreateConnection();
    if (!c)
        return 0;
    // The records start 4 bytes into the cached buffer, while userLength counts the record bytes
    // alone.
    uint8_t* buffer = c->users.reserve(4 + bytes);
    if (buffer) {
        std::memcpy(buffer + 4, table, bytes);
        c->userLength = static_cast<int32_t>(bytes);
        // Lookups are compared by address, so the scan must walk the connection's copy and not the
        // input.
        const uint8_t* base = buffer + 4;
        for (std::size_t at = 0; at + recordSize <= bytes; at += recordSize) {
            const uint8_t* r = base + at;
            const uint32_t number = UserNumberAt(r);
            check(FindUserByNumber(*c, form, number) ==
                  scan(base, bytes, recordSize, [number](const uint8_t* x) { return UserNumberAt(x) == number; }));
            if (form == UserForm::Numeric) {
                const uint32_t pin2 = UserPin2At(r);
                check(FindUserByPin2(*c, pin2) ==
                      scan(base, bytes, recordSize, [pin2](const uint8_t* x) { return UserPin2At(x) == pin2; }));
            }
            if (form == UserForm::TextId) {
                // The extra zeroed byte keeps the text ended when an ID fills its whole width.
                char id[kUserIdWidth + 1] = {};
                std::memcpy(id, UserIdAt(r), UserIdLength(r));
                const std::string_view wanted(id);
                check(FindUserById(*c, id) == scan(base, bytes, recordSize, [wanted](const uint8_t* x) {
                          return std::string_view(UserIdAt(x), UserIdLength(x)) == wanted;
                      }));
            }
        }
    }
    DestroyConnection(c);
    return 0;
}
