/*
 * Turns the numbered hex lines of firmware and update text files into binary images, and writes
 * buffers and grey bitmaps to disk. Both readers drive one FirmwareReader: a length line makes it
 * allocate the image, then data lines fill it until it is full, and none is decoded before the
 * length and checksum lines have both been seen. A failed read comes back as an image without
 * data, which ok() reports. The path overloads only open and close the file around the stream
 * versions. The pause hook is the one piece of state that outlives a call.
 */
#include "BulkFiles.h"

#include <chrono>
#include <cstring>
#include <thread>
#include <unistd.h>

#include "DeviceCodecs.h"
#include "Memory.h"
#include "RecordBytes.h"

namespace tarkoem {

// Bytes 01 02 03 add up as 0x0201 + 0x03 = 0x0204, and the complement is 0xFDFB. No bytes at all
// give 0xFFFF.
uint16_t InternetChecksum(const uint8_t* data, std::size_t length) {
    uint64_t sum = 0;
    std::size_t i = 0;
    for (; i + 1 < length; i += 2)
        sum += GetLe16(data + i);
    if (i < length)
        sum += data[i];
    // One fold can carry again, hence the loop: 0x1FFFF becomes 0x10000, then 1.
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<uint16_t>(~sum & 0xFFFF);
}

FirmwareImage::~FirmwareImage() { memoryRelease(data_); }

// The default member initialisers run first, so the assignment finds a null data_ to release
// rather than an indeterminate pointer.
FirmwareImage::FirmwareImage(FirmwareImage&& other) noexcept { *this = std::move(other); }

FirmwareImage& FirmwareImage::operator=(FirmwareImage&& other) noexcept {
    if (this != &other) {
        memoryRelease(data_);
        data_ = other.data_;
        length_ = other.length_;
        version = std::move(other.version);
        header = std::move(other.header);
        // Exactly one object may own the buffer; without this reset both destructors would release
        // it.
        other.data_ = nullptr;
        other.length_ = 0;
    }
    return *this;
}

namespace {

bool startsWith(const std::string& line, const char* key) { return line.compare(0, std::strlen(key), key) == 0; }

// The line without its line end.
std::string bare(const std::string& line) {
    std::size_t n = line.size();
    while (n && (line[n - 1] == '\n' || line[n - 1] == '\r'))
        --n;
    return line.substr(0, n);
}

int hexDigit(char ch) {
    if (ch >= '0' && ch <= '9')
        return ch - '0';
    if (ch >= 'a' && ch <= 'f')
        return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F')
        return ch - 'A' + 10;
    return -1;
}

// A decimal value as a 64-bit number; false for anything but an optional
// sign and digits.
bool decimal(const std::string& text, long long& out) {
    // Eighteen characters, sign included, stay below 10^18, so the sum cannot overflow a long
    // long. On failure `out` keeps its old value.
    if (text.empty() || text.size() > 18)
        return false;
    std::size_t i = text[0] == '-' || text[0] == '+' ? 1 : 0;
    if (i == text.size())
        return false;
    long long v = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        v = v * 10 + (text[i] - '0');
    }
    out = text[0] == '-' ? -v : v;
    return true;
}

} // namespace

// Reads a file line by line (at most kFirmwareLineLength characters a line;
// the rest of a longer line counts as the next one).
class FirmwareReader {
public:
    explicit FirmwareReader(std::FILE* in) : in_(in) {}

    bool next(std::string& line) {
        // Room for 4000 characters, the newline and the terminating null.
        char buffer[kFirmwareLineLength + 2];
        if (!in_ || !std::fgets(buffer, sizeof buffer, in_))
            return false;
        line.assign(buffer, std::strlen(buffer));
        return true;
    }

    // The length line: the buffer of length + 4000 bytes. False for a length
    // outside 1..70 MiB or a failed allocation.
    bool begin(FirmwareImage& image, const std::string& value) {
        long long length = 0;
        if (!decimal(bare(value), length) || length <= 0 || static_cast<unsigned long long>(length) > kLargestImage)
            return false;
        // A repeated length line starts the image afresh, so the earlier buffer has to go first.
        // The spare kFirmwareLineLength bytes let a last data line run past the announced length
        // without leaving the buffer.
        memoryRelease(image.data_);
        image.data_ = static_cast<uint8_t*>(memoryAllocate(static_cast<std::size_t>(length) + kFirmwareLineLength));
        image.length_ = 0;
        want_ = static_cast<std::size_t>(length);
        return image.data_ != nullptr;
    }

