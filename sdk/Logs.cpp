// Logs and events: the attendance and operation logs downloaded into the
// data buffer and handed out through views on it, operations of a time
// window, real-time events, and attendance photos.
//
// Views: each download claims the shared data buffer (which empties every
// view over it) and sets its own view once its data came whole. A view
// starts at its first record and ends at the bytes that download received;
// a record that would cross its end ends the list.

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "CallFrame.h"
#include "DeviceCodecs.h"
#include "LogRecords.h"
#include "Memory.h"
#include "RecordBytes.h"
#include "UserTable.h"
#include "tarkoemsdk.h"

using namespace tarkoem;

namespace {

constexpr uint32_t kCommandReadAttendance = 13;
constexpr uint32_t kCommandReadOpLog = 34;
constexpr uint32_t kCommandReadCopy = 120;
constexpr uint32_t kCommandReleaseCopy = 121;
constexpr uint32_t kCommandReadOpWindow = 2012;
constexpr uint32_t kCommandReadEvents = 90;
constexpr uint32_t kCommandPhotoCount = 2013;
constexpr uint32_t kCommandPhotoByName = 2014;
constexpr uint32_t kCommandClearPhotos = 2015;
constexpr uint32_t kCommandPhotoNames = 2016;

// Sent as the kind in a log copy request; the attendance kind also selects what the chunked read
// fetches.
constexpr uint8_t kKindAttendance = 1, kKindOpLog = 4;
// 40 MiB, that is 41943040 bytes, against 6 MiB for operations. These sizes also bound the reply,
// since the readers pass the claimed capacity on.
constexpr std::size_t kAttendanceBuffer = 40u << 20;
constexpr std::size_t kOpLogBuffer = 6u << 20;
constexpr int kEventReplyCapacity = 1024;
// The names are read straight into the caller's buffer, so it must hold this many bytes.
constexpr int kPhotoNamesCapacity = Q_PHOTO_NAMES_SIZE;

// Every result pointer of the public calls that passes through here is optional: a null one is
// skipped and the others are still filled.
template <class T> void put(T* out, T value) {
    if (out)
        *out = value;
}

void putTime(uint32_t stamp, int* year, int* month, int* day, int* hour, int* minute, int* second) {
    const DeviceTime t = DecodeDeviceTime(stamp);
    put(year, t.year);
    put(month, t.month);
    put(day, t.day);
    put(hour, t.hour);
    put(minute, t.minute);
    put(second, t.second);
}

uint32_t stampOf(int year, int month, int day, int hour, int minute, int second) {
    return EncodeDeviceTime({year, month, day, hour, minute, second});
}

// The record bytes of a table read: the total the protocol library placed
// first, never more than it received.
std::size_t receivedData(const Reply& r, const uint8_t* buffer) {
    // With a stated total of 400 but a reply of 204 bytes, this gives 200. Callers must first
    // check that the reply has 4 bytes, or the unsigned subtraction wraps to a huge length.
    return std::min<std::size_t>(GetLe32(buffer), r.size() - 4);
}

// How a download into `v` ended, in the buffer it claimed. 2000 with data:
// the view after the total, 1 (0 when it holds nothing). 2001: 0.
// Otherwise, when `chunked` and the link is still there, the chunked read of
// the attendance log, placed at the buffer's start. No view is shown unless
// the result is 1.
int settleDownload(const CallFrame& f, uint8_t* buffer, View v, const Reply& r, bool chunked) {
    DataBuffer& data = f.connection().data;
    if (r.ok() && r.size() >= 4) {
        const std::size_t length = receivedData(r, buffer);
        if (length == 0)
            return kResultNone;
        // Offset 4 steps over the total, so the cursor never meets it as record bytes.
        data.show(v, 4, length);
        return kResultOk;
    }
    // This must come before the chunked fallback, or an empty log would start a second, needless
    // read.
    if (r.code == kReplyFailed)
        return kResultNone;
    // A 2000 reply shorter than 4 bytes also arrives here, so it is either read again in chunks or
    // reported as failed.
    if (!chunked || r.linkGone())
        return kResultFailed;
    // The chunked data overwrites the buffer from its first byte and carries no total in front,
    // which is why its view starts at 0 and its length is the reply size itself.
    const Reply read = f.readChunked(kKindAttendance, buffer, static_cast<int>(data.capacity()));
    if (!read.ok())
        return kResultFailed;
    if (read.size() == 0)
        return kResultNone;
    data.show(v, 0, read.size());
    return kResultOk;
}

// A log copy the terminal keeps (command 120), released by 121, whose reply
// decides; or the plain read.
Reply readCopyOrPlain(const CallFrame& f, uint8_t* buffer, bool copy, uint8_t kind, bool window,
                      uint32_t plainCommand) {
    DeviceConnection& c = f.connection();
    const int capacity = static_cast<int>(c.data.capacity());
    // The plain read sends no request bytes, so the buffer needs no preparation.
    if (!copy)
        return f.readData(plainCommand, buffer, capacity, 0);
    // The same buffer carries the request out and the data back, so the request is written at its
    // start and gone once the reply lands.
    int requestLength = 1;
    buffer[0] = kind;
    // The window form widens the kind to 4 bytes and adds the connection's parameter. For kind 1
    // that is 1, 0, 0, 0 and then 4 little-endian bytes, 8 in all.
    if (window) {
        PutLe32(buffer, kind);
        PutLe32(buffer + 4, static_cast<uint32_t>(c.logWindowParameter));
        requestLength = 8;
    }
    const Reply read = f.readData(kCommandReadCopy, buffer, capacity, requestLength);
    // A failed copy read returns at once without a release, and its reply code then steers
    // settleDownload.
    if (!read.ok())
        return read;
    const Reply release = f.exchange(kCommandReleaseCopy, Request().u8(kind), 16);
    // A failed release replaces a good read, so the copied data is not shown. For attendance,
    // settleDownload may then fall back to the chunked read.
    return release.ok() ? read : release;
}

// Mode 0 is the plain read, any other mode asks for a log copy, and mode 2 adds the window
// parameter. The claim comes first, so even a failed download leaves the earlier views empty.
int readAttendance(const CallFrame& f, int mode) {
    DeviceConnection& c = f.connection();
    uint8_t* buffer = c.data.claim(kAttendanceBuffer);
    if (!buffer)
        return kResultWorkBuffer;
    // Below "Ver 6.01" the mode is ignored and even mode 2 reads the whole log plainly.
    const bool copy = mode != 0 && !FirmwareBelow(c.firmware, "Ver 6.01");
    const Reply r = readCopyOrPlain(f, buffer, copy, kKindAttendance, mode == 2, kCommandReadAttendance);
    return settleDownload(f, buffer, View::Attendance, r, true);
}

int readOpLog(const CallFrame& f, int mode) {
    DeviceConnection& c = f.connection();
    // Returning before the claim keeps the views of earlier downloads usable on old firmware.
    if (FirmwareBelow504(c))
        return kResultNone;
    uint8_t* buffer = c.data.claim(kOpLogBuffer);
    if (!buffer)
        return kResultWorkBuffer;
    const bool copy = mode != 0 && !FirmwareBelow(c.firmware, "Ver 6.01");
    // No window is passed here, so mode 2 behaves as mode 1 for operations.
    const Reply r = readCopyOrPlain(f, buffer, copy, kKindOpLog, false, kCommandReadOpLog);
    // The chunked fallback stays off because it reads the attendance kind, whose records would
    // land in the operation view.
    return settleDownload(f, buffer, View::OpLog, r, false);
}

// ------------------------------------------------------------- attendance

enum class AttForm { Numeric, Text };

// The record at the cursor of view `v`, downloaded first with `download`
// when the view is empty; `left` gets the bytes to the view's end. Null at
// the end (result 0) or when the download fails (result -2).
template <class Download>
const uint8_t* recordToHandOut(LazyFrame& call, View v, Download&& download, std::size_t& left, int& result) {
    result = kResultNone;
    // Only an empty view starts a download. A list read to its end keeps its length, so further
    // calls return 0 until a new read, while a log that came back empty is asked for again on each
    // call.
    if (call.connection().data.view(v).length == 0) {
        const int r = download(call.frame());
        if (r != kResultOk) {
            // Negative results, such as a failed claim, are folded into one failure code; 0 passes
            // through as the end of the list.
            result = r < 0 ? kResultFailed : r;
            return nullptr;
        }
    }
    return call.connection().data.atCursor(v, left);
}

// A user number as the user's PIN2, the user table read first when absent.
// False when that read fails.
bool asPin2(LazyFrame& call, uint32_t& number) {
    DeviceConnection& c = call.connection();
    if (Pin2LookupNeedsTable(c) && EnsureUserTable(call.frame()) != kResultOk)
        return false;
    // The number is replaced only after the table check succeeded, so a false return leaves it as
    // it was.
    number = CachedPin2ByNumber(c, number);
    return true;
}

// The next attendance record into `out`. The PIN of compact records goes
// through the user table on long-user-number terminals. 1, 0 at the end,
// -2 when a download or the user table fails.
int nextAttendance(LazyFrame& call, AttForm form, AttLogFields& out) {
    // Decodes into locals and commits the cursor, the stamp and the caller's record together at
    // the end. A call that fails midway therefore leaves the list where it was, and the next call
    // meets the same record.
    DeviceConnection& c = call.connection();
    std::size_t left = 0;
    int result = kResultNone;
    const uint8_t* p = recordToHandOut(call, View::Attendance, [](const CallFrame& f) { return readAttendance(f, 1); },
                                       left, result);
    if (!p)
        return result;
    AttLogFields a;
    std::size_t size = 0;
    // Compact records are decoded against the last full stamp, which the decoder may move on.
    // Working on a copy keeps the stored stamp in step with the cursor if the user table read
    // fails below.
    uint32_t lastFull = c.lastFullStamp;
    const bool numbered = form == AttForm::Text || c.extendedLogFormat == 0;
    // The marker is tested only for text records and compact numeric ones; the extended form ends
    // by its view alone. The cursor stays on the marker, so later calls also return 0.
    if (numbered && left >= 2 && GetLe16(p) == kEndOfLog)
        return kResultNone;
    if (form == AttForm::Text) {
        size = TextAttSize(c.va3750 != 0);
        if (!DecodeTextAttRecord(p, left, c.va3750 != 0, a))
            return kResultNone;
    } else if (c.extendedLogFormat != 0) {
        size = kExtendedAttSize;
        if (!DecodeExtendedAttRecord(p, left, a))
            return kResultNone;
    } else {
        // Compact records vary in size, so the decoder reports how many bytes it used; 0 means no
        // whole record is left.
        size = DecodeAttLogRecord(p, left, lastFull, a);
        if (size == 0)
            return kResultNone;
        // Text and extended records skip this step and keep the identity they were decoded with.
        if (LongUserNumbers(c) && !asPin2(call, a.pin))
            return kResultFailed;
    }
    c.lastFullStamp = lastFull;
    // Numeric and text calls move this one cursor by their own record sizes. Switching form within
    // a download can leave it in the middle of a record.
    c.data.view(View::Attendance).cursor += static_cast<int32_t>(size);
    out = a;
    return kResultOk;
}

int getAttendance(void* handle, AttForm form, AttLogFields& a) {
    DeviceConnection* c = LiveConnection(handle);
    if (!c)
        return kResultNoHandle;
    // The frame is requested only where a download or the user table is needed, so a record
    // already in the buffer can be handed out without it.
    LazyFrame call(*c);
    return nextAttendance(call, form, a);
}

// ------------------------------------------------------------- operations

// The next operation of the operation-log view (16 or 20 bytes, or the
// 60-byte text-ID form). 1, 0, -2.
int nextOperation(LazyFrame& call, bool text, OpLogFields& out) {
    DeviceConnection& c = call.connection();
    // Tested here as well as in readOpLog, because a view that already holds data would skip the
    // download and its check.
    if (FirmwareBelow504(c))
        return kResultNone;
    std::size_t left = 0;
    int result = kResultNone;
    const uint8_t* p =
        recordToHandOut(call, View::OpLog, [](const CallFrame& f) { return readOpLog(f, 1); }, left, result);
    if (!p)
        return result;
    OpLogFields o;
    const bool extended = c.extendedOpLog != 0;
    // The text form has one fixed size and ignores the extended setting, which only chooses
    // between the two numeric layouts.
    std::size_t size = text ? kTextOpLogSize : OpLogSize(extended);
    if (text ? !DecodeTextOpLogRecord(p, left, o) : !DecodeOpLogRecord(p, left, extended, o))
        return kResultNone;
    // Only the plain numeric layout is checked for the end marker; the other two end when no whole
    // record is left.
    if (!text && !extended && o.admin == kEndOfLog)
        return kResultNone;
    if (!text && LongUserNumbers(c)) {
        // For operations 6 to 12 and 30 the first parameter is converted like the administrator's
        // number. With operation 9 a first parameter of 5 is looked up, with operation 13 it stays
        // 5, and 0 is left alone in either case.
        const bool namesUser = (o.operation >= 6 && o.operation <= 12) || o.operation == 30;
        // A failed table read returns before the cursor moves, so the same operation is tried
        // again on the next call.
        if (!asPin2(call, o.admin) || (namesUser && o.params[0] != 0 && !asPin2(call, o.params[0])))
            return kResultFailed;
    }
    c.data.view(View::OpLog).cursor += static_cast<int32_t>(size);
    out = o;
    return kResultOk;
}

// Copies at most `width` characters and always ends the text, so `out` needs room for one more.
// The id "12345" with width 3 gives "123".
void copyId(char* out, const char* id, std::size_t width) {
    if (!out)
        return;
    // The bounded length search keeps the copy inside the id field even if no end byte is found
    // there.
    const std::size_t n = std::min(strnlen(id, Q_USER_ID_SIZE - 1), width);
    std::memcpy(out, id, n);
    out[n] = '\0';
}

// (kind, start, end): the photo and operation-window requests.
Request windowRequest(int kind, uint32_t start, uint32_t end) {
    // Three 4-byte fields make a 12-byte request; Q_ReadOpLogEx lays out the same order by hand in
    // its download buffer.
    return Request().u32(static_cast<uint32_t>(kind)).u32(start).u32(end);
}

} // namespace

