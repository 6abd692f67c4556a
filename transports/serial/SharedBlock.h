#pragma once
// The block an agent shares with the links of its port: the file
// "<rundir>/FRSAGENT_<port number>_" (mode 0600, 411,680 bytes) mapped
// shared. Layout, little-endian:
//
//   0       24       reserved
//   24      4        send owner: address of the link whose chunk waits in
//                    the send area; 0 = free
//   28      2048     send area (one chunk, at most 512 bytes used)
//   2076    409,600  receive ring: the bytes read from the port, wrapping
//   411,676 4        write index: where the next received byte goes
//
// The block is never cleared or removed: a new agent goes on with the ring
// and indexes an earlier one left. The agent that serves the port holds an
// exclusive flock on the file for as long as it runs.
//
// The 32-bit fields are reached atomically: the agent stores the write index
// with release order after the ring bytes, the links load it with acquire
// order; the send owner is taken by compare-and-swap from 0.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace velora::transport::serial {

inline constexpr std::size_t kBlockSize = 411680;
inline constexpr std::size_t kSendOwnerOffset = 24;
inline constexpr std::size_t kSendAreaOffset = 28;
inline constexpr std::size_t kSendAreaSize = 2048;
inline constexpr std::size_t kRingOffset = 2076;
inline constexpr uint32_t kRingSize = 409600;
inline constexpr std::size_t kWriteIndexOffset = 411676;
inline constexpr std::size_t kChunkLimit = 512;

std::string blockPath(const std::string& rundir, int portNumber);

// Exit codes of the agent when the block fails (seen as 255 and 254).
inline constexpr int kBlockCreateFailed = -1;
inline constexpr int kBlockMapFailed = -2;

class SharedBlock {
public:
    // The agent's side: creates or reuses the file and locks it. On failure
    // null, with `failure` set to kBlockCreateFailed or kBlockMapFailed.
    static std::unique_ptr<SharedBlock> create(const std::string& rundir, int portNumber, int& failure);
    // A link's side: the existing block of the port; null when missing, not
    // ours, or too small.
    static std::unique_ptr<SharedBlock> open(const std::string& rundir, int portNumber);
    // A block over memory the caller owns (kBlockSize bytes, 4-aligned).
    static std::unique_ptr<SharedBlock> over(uint8_t* memory);
    ~SharedBlock();
    SharedBlock(const SharedBlock&) = delete;
    SharedBlock& operator=(const SharedBlock&) = delete;

    uint32_t writeIndex() const;
    void setWriteIndex(uint32_t index);
    std::atomic_ref<uint32_t> sendOwner();
    uint8_t* sendArea() { return base_ + kSendAreaOffset; }
    const uint8_t* ring() const { return base_ + kRingOffset; }

    // Appends n bytes (n <= kRingSize) at the write index, wrapping at the
    // ring's end; publishes the new write index; returns the old one.
    uint32_t writeRing(const uint8_t* bytes, uint32_t n);
    // Copies n bytes (n <= kRingSize) from position `from`, wrapping.
    void readRing(uint32_t from, uint8_t* destination, uint32_t n) const;

private:
    SharedBlock() = default;
    uint8_t* base_ = nullptr;
    bool mapped_ = false;
    int fd_ = -1;
};

// Bytes from `from` to `to` in the ring.
inline uint32_t ringDistance(uint32_t from, uint32_t to) {
    return to >= from ? to - from : to + kRingSize - from;
}

} // namespace velora::transport::serial
