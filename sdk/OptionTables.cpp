/*
 * Translates option numbers, status numbers and stored option values through fixed tables and
 * ranges, without talking to the terminal. Each value conversion comes as a pair, one for reading
 * and one for writing. Input outside the known values falls to a default or a limit, except
 * thresholds on old firmware, which are only shifted.
 */
#include "OptionTables.h"

#include <array>

namespace tarkoem {

namespace {

// The position is the info number, so entries must not be moved; the empty ones at 0 and 12 hold
// their places.
constexpr std::array<std::string_view, kInfoNumbers> kInfoNames = {
    "",                 "~ProductTime",     "DeviceID",     "NewLng",         "IdleMinute",
    "LockOn",           "AlarmAttLog",      "AlarmOpLog",   "AlarmReRec",     "RS232BaudRate",
    "RS232CRC",         "RS232Stop",        "",             "NetworkOn",      "RS232On",
    "RS485On",          "VoiceOn",          "MSpeed",       "IdlePower",      "AutoPowerOff",
    "AutoPowerOn",      "AutoPowerSuspend", "AutoAlarm1",   "MThreshold",     "EThreshold",
    "VThreshold",       "ShowScore",        "UnlockPerson", "OnlyPINCard",    "HiSpeedNet",
    "MustEnroll",       "TOState",          "TOPin",        "TOMenu",         "DtFmt",
    "Must1To1",         "AutoAlarm2",       "AutoAlarm3",   "AutoAlarm4",     "AutoAlarm5",
    "AutoAlarm6",       "AS1",              "AS2",          "AS3",            "AS4",
    "AS5",              "AS6",              "AS7",          "AS8",            "AS9",
    "AS10",             "AS11",             "AS12",         "AS13",           "AS14",
    "AS15",             "AS16",             "WGFailedID",   "WGDuressID",     "WGSiteCode",
    "WGPulseWidth",     "WGPulseInterval",  "~RFSStart",    "~RFSLen",        "~RFFPC",
    "CardKey",          "~ShowState",       "ControlOn",    "ControlStartTime", "ControlMinute",
};

// Status number → reply word; 23-25 read the words of the same number.
constexpr std::array<int, 26> kStatusWords = {-1, 12, 4,  6, 13, 10, 8,  14, 15, 16, 17, 18, 19,
                                              0,  1,  2,  3, 5,  7,  9,  11, 20, 22, 23, 24, 25};

// The index is the code handed out: 9600 has code 3.
constexpr std::array<int, 8> kBaudRates = {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};

} // namespace

std::string_view InfoOptionName(int number) {
    return number > 0 && number < kInfoNumbers ? kInfoNames[static_cast<std::size_t>(number)] : std::string_view();
}

int StatusWordIndex(int number) {
    return number >= 1 && number <= 25 ? kStatusWords[static_cast<std::size_t>(number)] : -1;
}

int BaudCodeFromRate(int rate) {
    for (std::size_t i = 0; i < kBaudRates.size(); ++i)
        if (kBaudRates[i] == rate)
            return static_cast<int>(i);
    // An unlisted rate shares code 7 with 115200, so writing the code back stores 115200.
    return 7;
}

int BaudRateFromCode(int code) {
    return code >= 0 && code < 7 ? kBaudRates[static_cast<std::size_t>(code)] : 115200;
}

int LanguageCodeFromStored(int stored) {
    switch (stored) {
    case 69:
        return 0;
    case 84:
        return 2;
    case 76:
        return 3;
    default:
        // Any other stored value reads as 1, and StoredFromLanguageCode writes 1 as 83, so a round
        // trip can change it.
        return 1;
    }
}

int StoredFromLanguageCode(int code) {
    switch (code) {
    case 0:
        return 69;
    case 2:
        return 84;
    case 3:
        return 76;
    default:
        return 83;
    }
}

int ThresholdFromStored(int stored, bool firmwareBelow504) {
    if (firmwareBelow504) // wraps rather than trapping on a wild stored value
        return static_cast<int>(static_cast<long long>(stored) - 20);
    if (stored < 0)
        return 0;
    if (stored < 30)
        return stored / 3;
    // Stored 30 to 70 gives 10 to 50, joining the lower range without a gap; larger values stop at
    // 50.
    if (stored <= 70)
        return stored - 20;
    return 50;
}

// Inverse of ThresholdFromStored at the values it writes itself. Since division drops the
// remainder, a stored 28 reads as 9 and is written back as 27.
int StoredFromThreshold(int value, bool firmwareBelow504) {
    if (firmwareBelow504)
        return static_cast<int>(static_cast<long long>(value) + 20);
    if (value < 0)
        return 0;
    if (value <= 9)
        return value * 3;
    if (value <= 50)
        return value + 20;
    return 70;
}

} // namespace tarkoem
