// Connecting: open the link through one transport, probe the terminal's
// firmware, platform and capabilities, and the exports that act on the
// connection itself.

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>
#include <string>
#include <string_view>

#include "CallFrame.h"
#include "DeviceCodecs.h"
#include "OptionAccess.h"
#include "Protocol.h"
#include "tarkoemsdk.h"

namespace tarkoem {

namespace {

constexpr uint32_t kCommandRegEvent = 500;
constexpr int kDefaultTimeout = 4000;
constexpr int kAllEvents = 0x7FFF;
constexpr int kDefaultFingerprintVersion = 9;

// How far the probe goes after the firmware read.
enum class Probe {
    Full,   // "ExtendOPLog" and the platform flags (network and peer links)
    Basic,  // neither (USB disk and serial links)
    StdUsb, // the VA3750 mode right after the firmware read, no "ExtendOPLog"
};

// What one connect export hands to the protocol library's open, and the
// link settings it starts with.
struct LinkPlan {
    // The connect exports fill this struct by position, so the order of the fields must match
    // their brace lists.
    const char* transport;
    const char* target;
    // Passed to the open call in this order. The exports that take a communication key put it in
    // slot 2; the serial one puts address and baud rate in slots 0 and 1.
    int ints[5];
    int last;
    const char* modem; // non-empty: a modem link
    int packetSize;
    LinkTimeouts timeouts;
    Probe probe;
    bool netex; // the TCP link adjusts for VA3750-class terminals
};

bool containsText(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

// The four-iterator std::equal also compares lengths, so a mere prefix does not match. The casts
// are needed because toupper is undefined for negative char values.
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
    });
}

// The fallback covers both an option that could not be read and one that is empty.
int decimalOption(const CallFrame& f, std::string_view name, int whenEmpty) {
    const auto value = ReadOptionValue(f, name);
    return value && !value->empty() ? DecimalValue(*value) : whenEmpty;
}

void setLinkMode(DeviceConnection& c) { protocol().setMode(c.link.load(), 0, 1); }

// Steps after the link is open: the firmware version and what the terminal
// says of itself. False when the firmware version cannot be read.
bool probe(const CallFrame& f, Probe kind) {
    DeviceConnection& c = f.connection();
    // Comes first because the later steps compare this text; without it the probe ends before any
    // option is read.
    if (ReadFirmwareText(f, c.firmware, sizeof c.firmware) != kResultOk)
        return false;
    if (kind == Probe::StdUsb) {
        // The link mode is switched before the first option read, so the rest of the probe already
        // runs in it.
        c.va3750 = 1;
        setLinkMode(c);
    }
    // Must come before the FirmwareBelow and FirmwareAbove tests, which work on the normalized
    // text.
    NormalizeFirmwareVersion(c.firmware);
    const auto os = ReadOptionValue(f, "~OS");
    c.hasOs = os && !os->empty();
    c.extendedLogFormat = decimalOption(f, "~ExtendFmt", 0);
    if (kind == Probe::Full)
        c.extendedOpLog = decimalOption(f, "ExtendOPLog", 0);
    // The reply is ignored, so a terminal that refuses the registration still passes the probe.
    if (FirmwareBelow(c.firmware, "Ver 6.01"))
        f.exchange(kCommandRegEvent, Request().u32(kAllEvents), 4); // older firmware pushes nothing unasked
    c.eventCounter = 0;
    const std::string platform = ReadOptionValue(f, "~Platform").value_or("");
    c.tft = containsText(platform, "TFT");
    // The TFT test above applies to every kind of link, but these flags only to Full. They are set
    // here and not cleared, so a repeated probe leaves earlier ones in place.
    if (kind == Probe::Full && !platform.empty()) {
        if (containsText(platform, "VA3750")) {
            c.va3750 = 1;
            setLinkMode(c);
        }
        if (containsText(platform, "3750VUVU")) {
            // Sets both flags, so code that tests only va3750 also covers these terminals.
            c.vuvu3750 = c.va3750 = 1;
            setLinkMode(c);
        }
    }
    // A TFT terminal is left out whatever its version, so c.tft has to be set before this line.
    c.newerFirmware = FirmwareAbove(c.firmware, "Ver 6.18 20070807") && !c.tft;
    c.fingerprintVersion = decimalOption(f, "~TarkoFPVersion", kDefaultFingerprintVersion);
    return true;
}