int Q_ReadLog(void* handle, int mode) {
    // Any records not yet handed out from an earlier download are lost, and the attendance getters
    // start again at the first record.
    return WithDevice(handle, [mode](const CallFrame& f) { return readAttendance(f, mode); });
}

int Q_ReadLogEx(void* handle, int mode, int value) {
    return WithDevice(handle, [=](const CallFrame& f) {
        // The value stays on the connection after this call. It matters only for mode 2 on
        // firmware that takes log copies, and a later Q_ReadLog with mode 2 sends it again.
        f.connection().logWindowParameter = value;
        return readAttendance(f, mode);
    });
}

int Q_ReadLastestLog(void* handle, int flag, int year, int month, int day, int hour, int minute, int second,
                     int count) {
    return WithDevice(handle, [=](const CallFrame& f) {
        DeviceConnection& c = f.connection();
        uint8_t* buffer = c.data.claim(kAttendanceBuffer);
        if (!buffer)
            return kResultWorkBuffer;
        int requestLength = 0;
        // Without the flag the request is empty, the same command and form as the plain full read,
        // and the time and count are ignored.
        if (flag) {
            PutLe32(buffer, stampOf(year, month, day, hour, minute, second));
            // Counts below 1, negative ones included, are sent as 0 rather than as a huge unsigned
            // number.
            PutLe32(buffer + 4, static_cast<uint32_t>(count < 1 ? 0 : count));
            requestLength = 8;
        }
        const Reply r = f.readData(kCommandReadAttendance, buffer, static_cast<int>(c.data.capacity()), requestLength);
        // No chunked fallback here: it takes neither start time nor count, so it would not answer
        // this request.
        const int settled = settleDownload(f, buffer, View::Attendance, r, false);
        // A 2001 reply still gives 0, but a 2000 reply whose total is 0 is turned into -2.
        return settled == kResultNone && r.ok() ? kResultFailed : settled; // 2000 without data
    });
}

