/*
 * Converts user records, short messages and work codes between their byte layouts and plain
 * fields, keeping no state between calls. The form passed in selects the offsets, so a record has
 * to be decoded with the form it was encoded in. Privilege bytes and zone bits pass through the
 * user conversions as stored; the privilege and zone pairs translate them separately. Encoders
 * take no buffer length, so the caller provides room for the whole layout.
 */
#include "UserRecords.h"

#include <cstdio>
#include <cstring>

#include "RecordBytes.h"

namespace tarkoem {

namespace {

// Offsets of the 16- and 28-byte forms.
constexpr std::size_t kPrivilegeAt = 2, kPasswordAt = 3, kNameAt = 8, kCardAt = 16, kGroupAt = 21,
                      kZoneWordAt = 22, kPin2At = 24;
// Offsets of the 72-byte form.
constexpr std::size_t kTextPasswordAt = 3, kTextNameAt = 11, kTextCardAt = 35, kTextGroupAt = 39,
                      kTextZonesAt = 40, kTextIdAt = 48;

} // namespace

// Fills a local and assigns it whole, so fields the form lacks are reset in `out` rather than kept
// from an earlier record.
bool DecodeUser(const uint8_t* p, std::size_t length, UserForm form, UserFields& out) {
    if (!p || length < RecordSize(form))
        return false;
    UserFields u;
    u.number = GetLe16(p);
    u.privilegeByte = p[kPrivilegeAt];
    if (form == UserForm::TextId) {
        GetFieldText(p + kTextPasswordAt, kTextPasswordWidth, u.password, sizeof u.password);
        GetFieldText(p + kTextNameAt, kTextNameWidth, u.name, sizeof u.name);
        // This form stores four card bytes; the fifth in u.card stays 0.
        std::memcpy(u.card, p + kTextCardAt, 4);
        u.group = p[kTextGroupAt];
        for (int i = 0; i < 4; ++i)
            u.zoneWords[i] = GetLe16(p + kTextZonesAt + 2 * i);
        GetFieldText(p + kTextIdAt, kUserIdWidth, u.id, sizeof u.id);
    } else {
        GetFieldText(p + kPasswordAt, kPasswordWidth, u.password, sizeof u.password);
        GetFieldText(p + kNameAt, kNameWidth, u.name, sizeof u.name);
        if (form == UserForm::Numeric) {
            std::memcpy(u.card, p + kCardAt, kCardBytes);
            // Byte 21 is shared: 0xB5 gives group 5 and zone nibble 11.
            u.group = p[kGroupAt] & 0x0F;
            u.zoneNibble = p[kGroupAt] >> 4;
            u.zoneWord = GetLe16(p + kZoneWordAt);
            u.pin2 = GetLe32(p + kPin2At);
        }
    }
    out = u;
    return true;
}

void EncodeUser(const UserFields& u, UserForm form, uint8_t* p) {
    std::memset(p, 0, RecordSize(form));
    PutLe16(p, u.number);
    p[kPrivilegeAt] = u.privilegeByte;
    if (form == UserForm::TextId) {
        PutFieldText(p + kTextPasswordAt, kTextPasswordWidth, u.password);
        PutFieldText(p + kTextNameAt, kTextNameWidth, u.name);
        std::memcpy(p + kTextCardAt, u.card, 4);
        p[kTextGroupAt] = u.group;
        for (int i = 0; i < 4; ++i)
            PutLe16(p + kTextZonesAt + 2 * i, u.zoneWords[i]);
        PutFieldText(p + kTextIdAt, kUserIdWidth, u.id);
        return;
    }
    PutFieldText(p + kPasswordAt, kPasswordWidth, u.password);
    PutFieldText(p + kNameAt, kNameWidth, u.name);
    if (form == UserForm::Numeric) {
        std::memcpy(p + kCardAt, u.card, kCardBytes);
        // Both halves are masked, so a group above 15 loses its upper bits instead of spilling
        // into the zone nibble.
        p[kGroupAt] = static_cast<uint8_t>((u.group & 0x0F) | (u.zoneNibble & 0x0F) << 4);
        PutLe16(p + kZoneWordAt, u.zoneWord);
        PutLe32(p + kPin2At, u.pin2);
    }
}

// The name comes before the password here, the reverse of the 16-byte record, so a stored record
// cannot be sent as this request.
void EncodeOldUserWrite(const UserFields& u, int enabled, uint8_t* p) {
    PutLe16(p, u.number);
    PutFieldText(p + 2, kNameWidth, u.name);
    PutFieldText(p + 10, kPasswordWidth, u.password);
    p[15] = u.privilegeByte;
    p[16] = static_cast<uint8_t>(enabled);
}

uint32_t UserPin2At(const uint8_t* record) { return GetLe32(record + kPin2At); }

// The search is bounded because an ID that fills all 24 bytes has no end byte.
std::size_t UserIdLength(const uint8_t* record) { return strnlen(UserIdAt(record), kUserIdWidth); }

// Privilege 3 for a disabled user gives 14 | 1 = 15. Values outside 1 to 3 go into the byte
// unmapped, still with bit 0 set when disabled.
uint8_t PrivilegeToByte(int privilege, int enabled, bool raw) {
    if (raw)
        return static_cast<uint8_t>(privilege);
    int b = privilege;
    switch (privilege) {
    case 1: b = 2; break;
    case 2: b = 6; break;
    case 3: b = 14; break;
    default: break;
    }
    if (enabled == 0)
        b |= 1;
    return static_cast<uint8_t>(b);
}

// Halving drops the disabled bit, so 14 and 15 both read as 3. A byte outside the mapping comes
// back whole, bit 0 included: 9 stays 9.
int PrivilegeFromByte(uint8_t b, bool raw) {
    if (raw)
        return b;
    switch (b / 2) {
    case 7: return 3;
    case 5: return 4;
    case 3: return 2;
    case 1: return 1;
    default: break;
    }
    if (b <= 1)
        return 0;
    return b == 255 ? -1 : b;
}

// Zones 1, 2, 50 pack to 0x32081: the word is 0x2081 and the nibble 3 + 8 = 11. The marker keeps
// an empty list (nibble 8, word 0) distinct from "follow the group" (both 0).
void PackZones(const int* zones, uint8_t& nibble, uint16_t& word) {
    nibble = 0;
    word = 0;
    if (!zones || zones[0] == -1)
        return;
    uint32_t packed = 0;
    for (int k = 0; k < 3 && zones[k] != 0; ++k)
        packed |= (static_cast<uint32_t>(zones[k]) & 0x3F) << (6 * k);
    word = static_cast<uint16_t>(packed);
    nibble = static_cast<uint8_t>(((packed >> 16) & 0x0F) + 8);
}

// Nibble 11 with word 0x2081 gives back 1, 2 and 0x30 | 2 = 50. The caller's array needs four
// elements, since three non-zero zones are followed by an ending 0.
void UnpackZones(uint8_t nibble, uint16_t word, int* zones) {
    if (word == 0 && (nibble & 0x0F) == 0) {
        zones[0] = -1;
        return;
    }
    zones[0] = word & 0x3F;
    zones[1] = word >> 6 & 0x3F;
    zones[2] = (nibble << 4 & 0x30) | (word >> 12 & 0x0F);
    if (zones[0] && zones[1] && zones[2])
        zones[3] = 0;
}

// The clearing supplies the two zero bytes at 5 and the end byte after the content: 11 + 60 + 1 =
// 72, or 11 + 320 + 1 = 332.
void EncodeSms(const SmsFields& s, const char* content, bool tft, uint8_t* p) {
    std::memset(p, 0, SmsRecordSize(tft));
    p[0] = s.tag;
    PutLe16(p + 1, s.number);
    PutLe16(p + 3, s.validMinutes);
    PutLe32(p + 7, s.start);
    PutFieldText(p + kSmsHeaderSize, SmsContentWidth(tft), content);
}

bool DecodeSmsHeader(const uint8_t* p, std::size_t length, SmsFields& out) {
    if (length < kSmsHeaderSize)
        return false;
    out.tag = p[0];
    out.number = GetLe16(p + 1);
    out.validMinutes = GetLe16(p + 3);
    out.start = GetLe32(p + 7);
    return true;
}

void EncodeWorkCode(uint16_t number, uint32_t code, uint8_t* p) {
    std::memset(p, 0, kWorkCodeSize);
    PutLe16(p, number);
    PutLe32(p + 2, code);
}

// The count excludes the end byte, so a text may fill the field: in 9 bytes 999999999 fits and
// 1000000000 does not. When it does not fit, the field is left untouched.
bool PutCodeText(int code, uint8_t* field, std::size_t width) {
    char text[16];
    const int n = std::snprintf(text, sizeof text, "%d", code);
    if (n < 0 || static_cast<std::size_t>(n) > width)
        return false;
    PutFieldText(field, width, text);
    return true;
}

// On failure the output is already zeroed, so it holds no usable record.
bool EncodeTextWorkCode(int code, const char* name, uint8_t* p) {
    std::memset(p, 0, kTextWorkCodeSize);
    if (!PutCodeText(code, p + 2, kWorkCodeTextWidth))
        return false;
    PutFieldText(p + kWorkCodeNameAt, kWorkCodeNameWidth, name);
    return true;
}

} // namespace tarkoem
