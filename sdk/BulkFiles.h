#pragma once
// Files of bulk transfers, without a terminal: firmware and update text
// files, the ones'-complement checksum their data carry, grey bitmaps,
// whole files written under a temporary name and renamed, and the pause
// between transfer steps (a hook tests replace).

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace tarkoem {

// Largest firmware or update image a file may announce.
inline constexpr std::size_t kLargestImage = 70u << 20;
// Longest line of a firmware or update file.
inline constexpr std::size_t kFirmwareLineLength = 4000;

// RFC 1071 over 16-bit little-endian words, an odd last byte added alone,
// folded and complemented.
uint16_t InternetChecksum(const uint8_t* data, std::size_t length);

// Decoded image of a firmware or update file; owns its bytes.
class FirmwareImage {
public:
    FirmwareImage() = default;
    ~FirmwareImage();
    FirmwareImage(FirmwareImage&& other) noexcept;
    FirmwareImage& operator=(FirmwareImage&& other) noexcept;
    FirmwareImage(const FirmwareImage&) = delete;
    FirmwareImage& operator=(const FirmwareImage&) = delete;

    bool ok() const { return data_ != nullptr; }
    const uint8_t* data() const { return data_; }
    std::size_t length() const { return length_; }

    std::string version; // value of the version line (firmware files)
    std::string header;  // description, length and checksum lines joined (update files)

private:
    friend class FirmwareReader;
    uint8_t* data_ = nullptr;
    std::size_t length_ = 0;
};

// What the version lines are checked against.
struct FirmwareTarget {
    int hasOs = 0;
    const char* firmware = ""; // the connection's normalised firmware text
};

// A firmware file read from `in`: the version line that fits the target's
// has-OS flag must name a newer firmware, the length must lie in 1..70 MiB,
// the "Data%d=" lines must follow in order and fill exactly the length, and
// the data must match the checksum. Anything else gives an image without
// data.
FirmwareImage ReadFirmwareFile(std::FILE* in, const FirmwareTarget& target);
FirmwareImage ReadFirmwareFile(const char* path, const FirmwareTarget& target);
// An update file: line 1 skipped, line 2 the description, then the length,
// checksum and data lines (the checksum is not checked). The header joins
// the description, length and checksum lines as read, each followed by ":".
FirmwareImage ReadUpdateFile(std::FILE* in);
FirmwareImage ReadUpdateFile(const char* path);

// Writes `length` bytes to `path` through a temporary file beside it, which
// replaces the target only when complete. False when anything fails (the
// target is then untouched).
bool WriteWholeFile(const std::string& path, const void* data, std::size_t length);

// Row stride of an 8-bit bitmap: the width rounded up to a multiple of 4.
inline std::size_t GrayBitmapStride(std::size_t width) { return (width + 3) & ~std::size_t{3}; }
// An uncompressed 8-bit grey BMP of the rows as given (each padded to the
// stride); the file bytes.
std::string EncodeGrayBitmap(const uint8_t* image, uint32_t width, uint32_t height);
// The bitmap written with WriteWholeFile; false on a null argument, a size
// of 0 or a failed write.
bool WriteGrayBitmap(const char* path, const uint8_t* image, uint32_t width, uint32_t height);

// Pauses between transfer steps; tests put a hook in place (null restores
// the real sleep).
using SleepHook = void (*)(int milliseconds);
void SetSleepHook(SleepHook hook);
void PauseMs(int milliseconds);

} // namespace tarkoem