int Q_GetLog(void* handle, int* pin, int* verifyMode, int* state, int* year, int* month, int* day, int* hour,
             int* minute, int* second) {
    AttLogFields a;
    // The first call downloads the log if no attendance view is set. The outputs are written only
    // on result 1 and otherwise keep the caller's values.
    const int r = getAttendance(handle, AttForm::Numeric, a);
    if (r == kResultOk) {
        put(pin, static_cast<int>(a.pin));
        put(verifyMode, a.verify);
        put(state, a.state);
        putTime(a.stamp, year, month, day, hour, minute, second);
    }
    return r;
}

int Q_GetExtLog(void* handle, int* pin, int* verifyMode, int* state, int* year, int* month, int* day, int* hour,
                int* minute, int* second, int* workCode, int* reserved) {
    AttLogFields a;
    // Takes records from the same list as Q_GetLog, so a record fetched by one call is not seen
    // again by the other.
    const int r = getAttendance(handle, AttForm::Numeric, a);
    if (r == kResultOk) {
        put(pin, static_cast<int>(a.pin));
        put(verifyMode, a.verify);
        put(state, a.state);
        putTime(a.stamp, year, month, day, hour, minute, second);
        put(workCode, static_cast<int>(a.workCode));
        put(reserved, a.reserved);
    }
    return r;
}

