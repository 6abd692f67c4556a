#pragma once
// What a serial link takes out of the agent's receive ring: every byte the
// port received passes through every link of the port, each with its own
// read index; a link keeps the frames of its own address.

#include <atomic>
#include <cstdint>

#include "serial/SharedBlock.h"

namespace velora::transport {

class RingReader {
public:
    RingReader(const serial::SharedBlock& block, std::atomic<uint32_t>& readIndex)
        : block_(block), readIndex_(readIndex) {}
    // Bytes received that this link has not read yet.
    uint32_t available() const { return serial::ringDistance(readIndex_.load(), block_.writeIndex()); }
    // Copies n bytes (at most what is available) and moves past them; a null
    // destination drops them.
    void take(uint8_t* destination, uint32_t n);
    // Drops everything received so far.
    void skipAll() { readIndex_.store(block_.writeIndex()); }

private:
    const serial::SharedBlock& block_;
    std::atomic<uint32_t>& readIndex_;
};

enum class HeaderVerdict {
    Accepted,  // this link's frame; `length` payload bytes follow
    Foreign,   // a frame of another address; `length` payload bytes follow
    NotAFrame, // no frame header, or one announcing more than the line carries
    Oversize,  // this link's frame, longer than the caller's buffer or the line's largest message
};
// Judges the 8 header bytes taken from the ring.
HeaderVerdict judgeHeader(const uint8_t* header, uint8_t address, int size, int& length);

// A payload that arrives in pieces.
class PayloadAssembly {
public:
    explicit PayloadAssembly(int length) : length_(length) {}
    // Takes what is there of the missing bytes into buffer (null: drops
    // them); true when whole.
    bool add(RingReader& ring, uint8_t* buffer, int available);
    int length() const { return length_; }

private:
    int length_;
    int got_ = 0;
};

} // namespace velora::transport
