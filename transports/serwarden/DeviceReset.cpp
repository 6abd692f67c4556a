/*
 * Finds a USB device by its vendor and product ids and switches it off or on through sysfs files.
 * parseHardwareId() turns text into the ids, findUsbDevice() compares them with the attribute
 * files of the devices, and the folder it returns is what setDeviceEnabled() takes. Nothing is
 * kept between the calls.
 */
#include "DeviceReset.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace velora::transport::serwarden {

namespace {

// Reads exactly four hex digits from position at, so "0403" gives 0x0403. Whatever follows them is
// ignored, and callers check the length themselves.
std::optional<uint16_t> hex4(const std::string& s, std::size_t at) {
    if (at + 4 > s.size())
        return std::nullopt;
    unsigned v = 0;
    for (std::size_t i = at; i < at + 4; ++i) {
        const char c = s[i];
        v <<= 4;
        if (c >= '0' && c <= '9')
            v |= static_cast<unsigned>(c - '0');
        else if (c >= 'a' && c <= 'f')
            v |= static_cast<unsigned>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            v |= static_cast<unsigned>(c - 'A' + 10);
        else
            return std::nullopt;
    }
    return static_cast<uint16_t>(v);
}

std::string upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// The first line of a small attribute file, without its end of line.
std::optional<std::string> attribute(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    char buf[64];
    const ssize_t n = ::read(fd, buf, sizeof buf - 1);
    ::close(fd);
    if (n < 0)
        return std::nullopt;
    std::string s(buf, static_cast<std::size_t>(n));
    const auto end = s.find_first_of("\r\n");
    return end == std::string::npos ? s : s.substr(0, end);
}

} // namespace

std::optional<UsbId> parseHardwareId(const std::string& text) {
    const std::string t = upper(text);
    // The 17 characters are "VID_" at 0, four digits at 4, "&PID_" at 8 and four digits at 13.
    if (t.size() != 17 || t.compare(0, 4, "VID_") != 0 || t.compare(8, 5, "&PID_") != 0)
        return std::nullopt;
    const auto vendor = hex4(t, 4), product = hex4(t, 13);
    if (!vendor || !product)
        return std::nullopt;
    return UsbId{*vendor, *product};
}

std::optional<std::string> findUsbDevice(const std::string& sysRoot, UsbId id) {
    const std::string folder = sysRoot + "/bus/usb/devices";
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return std::nullopt;
    std::optional<std::string> found;
    // The first match wins, so of two adapters with the same ids only one is found. Entries
    // without both id files are passed over.
    while (dirent* e = ::readdir(dir)) {
        if (e->d_name[0] == '.')
            continue;
        const std::string device = folder + "/" + e->d_name;
        const auto vendor = attribute(device + "/idVendor");
        const auto product = attribute(device + "/idProduct");
        // The size checks are needed because hex4() alone would let "04031" pass for 0403. An
        // unreadable number yields no value and equals no id.
        if (vendor && product && hex4(*vendor, 0) == id.vendor && vendor->size() == 4 &&
            hex4(*product, 0) == id.product && product->size() == 4) {
            found = device;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

bool setDeviceEnabled(const std::string& deviceFolder, bool enable, std::string& error) {
    const std::string path = deviceFolder + "/authorized";
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    const char value = enable ? '1' : '0';
    const bool ok = ::write(fd, &value, 1) == 1;
    if (!ok)
        error = path + ": " + std::strerror(errno);
    ::close(fd);
    return ok;
}

} // namespace velora::transport::serwarden
