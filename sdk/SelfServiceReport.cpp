/*
 * Turns the results of a report run into one HTML page in GB2312: a punch table per user, a list
 * of day results or a table of user totals. The last two read their records back from the run's
 * work files, so those must be flushed first; the punch table works from the run's user file and
 * log instead. Each writer builds its markup in a string, with user, department and shift names
 * looked up in the run and escaped on the way, and puts it into a file that the entry function
 * opens and closes. Failed writes are carried back as false.
 */
#include "SelfServiceReport.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "DeviceCodecs.h"
#include "RecordBytes.h"

namespace tarkoem {

namespace {

// The page texts in GB2312 (UTF-8 in the comments); never converted at run time.
constexpr const char* kAttException = "\xBF\xBC\xC7\xDA\xD2\xEC\xB3\xA3";    // 考勤异常
constexpr const char* kDate = "\xC8\xD5\xC6\xDA";                            // 日期
constexpr const char* kTo = "\xD6\xC1";                                      // 至
constexpr const char* kUserId = "\xB9\xA4\xBA\xC5";                          // 工号
constexpr const char* kName = "\xD0\xD5\xC3\xFB";                            // 姓名
constexpr const char* kDepartment = "\xB2\xBF\xC3\xC5";                      // 部门
constexpr const char* kShift = "\xB0\xE0\xB4\xCE";                           // 班次
constexpr const char* kOnDuty = "\xC9\xCF\xB0\xE0\xCA\xB1\xBC\xE4";          // 上班时间
constexpr const char* kCheckTime = "\xC7\xA9\xB5\xBD\xCA\xB1\xBC\xE4";       // 签到时间
constexpr const char* kException = "\xD2\xEC\xB3\xA3";                       // 异常
constexpr const char* kWorkHours = "\xB9\xA4\xD7\xF7\xCA\xB1\xB3\xA4";       // 工作时长
constexpr const char* kOvertimeBlank = "\xBC\xD3\xB0\xE0 ";                  // "加班 "
constexpr const char* kOvertime = "\xBC\xD3\xB0\xE0";                        // 加班
constexpr const char* kLeave = "\xC7\xEB\xBC\xD9";                           // 请假
constexpr const char* kOther = "\xC6\xE4\xCB\xFC";                           // 其它
constexpr const char* kAbsent = "\xBF\xF5\xB9\xA4";                          // 旷工
constexpr const char* kLate = "\xB3\xD9\xB5\xBD";                            // 迟到
constexpr const char* kEarly = "\xD4\xE7\xCD\xCB";                           // 早退
constexpr const char* kAttStatistics = "\xBF\xBC\xC7\xDA\xCD\xB3\xBC\xC6";   // 考勤统计
constexpr const char* kDue = "\xD3\xA6\xB5\xBD";                             // 应到
constexpr const char* kPresent = "\xCA\xB5\xB5\xBD";                         // 实到
constexpr const char* kTransactions = "\xC1\xF7\xCB\xAE\xBC\xCD\xC2\xBC";    // 流水纪录
constexpr const char* kNotSet = "\xCE\xB4\xC9\xE8\xB6\xA8";                  // 未设定
constexpr const char* kIdeographicSpace = "\xA1\xA1";                        // "　" (U+3000)
// The divisor turns seconds into whole units. The first unit is a count of occurrences, so its
// divisor of 1 leaves a number as it is.
struct Unit {
    long divisor;
    const char* text;
};
// The order matters: the value stored in the rules record is used directly as the index.
constexpr Unit kUnits[4] = {{1, "\xB4\xCE"},          // 次
                            {60, "\xB7\xD6\xD6\xD3"}, // 分钟
                            {3600, "\xD0\xA1\xCA\xB1"}, // 小时
                            {86400, "\xCC\xEC"}};     // 天

// Once the pending text is longer than this many bytes, the exception page writes it out and
// starts afresh, which bounds the memory a long list takes.
constexpr std::size_t kExceptionPiece = 99999;

// A display unit of the rules; a value outside 0-3 counts as 0.
const Unit& unitOf(const ReportRules& rules, std::size_t offset) {
    // The value is signed, so both ends need the test: -1 or 7 would otherwise index outside the
    // four units.
    const int32_t v = rules.at(offset);
    return kUnits[v >= 0 && v <= 3 ? v : 0];
}

// Declared apart from its definition to carry the attribute, which lets the compiler check the
// arguments against the format string.
std::string format(const char* f, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* f, ...) {
    char buffer[512];
    va_list args;
    va_start(args, f);
    const int n = std::vsnprintf(buffer, sizeof buffer, f, args);
    va_end(args);
    // vsnprintf returns the length the full text needed, not what it stored. A result of 600 is
    // clamped to 511, the most the buffer holds before its terminator, and a negative error result
    // gives an empty string.
    return std::string(buffer, static_cast<std::size_t>(std::clamp(n, 0, static_cast<int>(sizeof buffer) - 1)));
}

// A field that fills its whole width has no terminating zero, so the search for the end must stop
// at the width.
std::string text(const uint8_t* p, std::size_t width) {
    return std::string(reinterpret_cast<const char*>(p), strnlen(reinterpret_cast<const char*>(p), width));
}

std::string dateOf(uint32_t stamp) {
    const DeviceTime t = DecodeDeviceTime(stamp);
    return format("%02d-%02d", t.month, t.day);
}

std::string timeOf(uint32_t stamp) {
    const DeviceTime t = DecodeDeviceTime(stamp);
    return format("%02d:%02d", t.hour, t.minute);
}

// The title goes in as it is. Callers pass either one of the constants above or text that is
// already escaped.
std::string head(const std::string& title) {
    return "<html>\r\n<head>\r\n<meta http-equiv=Content-Type content=text/html; charset=gb2312>\r\n<title>" + title +
           "</title>\r\n</head>\r\n<body>\r\n";
}

constexpr const char* kTail = "</body>\r\n</html>\r\n";

// Names of a user record: ID (padded), name, department name or "&nbsp".
struct UserCells {
    std::string id, name, department;
};

// The strings come back ready for the page, already escaped, so callers must not escape them
// again.
UserCells cellsOf(const ReportRun& run, uint32_t number) {
    UserCells cells;
    const uint8_t* u = run.user(number);
    if (!u) {
        // A number without a user record still gets a row: number 7 shows as 00007 with blank name
        // and department.
        cells.id = PaddedUserId(std::to_string(number));
        cells.name = cells.department = "&nbsp";
        return cells;
    }
    // The ID occupies the last 24 bytes of the 72-byte record, from 48 to 71.
    cells.id = PaddedUserId(EscapeHtml(text(u + 48, 24)));
    cells.name = EscapeHtml(text(u + 11, 24));
    // The department number is a single byte at offset 39. A number the run can't find leaves the
    // cell blank rather than dropping the row.
    const uint8_t* d = run.department(u[39]);
    cells.department = d ? EscapeHtml(text(d + 4, kDepartmentSize - 4)) : "&nbsp";
    return cells;
}

std::string headingBlock(const ReportRun& run, const char* title, uint32_t start, uint32_t end) {
    std::string page = head(title);
    page += std::string("<p align=center>") + title + "</p>\r\n";
    page += "<p align=left>" + EscapeHtml(run.rules().heading()) + "</p>\r\n";
    page += std::string("<p align=left>") + kDate + ":" + dateOf(start) + "&nbsp;" + kTo + "&nbsp;" + dateOf(end) +
            "</p>\r\n";
    return page;
}

std::string cell(const char* open, const std::string& content) { return open + content + "</td>\r\n"; }

// The records of a work file.
std::vector<uint8_t> workRecords(const ReportRun& run, const char* name) { return ReadWholeFile(run.workFile(name)); }

// With an item size of 1, fwrite returns bytes, so a partial write shows as a smaller count.
bool put(std::FILE* f, const std::string& s) { return s.empty() || std::fwrite(s.data(), 1, s.size(), f) == s.size(); }

// Builds one table row from one day result. The cells must keep the order of the column heads in
// writeException, since nothing else ties them together.
std::string exceptionRow(const ReportRun& run, const DayResult& d) {
    const ReportRules& rules = run.rules();
    const UserCells u = cellsOf(run, d.user);
    const uint8_t* shift = run.shift(d.shift);
    std::string row = "<tr>\r\n";
    row += cell("<td width=8%>", dateOf(d.date));
    row += cell("<td width=8%>", u.id);
    row += cell("<td width=8%>", u.name);
    row += cell("<td width=8%>", u.department);
    // The shift name is at most 10 bytes, starting after the two bytes at the front of the record.
    // A shift number without a record shows the "not set" text.
    row += cell("<td width=8%>", shift ? EscapeHtml(text(shift + 2, 10)) : kNotSet);
    row += cell("<td width=11%>", timeOf(d.start) + "\r\n<p>" + timeOf(d.end));
    // A stamp whose hour and minute are both 0 is shown as a blank. Seconds are not looked at.
    auto check = [](uint32_t stamp) {
        const DeviceTime t = DecodeDeviceTime(stamp);
        return t.hour == 0 && t.minute == 0 ? std::string("&nbsp\r\n") : timeOf(stamp);
    };
    const DeviceTime in = DecodeDeviceTime(d.checkIn);
    // Written out instead of using the helper because the check-in time is followed by a line
    // break in the markup, while the check-out time is not.
    row += "<td width=11%>" + (in.hour == 0 && in.minute == 0 ? std::string("&nbsp\r\n") : timeOf(d.checkIn) + "\r\n") +
           "<p>" + check(d.checkOut) + "</td>\r\n";
    row += "<td width=12%>";
    // An absent slot shows only the absence text. Both branches must close the cell themselves, as
    // nothing after them does.
    if (d.absent) {
        row += std::string(kAbsent) + "</td>\r\n";
    } else {
        const Unit& lateUnit = unitOf(rules, 124);
        const Unit& earlyUnit = unitOf(rules, 128);
        // Division drops the remainder, so in minutes 150 seconds late shows as 2, while 59
        // seconds gives 0 and therefore a blank.
        const long late = static_cast<long>(d.late) / lateUnit.divisor;
        const long early = static_cast<long>(d.early) / earlyUnit.divisor;
        row += late > 0 ? format("%s(%ld%s)\r\n", kLate, late, lateUnit.text) : std::string("&nbsp\r\n");
        row += early > 0 ? format("<p>%s(%ld%s)</td>\r\n", kEarly, early, earlyUnit.text) : std::string("<p>&nbsp</td>\r\n");
    }
    // Whole hours only: 27,000 seconds worked, seven and a half hours, shows as 7.
    row += format("<td width=8%%>%ld</td>\r\n", static_cast<long>(d.worked) / 3600);
    row += std::string("<td width=7%>") + kIdeographicSpace + "</td>\r\n";
    row += std::string("<td width=7%>") + kIdeographicSpace + "</td>\r\n";
    row += std::string("<td width=9%>") + kIdeographicSpace + "</td>\r\n";
    row += "</tr>\r\n";
    return row;
}

// Writes the list in pieces as it grows. An empty or unreadable work file still gives a complete
// page with only the column heads.
bool writeException(const ReportRun& run, std::FILE* f, uint32_t start, uint32_t end) {
    std::string page = headingBlock(run, kAttException, start, end);
    page += "<table border=1 width=98%>\r\n<tr>\r\n";
    // The heads take two rows. Columns with rowspan=2 cover both, so the second row below holds
    // only the two time columns.
    for (const char* name : {kDate, kUserId, kName, kDepartment, kShift})
        page += cell(" <td width=8% rowspan=2>", name);
    page += cell(" <td width=11%>", kOnDuty);
    page += cell(" <td width=11%>", kCheckTime);
    page += cell(" <td width=12% rowspan=2>", kException);
    page += cell(" <td width=8% rowspan=2>", kWorkHours);
    page += cell(" <td width=3% rowspan=2>", kOvertimeBlank);
    page += cell(" <td width=7% rowspan=2>", kLeave);
    page += cell(" <td width=9% rowspan=2>", kOther);
    page += "</tr>\r\n<tr>\r\n";
    page += cell(" <td width=11%>", kOnDuty);
    page += cell(" <td width=11%>", kCheckTime);
    page += "</tr>\r\n";
    bool ok = true;
    const std::vector<uint8_t> records = workRecords(run, "AttAbnormite.dat");
    // Only whole 60-byte records are decoded; a shorter remainder at the end is ignored.
    for (std::size_t at = 0; at + kDayResultSize <= records.size(); at += kDayResultSize) {
        page += exceptionRow(run, DecodeDayResult(records.data() + at));
        if (page.size() > kExceptionPiece) {
            // The write comes before the test of ok, so later pieces are still attempted after a
            // failure, and one failure keeps the result false.
            ok = put(f, page) && ok;
            page.clear();
        }
    }
    page += "</table>\r\n";
    page += kTail;
    return put(f, page) && ok;
}

bool writeStatistics(const ReportRun& run, std::FILE* f, uint32_t start, uint32_t end) {
    const ReportRules& rules = run.rules();
    std::string page = headingBlock(run, kAttStatistics, start, end);
    page += "<table border=1 width=100%>\r\n<tr>\r\n";
    for (const char* name : {kUserId, kName, kDepartment, kDue, kPresent, kLate, kEarly, kAbsent})
        page += cell("<td width=8%>", name);
    page += cell("<td width=9%>", kWorkHours);
    page += cell("<td width=8%>", kLeave);
    page += cell("<td width=9%>", kOvertime);
    page += cell("<td width=9%>", kOther);
    page += "</tr>\r\n";
    const Unit& time = unitOf(rules, 120);
    const Unit& lateUnit = unitOf(rules, 124);
    const Unit& earlyUnit = unitOf(rules, 128);
    const Unit& absentUnit = unitOf(rules, 132);
    // Matches unitOf, which treats 0 and values outside 0-3 as the count unit. With a value of 7
    // the unit is the count, so the number of late slots must be shown and not the seconds. The
    // next two lines do the same for early leaving and absence.
    const bool lateCounts = rules.at(124) < 0 || rules.at(124) > 3 || rules.at(124) == 0;
    const bool earlyCounts = rules.at(128) < 0 || rules.at(128) > 3 || rules.at(128) == 0;
    const bool absentCounts = rules.at(132) < 0 || rules.at(132) > 3 || rules.at(132) == 0;
    const std::vector<uint8_t> records = workRecords(run, "AttDay.dat");
    for (std::size_t at = 0; at + kUserTotalsSize <= records.size(); at += kUserTotalsSize) {
        const UserTotals t = DecodeUserTotals(records.data() + at);
        // Names are not in the totals record, so they are looked up by number for every row.
        const UserCells u = cellsOf(run, t.user);
        page += "<tr>\r\n";
        page += cell("<td width=8%>", u.id);
        page += cell("<td width=8%>", u.name);
        page += cell("<td width=8%>", u.department);
        auto amount = [&](long v, const Unit& unit) { return cell("<td width=8%>", format("%ld(%s)", v, unit.text)); };
        // Due and present time are sums of seconds in the same unit: with the hour unit, 288,000
        // seconds shows as 80.
        page += amount(static_cast<long>(t.span) / time.divisor, time);
        page += amount(static_cast<long>(t.presentSpan) / time.divisor, time);
        // Either a number of slots or a duration: 3 late slots totalling 600 seconds show as 3 in
        // the count unit and as 10 in minutes.
        page += amount(lateCounts ? static_cast<long>(t.lateSlots) : static_cast<long>(t.lateSeconds) / lateUnit.divisor,
                       lateUnit);
        page += amount(earlyCounts ? static_cast<long>(t.earlySlots) : static_cast<long>(t.earlySeconds) / earlyUnit.divisor,
                       earlyUnit);
        page += amount(absentCounts ? static_cast<long>(t.absentSlots) : static_cast<long>(t.absentSpan) / absentUnit.divisor,
                       absentUnit);
        page += cell("<td width=9%>", format("%ld", static_cast<long>(t.worked) / 3600));
        // Leave, overtime and other have no figures in the totals, so their cells are blanks that
        // keep the row as wide as the heads.
        page += cell("<td width=8%>", "&nbsp");
        page += cell("<td width=9%>", "&nbsp");
        page += cell("<td width=9%>", "&nbsp");
        page += "</tr>\r\n";
    }
    page += "</table>\r\n";
    page += kTail;
    return put(f, page);
}

// Lists one day's punches as a small table inside the cell. The day must be the stamp of its
// midnight, since the window is the 86,400 seconds from there.
std::string dayCell(const std::vector<Punch>& punches, uint32_t day) {
    std::string c = "<td width=6% height=1 align=center>\r\n<table border=0 cellpadding=0 cellspacing=0 width=59%>\r\n";
    std::vector<uint32_t> times;
    // Testing against the day's start first keeps the unsigned subtraction from wrapping for
    // earlier punches.
    for (const Punch& p : punches)
        if (p.time >= day && p.time - day < 86400)
            times.push_back(p.time);
    // Punches arrive in file order, which need not be time order. Sorting before the cut below
    // means that the 128 earliest are kept.
    std::sort(times.begin(), times.end());
    if (times.size() > 128)
        times.resize(128);
    for (uint32_t t : times)
        c += "<tr>\r\n<td width=100% align=left>" + timeOf(t) + "</td>\r\n</tr>\r\n";
    if (times.empty())
        c += "<tr>\r\n<td width=100% align=left>&nbsp;</td>\r\n</tr>\r\n";
    c += "</table>\r\n</td>\r\n";
    return c;
}

// Each user's table has 16 columns in two bands, days 1-16 and 17-31 of the period. An end before
// the start's day gives no days, and so a page without user tables.
bool writeTransactions(const ReportRun& run, std::FILE* f, const std::string& rawCaption, uint32_t start, uint32_t end) {
    // Escaped once here because the caption is used in the title, the heading and every user's
    // table.
    const std::string caption = EscapeHtml(rawCaption);
    std::string page = head(caption);
    page += std::string("<p align=center>") + kTransactions + "</p>\r\n";
    page += "<p align=left>" + caption + ":" + "</p>\r\n";
    page += std::string("<p>") + kIdeographicSpace + "</p>\r\n";
    // The days shown: from the start day, at most 31, not past the end.
    std::vector<uint32_t> days;
    // Stamps advance 86,400 per day, so taking off the remainder gives midnight: 869,000 becomes
    // 864,000.
    const uint32_t first = start - start % 86400;
    // The counter has 64 bits so that adding a day near the top of the 32-bit range goes past the
    // end instead of wrapping round to 0.
    for (uint64_t d = first; d <= end && days.size() < 31; d += 86400)
        days.push_back(static_cast<uint32_t>(d));
    const std::vector<uint8_t>& users = run.userFile();
    for (std::size_t at = 0; at + kReportUserSize <= users.size(); at += kReportUserSize) {
        const uint32_t number = GetLe16(users.data() + at);
        if (number == 0)
            continue;
        const std::vector<Punch> punches = run.punchesOf(number);
        // Users with no punch in the days shown get no table. Whole days count, so with a start at
        // 08:00 a punch at 07:00 that day is still included. The empty test must come first,
        // because front() needs an element.
        const bool any = std::any_of(punches.begin(), punches.end(), [&](const Punch& p) {
            return !days.empty() && p.time >= days.front() && p.time - days.front() < days.size() * 86400ull;
        });
        if (!any)
            continue;
        // This finds the first record with the number. If two records share one, both tables show
        // the first one's name and department, while the ID below comes from the record at hand
        // and is not padded.
        const UserCells u = cellsOf(run, number);
        page += "<table border=1 width=102% height=1 cellspacing=1 cellpadding=0>\r\n<tr>\r\n"
                "<td width=100% height=32 align=center colspan=16>\r\n<p align = left>";
        page += caption + ":" + EscapeHtml(text(users.data() + at + 48, 24)) + "&nbsp;&nbsp;";
        page += caption + ":" + u.name + "&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;";
        page += caption + ":" + u.department + "</p>\r\n</td>\r\n</tr>\r\n";
        page += "<tr>\r\n";
        // The heads count days of the period, not of the month: with a start on the 10th, column
        // 01 holds the 10th.
        for (int h = 1; h <= 16; ++h)
            page += format("<td width=6%% height=32 align=center>%02d</td>\r\n", h);
        page += "</tr>\r\n<tr>\r\n";
        for (std::size_t i = 0; i < days.size() && i < 16; ++i)
            page += dayCell(punches, days[i]);
        page += "</tr>\r\n<tr>\r\n";
        for (int h = 17; h <= 31; ++h)
            page += format("<td width=6%% height=32 align=center>%02d</td>\r\n", h);
        // The second band has only 15 days, so a blank cell fills the sixteenth column, here and
        // again under the days.
        page += "<td width=6% height=32 align=center>&nbsp;</td>\r\n</tr>\r\n<tr>\r\n";
        // Continues where the first band stopped. With 16 days or fewer the loop adds nothing and
        // only the blank cell follows.
        for (std::size_t i = 16; i < days.size(); ++i)
            page += dayCell(punches, days[i]);
        page += "<td width=6% height=1 align=center>\r\n<p align=left>&nbsp;</p>\r\n</td>\r\n</tr>\r\n";
        page += "</table>\r\n";
        page += std::string("<p>") + kIdeographicSpace + "</p>\r\n";
    }
    page += kTail;
    return put(f, page);
}

} // namespace

// Works byte by byte, which suits GB2312: both bytes of a two-byte character are 0xA1 or higher
// and so can't match the ASCII characters replaced here.
std::string EscapeHtml(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (char ch : s) {
        switch (ch) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += ch;
        }
    }
    return out;
}

// Pads with zeros on the left to five characters: 42 becomes 00042, and an ID of five or more is
// returned unchanged.
std::string PaddedUserId(const std::string& id) { return id.size() >= 5 ? id : std::string(5 - id.size(), '0') + id; }

bool WriteReportPage(const ReportRun& run, int kind, const std::string& path, const std::string& caption,
                     uint32_t start, uint32_t end) {
    // The result is ignored because there may be no earlier page to delete; whether the path can
    // be written is decided by the open.
    std::remove(path.c_str());
    // Binary mode keeps the \r\n in the texts as written on platforms that translate line ends.
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool ok = false;
    // A kind outside 1-3 matches no writer and returns false, leaving an empty file at the path.
    switch (kind) {
    case 1: ok = writeTransactions(run, f, caption, start, end); break;
    case 2: ok = writeException(run, f, start, end); break;
    case 3: ok = writeStatistics(run, f, start, end); break;
    default: break;
    }
    // fclose stands first so that the file is closed even after a failed write. It also writes out
    // what is still buffered, so its own failure, on a full disk for example, must count too.
    ok = std::fclose(f) == 0 && ok;
    return ok;
}

} // namespace tarkoem
