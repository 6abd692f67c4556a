/*
 * Maps the block an agent and its links share, and moves bytes through the ring inside it. The
 * three factories yield the same kind of object, whose destructor undoes only what its factory set
 * up. writeRing loads and stores the write index in separate steps, so the ring takes one writer
 * at a time.
 */
#include "SharedBlock.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/Shim.h"

namespace velora::transport::serial {

namespace {

// An agent that is ending still holds the lock for a moment.
constexpr int kLockWaitMs = 2000;

bool ownRegularFile(int fd, struct stat& st) {
    return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid();
}

uint8_t* mapAll(int fd) {
    void* p = ::mmap(nullptr, kBlockSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    return p == MAP_FAILED ? nullptr : static_cast<uint8_t*>(p);
}

} // namespace

std::string blockPath(const std::string& rundir, int portNumber) {
    return rundir + "/FRSAGENT_" + std::to_string(portNumber) + "_";
}

std::unique_ptr<SharedBlock> SharedBlock::create(const std::string& rundir, int portNumber, int& failure) {
    failure = kBlockCreateFailed;
    const std::string path = blockPath(rundir, portNumber);
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return nullptr;
    struct stat st {};
    // The mode given to open passes through the umask and does not touch an existing file, hence
    // the fchmod.
    bool ok = ownRegularFile(fd, st) && ::fchmod(fd, 0600) == 0;
    ok = ok && flockWithin(fd, kLockWaitMs, 20);
    // The file is resized only under the lock. A new one reads as zeros, so it starts with a free
    // send owner and write index 0.
    ok = ok && (st.st_size == static_cast<off_t>(kBlockSize) || ::ftruncate(fd, kBlockSize) == 0);
    if (!ok) {
        ::close(fd);
        return nullptr;
    }
    uint8_t* base = mapAll(fd);
    if (!base) {
        failure = kBlockMapFailed;
        ::close(fd);
        return nullptr;
    }
    std::unique_ptr<SharedBlock> b(new SharedBlock);
    b->base_ = base;
    b->mapped_ = true;
    b->fd_ = fd;
    failure = 0;
    return b;
}

std::unique_ptr<SharedBlock> SharedBlock::open(const std::string& rundir, int portNumber) {
    const std::string path = blockPath(rundir, portNumber);
    const int fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat st {};
    uint8_t* base = nullptr;
    // Touching a mapped page past the file's end raises SIGBUS, so a shorter file is not mapped.
    if (ownRegularFile(fd, st) && st.st_size >= static_cast<off_t>(kBlockSize))
        base = mapAll(fd);
    ::close(fd); // the mapping stays
    if (!base)
        return nullptr;
    std::unique_ptr<SharedBlock> b(new SharedBlock);
    b->base_ = base;
    b->mapped_ = true;
    return b;
}

std::unique_ptr<SharedBlock> SharedBlock::over(uint8_t* memory) {
    std::unique_ptr<SharedBlock> b(new SharedBlock);
    b->base_ = memory;
    return b;
}

SharedBlock::~SharedBlock() {
    if (mapped_)
        ::munmap(base_, kBlockSize);
    if (fd_ >= 0)
        ::close(fd_); // releases the lock
}

uint32_t SharedBlock::writeIndex() const {
    auto* field = reinterpret_cast<uint32_t*>(base_ + kWriteIndexOffset);
    // Other processes can write this field, so the modulo keeps whatever it holds inside the ring.
    return std::atomic_ref<uint32_t>(*field).load(std::memory_order_acquire) % kRingSize;
}

void SharedBlock::setWriteIndex(uint32_t index) {
    auto* field = reinterpret_cast<uint32_t*>(base_ + kWriteIndexOffset);
    std::atomic_ref<uint32_t>(*field).store(index % kRingSize, std::memory_order_release);
}

std::atomic_ref<uint32_t> SharedBlock::sendOwner() {
    return std::atomic_ref<uint32_t>(*reinterpret_cast<uint32_t*>(base_ + kSendOwnerOffset));
}

uint32_t SharedBlock::writeRing(const uint8_t* bytes, uint32_t n) {
    const uint32_t old = writeIndex();
    uint8_t* ring = base_ + kRingOffset;
    // With old 409,598 and n 5, next is 409,603 and becomes 3: two bytes go to the end of the
    // ring, three to its start. Stopping exactly at the end gives 0 and an empty second copy.
    uint32_t next = old + n;
    if (next < kRingSize) {
        std::memcpy(ring + old, bytes, n);
    } else {
        next -= kRingSize;
        std::memcpy(ring + old, bytes, n - next);
        std::memcpy(ring, bytes + (n - next), next);
    }
    setWriteIndex(next);
    return old;
}

void SharedBlock::readRing(uint32_t from, uint8_t* destination, uint32_t n) const {
    from %= kRingSize;
    // Nothing here looks at the write index; the caller must ask only for bytes that have arrived.
    const uint32_t first = std::min(n, kRingSize - from);
    std::memcpy(destination, ring() + from, first);
    if (n > first)
        std::memcpy(destination + first, ring(), n - first);
}

} // namespace velora::transport::serial