// Creates the connection record, opens the link, applies the plan's settings and probes the
// terminal. The record is destroyed on each failure after its creation, so the caller gets either
// a probed connection or null.
void* connectDevice(const LinkPlan& plan) {
    DeviceConnection* c = CreateConnection();
    if (!c)
        return nullptr;
    // Firmware tests made before the real version is known see this.
    std::strcpy(c->firmware, "Ver 5.04");
    const ProtocolApi& api = protocol();
    void* link = nullptr;
    // A null or empty modem text selects the plain open, which alone receives the plan's last
    // argument.
    if (plan.modem && *plan.modem) {
        c->modem = 1;
        std::strncpy(c->modemText, plan.modem, sizeof c->modemText - 1);
        link = api.openModem(plan.transport, plan.target, plan.ints[0], plan.ints[1], plan.ints[2],
                             plan.ints[3], plan.ints[4], plan.modem);
    } else {
        link = api.open(plan.transport, plan.target, plan.ints[0], plan.ints[1], plan.ints[2], plan.ints[3],
                        plan.ints[4], plan.last);
    }
    if (!link) { // the protocol library's last error stays for Q_LastError
        DestroyConnection(c);
        return nullptr;
    }
    // The link, packet size and time-outs must be in place before the frame is built: its
    // constructor already uses the link to clear the cancel flag, and the exchanges resolve their
    // time-outs from the connection.
    c->link = link;
    c->packetSize = plan.packetSize;
    c->commandTimeout = plan.timeouts.command;
    c->dataTimeout = plan.timeouts.data;

    const CallFrame f(*c);
    WriteOption(f, kCommandWriteOption, "SDKBuild", "1", 0, HiddenValues::Scramble);
    const auto face = ReadOptionValue(f, "TarkoFaceVersion");
    // A missing, empty or "NONE" answer, in any letter case, leaves faceVersion as
    // CreateConnection set it.
    if (face && !face->empty() && !equalsIgnoringCase(*face, "NONE"))
        c->faceVersion = DecimalValue(*face);
    if (!probe(f, plan.probe)) {
        DestroyConnection(c);
        return nullptr;
    }
    // Done after the probe, since only the probe tells the terminal class; the probe itself
    // therefore runs with the plan's packet size and time-outs.
    if (plan.netex && c->va3750) {
        c->packetSize = 40880;
        c->dataTimeout = 20000;
        api.setBufferLength(link, 512);
    }
    // Runs after the block above, because probe sets va3750 along with vuvu3750. The packet size
    // thus goes from 65472 to 40880 to 4080 and the buffer length from 512 to 4000, while the data
    // time-out stays at 20000.
    if (plan.netex && c->vuvu3750) {
        c->packetSize = 4080;
        api.setBufferLength(link, 4000);
    }
    return c;
}

// Shared by the network, peer and USB exports: 4000 ms for commands and for data. Only the serial
// export derives its own from the baud rate.
constexpr LinkTimeouts kNetworkTimeouts{kDefaultTimeout, kDefaultTimeout};

} // namespace

// Repeats the probe on an open connection, always as Full, whichever export opened it. A null or
// closed handle gives 0 here, not -1, and the packet size and time-outs are not adjusted again.
int ProbeDeviceProfile(void* handle) {
    DeviceConnection* c = LiveConnection(handle);
    return c && probe(CallFrame(*c), Probe::Full) ? 1 : 0;
}

} // namespace tarkoem

using namespace tarkoem;

