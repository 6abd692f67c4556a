/*
 * Moves a link's read index along the shared ring: RingReader copies or drops bytes, judgeHeader
 * sorts the header taken, and PayloadAssembly counts the payload in over several takes.
 */
#include "RingReader.h"

#include <algorithm>

#include "common/Frames.h"
#include "serlane/SerialFrames.h"

namespace velora::transport {

void RingReader::take(uint8_t* destination, uint32_t n) {
    const uint32_t from = readIndex_.load();
    n = std::min(n, available());
    if (destination)
        block_.readRing(from, destination, n);
    readIndex_.store((from + n) % serial::kRingSize);
}

HeaderVerdict judgeHeader(const uint8_t* header, uint8_t address, int size, int& length) {
    length = serialPayloadLength(header);
    // Passing the header's own first byte tests only the repeated address and the marks, so other
    // links' frames get past here.
    if (!serialHeaderAccepted(header, header[0]))
        return HeaderVerdict::NotAFrame;
    if (header[0] != address)
        return static_cast<std::size_t>(length) > kPayloadLimitRs232 ? HeaderVerdict::NotAFrame
                                                                     : HeaderVerdict::Foreign;
    if (length > size || static_cast<std::size_t>(length) > kPayloadLimitRs232)
        return HeaderVerdict::Oversize;
    return HeaderVerdict::Accepted;
}

bool PayloadAssembly::add(RingReader& ring, uint8_t* buffer, int available) {
    const int take = std::min(available, length_ - got_);
    if (take > 0) {
        ring.take(buffer ? buffer + got_ : nullptr, static_cast<uint32_t>(take));
        got_ += take;
    }
    // A payload of length 0 is whole on the first call, even with nothing available.
    return got_ == length_;
}

} // namespace velora::transport
