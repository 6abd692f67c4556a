// The self-service exports: the rules, department and shift downloads, the
// saving of a downloaded table to a file, and the report over saved files.

#include <cstdio>
#include <cstring>

#include "BulkFiles.h"
#include "CallFrame.h"
#include "DeviceCodecs.h"
#include "RecordBytes.h"
#include "SelfService.h"
#include "SelfServiceReport.h"
#include "UserTable.h"
#include "tarkoemsdk.h"

using namespace tarkoem;

namespace {

constexpr uint32_t kCommandRules = 35, kCommandDepartments = 36, kCommandShifts = 37;
// That is 6 x 1,048,576 = 6,291,456 bytes. The read itself is bounded by the buffer's actual
// capacity, not by this number.
constexpr std::size_t kDefaultDataBuffer = 6u << 20;

// A function-local static handed out by reference, so the setter can assign through it. It is
// shared by all handles, starts at stdout, and may be null, which turns the trace off.
std::FILE*& traceSink() {
    static std::FILE* sink = stdout;
    return sink;
}

// Shared body of the three downloads, which differ only in command and view. The reply lands in
// the connection's data buffer, and a view is then laid over it without copying here, so a later
// save finds the table there.
int readReportTable(void* handle, uint32_t command, View view) {
    return WithDevice(handle, [=](const CallFrame& f) {
        DeviceConnection& c = f.connection();
        uint8_t* buffer = c.data.claimAsHeld(kDefaultDataBuffer);
        if (!buffer)
            return kResultWorkBuffer;
        const Reply r = f.readDataPacket(command, buffer, static_cast<int>(c.data.capacity()), 0, 1);
        // The table follows a four-byte little-endian length. A shorter reply has no complete
        // length, so it must not be decoded.
        if (r.ok() && r.size() >= 4) {
            // The smaller of the announced and received lengths wins. With 104 bytes received, an
            // announced 500 shows 100 bytes and an announced 80 shows 80.
            c.data.show(view, 4, std::min<std::size_t>(GetLe32(buffer), r.size() - 4));
            return kResultOk;
        }
        return r.code == kReplyFailed ? kResultNone : kResultFailed;
    });
}

// The bytes a save of `kind` writes; false when there is nothing.
bool savedTable(DeviceConnection& c, int kind, const uint8_t*& data, std::size_t& length) {
    // Kind 2 returns from inside the switch because the users are held apart from the data
    // buffer's views. The other kinds only choose a view for the lookup below.
    View view = View::Attendance;
    switch (kind) {
    case 1: view = View::Attendance; break;
    case 2:
        data = UserRecords(c);
        length = UserRecordBytes(c);
        return data && length > 0;
    case 3: view = View::Rules; break;
    case 4: view = View::Departments; break;
    case 5: view = View::Shifts; break;
    default: return false;
    }
    // The call also fills in the length. Only a null pointer counts as nothing here, whereas the
    // user table must also have a length above zero.
    data = c.data.viewBytes(view, length);
    return data != nullptr;
}

} // namespace

namespace tarkoem {

void SetSelfServiceTrace(std::FILE* sink) { traceSink() = sink; }

// Returns the byte count, or -1 for a null path or a failed write, so an empty but successful save
// gives 0.
int SaveReportFile(const char* path, const uint8_t* data, std::size_t length) {
    return path && WriteWholeFile(path, data, length) ? static_cast<int>(length) : -1;
}

} // namespace tarkoem

int Q_VKR_ReadAttRule(void* handle) { return readReportTable(handle, kCommandRules, View::Rules); }

int Q_VKR_ReadDPT(void* handle) { return readReportTable(handle, kCommandDepartments, View::Departments); }

int Q_VKR_ReadTurn(void* handle) { return readReportTable(handle, kCommandShifts, View::Shifts); }

// Saves what earlier reads left in the connection. Nothing to save is reported before a null path,
// so a call with both faults gets kResultNone.
int Q_VKR_SaveDate(void* handle, const char* path, int kind) {
    DeviceConnection* c = LiveConnection(handle);
    if (!c)
        return kResultNoHandle;
    const uint8_t* data = nullptr;
    std::size_t length = 0;
    if (!savedTable(*c, kind, data, length))
        return kResultNone;
    if (!path)
        return kResultBadArgument;
    return SaveReportFile(path, data, length) == static_cast<int>(length) ? kResultOk : kResultFailed;
}

int Q_VKR_OutPutHtml(void* handle, const char* userId, const char* logPath, const char* userPath,
                     const char* departmentPath, const char* shiftPath, int startYear, int startMonth, int startDay,
                     int startHour, int startMinute, int startSecond, int endYear, int endMonth, int endDay, int endHour,
                     int endMinute, int endSecond, const char* pagePath, const char* workFolder, const char* rulesPath,
                     int kind, const char* caption) {
    return WithDevice(handle, [&](const CallFrame& f) {
        DeviceConnection& c = f.connection();
        // Building a std::string from a null pointer is undefined, so null arguments become empty
        // strings.
        auto text = [](const char* s) { return std::string(s ? s : ""); };
        // The braces fill ReportPaths in its declaration order: the rules path comes before the
        // work folder, unlike in this function's parameters.
        ReportRun run({text(logPath), text(userPath), text(departmentPath), text(shiftPath), text(rulesPath),
                       text(workFolder)},
                      traceSink());
        if (!run.ready())
            return kResultBadArgument;
        const uint32_t start = EncodeDeviceTime({startYear, startMonth, startDay, startHour, startMinute, startSecond});
        const uint32_t end = EncodeDeviceTime({endYear, endMonth, endDay, endHour, endMinute, endSecond});
        if (userId && *userId) {
            // The ID is looked up in the connection's user table, not in the file at userPath. The
            // record's first two bytes give the number by which the log is matched.
            const uint8_t* record = FindUserById(c, userId);
            if (!record)
                return kResultNone;
            run.ComputeUserAttendance(GetLe16(record), start, end);
        } else {
            // A terminal without users answers 2001: an empty table like
            // one read before, not a failed read.
            if (!c.users.data() && ReadUserTable(f) < 0)
                return kResultFailed;
            const std::size_t bytes = UserRecordBytes(c);
            if (bytes == 0)
                return kResultNone;
            // Every record from the first; the table's own cursor is left alone.
            for (std::size_t at = 0; at + kReportUserSize <= bytes; at += kReportUserSize)
                run.ComputeUserAttendance(GetLe16(UserRecords(c) + at), start, end);
        }
        // The page writers read the work files back from disk, so results still in memory must be
        // written before a page is made.
        if (!run.flush())
            return kResultBadArgument;
        // Other kinds still leave the computed work files behind and succeed, but no page is
        // written.
        if (kind < 1 || kind > 3) {
            if (traceSink())
                std::fprintf(traceSink(), "maybe I finish it\n");
            return kResultOk;
        }
        return WriteReportPage(run, kind, text(pagePath), text(caption), start, end) ? kResultOk : kResultBadArgument;
    });
}