int Q_VKR_GetLog(void* handle, char* id, int* verifyMode, int* state, int* year, int* month, int* day, int* hour,
                 int* minute, int* second, int* workCode) {
    AttLogFields a;
    const int r = getAttendance(handle, AttForm::Text, a);
    if (r == kResultOk) {
        // The cast is sound because getAttendance has just accepted this handle.
        const DeviceConnection& c = *static_cast<DeviceConnection*>(handle);
        // The caller's id buffer must hold this width plus an end byte. A negative stored width
        // becomes 0 and yields an empty id instead of wrapping to a huge size.
        const std::size_t width = c.va3750 ? 10 : static_cast<std::size_t>(std::max(c.pinWidth, 0));
        copyId(id, a.id, width);
        put(verifyMode, a.verify);
        put(state, a.state);
        putTime(a.stamp, year, month, day, hour, minute, second);
        put(workCode, static_cast<int>(a.workCode));
    }
    return r;
}

int Q_ReadOpLog(void* handle, int mode) {
    return WithDevice(handle, [mode](const CallFrame& f) { return readOpLog(f, mode); });
}

int Q_GetOpLog(void* handle, int* admin, int* operation, int* params, int* year, int* month, int* day, int* hour,
               int* minute, int* second) {
    DeviceConnection* c = LiveConnection(handle);
    if (!c)
        return kResultNoHandle;
    LazyFrame call(*c);
    OpLogFields o;
    const int r = nextOperation(call, false, o);
    if (r == kResultOk) {
        put(admin, static_cast<int>(o.admin));
        put(operation, o.operation);
        // The caller's array must have four entries; Q_VKR_GetOpLog fills only three.
        if (params)
            for (int k = 0; k < 4; ++k)
                params[k] = static_cast<int>(o.params[k]);
        putTime(o.stamp, year, month, day, hour, minute, second);
    }
    return r;
}