void* Q_Connect_NET(const char* address, int port, int commKey, int reserved1, int reserved2) {
    return connectDevice({"Datlane.dll", address, {port, 0, commKey, reserved1, reserved2}, 0, nullptr, 16384,
                          kNetworkTimeouts, Probe::Full, false});
}

void* Q_Connect_NETEX(const char* address, int port, int commKey, int reserved1, int reserved2) {
    return connectDevice({"Netlane.dll", address, {port, 0, commKey, reserved1, reserved2}, 0, nullptr, 65472,
                          kNetworkTimeouts, Probe::Full, true});
}

void* Q_Connect_P4P(const char* target, int commKey, int b, int c, int last) {
    return connectDevice({"Peerlane.dll", target, {0, 0, commKey, b, c}, last, nullptr, 16384, kNetworkTimeouts,
                          Probe::Full, false});
}

void* Q_Connect_USB(int a, int commKey, int c, int d) {
    return connectDevice({"Cablane.dll", "", {a, 0, commKey, c, d}, 0, nullptr, 1024, kNetworkTimeouts,
                          Probe::Basic, false});
}

// The second argument is not used, and slot 2, where the other exports put the communication key,
// is 0.
void* Q_Connect_USB_STD(int a, int /*ignored*/, int b, int c) {
    return connectDevice({"Stdlane.dll", "", {a, 0, 0, b, c}, 0, nullptr, 1024, kNetworkTimeouts, Probe::StdUsb,
                          false});
}

void* Q_Connect_COM(const char* port, int address, int baudRate, int commKey, int e, int f, const char* modem) {
    const auto timeouts = SerialTimeouts(baudRate);
    // A baud rate without time-outs is turned away before any record is created or link opened.
    if (!timeouts)
        return nullptr;
    return connectDevice({"Serlane.dll", port, {address, baudRate, commKey, e, f}, 0, modem, 4096, *timeouts,
                          Probe::Basic, false});
}

int Q_Close(void* handle) {
    if (!handle)
        return kResultNoHandle;
    // The same teardown that a failed connect uses; the handle must not be used afterwards.
    DestroyConnection(static_cast<DeviceConnection*>(handle));
    return kResultOk;
}

int Q_RegEvent(void* handle, int eventMask) {
    return DeviceCommand(handle, kCommandRegEvent, Request().u32(static_cast<uint32_t>(eventMask)), 4);
}

int Q_ConnectStatus(void* handle) {
    return WithDevice(handle, [](const CallFrame& f) { return protocol().connectStatus(f.connection().link.load()); });
}

int Q_LastError(void) { return protocol().lastError(); }

// Sets both time-outs to the same value, replacing any set while connecting. A negative number
// changes nothing but still returns 1.
int Q_SetCommuTimeOut(void* handle, int seconds) {
    return WithDevice(handle, [seconds](const CallFrame& f) {
        if (seconds >= 0) {
            // Multiplied in 64 bits: 2147484 seconds would be 2147484000 ms, just above INT32_MAX,
            // and is cut to that limit.
            const auto ms = static_cast<int>(std::min<int64_t>(int64_t{seconds} * 1000, INT32_MAX));
            f.connection().commandTimeout = f.connection().dataTimeout = ms;
        }
        return kResultOk;
    });
}

int Q_SetParameters(void* handle, int kind, int value) {
    return WithDevice(handle, [kind, value](const CallFrame& f) {
        // The value is inverted: 0 turns raw privileges on and anything else turns them off. Other
        // kinds are accepted without effect.
        if (kind == 1)
            f.connection().rawPrivileges = value == 0 ? 1 : 0;
        return kResultOk;
    });
}

// Does not go through WithDevice, because building a CallFrame would clear the very flag this call
// sets. The link is loaded once, so the pointer tested is the pointer used.
void Q_CancelByUser(void* handle) {
    if (DeviceConnection* c = LiveConnection(handle))
        if (void* link = c->link.load())
            protocol().setOperate(link, 1);
}
