// Options by name and by number, identity, status counters and the PIN
// width.

#include <dlfcn.h>

#include <cstring>
#include <string>

#include "CallFrame.h"
#include "Corlane.h"
#include "DataRead.h"
#include "DeviceCodecs.h"
#include "OptionAccess.h"
#include "OptionTables.h"
#include "Protocol.h"
#include "ReplyText.h"
#include "tarkoemsdk.h"

namespace tarkoem {

namespace {

constexpr uint32_t kCommandDeviceStatus = 50;
constexpr uint32_t kCommandPinWidth = 69;
constexpr uint32_t kCommandClearData = 14;
constexpr uint32_t kCommandRefreshOptions = 1014;
constexpr uint32_t kCommandQueryStatus = 2998;
constexpr int kStatusReplyCapacity = 200;
constexpr int kPinWidthTries = 10;
constexpr int kDefaultPinWidth = 5;
constexpr int kInfoRawRequest = 8999;
constexpr char kSdkVersion[] = "6.2.5.42";

// Copies at most room - 1 characters and then writes the ending zero, so with room 4 the value
// "12345" becomes "123". Room must be at least 1, because room - 1 is unsigned and would wrap at
// zero.
void copyText(const std::string& value, char* out, std::size_t room) {
    const std::size_t n = std::min(value.size(), room - 1);
    std::memcpy(out, value.data(), n);
    out[n] = '\0';
}

// An option text into the caller's text; `on2001`, when given, is what a
// terminal without the option hands out.
int optionText(void* handle, const char* name, char* text, const char* on2001 = nullptr) {
    return WithDevice(handle, [&](const CallFrame& f) {
        if (!text)
            return kResultBadArgument;
        const OptionRead read = ReadOption(f, name);
        // A successful read supplies the text. Otherwise the fallback applies only when the
        // terminal answered kReplyFailed; a different failure is returned as it is and leaves the
        // caller's text untouched.
        if (read.result == kResultOk)
            copyText(read.value, text, Q_OPTION_TEXT_SIZE);
        else if (on2001 && read.code == kReplyFailed)
            copyText(on2001, text, Q_OPTION_TEXT_SIZE);
        else
            return read.result;
        return kResultOk;
    });
}

int optionNumber(void* handle, const char* name, int* value, bool sixteenBits = false) {
    return WithDevice(handle, [&](const CallFrame& f) {
        if (!value)
            return kResultBadArgument;
        const OptionRead read = ReadOption(f, name);
        if (read.result != kResultOk)
            return read.result;
        // With sixteenBits the low 16 bits are kept as an unsigned number, so a decimal value of
        // -1 comes out as 65535 and port numbers above 32767 stay positive.
        const int v = DecimalValue(read.value);
        *value = sixteenBits ? static_cast<uint16_t>(v) : v;
        return kResultOk;
    });
}

// Common path of the text and number setters. The command is a parameter because manufacturer data
// goes out through the same steps under its own command; capacity and hidden reach WriteOption
// unchanged.
int writeOption(void* handle, uint32_t command, const char* name, const char* value, int capacity,
                HiddenValues hidden = HiddenValues::Plain) {
    return WithDevice(handle, [&](const CallFrame& f) {
        if (!name || !value)
            return kResultBadArgument;
        return WriteOption(f, command, name, value, capacity, hidden);
    });
}

int writeNumber(void* handle, const char* name, long long value, int capacity) {
    return writeOption(handle, kCommandWriteOption, name, std::to_string(value).c_str(), capacity);
}

// A value the connection already holds: no exchange.
int heldValue(void* handle, int* out, int32_t DeviceConnection::*field) {
    const DeviceConnection* c = LiveConnection(handle);
    if (!c)
        return kResultNoHandle;
    if (!out)
        return kResultBadArgument;
    *out = c->*field;
    return kResultOk;
}

bool firmwareBelow504(const DeviceConnection& c) { return FirmwareBelow(c.firmware, "Ver 5.04"); }

// Where a library is loaded, as the number a module handle is elsewhere.
int loadAddressOf(const void* symbol) {
    // dladdr fills info with the loaded object that contains the symbol and returns zero when
    // there is none, in which case the result is 0. The base address is cut to the width of int.
    Dl_info info{};
    return dladdr(symbol, &info) ? static_cast<int>(reinterpret_cast<uintptr_t>(info.dli_fbase)) : 0;
}

// On a 64-bit platform the upper half is lost: 0x7f0012345678 gives 0x12345678.
int lowBits(const void* p) { return static_cast<int>(reinterpret_cast<uintptr_t>(p)); }

// The caller's option name with the whole reply text in its place.
int rawOptionRequest(const CallFrame& f, char* buffer) {
    // The search for the end stops at Q_OPTION_TEXT_SIZE, so a buffer without an ending zero is
    // not read beyond that. The name must have between 1 and Q_OPTION_TEXT_SIZE - 2 characters.
    const std::size_t length = strnlen(buffer, Q_OPTION_TEXT_SIZE);
    if (length == 0 || length + 1 >= Q_OPTION_TEXT_SIZE)
        return kResultBadArgument;
    const Reply reply = f.exchange(kCommandReadOption, Request().text(std::string_view(buffer, length)),
                                   Q_OPTION_TEXT_SIZE);
    if (!reply.ok())
        return kResultFailed;
    reply.copyText(0, buffer, Q_OPTION_TEXT_SIZE);
    return kResultOk;
}

// Works in two stages: the switch answers the numbers with a fixed or special meaning, and the
// remaining ones are looked up as option names, read and converted. The caller must have checked
// value for null, since the branches use it directly.
int deviceInfo(const CallFrame& f, int number, int* value) {
    switch (number) {
    case 1:
        *value = 500;
        return kResultOk;
    case 10:
    case 11:
        *value = 0;
        return kResultOk;
    case 12:
        *value = 1;
        return kResultOk;
    case kInfoRawRequest:
        // For this number value is really a text buffer of Q_OPTION_TEXT_SIZE bytes that holds the
        // option name on entry.
        return rawOptionRequest(f, reinterpret_cast<char*>(value));
    case -6:
        // Here value is input: its first byte is sent as the request, and nothing is written back
        // to it.
        return ReplyResult(f.exchange(kCommandClearData, Request().u8(*reinterpret_cast<uint8_t*>(value)), 0,
                                      Timeout::command(3000)));
    case -5: // the buffer's second word is its capacity
        return ReadDataInto(f, value, value[1]);
    // Numbers -4 to -1 store a number in value and still return kResultBadArgument, so the result
    // alone does not tell whether value was written.
    case -4:
        *value = lowBits(f.connection().link.load());
        return kResultBadArgument;
    case -3:
        *value = lowBits(&f.connection());
        return kResultBadArgument;
    case -2:
        *value = loadAddressOf(reinterpret_cast<const void*>(&CorlaneOpen));
        return kResultBadArgument;
    case -1:
        *value = loadAddressOf(reinterpret_cast<const void*>(&Q_GetDeviceInfo));
        return kResultBadArgument;
    case 65:
        return kResultBadArgument;
    }
    const std::string_view name = InfoOptionName(number);
    if (name.empty())
        return kResultBadArgument;
    const OptionRead read = ReadOption(f, name);
    if (read.result != kResultOk)
        return read.result;
    // Language, baud rate and threshold are stored by the terminal in another form than callers
    // see, so they are converted here; setDeviceInfo applies the opposite conversions before
    // writing.
    int v = DecimalValue(read.value);
    if (number == kInfoLanguage)
        v = LanguageCodeFromStored(v);
    else if (number == kInfoBaudRate)
        v = BaudCodeFromRate(v);
    else if (IsThresholdNumber(number))
        v = ThresholdFromStored(v, firmwareBelow504(f.connection()));
    *value = v;
    return kResultOk;
}

// The counterpart of deviceInfo. Numbers that have a fixed answer there cause no exchange here,
// and 10, 11 and 12 accept just the value that deviceInfo reports for them.
int setDeviceInfo(const CallFrame& f, int number, int value) {
    int v = value;
    switch (number) {
    case 1:
        return kResultOk;
    case 10:
    case 11:
        return v == 0 ? kResultOk : kResultNotSupported;
    case 12:
        return v == 1 ? kResultOk : kResultNotSupported;
    case kInfoRawRequest: // a 32-bit value cannot carry the address of a text here
        return kResultBadArgument;
    }
    const std::string_view name = InfoOptionName(number);
    if (name.empty())
        return kResultBadArgument;
    if (number == kInfoLanguage)
        v = StoredFromLanguageCode(v);
    else if (number == kInfoBaudRate)
        v = BaudRateFromCode(v);
    else if (IsThresholdNumber(number))
        v = StoredFromThreshold(v, firmwareBelow504(f.connection()));
    return WriteOption(f, kCommandWriteOption, name, std::to_string(v), 0, HiddenValues::Scramble);
}

// StatusWordIndex turns the public number into a position in the terminal's status table; a
// negative position is refused. The null check for value sits here because Q_GetDeviceStatus
// passes the pointer on unchecked.
int deviceStatus(const CallFrame& f, int number, int* value) {
    const int word = StatusWordIndex(number);
    if (word < 0 || !value)
        return kResultBadArgument;
    uint32_t v = 0;
    if (f.connection().va3750) { // these terminals answer one slot, asked by index
        const Reply reply = f.exchange(kCommandDeviceStatus, Request().u32(static_cast<uint32_t>(word)),
                                       kStatusReplyCapacity);
        if (!reply.ok() || !reply.u32(0, v))
            return kResultFailed;
    } else {
        // The other terminals send the whole table of 32-bit words, so word 3 is read at byte 12.
        // A reply that does not reach that far counts as failed.
        const Reply reply = f.exchange(kCommandDeviceStatus, Request(), kStatusReplyCapacity);
        if (!reply.ok() || !reply.u32(4 * static_cast<std::size_t>(word), v))
            return kResultFailed;
    }
    *value = static_cast<int>(v);
    return kResultOk;
}

// The default is stored first, so a caller finds 5 in width after a refusal and also after a
// failure.
int pinWidth(const CallFrame& f, int* width) {
    *width = kDefaultPinWidth;
    Reply reply;
    // The last reply is the one judged below. A refusal does not end the loop, so a terminal that
    // keeps refusing the command costs ten exchanges.
    for (int i = 0; i < kPinWidthTries; ++i) {
        reply = f.exchange(kCommandPinWidth, Request().u16(0), 2);
        if (reply.ok() || reply.cancelled())
            break;
    }
    if (reply.ok()) {
        // The byte is read as signed and is also kept in the connection's pinWidth. If the reply
        // has no byte, neither the connection nor the default in width changes.
        uint8_t b = 0;
        if (!reply.u8(0, b))
            return kResultFailed;
        *width = f.connection().pinWidth = static_cast<int8_t>(b);
        return kResultOk;
    }
    // Terminals without long user numbers do not know the command.
    return reply.code == kReplyFailed || reply.code == kReplyUnknownCommand ? kResultOk : kResultFailed;
}

} // namespace

} // namespace tarkoem