int Q_VKR_GetOpLog(void* handle, char* adminId, char* objectId, int* operation, char* time, int* params) {
    DeviceConnection* c = LiveConnection(handle);
    if (!c)
        return kResultNoHandle;
    LazyFrame call(*c);
    OpLogFields o;
    const int r = nextOperation(call, true, o);
    if (r == kResultOk) {
        // Both id buffers need Q_USER_ID_SIZE bytes, counting the end byte.
        copyId(adminId, o.adminId, Q_USER_ID_SIZE - 1);
        copyId(objectId, o.objectId, Q_USER_ID_SIZE - 1);
        put(operation, o.operation);
        if (time) {
            const DeviceTime t = DecodeDeviceTime(o.stamp);
            // Month comes first and seconds are dropped: 7 March 2024, 09:05:30 becomes
            // "03-07-2024 09:05". The output is cut to Q_OPLOG_TIME_SIZE bytes including its end.
            std::snprintf(time, Q_OPLOG_TIME_SIZE, "%02d-%02d-%d %02d:%02d", t.month, t.day, t.year, t.hour,
                          t.minute);
        }
        if (params)
            for (int k = 0; k < 3; ++k)
                params[k] = static_cast<int>(o.params[k]);
    }
    return r;
}

int Q_ReadOpLogEx(void* handle, int startYear, int startMonth, int startDay, int startHour, int startMinute,
                  int startSecond, int endYear, int endMonth, int endDay, int endHour, int endMinute, int endSecond,
                  int kind) {
    return WithDevice(handle, [=](const CallFrame& f) {
        DeviceConnection& c = f.connection();
        if (FirmwareBelow504(c))
            return kResultNone;
        uint8_t* buffer = c.data.claim(kOpLogBuffer);
        if (!buffer)
            return kResultWorkBuffer;
        // The 12 request bytes go into the claimed buffer because the read takes its request from
        // there; the reply then overwrites them.
        PutLe32(buffer, static_cast<uint32_t>(kind));
        PutLe32(buffer + 4, stampOf(startYear, startMonth, startDay, startHour, startMinute, startSecond));
        PutLe32(buffer + 8, stampOf(endYear, endMonth, endDay, endHour, endMinute, endSecond));
        const Reply r = f.readData(kCommandReadOpWindow, buffer, static_cast<int>(c.data.capacity()), 12);
        return settleDownload(f, buffer, View::OpWindow, r, false);
    });
}

