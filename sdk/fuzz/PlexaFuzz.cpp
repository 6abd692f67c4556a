// Fuzz target: backup files as Plexa expands them. What is checked
// besides: nothing is written past the capacity given, and a result never
// exceeds it.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Plexa.h"

namespace {

void check(bool condition) {
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static char path[64] = {};
    if (!path[0]) {
        std::snprintf(path, sizeof path, "/tmp/plexa-fuzz-%d", static_cast<int>(getpid()));
        std::atexit([] { std::remove(path); });
    }
    std::FILE* f = std::fopen(path, "wb");
    check(f != nullptr);
    if (size)
        check(std::fwrite(data, 1, size, f) == size);
    std::fclose(f);
    constexpr int kCapacity = 1 << 16;
    std::vector<uint8_t> block(kCapacity + 16, 0xA5);
    int capacity = kCapacity;
    const int n = ExpandItFromFile(path, block.data(), &capacity);
    check(n >= 0 && n <= kCapacity);
    for (int i = kCapacity; i < kCapacity + 16; ++i)
        check(block[static_cast<std::size_t>(i)] == 0xA5);
    return 0;
}
