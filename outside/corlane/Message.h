#pragma once
// Protocol messages: an 8-byte little-endian header (code, checksum, session,
// sequence) and the data. See PROTOCOL.md.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace velora::corlane {

enum Code : uint16_t {
    kPush = 500,
    kReplyOk = 2000,
    kReplyFailed = 2001,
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
    kUnknownCommand = 65535,
};

inline constexpr std::size_t kHeaderSize = 8;

struct Header {
    uint16_t code, checksum, session, sequence;
};

// Fills `out` with header and data (data may be split in two parts, so a
// prefix such as an offset needs no copy of its own).
void buildMessage(std::vector<uint8_t>& out, uint16_t code, uint16_t session, uint16_t sequence,
                  const uint8_t* data, std::size_t length, const uint8_t* more = nullptr,
                  std::size_t moreLength = 0);
Header readHeader(const uint8_t* message);
bool checksumValid(const uint8_t* message, std::size_t length);

void putLe16(uint8_t* p, uint16_t v);
void putLe32(uint8_t* p, uint32_t v);
uint16_t getLe16(const uint8_t* p);
uint32_t getLe32(const uint8_t* p);

} // namespace velora::corlane
