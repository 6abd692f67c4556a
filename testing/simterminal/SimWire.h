#pragma once
// The simulated terminal's own view of the wire: message header, checksum,
// TCP framing, device time stamps and the unscrambling of hidden option
// values. Written from the protocol description alone and kept apart from
// the client's code, so one mistake cannot pass both sides.

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace velora::simterminal {

using Bytes = std::vector<uint8_t>;

// Protocol codes of the session layer (the block the terminal reserves).
enum Code : uint16_t {
    kConnect = 3100,
    kDisconnect = 3101,
    kDataFollows = 3102,
    kNextPiece = 3103,
    kFree = 3104,
    kStartChunked = 3105,
    kPrepareUpload = 3106,
    kUploadChunk = 3107,
    kInProgress = 3108,
    kBadSession = 3109,
    kBadChecksum = 3110,
    kKeyRefused = 3111,
    kPush = 500,
    kOk = 2000,
    kFailed = 2001,
    kUnknownCommand = 65535,
};

inline constexpr std::size_t kHeaderSize = 8;
inline constexpr std::size_t kUdpLimit = 65507;
inline constexpr std::size_t kTcpLimit = 66552;
inline constexpr std::size_t kSerialLimit = 1124;
inline constexpr std::size_t kUsbDiskLimit = 1527;
inline constexpr std::size_t kUsbUnitMax = 1536;

struct Header {
    uint16_t code = 0;
    uint16_t checksum = 0;
    uint16_t session = 0;
    uint16_t sequence = 0;
};

uint16_t le16(const uint8_t* p);
uint32_t le32(const uint8_t* p);
void appendLe16(Bytes& out, uint16_t v);
void appendLe32(Bytes& out, uint32_t v);

// Ones' complement sum of little-endian words (odd byte low), complemented.
uint16_t onesComplementSum(const uint8_t* data, std::size_t n);

// A whole message with its checksum filled in.
Bytes encodeMessage(uint16_t code, uint16_t session, uint16_t sequence, const Bytes& data);
// The same into `m`, whose room is kept for the next message.
void encodeMessageInto(Bytes& m, uint16_t code, uint16_t session, uint16_t sequence, const uint8_t* data,
                       std::size_t n);
std::optional<Header> decodeHeader(const uint8_t* msg, std::size_t n);
bool checksumHolds(const uint8_t* msg, std::size_t n);

Bytes tcpFrame(const Bytes& message);

// Serial line frame: the machine address twice, 0x81 0x7E, the message
// length (u16), the checksum of header and message (u16, computed with the
// field 0), the message.
Bytes serialFrame(uint8_t address, const Bytes& message);

// What a serial line carries: frames, with whatever else between them.
struct SerialScan {
    enum Kind { NeedMore, Skip, Frame } kind = NeedMore;
    std::size_t consumed = 0; // bytes to drop from the front
    uint8_t address = 0;
    Bytes message;
};
// Looks at the front of `line`: a whole frame (length at most `limit`), a
// byte to skip (not the start of a frame), or too few bytes yet.
SerialScan scanSerial(const uint8_t* line, std::size_t n, std::size_t limit = kSerialLimit);

// USB-disk unit: the serial frame, 0xFF, zeros up to 512, 1,024 or 1,536
// bytes. Empty when the frame does not fit.
Bytes usbUnit(uint8_t address, const Bytes& message);
// A request unit at the start of the file (kUsbUnitMax bytes): markers
// 0x81 0x7E, a length below 1,528, the end byte after the message.
std::optional<std::pair<uint8_t, Bytes>> decodeUsbUnit(const uint8_t* unit);

// Device time stamp: seconds counted in 31-day months of 12-month years from
// 2000.
uint32_t encodeStamp(const std::tm& t);
std::tm decodeStamp(uint32_t stamp);
// A broken-down time of a civil date and time (month 1-12).
std::tm civilTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);
// The stamp `seconds` later on the real calendar: after 2024-04-30 23:59:59
// comes 2024-05-01, never the 31st that the stamp's counting also holds. A
// stamp of a day the month lacks counts from the days it runs over.
uint32_t addCalendarSeconds(uint32_t stamp, int64_t seconds);

// Hidden option values arrive as hex: a seed byte, then each byte the
// previous one XOR the next character. Nothing when the text is not that.
std::optional<std::string> unscramble(const std::string& hex);

} // namespace velora::simterminal
