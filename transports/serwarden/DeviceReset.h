#pragma once
// Power-cycling the USB serial adapter after a failed write: the USB device
// whose idVendor and idProduct match a hardware id "VID_xxxx&PID_xxxx" is
// de-authorised and authorised again through sysfs.

#include <cstdint>
#include <optional>
#include <string>

namespace velora::transport::serwarden {

struct UsbId {
    uint16_t vendor;
    uint16_t product;
};

// "VID_0403&PID_6001" (any case); nothing for any other text.
std::optional<UsbId> parseHardwareId(const std::string& text);

// The device folder under <sysRoot>/bus/usb/devices whose ids match exactly.
std::optional<std::string> findUsbDevice(const std::string& sysRoot, UsbId id);

// Writes "1" or "0" to the device's `authorized`; false with a reason.
bool setDeviceEnabled(const std::string& deviceFolder, bool enable, std::string& error);

} // namespace velora::transport::serwarden