using namespace tarkoem;

int Q_GetSerialNumber(void* handle, char* text) { return optionText(handle, "~SerialNumber", text, "0"); }
int Q_GetProductName(void* handle, char* text) { return optionText(handle, "~DeviceName", text, ""); }
int Q_GetVendor(void* handle, char* text) { return optionText(handle, "~OEMVendor", text, "Tarkonix Inc."); }
int Q_GetSensorSN(void* handle, char* text) { return optionText(handle, "GUID", text, ""); }
int Q_GetWiegandFmt(void* handle, char* text) { return optionText(handle, "WiegandFmt", text, ""); }
int Q_ReadCustData(void* handle, char* text) { return optionText(handle, "~CustData", text, ""); }
int Q_GetIPAddress(void* handle, char* text) { return optionText(handle, "IPAddress", text); }

int Q_GetLanguage(void* handle, int* value) { return optionNumber(handle, "Language", value); }
int Q_GetDevicePort(void* handle, int* value) { return optionNumber(handle, "UDPPort", value, true); }
int Q_GetDeviceNumber(void* handle, int* value) { return optionNumber(handle, "DeviceID", value, true); }
int Q_GetACFun(void* handle, int* value) { return optionNumber(handle, "~LockFun", value); }

int Q_SetLanguage(void* handle, int value) { return writeNumber(handle, "Language", value, 100); }
int Q_SetIPAddress(void* handle, const char* text) {
    return writeOption(handle, kCommandWriteOption, "IPAddress", text, 100);
}
int Q_SetDevicePort(void* handle, int value) { return writeNumber(handle, "UDPPort", static_cast<uint16_t>(value), 0); }
int Q_SetDeviceNumber(void* handle, int value) {
    return writeNumber(handle, "DeviceID", static_cast<uint16_t>(value), 0);
}
int Q_SetDeviceCommPwd(void* handle, int value) { return writeNumber(handle, "COMKey", value, 100); }
int Q_SetWiegandFmt(void* handle, const char* text) {
    return writeOption(handle, kCommandWriteOption, "WiegandFmt", text, 100);
}
int Q_WriteCustData(void* handle, const char* text) {
    return writeOption(handle, kCommandWriteOption, "~CustData", text, 100);
}

