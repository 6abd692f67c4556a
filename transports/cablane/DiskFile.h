#pragma once
// The terminal's file, reached without the system's file cache so every read
// sees what the terminal wrote: O_DIRECT with aligned buffers, reads and
// writes of whole units at offset 0. Where the file system refuses O_DIRECT
// (tmpfs), writes go through O_DSYNC and the cached pages are dropped before
// each read.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace velora::transport {

// A zeroed buffer aligned for direct I/O; data() is null when none could
// be had.
class AlignedBuffer {
public:
    explicit AlignedBuffer(std::size_t size);
    ~AlignedBuffer();
    AlignedBuffer(const AlignedBuffer&) = delete;
    AlignedBuffer& operator=(const AlignedBuffer&) = delete;
    uint8_t* data() { return data_; }
    const uint8_t* data() const { return data_; }
    std::size_t size() const { return size_; }

private:
    uint8_t* data_;
    std::size_t size_;
};

class DiskFile {
public:
    // Opens the file for reading and writing, creating it when it vanished
    // since it was found; never through a symbolic link. Null on failure.
    static std::unique_ptr<DiskFile> open(const std::string& path);
    ~DiskFile();
    DiskFile(const DiskFile&) = delete;
    DiskFile& operator=(const DiskFile&) = delete;

    // The first n bytes (n a multiple of 512, buffer aligned); what lies past
    // the end of the file reads as 0.
    bool readStart(uint8_t* buffer, std::size_t n);
    // Writes n bytes at offset 0 and flushes them to the disk.
    bool writeStart(const uint8_t* buffer, std::size_t n);
    bool direct() const { return direct_; }

private:
    DiskFile() = default;
    bool fallBackToBuffered();
    int fd_ = -1;
    bool direct_ = false;
    std::string path_;
};

} // namespace velora::transport
