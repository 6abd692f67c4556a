// Fuzz target: whatever a serial line delivers, as a link takes it out of
// the agent's receive ring. The input's first bytes choose the link's
// address, the caller's buffer size, where in the ring the bytes land
// (wrapping at its end) and how they arrive in pieces; the rest is what the
// port received. A frame is taken only whole, never past the buffer, and
// holds exactly the bytes that followed its header; a frame of another
// address is passed over by exactly its length.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/Frames.h"
#include "serial/SharedBlock.h"
#include "serlane/RingReader.h"

using namespace velora::transport;
using namespace velora::transport::serial;

namespace {
constexpr int kSizes[] = {0, 1, 8, 64, 512, 1124, 4096};
constexpr std::size_t kPrefix = 5;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static std::vector<uint32_t> memory(kBlockSize / 4 + 1);
    static auto block = SharedBlock::over(reinterpret_cast<uint8_t*>(memory.data()));
    if (size < kPrefix)
        return 0;
    const uint8_t address = data[0];
    const int bufferSize = kSizes[data[1] % (sizeof kSizes / sizeof *kSizes)];
    const uint32_t start = ((data[2] | (data[3] << 8)) * 6571u) % kRingSize;
    const uint8_t pieces = data[4];
    const uint8_t* line = data + kPrefix;
    const std::size_t n = std::min<std::size_t>(size - kPrefix, kRingSize - 1);

    block->setWriteIndex(start);
    block->writeRing(line, static_cast<uint32_t>(n));
    std::atomic<uint32_t> readIndex{start};
    RingReader ring(*block, readIndex);
    std::size_t at = 0; // position in `line` of the next unread byte
    while (ring.available() >= kFrameHeaderSize) {
        uint8_t header[kFrameHeaderSize];
        ring.take(header, sizeof header);
        at += sizeof header;
        int length = -1;
        const HeaderVerdict v = judgeHeader(header, address, bufferSize, length);
        if (v == HeaderVerdict::NotAFrame || v == HeaderVerdict::Oversize) {
            ring.skipAll();
            if (ring.available() != 0)
                std::abort();
            break;
        }
        if (length < 0 || static_cast<std::size_t>(length) > kPayloadLimitRs232 ||
            (v == HeaderVerdict::Accepted && length > bufferSize) ||
            (v == HeaderVerdict::Foreign && header[0] == address))
            std::abort();
        // Exact size: overruns show. A foreign frame is dropped, not copied.
        std::vector<uint8_t> buffer(v == HeaderVerdict::Accepted ? static_cast<std::size_t>(bufferSize) : 0);
        uint8_t* into = v == HeaderVerdict::Accepted ? buffer.data() : nullptr;
        PayloadAssembly payload(length);
        const uint32_t before = ring.available();
        bool whole = payload.add(ring, into, 0);
        for (int round = 0; !whole && ring.available() > 0; ++round) {
            const int offered = 1 + (pieces + round * 37) % 97;
            whole = payload.add(ring, into, std::min<int>(offered, static_cast<int>(ring.available())));
        }
        if (!whole)
            break; // the rest has not arrived: a read would wait for it
        if (before - ring.available() != static_cast<uint32_t>(length))
            std::abort();
        if (into && length && std::memcmp(buffer.data(), line + at, static_cast<std::size_t>(length)) != 0)
            std::abort();
        at += static_cast<std::size_t>(length);
    }
    return 0;
}