int Q_GetOpLogEx(void* handle, int* admin, int* operation, int* params, int* year, int* month, int* day, int* hour,
                 int* minute, int* second, char* text) {
    DeviceConnection* c = LiveConnection(handle);
    if (!c)
        return kResultNoHandle;
    if (FirmwareBelow504(*c))
        return kResultNone;
    // Unlike the other log getters this one never downloads. With no window data it returns -2, so
    // Q_ReadOpLogEx must have succeeded first; 0 means the list has ended.
    if (c->data.view(View::OpWindow).length <= 0)
        return kResultFailed;
    std::size_t left = 0;
    const uint8_t* p = c->data.atCursor(View::OpWindow, left);
    OpLogFields o;
    if (!p || !DecodeOpWindowRecord(p, left, o) || o.admin == kEndOfLog)
        return kResultNone;
    c->data.view(View::OpWindow).cursor += static_cast<int32_t>(kOpWindowSize);
    put(admin, static_cast<int>(o.admin));
    put(operation, o.operation);
    if (params)
        for (int k = 0; k < 4; ++k)
            params[k] = static_cast<int>(o.params[k]);
    putTime(o.stamp, year, month, day, hour, minute, second);
    // The whole fixed-size field is copied and no end byte is added here, so the caller's buffer
    // must be at least that large.
    if (text)
        std::memcpy(text, o.text, sizeof o.text);
    return kResultOk;
}

// ---------------------------------------------------------------- events

int Q_ReadRTLog(void* handle) {
    return WithDevice(handle, [](const CallFrame& f) {
        DeviceConnection& c = f.connection();
        if (FirmwareBelow(c.firmware, "Ver 6.01"))
            return kResultNotSupported;
        uint8_t* events = c.events.ensureZeroed(kEventBufferSize);
        if (!events)
            return kResultNoMemory;
        std::memset(events, 0, kEventBufferSize);
        // The event view is emptied before the exchange, so a failed read cannot leave older
        // events to be handed out.
        c.eventViewStart = c.eventViewLength = c.eventCursor = 0;
        const Reply r = f.exchange(kCommandReadEvents, Request().u32(static_cast<uint32_t>(c.eventCounter)),
                                   kEventReplyCapacity);
        uint32_t length = 0;
        if (!r.ok() || !r.u32(0, length))
            return kResultFailed;
        // The reply is kept with its 4-byte total in front, hence the start and cursor of 4 below.
        // The successful read of that total also proves the size is at least 4, so the subtraction
        // cannot wrap.
        std::memcpy(events, r.data(), r.size());
        c.eventViewStart = c.eventCursor = 4;
        c.eventViewLength = static_cast<int32_t>(std::min<std::size_t>(length, r.size() - 4));
        // The counter goes out with the next request, and it advances only when the terminal
        // reported event bytes; an empty answer repeats the same number.
        if (length > 0)
            ++c.eventCounter;
        return kResultOk;
    });
}

