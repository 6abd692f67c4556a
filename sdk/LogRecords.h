#pragma once
// Records of the terminal's logs as pure decoders over a pointer and the
// bytes left: attendance records (compact, extended and text-ID forms),
// operation-log records (16, 20, 60 and the 40-byte time-window form) and
// real-time event records (16, 18, 38 bytes). A record that does not fit
// the bytes left decodes to nothing.

#include <cstddef>
#include <cstdint>

namespace tarkoem {

inline constexpr uint32_t kEndOfLog = 65535; // user or administrator number that ends a list

struct AttLogFields {
    uint32_t pin = 0;   // user number (compact, text-ID) or PIN (extended)
    uint32_t stamp = 0; // device time stamp
    int state = 0;
    int verify = 0;
    uint32_t workCode = 0;
    int reserved = 0;      // extended: the 16-bit value of bytes 10-11
    char id[25] = {};      // text-ID forms
};

// Compact attendance record: user number (2); a byte of state (bits 5-7),
// verify mode (bits 3-4), short form (bit 2) and the delta's bits 8-9
// (bits 0-1); a short record's low delta byte; a long record's full time
// stamp (bytes 4-7). A short record is `lastFullStamp` + the 10-bit delta;
// a long one sets `lastFullStamp`. The record's size (4 or 8), or 0 when it
// does not fit `length` (nothing changed).
std::size_t DecodeAttLogRecord(const uint8_t* record, std::size_t length, uint32_t& lastFullStamp,
                               AttLogFields& out);
// Extended form, 16 bytes: PIN, stamp, state, verify, 16-bit value, work code.
inline constexpr std::size_t kExtendedAttSize = 16;
bool DecodeExtendedAttRecord(const uint8_t* record, std::size_t length, AttLogFields& out);
// Text-ID form: 40 bytes (ID of 24), or 22 on VA3750 terminals (ID of 10).
inline constexpr std::size_t TextAttSize(bool va3750) { return va3750 ? 22 : 40; }
bool DecodeTextAttRecord(const uint8_t* record, std::size_t length, bool va3750, AttLogFields& out);

struct OpLogFields {
    uint32_t admin = 0;
    int operation = 0;
    uint32_t stamp = 0;
    uint32_t params[4] = {};
    char adminId[25] = {};  // text-ID form
    char objectId[25] = {}; // text-ID form
    char text[25] = {};     // time-window form
};
// 16 bytes (16-bit administrator, four 16-bit parameters) or, with the
// extended operation log, 20 bytes (32-bit administrator and first
// parameter).
inline constexpr std::size_t OpLogSize(bool extended) { return extended ? 20 : 16; }
bool DecodeOpLogRecord(const uint8_t* record, std::size_t length, bool extended, OpLogFields& out);
// Text-ID form, 60 bytes: administrator ID, operation, stamp, three
// parameters, object ID.
inline constexpr std::size_t kTextOpLogSize = 60;
bool DecodeTextOpLogRecord(const uint8_t* record, std::size_t length, OpLogFields& out);
// Time-window form, 40 bytes: 16-bit administrator, operation, stamp, four
// parameters, a text of 24 bytes.
inline constexpr std::size_t kOpWindowSize = 40;
bool DecodeOpWindowRecord(const uint8_t* record, std::size_t length, OpLogFields& out);

// Real-time event: a 16-bit code, then 36 data bytes (TFT), four 32-bit
// words (newer firmware, 18 bytes) or three words and a 16-bit value (16).
inline constexpr std::size_t RtEventSize(bool tft, bool newerFirmware) {
    return tft ? 38 : newerFirmware ? 18 : 16;
}
inline constexpr std::size_t kRtEventDataSize = 36;
// The code and the data as handed out (newer firmware: the 16 data bytes and
// a 16-bit 0); the data bytes written, or 0 when the record does not fit.
std::size_t DecodeRtEvent(const uint8_t* record, std::size_t length, bool tft, bool newerFirmware, int& code,
                          uint8_t* data);

} // namespace tarkoem
