/*
 * Computes attendance results from a punch log, user records, shifts and rules, which the
 * ReportRun constructor loads into memory while it opens the work files. ComputeUserAttendance
 * then handles one user: readPunches collects the sorted punches, buildSlots lays the shifts over
 * the days, and pair matches the two, with finish turning each slot into a day result and adding
 * it to the totals. Records gather in string buffers until flush writes them out. punches_, slots_
 * and totals_ are working storage shared by these steps, so users have to be computed one after
 * another.
 */
#include "SelfService.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>

#include "RecordBytes.h"

namespace tarkoem {

namespace {

constexpr uint32_t kDay = 86400;
constexpr const char* kWorkFiles[4] = {"RecAbnormite.dat", "attexception.dat", "AttAbnormite.dat", "AttDay.dat"};
// Indexes into kWorkFiles and files_, so the order must match the names above.
enum { kVerdicts, kExceptions, kDayResults, kTotals };
constexpr std::size_t kFlushAt = 1u << 20;

uint32_t dayStart(uint32_t stamp) { return stamp - stamp % kDay; }

void putFloat(uint8_t* p, float v) {
    uint32_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    PutLe32(p, bits);
}

float getFloat(const uint8_t* p) {
    const uint32_t bits = GetLe32(p);
    float v = 0;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

// Seconds of the day of a shift time: high byte hour, low byte minute.
int32_t secondsOf(uint16_t t) { return (t >> 8) * 3600 + (t & 0xFF) * 60; }

} // namespace

int32_t ReportRules::at(std::size_t offset) const { return static_cast<int32_t>(GetLe32(raw + offset)); }

std::string ReportRules::heading() const {
    return std::string(reinterpret_cast<const char*>(raw), strnlen(reinterpret_cast<const char*>(raw), 48));
}

char CheckTypeOf(uint8_t state) {
    static const char kTypes[] = {'I', 'O', 'T', 'B', 'i', 'o'};
    return state < sizeof kTypes ? kTypes[state] : 'N';
}

// The offsets mirror those written in finish, so a change to one needs the same change in the
// other. r must have at least 60 bytes.
DayResult DecodeDayResult(const uint8_t* r) {
    DayResult d;
    d.user = GetLe32(r);
    d.slot = GetLe32(r + 4);
    d.shift = r[8];
    d.inState = r[11];
    d.outState = r[12];
    d.absent = r[13];
    d.mustIn = r[14];
    d.mustOut = r[15];
    d.date = GetLe32(r + 16);
    d.start = GetLe32(r + 20);
    d.end = GetLe32(r + 24);
    d.checkIn = GetLe32(r + 28);
    d.checkOut = GetLe32(r + 32);
    d.workDays = getFloat(r + 40);
    d.late = GetLe32(r + 44);
    d.early = GetLe32(r + 48);
    d.worked = GetLe32(r + 56);
    return d;
}

// Reads back the layout that ComputeUserAttendance writes, and needs at least 104 bytes.
UserTotals DecodeUserTotals(const uint8_t* r) {
    UserTotals t;
    t.user = GetLe32(r);
    t.planned = GetLe32(r + 4);
    t.span = GetLe32(r + 8);
    t.presentPlanned = GetLe32(r + 12);
    t.presentSpan = GetLe32(r + 16);
    t.lateSlots = GetLe32(r + 20);
    t.lateSeconds = GetLe32(r + 24);
    t.earlySlots = GetLe32(r + 28);
    t.earlySeconds = GetLe32(r + 32);
    t.absentPlanned = GetLe32(r + 36);
    t.absentSpan = GetLe32(r + 40);
    t.absentSlots = GetLe32(r + 44);
    t.inMissing = GetLe16(r + 72);
    t.outMissing = GetLe16(r + 74);
    t.worked = GetLe32(r + 92);
    t.mustFlags = GetLe16(r + 96);
    t.withCheckIn = GetLe16(r + 98);
    t.withCheckOut = GetLe16(r + 100);
    t.workedSlots = GetLe16(r + 102);
    return t;
}

std::vector<uint8_t> ReadWholeFile(const std::string& path) {
    std::vector<uint8_t> out;
    std::FILE* in = std::fopen(path.c_str(), "rb");
    if (!in)
        return out;
    uint8_t chunk[1 << 16];
    std::size_t n = 0;
    while ((n = std::fread(chunk, 1, sizeof chunk, in)) > 0)
        out.insert(out.end(), chunk, chunk + n);
    std::fclose(in);
    return out;
}

ReportRun::ReportRun(const ReportPaths& paths, std::FILE* trace) : paths_(paths), trace_(trace) {
    // A work file that fails to open clears ready_ but does not stop the loading; flush reports it
    // later.
    ready_ = true;
    for (int i = 0; i < 4; ++i) {
        const std::string path = workFile(kWorkFiles[i]);
        std::remove(path.c_str());
        files_[i] = std::fopen(path.c_str(), "wb");
        if (!files_[i])
            ready_ = false;
    }
    log_ = ReadWholeFile(paths.log);
    users_ = ReadWholeFile(paths.users);
    departments_ = ReadWholeFile(paths.departments);
    shifts_ = ReadWholeFile(paths.shifts);
    const std::vector<uint8_t> rules = ReadWholeFile(paths.rules);
    if (!rules.empty())
        std::memcpy(rules_.raw, rules.data(), std::min(rules.size(), kRulesSize));
    // A missing check-in or check-out is only recorded as missing.
    rules_.raw[100] = rules_.raw[101] = 0;
    pairOn_[0] = rules_.byte(102) != 0;
    pairOn_[1] = rules_.byte(103) != 0;
    // The indexes hold byte offsets into the loaded files. A partial record at the end of a file
    // is left out, and emplace keeps the first of several users or shifts with the same number.
    for (std::size_t at = 0; at + kLogRecordSize <= log_.size(); at += kLogRecordSize)
        logByUser_[GetLe16(log_.data() + at)].push_back(static_cast<uint32_t>(at));
    for (std::size_t at = 0; at + kReportUserSize <= users_.size(); at += kReportUserSize)
        userAt_.emplace(GetLe16(users_.data() + at), static_cast<uint32_t>(at));
    for (std::size_t at = 0; at + kShiftSize <= shifts_.size(); at += kShiftSize)
        shiftAt_.emplace(GetLe16(shifts_.data() + at), static_cast<uint32_t>(at));
}

ReportRun::~ReportRun() {
    // Buffered results must be written before the files close. The outcome is lost here, so a
    // caller that needs it has to call flush first.
    flush();
    for (std::FILE*& f : files_)
        if (f) {
            std::fclose(f);
            f = nullptr;
        }
}

// Writes the buffered records and empties the buffers even when a write fails, so nothing is
// retried. writeFailed_ is not reset here, so later calls keep returning false.
bool ReportRun::flush() {
    const std::pair<std::string*, int> pending[] = {{&verdicts_, kVerdicts}, {&dayResults_, kDayResults},
                                                    {&userTotals_, kTotals}};
    for (const auto& [text, file] : pending) {
        if (!text->empty() && files_[file]) {
            if (std::fwrite(text->data(), 1, text->size(), files_[file]) != text->size())
                writeFailed_ = true;
        }
        text->clear();
    }
    for (std::FILE* f : files_)
        if (f && std::fflush(f) != 0)
            writeFailed_ = true;
    return ready_ && !writeFailed_;
}

void ReportRun::trace(const char* format, ...) const {
    if (!trace_)
        return;
    va_list args;
    va_start(args, format);
    std::vfprintf(trace_, format, args);
    va_end(args);
}

const uint8_t* ReportRun::user(uint32_t number) const {
    const auto it = userAt_.find(number);
    return it == userAt_.end() ? nullptr : users_.data() + it->second;
}

const uint8_t* ReportRun::department(uint32_t number) const {
    for (std::size_t i = 0, at = 0; i < 16 && at + kDepartmentSize <= departments_.size(); ++i, at += kDepartmentSize)
        if (departments_[at] == number)
            return departments_.data() + at;
    return nullptr;
}

const uint8_t* ReportRun::shift(uint32_t number) const {
    const auto it = shiftAt_.find(number);
    return it == shiftAt_.end() ? nullptr : shifts_.data() + it->second;
}

std::vector<Punch> ReportRun::punchesOf(uint32_t number) const {
    std::vector<Punch> out;
    const auto it = logByUser_.find(number);
    if (it == logByUser_.end())
        return out;
    for (uint32_t at : it->second) {
        const uint8_t* r = log_.data() + at;
        const uint32_t t = GetLe32(r + 27);
        if (t != 0)
            out.push_back({t, CheckTypeOf(r[31])});
    }
    return out;
}

void ReportRun::readPunches(uint32_t user, uint32_t start, uint32_t end) {
    punches_.clear();
    // take returns false once the list is full, which ends the scan. The limit therefore keeps the
    // first matches in log order, not the earliest times.
    auto take = [&](uint32_t at) {
        const uint8_t* r = log_.data() + at;
        const uint32_t t = GetLe32(r + 27);
        if (t == 0 || t < start || t > end)
            return true;
        // A time equal to a listed one goes before it.
        const auto pos = std::lower_bound(punches_.begin(), punches_.end(), t,
                                          [](const Punch& p, uint32_t v) { return p.time < v; });
        punches_.insert(pos, Punch{t, CheckTypeOf(r[31])});
        return punches_.size() < static_cast<std::size_t>(kMaxPunches);
    };
    if (user == 0) {
        for (std::size_t at = 0; at + kLogRecordSize <= log_.size(); at += kLogRecordSize)
            if (!take(static_cast<uint32_t>(at)))
                return;
        return;
    }
    const auto it = logByUser_.find(user);
    if (it == logByUser_.end())
        return;
    for (uint32_t at : it->second)
        if (!take(at))
            return;
}

// Lays the user's up to four shifts over each day from start to slotEnd. start serves as midnight
// of the first day, so it has to be the beginning of a day for the shifts to fall at their clock
// times.
void ReportRun::buildSlots(const uint8_t* u, uint32_t start, uint32_t slotEnd) {
    slots_.clear();
    uint16_t numbers[4];
    for (int i = 0; i < 4; ++i)
        numbers[i] = GetLe16(u + 40 + 2 * i);
    trace("user.tineszone: %d\t%d\t%d\t%d\n", numbers[0], numbers[1], numbers[2], numbers[3]);
    // Start and end seconds of a shift; an end before the start is on the next day.
    auto times = [&](int i, int32_t& s, int32_t& e) {
        const uint8_t* r = numbers[i] ? shift(numbers[i]) : nullptr;
        if (!r)
            return false;
        s = secondsOf(GetLe16(r + 12));
        e = secondsOf(GetLe16(r + 16));
        if (e < s)
            e += static_cast<int32_t>(kDay);
        return true;
    };
    const int32_t dayMinutes = rules_.at(96);
    for (uint64_t d = start; d <= slotEnd; d += kDay) {
        const int64_t D = static_cast<int64_t>(d);
        for (int i = 0; i < 4; ++i) {
            if (!numbers[i])
                continue;
            int32_t s = 0, e = 0;
            // A zero number is skipped, but a number without a shift record ends the shifts of
            // that day.
            if (!times(i, s, e))
                break;
            // Windows reach half a shift around a boundary, or half the gap where a neighbouring
            // shift exists. For 8:00-12:00 followed by 13:00-17:00, the first check-in window is
            // 6:00 to 9:59, its check-out window 10:00 to 12:29, and the second check-in window
            // starts at 12:30.
            const int32_t half = (e - s) / 2;
            WorkSlot w;
            w.shift = numbers[i];
            w.start = static_cast<uint32_t>(D + s);
            w.end = static_cast<uint32_t>(D + e);
            int32_t ps = 0, pe = 0, ns = 0, ne = 0;
            w.inFrom = static_cast<uint32_t>(i > 0 && times(i - 1, ps, pe) ? D + s - (s - pe) / 2 : D + s - half);
            w.inTo = static_cast<uint32_t>(D + s + half - 60);
            w.outFrom = static_cast<uint32_t>(D + e - half);
            w.outTo = static_cast<uint32_t>(i < 3 && times(i + 1, ns, ne) ? D + e + (ns - e) / 2 - 60 : D + e + half);
            w.lateAllowance = rules_.at(76);
            w.earlyAllowance = rules_.at(64);
            w.workDays = dayMinutes > 0 ? static_cast<float>((e - s) / (static_cast<int64_t>(dayMinutes) * 60)) : 0.0f;
            slots_.push_back(w);
        }
    }
    // Sorting by start lets pair walk the slots in time order; shifts with equal starts keep their
    // order. The numbers are given afterwards, so each equals the slot's index.
    std::stable_sort(slots_.begin(), slots_.end(), [](const WorkSlot& a, const WorkSlot& b) { return a.start < b.start; });
    for (std::size_t i = 0; i < slots_.size(); ++i)
        slots_[i].number = static_cast<uint32_t>(i);
}

void ReportRun::verdict(uint32_t user, const Punch& p, char kind, uint8_t code) {
    uint8_t r[kVerdictSize] = {};
    PutLe32(r, user);
    PutLe32(r + 4, p.time);
    r[8] = static_cast<uint8_t>(p.type);
    r[9] = static_cast<uint8_t>(kind);
    r[10] = code;
    verdicts_.append(reinterpret_cast<const char*>(r), sizeof r);
}

// The DayResult being filled: its slot and the punches given to it.
struct ReportRun::Pairing {
    bool open = false;
    uint32_t slot = 0, checkIn = 0, checkOut = 0;
};

// Turns the open slot into a day result and adds it to totals_. It clears open, so a repeated call
// does nothing and callers need not check first.
void ReportRun::finish(uint32_t user, Pairing& p) {
    if (!p.open)
        return;
    p.open = false;
    const WorkSlot& w = slots_[p.slot];
    DayResult d;
    d.user = user;
    d.slot = w.number;
    d.shift = static_cast<uint8_t>(w.shift);
    d.start = w.start;
    d.end = w.end;
    d.date = dayStart(w.start);
    // With this rule set, a shift that crosses midnight is dated by the day it ends on, so 22:00
    // to 6:00 counts for the second day.
    if (rules_.at(108) && dayStart(w.end) > dayStart(w.start))
        d.date += kDay;
    d.workDays = w.workDays;
    d.checkIn = p.checkIn;
    d.checkOut = p.checkOut;
    if (p.checkIn || p.checkOut) {
        d.inState = p.checkIn ? 0 : 1;
        // The allowance decides whether lateness counts, but the time is measured from the shift's
        // start: with 5 minutes allowed, 8:05 for 8:00 is not late and 8:06 gives 360 seconds. The
        // signed 64-bit difference keeps an early check-in negative instead of letting it wrap.
        if (p.checkIn && static_cast<int64_t>(p.checkIn) - w.start > int64_t{w.lateAllowance} * 60)
            d.late = p.checkIn - w.start;
        d.outState = p.checkOut ? 0 : 1;
        if (p.checkOut && p.checkOut < w.end && int64_t{w.end} - p.checkOut > int64_t{w.earlyAllowance} * 60)
            d.early = w.end - p.checkOut;
    } else {
        d.absent = 1;
        d.inState = d.outState = 2;
    }
    d.mustIn = w.mustIn;
    d.mustOut = w.mustOut;
    // When switched on, lateness beyond the limit at offset 80, or leaving early beyond the one at
    // 68, turns the whole slot into an absence, which clears both times below.
    if (rules_.at(52) && int64_t{d.late} > int64_t{rules_.at(80)} * 60)
        d.absent = 1;
    if (rules_.at(48) && int64_t{d.early} > int64_t{rules_.at(68)} * 60)
        d.absent = 1;
    if (d.absent) {
        d.late = d.early = 0;
    } else if (d.inState != 1 && d.outState != 1) {
        d.worked = (d.checkOut ? d.checkOut : w.end) - (d.checkIn ? d.checkIn : w.start);
    }

    uint8_t r[kDayResultSize] = {};
    PutLe32(r, d.user);
    PutLe32(r + 4, d.slot);
    r[8] = d.shift;
    r[11] = d.inState;
    r[12] = d.outState;
    r[13] = d.absent;
    r[14] = d.mustIn;
    r[15] = d.mustOut;
    PutLe32(r + 16, d.date);
    PutLe32(r + 20, d.start);
    PutLe32(r + 24, d.end);
    PutLe32(r + 28, d.checkIn);
    PutLe32(r + 32, d.checkOut);
    putFloat(r + 40, d.workDays);
    PutLe32(r + 44, d.late);
    PutLe32(r + 48, d.early);
    PutLe32(r + 56, d.worked);
    dayResults_.append(reinterpret_cast<const char*>(r), sizeof r);

    UserTotals& t = totals_;
    const uint32_t planned = static_cast<uint32_t>(static_cast<int64_t>(rules_.at(96) * static_cast<double>(d.workDays)) * 60);
    const uint32_t span = d.end - d.start;
    t.user = d.user;
    t.planned += planned;
    t.span += span;
    if (!d.absent) {
        t.presentPlanned += planned;
        t.presentSpan += span;
    }
    if (d.late > 0) {
        ++t.lateSlots;
        t.lateSeconds += d.late;
    }
    if (d.early > 0) {
        ++t.earlySlots;
        t.earlySeconds += d.early;
    }
    if (d.absent) {
        t.absentPlanned += planned;
        t.absentSpan += span;
        ++t.absentSlots;
    }
    // States 1 and 2 both count, so an absent slot without punches adds one missing check-in and
    // one missing check-out.
    if (d.inState != 0)
        ++t.inMissing;
    if (d.outState != 0)
        ++t.outMissing;
    t.worked += d.worked;
    t.mustFlags = static_cast<uint16_t>(t.mustFlags + d.mustIn + d.mustOut);
    if (d.checkIn)
        ++t.withCheckIn;
    if (d.checkOut)
        ++t.withCheckOut;
    if (d.worked > 0 && d.workDays > 0)
        ++t.workedSlots;
}

// Walks the sorted punches and the boundaries side by side. A step uses up a punch, a boundary or
// both, so the loop ends. Each slot puts its check-in before its check-out in bounds, so open
// already belongs to the right slot when a check-out is taken.
void ReportRun::pair(uint32_t user) {
    // Boundaries: each slot's check-in and check-out with their windows.
    struct Boundary {
        uint32_t time, from, to, slot;
        char type;
    };
    std::vector<Boundary> bounds;
    bounds.reserve(slots_.size() * 2);
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        const WorkSlot& w = slots_[i];
        bounds.push_back({w.start, w.inFrom, w.inTo, static_cast<uint32_t>(i), 'I'});
        Boundary out{w.end, w.outFrom, w.outTo, static_cast<uint32_t>(i), 'O'};
        if (out.to > w.end && out.to - w.end > kDay)
            out.to -= kDay;
        if (out.from > w.end)
            out.from -= kDay;
        bounds.push_back(out);
    }
    // Ends a window one second before the next boundary's time, so a check-out window running to
    // 14:00 stops at 12:59:59 when the next check-in is at 13:00.
    for (std::size_t i = 1; i < bounds.size(); ++i)
        if (bounds[i - 1].to >= bounds[i].time)
            bounds[i - 1].to = bounds[i].time - 1;

