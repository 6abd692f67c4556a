/*
 * Finds the file through which a USB-disk terminal is reached. Candidate folders come from the
 * environment setting or, without it, from the mount table filtered by what sysfs says about each
 * device. The first candidate that holds a suitable file wins, so the order of the roots decides
 * between several disks.
 */
#include "Drives.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <sys/stat.h>

namespace velora::transport {

namespace {

// Mount points escape space, tab, newline and backslash as \ooo.
std::string unescape(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // A first digit of at most 3 keeps the value within one byte. For \040 the sum is 0 * 64 +
        // 4 * 8 + 0 = 32, a space; an incomplete escape is copied as it stands.
        if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] >= '0' && s[i + 1] <= '3' && s[i + 2] >= '0' && s[i + 2] <= '7' && s[i + 3] >= '0' &&
            s[i + 3] <= '7') {
            out += static_cast<char>((s[i + 1] - '0') * 64 + (s[i + 2] - '0') * 8 + (s[i + 3] - '0'));
            i += 3;
        } else {
            out += s[i];
        }
    }
    return out;
}

bool readsOne(const std::string& path) {
    std::ifstream in(path);
    std::string value;
    // A missing or unreadable file fails the extraction and so counts as not removable.
    return in >> value && value == "1";
}

} // namespace

std::optional<MountEntry> parseMountInfoLine(const std::string& line) {
    std::istringstream in(line);
    std::string id, parent, device, root, mountPoint;
    if (!(in >> id >> parent >> device >> root >> mountPoint))
        return std::nullopt;
    // Accepts just digits around a single colon, as in "8:1". The limit of 21 characters fits two
    // ten-digit numbers and the colon.
    const auto colon = device.find(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 >= device.size() ||
        device.find_first_not_of("0123456789:") != std::string::npos || device.find(':', colon + 1) != std::string::npos ||
        device.size() > 21)
        return std::nullopt;
    MountEntry e;
    // strtoul stops at the colon, so the same string serves for both numbers.
    e.major = static_cast<unsigned>(std::strtoul(device.c_str(), nullptr, 10));
    e.minor = static_cast<unsigned>(std::strtoul(device.c_str() + colon + 1, nullptr, 10));
    e.mountPoint = unescape(mountPoint);
    if (e.mountPoint.empty() || e.mountPoint[0] != '/')
        return std::nullopt;
    return e;
}

std::vector<std::string> removableMounts(const std::string& mountInfoPath, const std::string& sysRoot) {
    std::vector<std::string> found;
    std::ifstream in(mountInfoPath);
    std::string line;
    while (std::getline(in, line)) {
        const auto e = parseMountInfoLine(line);
        if (!e || e->major == 0)
            continue; // not a block device
        // The sysfs entry is a symbolic link to the device's own directory, so "/.." after it
        // leads to the parent there: for a partition, its disk.
        const std::string dev =
            sysRoot + "/dev/block/" + std::to_string(e->major) + ":" + std::to_string(e->minor);
        struct stat st {};
        // A whole disk has its own "removable" attribute and a partition does not, so its presence
        // tells which of the two is mounted.
        const bool whole = ::stat((dev + "/removable").c_str(), &st) == 0;
        if (readsOne(whole ? dev + "/removable" : dev + "/../removable"))
            found.push_back(e->mountPoint);
    }
    // Sorting gives a stable order and also brings equal mount points together, which unique needs
    // to drop them.
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
}

std::vector<std::string> candidateRoots() {
    // A variable that is set but empty counts as unset and leads to the mount table.
    if (const char* roots = std::getenv("CABLANE_ROOTS"); roots && *roots) {
        std::vector<std::string> out;
        std::string list = roots;
        for (std::size_t at = 0; at <= list.size();) {
            // When no colon is left, find returns npos and min turns it into the end of the list.
            // "/a::/b" gives "/a" and "/b"; the empty piece between the colons is skipped.
            const std::size_t end = std::min(list.find(':', at), list.size());
            if (end > at)
                out.push_back(list.substr(at, end - at));
            at = end + 1;
        }
        return out;
    }
    return removableMounts("/proc/self/mountinfo", "/sys");
}

std::string findDummyFile(const std::vector<std::string>& roots) {
    for (const std::string& root : roots) {
        // Drops one trailing slash, so "/mnt/" gives "/mnt/dummy"; the root "/" itself is kept.
        const std::string path = (root.size() > 1 && root.back() == '/' ? root.substr(0, root.size() - 1) : root) +
                                 "/dummy";
        struct stat st {};
        // A link named "dummy" is not taken: the writes would land elsewhere.
        if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            return path;
    }
    return {};
}

} // namespace velora::transport