int Q_GetRTLog(void* handle, int* code, unsigned char* data) {
    DeviceConnection* c = LiveConnection(handle);
    if (!c)
        return kResultNoHandle;
    // Works only on what Q_ReadRTLog stored and sends nothing itself. The end is an absolute
    // offset in the event buffer, as is the cursor.
    const std::size_t end = static_cast<std::size_t>(c->eventViewStart) + static_cast<std::size_t>(c->eventViewLength);
    if (!c->events.data() || c->eventViewLength <= 0 || static_cast<std::size_t>(c->eventCursor) >= end)
        return kResultNone;
    int eventCode = 0;
    uint8_t eventData[kRtEventDataSize];
    const std::size_t n = DecodeRtEvent(c->events.data() + c->eventCursor, end - static_cast<std::size_t>(c->eventCursor),
                                        c->tft != 0, c->newerFirmware != 0, eventCode, eventData);
    if (n == 0)
        return kResultNone;
    // The step is the full size of an event on this terminal, while `n` counts only the data bytes
    // given to the caller, so the two must not be swapped.
    c->eventCursor += static_cast<int32_t>(RtEventSize(c->tft != 0, c->newerFirmware != 0));
    put(code, eventCode);
    if (data)
        std::memcpy(data, eventData, n);
    return kResultOk;
}

// ---------------------------------------------------------------- photos

int Q_GetPhotoCount(void* handle, int kind, int* count) {
    return WithDevice(handle, [=](const CallFrame& f) {
        if (!count)
            return kResultBadArgument;
        const Reply r = f.exchange(kCommandPhotoCount, Request().u32(static_cast<uint32_t>(kind)), 10,
                                   Timeout::command(3000));
        uint32_t value = 0;
        if (!r.ok() || !r.u32(0, value))
            return kResultFailed;
        *count = static_cast<int>(value);
        return kResultOk;
    });
}

int Q_GetPhotoNamesByTime(void* handle, int startYear, int startMonth, int startDay, int startHour, int startMinute,
                          int startSecond, int endYear, int endMonth, int endDay, int endHour, int endMinute,
                          int endSecond, int kind, void* buffer) {
    return WithDevice(handle, [=](const CallFrame& f) {
        if (!buffer)
            return kResultBadArgument;
        const Request request =
            windowRequest(kind, stampOf(startYear, startMonth, startDay, startHour, startMinute, startSecond),
                          stampOf(endYear, endMonth, endDay, endHour, endMinute, endSecond));
        // The caller's buffer holds the request first, so its contents change even when the read
        // fails.
        std::memcpy(buffer, request.data(), request.size());
        return ReplyResult(f.readData(kCommandPhotoNames, buffer, kPhotoNamesCapacity,
                                      static_cast<int>(request.size()), Timeout::data(2000)));
    });
}

int Q_GetPhotoByName(void* handle, const char* name, void* buffer, int* length) {
    return WithDevice(handle, [=](const CallFrame& f) {
        if (!name || !buffer || !length || *length <= 0)
            return kResultBadArgument;
        const std::size_t room = static_cast<std::size_t>(*length);
        // The search stops at the buffer size. With a length of 16, a 15-character name needs 16
        // bytes and passes, while a 16-character one needs 17 and is refused.
        const std::size_t request = strnlen(name, room) + 1;
        if (request > room)
            return kResultBadArgument; // the name with its end byte must fit the buffer
        // A separate block receives the reply because a 4-byte total precedes the photo. The
        // caller's buffer stays untouched on failure, and a length of 20000 leaves room for at
        // most 19996 photo bytes.
        auto* work = static_cast<uint8_t*>(memoryAllocate(room));
        if (!work)
            return kResultWorkBuffer;
        std::memcpy(work, name, request);
        const Reply r = f.readData(kCommandPhotoByName, work, static_cast<int>(room), static_cast<int>(request),
                                   Timeout::data(2000));
        int result = kResultFailed;
        // On success the length changes from the buffer's size to the photo's size, so a caller
        // reusing the variable must set it again.
        if (r.ok() && r.size() >= 4) {
            const std::size_t bytes = receivedData(r, work);
            std::memcpy(buffer, work + 4, bytes);
            *length = static_cast<int>(bytes);
            result = kResultOk;
        }
        // Reached on success and failure alike, so the block is freed on both.
        memoryRelease(work);
        return result;
    });
}

int Q_ClearPhotoByTime(void* handle, int startYear, int startMonth, int startDay, int startHour, int startMinute,
                       int startSecond, int endYear, int endMonth, int endDay, int endHour, int endMinute,
                       int endSecond, int kind) {
    return DeviceCommand(handle, kCommandClearPhotos,
                         windowRequest(kind, stampOf(startYear, startMonth, startDay, startHour, startMinute, startSecond),
                                       stampOf(endYear, endMonth, endDay, endHour, endMinute, endSecond)),
                         0, Timeout::command(3000));
}
