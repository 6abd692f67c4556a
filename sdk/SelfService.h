#pragma once
// The self-service attendance engine: from a terminal's saved tables (the
// attendance log, users, departments, shifts and the rules record) it turns
// one user's punches over a period into per-slot results and per-user
// totals, appended to binary work files. No database, no terminal.
//
// One ReportRun holds everything of one report: its inputs read once (the
// log grouped by user in file order), its work files and its rules, so two
// runs never share state.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

namespace tarkoem {

inline constexpr std::size_t kLogRecordSize = 40;
inline constexpr std::size_t kReportUserSize = 72;
inline constexpr std::size_t kDepartmentSize = 36;
inline constexpr std::size_t kShiftSize = 20;
inline constexpr std::size_t kRulesSize = 136;
inline constexpr std::size_t kVerdictSize = 16;
inline constexpr std::size_t kDayResultSize = 60;
inline constexpr std::size_t kUserTotalsSize = 104;
inline constexpr int kMaxPunches = 1000;
inline constexpr uint32_t kEndMarker = 1924790400u;

// The rules record; the fields by their byte offset.
struct ReportRules {
    uint8_t raw[kRulesSize] = {};
    int32_t at(std::size_t offset) const;
    uint8_t byte(std::size_t offset) const { return raw[offset]; }
    std::string heading() const; // bytes 0-47, to the first zero
};

// Check type of a punch state byte: 0 'I', 1 'O', 2 'T', 3 'B', 4 'i',
// 5 'o', else 'N'.
char CheckTypeOf(uint8_t state);

struct Punch {
    uint32_t time = 0;
    char type = 'N';
};

// Fields of a 60-byte DayResult record and a 104-byte UserTotals record.
struct DayResult {
    uint32_t user = 0, slot = 0;
    uint8_t shift = 0, inState = 0, outState = 0, absent = 0, mustIn = 1, mustOut = 1;
    uint32_t date = 0, start = 0, end = 0, checkIn = 0, checkOut = 0;
    float workDays = 0;
    uint32_t late = 0, early = 0, worked = 0;
};
DayResult DecodeDayResult(const uint8_t* record);
struct UserTotals {
    uint32_t user = 0, planned = 0, span = 0, presentPlanned = 0, presentSpan = 0;
    uint32_t lateSlots = 0, lateSeconds = 0, earlySlots = 0, earlySeconds = 0;
    uint32_t absentPlanned = 0, absentSpan = 0, absentSlots = 0;
    uint16_t inMissing = 0, outMissing = 0;
    uint32_t worked = 0;
    uint16_t mustFlags = 0, withCheckIn = 0, withCheckOut = 0, workedSlots = 0;
};
UserTotals DecodeUserTotals(const uint8_t* record);

// One expected work period of a user on one day.
struct WorkSlot {
    uint32_t start = 0, end = 0;
    uint32_t inFrom = 0, inTo = 0, outFrom = 0, outTo = 0;
    uint16_t shift = 0;
    uint8_t mustIn = 1, mustOut = 1;
    int32_t lateAllowance = 0, earlyAllowance = 0;
    float workDays = 0;
    uint32_t number = 0;
};

// Paths of one run's inputs and work files (the folder ends with a path
// separator; the work-file names follow it directly).
struct ReportPaths {
    std::string log, users, departments, shifts, rules, workFolder;
};

class ReportRun {
public:
    // Inputs read once (read-only; one that cannot be opened reads as
    // empty), the four work files created anew. `trace`: where the trace
    // lines go (null: nowhere).
    explicit ReportRun(const ReportPaths& paths, std::FILE* trace = stdout);
    ~ReportRun();
    ReportRun(const ReportRun&) = delete;
    ReportRun& operator=(const ReportRun&) = delete;

    // False when a work file could not be created.
    bool ready() const { return ready_; }

    // One user's punches within start..end (inclusive) against the slots of
    // the days from start to the end's day; appends its verdicts, day
    // results and totals.
    void ComputeUserAttendance(uint32_t user, uint32_t start, uint32_t end);
    // Writes what the work files still hold in memory; false on a failed write.
    bool flush();

    const ReportRules& rules() const { return rules_; }
    std::string workFile(const char* name) const { return paths_.workFolder + name; }

    // Lookups of the pages.
    const uint8_t* user(uint32_t number) const;        // first 72-byte record with that number
    const uint8_t* department(uint32_t number) const;  // among the first 16 records
    const uint8_t* shift(uint32_t number) const;       // first 20-byte record with that number
    const std::vector<uint8_t>& userFile() const { return users_; }
    // Log records of a user number with a time not 0, in file order.
    std::vector<Punch> punchesOf(uint32_t user) const;

private:
    struct Pairing;
    void readPunches(uint32_t user, uint32_t start, uint32_t end);
    void buildSlots(const uint8_t* userRecord, uint32_t start, uint32_t slotEnd);
    void pair(uint32_t user);
    void verdict(uint32_t user, const Punch& p, char kind, uint8_t code);
    void finish(uint32_t user, Pairing& pairing);
    void trace(const char* format, ...) const;

    ReportPaths paths_;
    std::FILE* trace_;
    bool ready_ = false;
    ReportRules rules_;
    bool pairOn_[2] = {false, false};
    std::vector<uint8_t> log_, users_, departments_, shifts_;
    std::unordered_map<uint32_t, std::vector<uint32_t>> logByUser_; // record offsets
    std::unordered_map<uint32_t, uint32_t> userAt_, shiftAt_;       // first record of each number
    std::vector<Punch> punches_;
    std::vector<WorkSlot> slots_;
    UserTotals totals_;
    std::string verdicts_, dayResults_, userTotals_; // not yet written
    std::FILE* files_[4] = {nullptr, nullptr, nullptr, nullptr};
    bool writeFailed_ = false;
};

// Reads a whole file; empty when it cannot be opened.
std::vector<uint8_t> ReadWholeFile(const std::string& path);

} // namespace tarkoem
