// Fuzz target: the mount table the USB-disk transport reads to find
// removable disks. Every line is parsed on its own; the whole input is also
// read as a mount table file against an empty sysfs.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include <unistd.h>

#include "cablane/Drives.h"

using namespace velora::transport;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static const std::string file = "/tmp/velora-fuzz-mountinfo-" + std::to_string(::getpid());
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (std::size_t at = 0; at <= text.size();) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        if (const auto e = parseMountInfoLine(text.substr(at, end - at)); e && (e->mountPoint.empty() || e->mountPoint[0] != '/'))
            std::abort();
        at = end + 1;
    }
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
    if (!removableMounts(file, "/nonexistent-sysfs").empty())
        std::abort(); // no disk says it is removable
    ::unlink(file.c_str());
    return 0;
}
