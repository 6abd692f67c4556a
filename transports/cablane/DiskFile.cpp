/*
 * Opens the terminal's file and moves whole units at offset 0, bypassing the page cache where the
 * file system allows it. Direct mode can be refused at open or only at the first transfer; either
 * way the object changes to synchronous buffered I/O and stays there.
 */
#include "DiskFile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velora::transport {

namespace {

constexpr std::size_t kAlignment = 4096;
constexpr int kBaseFlags = O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC;

bool regularFile(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

// aligned_alloc is given a multiple of the alignment, so 1536 bytes reserve 4096, while size_
// keeps the 1536 asked for.
AlignedBuffer::AlignedBuffer(std::size_t size)
    : data_(static_cast<uint8_t*>(std::aligned_alloc(kAlignment, (size + kAlignment - 1) / kAlignment * kAlignment))),
      size_(size) {
    if (data_)
        std::memset(data_, 0, (size + kAlignment - 1) / kAlignment * kAlignment);
}

AlignedBuffer::~AlignedBuffer() { std::free(data_); }

std::unique_ptr<DiskFile> DiskFile::open(const std::string& path) {
    std::unique_ptr<DiskFile> f(new DiskFile);
    f->path_ = path;
    f->fd_ = ::open(path.c_str(), kBaseFlags | O_DIRECT, 0644);
    f->direct_ = f->fd_ >= 0;
    // EINVAL is how a file system refuses O_DIRECT; other errors, such as a denied permission, are
    // not retried.
    if (f->fd_ < 0 && errno == EINVAL)
        f->fd_ = ::open(path.c_str(), kBaseFlags | O_DSYNC, 0644);
    if (f->fd_ < 0 || !regularFile(f->fd_))
        return nullptr;
    return f;
}

DiskFile::~DiskFile() {
    if (fd_ >= 0)
        ::close(fd_);
}

// Some file systems open with O_DIRECT and then refuse the transfers.
bool DiskFile::fallBackToBuffered() {
    if (!direct_)
        return false;
    // The new descriptor is opened and checked before the old one is closed, so a failure leaves
    // the object as it was. Without O_CREAT a vanished file is not replaced by an empty one.
    const int fd = ::open(path_.c_str(), (kBaseFlags & ~O_CREAT) | O_DSYNC);
    if (fd < 0 || !regularFile(fd)) {
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    ::close(fd_);
    fd_ = fd;
    direct_ = false;
    return true;
}

bool DiskFile::readStart(uint8_t* buffer, std::size_t n) {
    for (;;) {
        if (!direct_)
            ::posix_fadvise(fd_, 0, 0, POSIX_FADV_DONTNEED);
        const ssize_t r = ::pread(fd_, buffer, n, 0);
        if (r >= 0) {
            std::memset(buffer + r, 0, n - static_cast<std::size_t>(r));
            return true;
        }
        if (errno == EINTR)
            continue;
        // The fallback succeeds at most once, because direct_ is then false, so a second EINVAL
        // ends the loop.
        if (errno != EINVAL || !fallBackToBuffered())
            return false;
    }
}

bool DiskFile::writeStart(const uint8_t* buffer, std::size_t n) {
    for (;;) {
        const ssize_t r = ::pwrite(fd_, buffer, n, 0);
        // A short write counts as failure, since the terminal would find an incomplete unit.
        if (r == static_cast<ssize_t>(n))
            return ::fdatasync(fd_) == 0;
        if (r < 0 && errno == EINTR)
            continue;
        if (r >= 0 || errno != EINVAL || !fallBackToBuffered())
            return false;
    }
}

} // namespace velora::transport