// Combines two options into one answer: 1 when ~IsOnlyRFMachine is 1, otherwise 2 when ~RFCardOn
// is 1 and 0 when it is not.
int Q_GetCardFun(void* handle, int* value) {
    return WithDevice(handle, [value](const CallFrame& f) {
        if (!value)
            return kResultBadArgument;
        // A failed read of the first option is no error; the answer then depends on the second,
        // whose failure is reported as kResultFailed.
        const OptionRead onlyCard = ReadOption(f, "~IsOnlyRFMachine");
        if (onlyCard.result == kResultOk && DecimalValue(onlyCard.value) == 1) {
            *value = 1;
            return kResultOk;
        }
        const OptionRead cardOn = ReadOption(f, "~RFCardOn");
        if (cardOn.result != kResultOk)
            return kResultFailed;
        *value = DecimalValue(cardOn.value) == 1 ? 2 : 0;
        return kResultOk;
    });
}

int Q_GetSysOption(void* handle, const char* name, char* value) {
    return WithDevice(handle, [name, value](const CallFrame& f) {
        if (!name || !value)
            return kResultBadArgument;
        const OptionRead read = ReadOption(f, name, Q_SYS_OPTION_SIZE);
        if (read.result == kResultOk)
            copyText(read.value, value, Q_SYS_OPTION_SIZE);
        return read.result;
    });
}

