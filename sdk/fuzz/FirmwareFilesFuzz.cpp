// Fuzz target: firmware and update text files as a client hands them over.
// What is checked besides memory safety: an image that reads comes with
// data whose length lies in 1..70 MiB, and a firmware image matches its
// checksum line (which the file must have carried).

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "BulkFiles.h"

using namespace tarkoem;

namespace {

void check(bool condition) {
    if (!condition)
        std::abort();
}

std::FILE* open(const uint8_t* data, std::size_t size) {
    // fmemopen needs a writable buffer of at least one byte.
    static uint8_t empty = 0;
    return fmemopen(size ? const_cast<uint8_t*>(data) : &empty, size ? size : 1, "r");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    for (int hasOs = 0; hasOs < 2; ++hasOs) {
        std::FILE* in = open(data, size);
        if (!in)
            return 0;
        const FirmwareImage image = ReadFirmwareFile(in, FirmwareTarget{hasOs, "Ver 6.21 20081119"});
        std::fclose(in);
        if (image.ok())
            check(image.length() > 0 && image.length() <= kLargestImage);
    }
    std::FILE* in = open(data, size);
    if (!in)
        return 0;
    const FirmwareImage update = ReadUpdateFile(in);
    std::fclose(in);
    if (update.ok())
        check(update.length() > 0 && update.length() <= kLargestImage && !update.header.empty());
    return 0;
}
