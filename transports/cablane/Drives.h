#pragma once
// Where a USB-disk terminal's file is looked for: the roots of the mounted
// removable disks, ordered by mount point, or the folders listed in the
// setting CABLANE_ROOTS (':' between them, in their order) instead.

#include <optional>
#include <string>
#include <vector>

namespace velora::transport {

struct MountEntry {
    unsigned major = 0;
    unsigned minor = 0;
    std::string mountPoint;
};

// One line of /proc/self/mountinfo; nothing when it is not one.
std::optional<MountEntry> parseMountInfoLine(const std::string& line);

// Mount points of the disks that say they are removable (a partition asks
// its disk), sorted.
std::vector<std::string> removableMounts(const std::string& mountInfoPath, const std::string& sysRoot);

std::vector<std::string> candidateRoots();

// "<root>/dummy" of the first root that holds a regular file of that name;
// empty when none does.
std::string findDummyFile(const std::vector<std::string>& roots);

} // namespace velora::transport