int Q_SetSysOption(void* handle, const char* name, const char* value) {
    return writeOption(handle, kCommandWriteOption, name, value, 0, HiddenValues::Scramble);
}

int Q_SetManufacturerData(void* handle, const char* name, const char* value) {
    return writeOption(handle, kCommandManufacturerData, name, value, 0, HiddenValues::Scramble);
}

int Q_GetDeviceInfo(void* handle, int number, int* value) {
    return WithDevice(handle, [number, value](const CallFrame& f) {
        return value ? deviceInfo(f, number, value) : kResultBadArgument;
    });
}

// Returns the option's text as stored, with no conversion: for the baud rate number the caller
// gets the rate, not the code that Q_GetDeviceInfo gives.
int Q_GetDeviceStrInfo(void* handle, int number, char* text) {
    return WithDevice(handle, [number, text](const CallFrame& f) {
        const std::string_view name = InfoOptionName(number);
        if (name.empty() || !text)
            return kResultBadArgument;
        const OptionRead read = ReadOption(f, name);
        if (read.result == kResultOk)
            copyText(read.value, text, Q_OPTION_TEXT_SIZE);
        return read.result;
    });
}

int Q_SetDeviceInfo(void* handle, int number, int value) {
    // The remainder folds larger numbers, so 10012 is handled as 12; a negative number keeps its
    // sign.
    return WithDevice(handle, [number, value](const CallFrame& f) { return setDeviceInfo(f, number % 10000, value); });
}

int Q_GetDeviceStatus(void* handle, int number, int* value) {
    return WithDevice(handle, [number, value](const CallFrame& f) { return deviceStatus(f, number, value); });
}

int Q_GetPINWidth(void* handle, int* width) {
    return WithDevice(handle, [width](const CallFrame& f) { return width ? pinWidth(f, width) : kResultBadArgument; });
}

int Q_GetFirmwareVersion(void* handle, char* text) {
    return WithDevice(handle, [text](const CallFrame& f) {
        if (!text)
            return kResultBadArgument;
        return ReadFirmwareText(f, text, Q_FIRMWARE_TEXT_SIZE);
    });
}

int Q_RefreshOptions(void* handle) { return DeviceCommand(handle, kCommandRefreshOptions); }

// Returns 0 for a dead handle, a failed exchange and an absent field as well as for a reported
// status of 0, so callers cannot tell these apart.
int Q_QueryDevStatus(void* handle) {
    if (!LiveConnection(handle))
        return 0;
    return WithDevice(handle, [](const CallFrame& f) {
        const Reply reply = f.exchange(kCommandQueryStatus, Request(), 256, Timeout::fixed(3000));
        std::string text;
        if (!reply.ok() || !reply.text(0, text))
            return 0;
        return FindReplyNumber(text.c_str(), "~DeviceStatus", '\n', 0);
    });
}

// value is cleared before the handle is looked at, so it holds 0 after kResultNoHandle. A null
// value goes on to heldValue, which refuses it.
int Q_IsTFTMachine(void* handle, int* value) {
    if (value)
        *value = 0;
    return heldValue(handle, value, &DeviceConnection::tft);
}

int Q_GetKeyOptions(void* handle, int* value) { return heldValue(handle, value, &DeviceConnection::fingerprintVersion); }

// Needs no handle. The copy includes the ending zero, so text must have room for 9 bytes.
int Q_GetSDKVersion(char* text) {
    if (!text)
        return kResultBadArgument;
    std::memcpy(text, kSdkVersion, sizeof kSdkVersion);
    return kResultOk;
}

int Q_AutoPowerOff(void* handle, int /*value*/) {
    return LiveConnection(handle) ? kResultNotSupported : kResultNoHandle;
}

int Q_PowerOffTime(void* handle, int /*value*/) {
    return LiveConnection(handle) ? kResultNotSupported : kResultNoHandle;
}