    // A data line keyed with the next number: its hex pairs appended; a line
    // with a bad digit adds nothing but uses its number up. Lines with
    // another key are passed over.
    void data(FirmwareImage& image, const std::string& line) {
        char key[32];
        // The "=" is part of the key, so that "Data1=" does not match a line starting "Data10=".
        std::snprintf(key, sizeof key, "Data%d=", line_);
        if (!startsWith(line, key))
            return;
        ++line_;
        const std::string hex = bare(line.substr(std::strlen(key)));
        if (hex.size() % 2)
            return;
        const std::size_t bytes = hex.size() / 2;
        // length_ never exceeds want_ + kFirmwareLineLength, because this test guards the only
        // place it grows; the unsigned subtraction therefore cannot wrap.
        if (bytes > want_ + kFirmwareLineLength - image.length_)
            return; // the spare room is the limit; the length check fails later
        // All digits are checked before any byte is stored, so a bad line leaves no partial data.
        // "Data0=0AFF" passes and appends 0x0A and 0xFF.
        for (std::size_t i = 0; i < hex.size(); ++i)
            if (hexDigit(hex[i]) < 0)
                return;
        for (std::size_t i = 0; i < bytes; ++i)
            image.data_[image.length_ + i] = static_cast<uint8_t>(hexDigit(hex[2 * i]) << 4 | hexDigit(hex[2 * i + 1]));
        image.length_ += bytes;
    }

    // Reading stops at full(), while acceptance needs exact(). With 10 bytes wanted and 8 present,
    // a line of 4 bytes makes 12: full, but not exact, so the file is refused.
    bool full(const FirmwareImage& image) const { return image.data_ && image.length_ >= want_; }
    bool exact(const FirmwareImage& image) const { return image.data_ && image.length_ == want_; }

private:
    std::FILE* in_;
    std::size_t want_ = 0;
    int line_ = 0;
};

namespace {

template <class Read> FirmwareImage withFile(const char* path, Read read) {
    if (!path)
        return FirmwareImage();
    std::FILE* in = std::fopen(path, "r");
    if (!in)
        return FirmwareImage();
    FirmwareImage image = read(in);
    std::fclose(in);
    return image;
}

} // namespace

FirmwareImage ReadFirmwareFile(std::FILE* in, const FirmwareTarget& target) {
    FirmwareImage image;
    FirmwareReader reader(in);
    std::string line;
    bool haveLength = false, haveChecksum = false;
    long long checksum = -1;
    while (reader.next(line)) {
        if (!haveLength) {
            const bool plain = startsWith(line, "FirmwareVersion=");
            const bool os = startsWith(line, "TARKOEM200_FirmwareVersion=");
            if (plain || os) {
                image.version = bare(line.substr(line.find('=') + 1));
                // A version line of the other kind refuses the whole file instead of being
                // skipped. Version lines count only until the length line has been accepted.
                if ((plain && target.hasOs == 1) || (os && target.hasOs == 0))
                    return FirmwareImage();
                char normalised[64] = {};
                std::snprintf(normalised, sizeof normalised, "%s", image.version.c_str());
                NormalizeFirmwareVersion(normalised);
                // The order is that of strcmp on the normalised text, and an equal version is
                // refused too. A null target firmware compares as an empty string.
                if (std::strcmp(normalised, target.firmware ? target.firmware : "") <= 0)
                    return FirmwareImage();
                continue;
            }
        }
        if (startsWith(line, "FirmwareLength=")) {
            if (!reader.begin(image, line.substr(std::strlen("FirmwareLength="))))
                return FirmwareImage();
            haveLength = true;
        } else if (startsWith(line, "FirmwareCheckSum=")) {
            if (!decimal(bare(line.substr(std::strlen("FirmwareCheckSum="))), checksum))
                return FirmwareImage();
            haveChecksum = true;
        } else if (haveLength && haveChecksum) {
            // Data lines met before both the length and checksum lines are ignored and do not use
            // up a number.
            reader.data(image, line);
            if (reader.full(image))
                break;
        }
    }
    // exact() must come before the checksum, since it establishes that there is a buffer to read.
    // Masking to 16 bits lets the file write the checksum signed or unsigned: -517 and 65019 both
    // mean 0xFDFB.
    if (!haveLength || !haveChecksum || !reader.exact(image) ||
        InternetChecksum(image.data(), image.length()) != (static_cast<unsigned long long>(checksum) & 0xFFFF))
        return FirmwareImage();
    return image;
}

FirmwareImage ReadFirmwareFile(const char* path, const FirmwareTarget& target) {
    return withFile(path, [&](std::FILE* in) { return ReadFirmwareFile(in, target); });
}

