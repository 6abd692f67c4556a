#pragma once
// The terminal's user records and the small records that travel with users
// (short messages, work codes), as pure conversions over bytes. No
// connection, no terminal: a record in, fields out, and back.
//
// Three user forms exist: 16 bytes on firmware below "Ver 5.04", 28 bytes
// with numeric enrol numbers (PIN2), 72 bytes on text-ID terminals.

#include <cstddef>
#include <cstdint>

namespace tarkoem {

enum class UserForm : uint8_t { Old = 16, Numeric = 28, TextId = 72 };
inline constexpr std::size_t RecordSize(UserForm f) { return static_cast<std::size_t>(f); }
inline constexpr std::size_t kOldUserWriteSize = 17;

// Field widths of the forms.
inline constexpr std::size_t kPasswordWidth = 5, kNameWidth = 8;             // 16 and 28
inline constexpr std::size_t kTextPasswordWidth = 8, kTextNameWidth = 24;    // 72
inline constexpr std::size_t kUserIdWidth = 24;                              // 72
inline constexpr std::size_t kCardBytes = 5; // 28: 32-bit number and one more byte

// One user as a record holds it. Texts are as stored: at most the field's
// width, ended here. Fields a form lacks stay as initialised.
struct UserFields {
    uint32_t number = 0;
    uint8_t privilegeByte = 0;
    char password[kTextPasswordWidth + 1] = {};
    char name[kTextNameWidth + 1] = {};
    uint8_t card[kCardBytes] = {}; // 72: the first 4 bytes
    uint8_t group = 0;             // 28: low 4 bits of byte 21
    uint8_t zoneNibble = 0;        // 28: high 4 bits of byte 21 (marker, zone bits 16-17)
    uint16_t zoneWord = 0;         // 28: bytes 22-23
    uint16_t zoneWords[4] = {};    // 72: zone flag, zones 1-3
    uint32_t pin2 = 0;
    char id[kUserIdWidth + 1] = {};
};

// Decodes one record of `form`; false (out untouched) when `length` is
// shorter than the form.
bool DecodeUser(const uint8_t* record, std::size_t length, UserForm form, UserFields& out);
// Encodes `user` into RecordSize(form) bytes: texts cut to their fields,
// zero-padded.
void EncodeUser(const UserFields& user, UserForm form, uint8_t* out);
// The 17-byte write request of firmware below "Ver 5.04": number (2), name
// (8), password (5), privilege byte, then the caller's enabled value.
void EncodeOldUserWrite(const UserFields& user, int enabled, uint8_t* out);

// The record's number and PIN2 without a full decode (lookups).
inline uint32_t UserNumberAt(const uint8_t* record) { return uint32_t{record[0]} | uint32_t{record[1]} << 8; }
uint32_t UserPin2At(const uint8_t* record); // 28-byte form
// The user ID text of a 72-byte record: at most 24 bytes, up to its end.
std::size_t UserIdLength(const uint8_t* record);
inline const char* UserIdAt(const uint8_t* record) { return reinterpret_cast<const char*>(record + 48); }

// Privilege byte: bit 0 set = disabled, bits 1-7 the stored privilege.
// Writing maps 1 → 2, 2 → 6, 3 → 14 and sets bit 0 when `enabled` is 0;
// with `raw` the privilege is the byte as it is.
uint8_t PrivilegeToByte(int privilege, int enabled, bool raw);
// Reading: by b / 2, 7 → 3, 5 → 4, 3 → 2, 1 → 1; otherwise b ≤ 1 → 0,
// 255 → -1, else b. With `raw` the byte as it is.
int PrivilegeFromByte(uint8_t b, bool raw);
inline int EnabledFromByte(uint8_t b) { return (b & 1) == 0; }

// Zones of the 28-byte form. Packing takes up to three zones ending at the
// first 0; a null list or a first zone of -1 gives nibble 0, word 0 (the user
// follows the group's zones). Otherwise zone k's low 6 bits go to bits 6k of
// a packed value: the word takes bits 0-15, the nibble bits 16-19 plus the
// marker 8.
void PackZones(const int* zones, uint8_t& nibble, uint16_t& word);
// Unpacking into zones[0..3]: nibble and word 0 give zones[0] = -1 only;
// otherwise zones 1-3, and zones[3] = 0 when all three are non-zero.
void UnpackZones(uint8_t nibble, uint16_t word, int* zones);

// Short message (commands 70/71): tag (1), number (2), valid minutes (2),
// 2 zero bytes, start stamp (4), then the content: 320 bytes and an end
// byte on TFT terminals (332 in all), else 60 and an end byte (72).
inline constexpr std::size_t kSmsHeaderSize = 11;
inline constexpr std::size_t SmsContentWidth(bool tft) { return tft ? 320 : 60; }
inline constexpr std::size_t SmsRecordSize(bool tft) { return tft ? 332 : 72; }
struct SmsFields {
    uint8_t tag = 0;
    uint16_t number = 0;
    uint16_t validMinutes = 0;
    uint32_t start = 0; // device time stamp
};
// Writes SmsRecordSize(tft) bytes; the content is cut to its width.
void EncodeSms(const SmsFields& sms, const char* content, bool tft, uint8_t* out);
// Header fields of a reply of `length` bytes; false when it is shorter than
// the header. The content (from kSmsHeaderSize) is copied by the caller.
bool DecodeSmsHeader(const uint8_t* reply, std::size_t length, SmsFields& out);

// Work code (commands 82/83): number (2), code (4), 2 zero bytes.
inline constexpr std::size_t kWorkCodeSize = 8;
void EncodeWorkCode(uint16_t number, uint32_t code, uint8_t* out);
// Text-ID work code: 16-bit 0, the code as decimal text (9 bytes), the name
// (24 bytes), 0: 36 bytes. The code's text must fit 9 characters.
inline constexpr std::size_t kTextWorkCodeSize = 36;
inline constexpr std::size_t kWorkCodeTextWidth = 9;
inline constexpr std::size_t kWorkCodeNameWidth = 24;
inline constexpr std::size_t kWorkCodeNameAt = 11; // in the record and in the reply of 83
bool EncodeTextWorkCode(int code, const char* name, uint8_t* out);
// The code as the decimal text of the text-ID requests, in `width` bytes
// zero-padded; false when it does not fit.
bool PutCodeText(int code, uint8_t* field, std::size_t width);

} // namespace tarkoem