    const uint32_t repeat = static_cast<uint32_t>(std::max(rules_.at(60), 0)) * 60;
    auto pairChar = [&](char c) {
        return (pairOn_[0] && (c == 'i' || c == 'o')) || (pairOn_[1] && (c == '0' || c == '1'));
    };
    Pairing open;
    bool haveTaken = false;
    uint32_t lastTaken = 0;
    std::size_t pi = 0, bi = 0;
    const std::size_t np = punches_.size(), nb = bounds.size();

    // Unless pairChar holds for its type, a punch closer than the interval to the last taken one
    // or to the next one gets code 2; the rest get 1. With 5 minutes set, 8:03 after a taken 8:00
    // gets code 2.
    auto notTaken = [&](std::size_t i) {
        const Punch& p = punches_[i];
        const uint32_t next = i + 1 < np ? punches_[i + 1].time : kEndMarker;
        uint8_t code = 1;
        if (!pairChar(p.type) && ((haveTaken && p.time - lastTaken < repeat) || (next >= p.time && next - p.time < repeat)))
            code = 2;
        verdict(user, p, ' ', code);
    };
    // Passing a check-in still opens the slot, with no check-in time, so that a later check-out
    // has a slot to go to. Passing a check-out changes nothing; the slot stays open until the next
    // check-in or the end.
    auto pass = [&](const Boundary& b) {
        if (b.type == 'I') {
            finish(user, open);
            open = Pairing{true, b.slot, 0, 0};
        }
    };