FirmwareImage ReadUpdateFile(std::FILE* in) {
    FirmwareImage image;
    FirmwareReader reader(in);
    std::string line, description;
    if (!reader.next(line) || !reader.next(description))
        return FirmwareImage();
    std::string lengthLine, checksumLine;
    bool haveLength = false, haveChecksum = false;
    while (reader.next(line)) {
        if (startsWith(line, "FirmwareLength=")) {
            if (!reader.begin(image, line.substr(std::strlen("FirmwareLength="))))
                return FirmwareImage();
            // Kept with its line end, as are the description and checksum line, so the header
            // contains those line breaks before each ":". If the line is repeated, the last one is
            // used.
            lengthLine = line;
            haveLength = true;
        } else if (startsWith(line, "FirmwareCheckSum=")) {
            checksumLine = line;
            haveChecksum = true;
        } else if (haveLength && haveChecksum) {
            reader.data(image, line);
            if (reader.full(image))
                break;
        }
    }
    if (!haveLength || !haveChecksum || !reader.exact(image))
        return FirmwareImage();
    image.header = description + ":" + lengthLine + ":" + checksumLine + ":";
    return image;
}

FirmwareImage ReadUpdateFile(const char* path) {
    return withFile(path, [](std::FILE* in) { return ReadUpdateFile(in); });
}

bool WriteWholeFile(const std::string& path, const void* data, std::size_t length) {
    if (path.empty() || (!data && length))
        return false;
    // Staying in the target's directory keeps the rename within one file system, and the process
    // id separates writers in different processes.
    const std::string temporary = path + ".part" + std::to_string(getpid());
    std::FILE* out = std::fopen(temporary.c_str(), "wb");
    if (!out)
        return false;
    bool ok = length == 0 || std::fwrite(data, 1, length, out) == length;
    // The call stands left of `&& ok` so that it runs even after a failed write; for fclose below,
    // the other order would leak the stream.
    ok = std::fflush(out) == 0 && ok;
    ok = std::fclose(out) == 0 && ok;
    if (ok)
        ok = std::rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok)
        std::remove(temporary.c_str());
    return ok;
}

std::string EncodeGrayBitmap(const uint8_t* image, uint32_t width, uint32_t height) {
    // File header, info header and 256 palette entries of 4 bytes: pixels start at 1078. A 5 by 2
    // image has stride 8, so 16 pixel bytes and 1094 in all.
    constexpr uint32_t kDataOffset = 14 + 40 + 1024;
    const std::size_t stride = GrayBitmapStride(width);
    const std::size_t imageSize = stride * height;
    // The zero fill supplies the row padding, the fourth byte of each palette entry and the header
    // fields not set below, among them compression 0 for uncompressed.
    std::string out(kDataOffset + imageSize, '\0');
    auto* p = reinterpret_cast<uint8_t*>(out.data());
    p[0] = 'B';
    p[1] = 'M';
    PutLe32(p + 2, static_cast<uint32_t>(kDataOffset + imageSize));
    PutLe32(p + 10, kDataOffset);
    uint8_t* info = p + 14;
    PutLe32(info, 40);
    PutLe32(info + 4, width);
    // A positive height means bottom-up rows in a BMP, so the first row given is shown at the
    // bottom.
    PutLe32(info + 8, height);
    PutLe16(info + 12, 1);
    PutLe16(info + 14, 8);
    PutLe32(info + 20, static_cast<uint32_t>(imageSize));
    uint8_t* palette = info + 40;
    for (int i = 0; i < 256; ++i) {
        palette[4 * i] = palette[4 * i + 1] = palette[4 * i + 2] = static_cast<uint8_t>(i);
    }
    uint8_t* rows = p + kDataOffset;
    // The source rows are packed without padding, so `image` must hold width * height bytes. The
    // offset is widened before multiplying to avoid 32-bit overflow.
    for (uint32_t y = 0; y < height; ++y)
        std::memcpy(rows + y * stride, image + static_cast<std::size_t>(y) * width, width);
    return out;
}

bool WriteGrayBitmap(const char* path, const uint8_t* image, uint32_t width, uint32_t height) {
    if (!path || !image || width == 0 || height == 0)
        return false;
    const std::string bitmap = EncodeGrayBitmap(image, width, height);
    return WriteWholeFile(path, bitmap.data(), bitmap.size());
}

namespace {

void realSleep(int ms) {
    if (ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

SleepHook& hook() {
    // Initialised on first use, so a pause during static initialisation elsewhere still finds a
    // valid hook.
    static SleepHook h = &realSleep;
    return h;
}

} // namespace

void SetSleepHook(SleepHook h) { hook() = h ? h : &realSleep; }

// The hook receives the value unchanged, even zero or negative; only realSleep filters those out.
void PauseMs(int milliseconds) { hook()(milliseconds); }

} // namespace tarkoem
