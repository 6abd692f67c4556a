// Fuzz target: whatever a USB-disk terminal leaves at the start of its file,
// as a read takes it. The first byte chooses the caller's buffer size and
// whether the file still holds the link's own request; the rest is the
// start of the file. An answer is copied whole and never past the buffer.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "cablane/DiskUnit.h"

using namespace velora::transport;

namespace {
constexpr int kSizes[] = {0, 1, 16, 511, 1024, 1527, 4096};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < 1)
        return 0;
    const int bufferSize = kSizes[(data[0] & 0x7F) % (sizeof kSizes / sizeof *kSizes)];
    const bool ownRequest = data[0] & 0x80;
    uint8_t unit[kDiskUnitMax] = {};
    std::memcpy(unit, data + 1, std::min(size - 1, kDiskUnitMax));
    uint8_t own[kDiskUnitMax];
    std::memcpy(own, unit, sizeof own);
    if (!ownRequest)
        own[0] ^= 0xFF;
    std::vector<uint8_t> buffer(static_cast<std::size_t>(bufferSize)); // exact: overruns show
    const int n = takeDiskAnswer(unit, own, 512, buffer.data(), bufferSize);
    if (ownRequest && n != kNoDiskAnswer)
        std::abort();
    if (n > bufferSize || n == 0 || n >= static_cast<int>(kDiskAnswerLengthLimit))
        std::abort();
    if (n > 0 && std::memcmp(buffer.data(), unit + 8, static_cast<std::size_t>(n)) != 0)
        std::abort();
    return 0;
}