    while (pi < np || bi < nb) {
        // With the punches used up, the remaining boundaries are still passed, so slots without
        // punches get their absent results.
        if (pi >= np) {
            pass(bounds[bi++]);
            continue;
        }
        if (bi >= nb) {
            notTaken(pi++);
            continue;
        }
        const Punch& p = punches_[pi];
        const uint32_t t = p.time;
        const uint32_t tn = pi + 1 < np ? punches_[pi + 1].time : kEndMarker;
        const char afterNext = pi + 2 < np ? punches_[pi + 2].type : 0;
        const Boundary& b = bounds[bi];
        const uint32_t T2 = bi + 1 < nb ? bounds[bi + 1].time : kEndMarker;
        const uint32_t ws2 = bi + 1 < nb ? bounds[bi + 1].from : kEndMarker;
        // For a check-out an earlier punch can give way to a later one. With 17:00 as the end and
        // pairOn_[1] off, 16:50 is not taken when 17:02 follows inside the window; 17:02 is taken
        // if the next punch comes the next day.
        enum { Take, Pass, NotTaken } decision = Take;
        if (t < b.from) {
            decision = NotTaken;
        } else if (b.type == 'O' && t < b.to &&
                   ((tn < b.to && (afterNext == 'I' || afterNext == 'O' || !pairOn_[1])) || tn < b.time ||
                    tn - t < repeat)) {
            decision = NotTaken;
        } else if (t >= b.to) {
            decision = Pass;
        } else if (pairChar(p.type)) {
            decision = NotTaken;
        } else if (t > ws2 && tn > T2) {
            // Where two windows overlap, the midpoint between the boundaries decides: for 12:00
            // and 13:00 a punch at 12:40 passes to the later one. The sum is 64-bit because two
            // stamps can exceed 32 bits.
            decision = t > (static_cast<uint64_t>(b.time) + T2) / 2 ? Pass : Take;
        }
        switch (decision) {
        case Take:
            if (b.type == 'I') {
                finish(user, open);
                open = Pairing{true, b.slot, t, 0};
                verdict(user, p, 'I', 0);
            } else {
                open.checkOut = t;
                verdict(user, p, 'O', 0);
            }
            haveTaken = true;
            lastTaken = t;
            ++pi;
            ++bi;
            break;
        case Pass:
            pass(b);
            ++bi;
            break;
        case NotTaken:
            notTaken(pi++);
            break;
        }
    }
    finish(user, open);
}

// Handles one user from punches to totals. A user without punches in the range, without a user
// record or without a shift produces no records, not even totals.
void ReportRun::ComputeUserAttendance(uint32_t user, uint32_t start, uint32_t end) {
    // Slots run to the last second of the end's day, never into the next.
    const uint32_t slotEnd = dayStart(end) + (kDay - 1);
    trace("d1: %ld\td2: %ld\n", static_cast<long>(start), static_cast<long>(slotEnd));
    readPunches(user, start, end);
    if (punches_.empty())
        return;
    trace("logcount: %d\n", static_cast<int>(punches_.size()));
    const uint8_t* u = this->user(user);
    if (!u)
        return;
    uint32_t sum = 0;
    for (int i = 0; i < 4; ++i)
        sum += GetLe16(u + 40 + 2 * i);
    if (sum == 0)
        return;
    buildSlots(u, start, slotEnd);
    trace("after GetEasyWorkTime User: %d\n", static_cast<int>(user));
    trace("after prepare!\n");
    totals_ = UserTotals();
    pair(user);
    uint8_t r[kUserTotalsSize] = {};
    const UserTotals& t = totals_;
    // The order of the words is the file layout: lateSeconds, at index 6, lands at byte 24, where
    // DecodeUserTotals reads it.
    const uint32_t words[] = {t.user,       t.planned,      t.span,          t.presentPlanned, t.presentSpan, t.lateSlots,
                              t.lateSeconds, t.earlySlots, t.earlySeconds, t.absentPlanned,  t.absentSpan,  t.absentSlots};
    for (std::size_t i = 0; i < std::size(words); ++i)
        PutLe32(r + 4 * i, words[i]);
    PutLe16(r + 72, t.inMissing);
    PutLe16(r + 74, t.outMissing);
    PutLe32(r + 92, t.worked);
    PutLe16(r + 96, t.mustFlags);
    PutLe16(r + 98, t.withCheckIn);
    PutLe16(r + 100, t.withCheckOut);
    PutLe16(r + 102, t.workedSlots);
    userTotals_.append(reinterpret_cast<const char*>(r), sizeof r);
    totals_ = UserTotals();
    slots_.clear();
    // userTotals_ is not counted here, but flush writes it too.
    if (verdicts_.size() + dayResults_.size() > kFlushAt)
        flush();
}

} // namespace tarkoem
