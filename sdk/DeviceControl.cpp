// Plain device commands: enable, disable, reboot, power, clock, display,
// sound, any command, and the data read.

#include <cstring>

#include "CallFrame.h"
#include "DataRead.h"
#include "DeviceCodecs.h"
#include "tarkoemsdk.h"

using namespace tarkoem;

namespace {

constexpr uint32_t kCommandEnable = 1002;
constexpr uint32_t kCommandDisable = 1003;
constexpr uint32_t kCommandReboot = 1004;
constexpr uint32_t kCommandPowerOff = 1005;
constexpr uint32_t kCommandSleep = 1006;
constexpr uint32_t kCommandResume = 1007;
constexpr uint32_t kCommandSuspend = 1022;
constexpr uint32_t kCommandGetTime = 201;
constexpr uint32_t kCommandSetTime = 202;
constexpr uint32_t kCommandWriteLcd = 66;
constexpr uint32_t kCommandClearLcd = 67;
constexpr uint32_t kCommandBeep = 1020;
constexpr uint32_t kCommandVoice = 1017;
constexpr uint32_t kCommandClock = 57;
// The display request is at most 100 bytes: row, column, 0, then the text.
constexpr std::size_t kLcdTextWithEnd = 96;
// After the three leading bytes, 96 characters and an end byte fill the 100; a text of 97 takes
// the end byte's place as well.
constexpr std::size_t kLcdTextCut = 97;

} // namespace

int Q_EnableDevice(void* handle) { return DeviceCommand(handle, kCommandEnable); }

int Q_DisableDevice(void* handle, int value) {
    return DeviceCommand(handle, kCommandDisable, Request().u32(static_cast<uint32_t>(value)), 4);
}

int Q_RebootDevice(void* handle) {
    return WithDevice(handle, [](const CallFrame& f) {
        // The connection is released only once the terminal has accepted the command; after a
        // failure the handle stays open and usable as before.
        if (!f.exchange(kCommandReboot, Request(), 0).ok())
            return kResultFailed;
        // The terminal is gone; the record stays as a closed handle so the
        // caller's usual Q_Close frees it.
        DeviceConnection& c = f.connection();
        ReleaseConnection(c);
        // From here on LiveConnection answers null for this handle, although the record's memory
        // is still allocated.
        c.closed = true;
        return kResultOk;
    });
}

// Unlike Q_RebootDevice, no release follows here, so the link and the buffers remain until the
// caller closes the handle.
int Q_PowerOffDevice(void* handle) { return DeviceCommand(handle, kCommandPowerOff); }
int Q_SleepDevice(void* handle) { return DeviceCommand(handle, kCommandSleep); }
int Q_ResumeDevice(void* handle) { return DeviceCommand(handle, kCommandResume); }
int Q_SuspendDevice(void* handle) { return DeviceCommand(handle, kCommandSuspend); }

int Q_SetTime(void* handle, int year, int month, int day, int hour, int minute, int second) {
    const auto within = [](int v, int lo, int hi) { return v >= lo && v <= hi; };
    // EncodeDeviceTime would accept bad fields and turn them into another date: 1999 would become
    // 2099, and month 13 of 2008 January 2009. Days are checked against 31 whatever the month,
    // since the stamp's calendar has a place for each. A null or closed handle is reported ahead
    // of a bad argument.
    if (!within(year, 2000, 2099) || !within(month, 1, 12) || !within(day, 1, 31) || !within(hour, 0, 23) ||
        !within(minute, 0, 59) || !within(second, 0, 59))
        return LiveConnection(handle) ? kResultBadArgument : kResultNoHandle;
    const uint32_t stamp = EncodeDeviceTime({year, month, day, hour, minute, second});
    return DeviceCommand(handle, kCommandSetTime, Request().u32(stamp), 4);
}

int Q_GetTime(void* handle, int* year, int* month, int* day, int* hour, int* minute, int* second) {
    return WithDevice(handle, [=](const CallFrame& f) {
        if (!year || !month || !day || !hour || !minute || !second)
            return kResultBadArgument;
        // All six pointers are checked before anything is sent, and none is written until the
        // stamp has been read, so a failed call leaves the caller's values unchanged.
        const Reply reply = f.exchange(kCommandGetTime, Request(), 4);
        uint32_t stamp = 0;
        if (!reply.ok() || !reply.u32(0, stamp))
            return kResultFailed;
        const DeviceTime t = DecodeDeviceTime(stamp);
        *year = t.year;
        *month = t.month;
        *day = t.day;
        *hour = t.hour;
        *minute = t.minute;
        *second = t.second;
        return kResultOk;
    });
}

int Q_WriteLCD(void* handle, int row, int column, const char* text) {
    return WithDevice(handle, [=](const CallFrame& f) {
        if (!text)
            return kResultBadArgument;
        // The scan stops after 97 bytes, so a result of 97 means "97 or more" and a longer text is
        // never read further. A text of 96 goes out whole with its end, 3 + 96 + 1 = 100 bytes;
        // one of 200 is cut to its first 97 without an end, again 100.
        const std::size_t length = strnlen(text, kLcdTextCut);
        Request request;
        request.u8(static_cast<uint32_t>(row)).u8(static_cast<uint32_t>(column)).u8(0);
        if (length <= kLcdTextWithEnd)
            request.text(std::string_view(text, length));
        else
            request.text(std::string_view(text, kLcdTextCut), false);
        return ReplyResult(f.exchange(kCommandWriteLcd, request, 100));
    });
}

int Q_ClearLCD(void* handle) { return DeviceCommand(handle, kCommandClearLcd); }

int Q_Beep(void* handle, int delay) {
    // The delay is sent in steps of 20, rounded down: 150 gives 7, and anything from 0 to 19 gives
    // 0. The largest value a byte holds, 255, is reached at 5100.
    return DeviceCommand(handle, kCommandBeep, Request().u8(3).u8(1).u8(0).u8(0).u8(static_cast<uint32_t>(delay / 20)),
                         100);
}

int Q_PlayVoice(void* handle, int first, int last) {
    return DeviceCommand(handle, kCommandVoice,
                         Request().u8(static_cast<uint32_t>(first)).u8(static_cast<uint32_t>(last)), 2);
}

// Uses the same command code as Q_PlayVoice; the request differs by carrying one byte instead of
// two, so a second byte must not be added here.
int Q_PlayVoiceByIndex(void* handle, int index) {
    return DeviceCommand(handle, kCommandVoice, Request().u8(static_cast<uint32_t>(index)), 2);
}

int Q_EnableClock(void* handle, int flag) {
    return DeviceCommand(handle, kCommandClock, Request().u8(static_cast<uint32_t>(flag)), 2);
}

// The command code is passed on without a check, and the three arguments go out as 32-bit words in
// the order a, b, c, whether or not the command uses them. Connection state is not adjusted here
// for any particular code, whereas Q_RebootDevice also releases the connection.
int Q_SendBackgroundCMD(void* handle, int command, int a, int b, int c) {
    return DeviceCommand(handle, static_cast<uint32_t>(command),
                         Request().u32(static_cast<uint32_t>(a)).u32(static_cast<uint32_t>(b)).u32(static_cast<uint32_t>(c)),
                         160);
}

// The buffer and its capacity go to ReadDataInto as given; this wrapper only supplies the frame
// for the handle.
int Q_ReadData(void* handle, void* buffer, int capacity) {
    return WithDevice(handle, [=](const CallFrame& f) { return ReadDataInto(f, buffer, capacity); });
}
