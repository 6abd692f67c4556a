// The self-service report: saved tables written here byte by byte from
// their layouts, the engine's verdicts, day results and totals read back
// from its work files, the three pages decoded from GB2312 with iconv, and
// the whole path from a simulated terminal's downloads to a page.

#include <gtest/gtest.h>

#include <iconv.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "RecordBytes.h"
#include "SdkFixture.h"
#include "SelfService.h"
#include "SelfServiceReport.h"

namespace tarkoem {
// The sink is set through a free function, tied to no run or handle, so whoever changes it has to
// put it back. The fixture sets null before each test and stdout after it, and the statistics test
// lends it a temporary file for one call.
void SetSelfServiceTrace(std::FILE* sink);
}

namespace {

using namespace sdk_test;
namespace fs = std::filesystem;
using tarkoem::DayResult;
using tarkoem::ReportRun;
using tarkoem::UserTotals;

// Device stamps: 31-day months, 12-month years from 2000.
uint32_t stamp(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    // 4 March 2024 gives (24 * 12 + 2) * 31 + 3 = 8993 days, so 776,995,200 seconds. As each month
    // counts 31 days, 29 February and 1 March lie three days apart in stamps; subtract only stamps
    // of the same month.
    return static_cast<uint32_t>((((y - 2000) * 12 + mo - 1) * 31 + d - 1) * 86400 + h * 3600 + mi * 60 + s);
}

// Low byte first: 0x1234 is stored as 34 12. Bits above the sixteenth are dropped, and the caller
// must have sized the buffer to hold at + 1.
void put16(Bytes& b, std::size_t at, unsigned v) {
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}
// The low half goes first, which makes the whole value little-endian, the order GetLe32 reads back
// in verdicts().
void put32(Bytes& b, std::size_t at, uint32_t v) {
    put16(b, at, v & 0xFFFF);
    put16(b, at + 2, v >> 16);
}
// Writes no terminator and checks no length: the zero-filled record ends the text, and a text
// longer than its field would run into the next one.
void putText(Bytes& b, std::size_t at, const std::string& s) { std::copy(s.begin(), s.end(), b.begin() + static_cast<long>(at)); }

// 40 bytes a punch: the user number at 0, the stamp at 27 (not aligned, hence the byte-wise
// writes) and the state at 31. In these tests state 0 comes back as type 'I', 1 as 'O' and 4 as
// 'i'.
Bytes logRecord(unsigned user, uint32_t time, uint8_t state = 0) {
    Bytes r(40, 0);
    put16(r, 0, user);
    put32(r, 27, time);
    r[31] = state;
    return r;
}

// What a test states about a saved user. The defaults put the user in department 1 (Ventas) on
// shift 1 alone, which the fixture's tables both hold.
struct UserSpec {
    unsigned number;
    std::string name, id;
    uint8_t department = 1;
    std::vector<unsigned> shifts = {1, 0, 0, 0};
};
// 72 bytes: number at 0, name at 11, department at 39, four 16-bit shift numbers from 40 and the
// ID text from 48. The name has 28 bytes before it reaches the department.
Bytes userRecord(const UserSpec& u) {
    Bytes r(72, 0);
    put16(r, 0, u.number);
    putText(r, 11, u.name);
    r[39] = u.department;
    // All four slots are written: a shorter list is filled up with 0, and entries past the fourth
    // are ignored, so they can't spill into the ID at 48.
    for (std::size_t i = 0; i < 4; ++i)
        put16(r, 40 + 2 * i, i < u.shifts.size() ? u.shifts[i] : 0);
    putText(r, 48, u.id);
    return r;
}
Bytes departmentRecord(uint8_t number, const std::string& name) {
    Bytes r(36, 0);
    r[0] = number;
    putText(r, 4, name);
    return r;
}
// 20 bytes. The name has the 10 bytes from 2 to 11, then come the start at 12 and the end at 16.
Bytes shiftRecord(unsigned number, const std::string& name, int startH, int startM, int endH, int endM) {
    Bytes r(20, 0);
    put16(r, 0, number);
    putText(r, 2, name);
    // The hour is the high byte, so in the file the minute comes first: 22:30 becomes 0x161E and
    // is stored as 1E 16.
    put16(r, 12, static_cast<unsigned>(startH << 8 | startM));
    put16(r, 16, static_cast<unsigned>(endH << 8 | endM));
    return r;
}

// A rules record: heading, minutes of a work day 480, everything else 0
// unless set.
struct Rules {
    // The size is fixed at 136 bytes, and neither setter checks its offset, so a 32-bit value may
    // start at 132 at the latest.
    Bytes raw = Bytes(136, 0);
    Rules() {
        putText(raw, 0, "Turno general");
        set(96, 480);
    }
    // Writes four bytes, so it also clears the three after a small value; use byte() for a field
    // of one byte. Both return the object so that settings can be chained.
    Rules& set(std::size_t at, uint32_t v) {
        put32(raw, at, v);
        return *this;
    }
    Rules& byte(std::size_t at, uint8_t v) {
        raw[at] = v;
        return *this;
    }
};

// Records are laid end to end in the order given, without a count or separator; a reader can split
// them only by the fixed record size.
Bytes join(const std::vector<Bytes>& records) {
    Bytes out;
    for (const Bytes& r : records)
        out.insert(out.end(), r.begin(), r.end());
    return out;
}

// The page's bytes as UTF-8 through iconv(3).
std::string utf8(const std::string& gb) {
    iconv_t cd = iconv_open("UTF-8", "GB2312");
    EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
    // Twice the input is enough: ASCII stays one byte, and a GB2312 character grows from two bytes
    // to three in UTF-8.
    std::string out(gb.size() * 2 + 16, '\0');
    char* in = const_cast<char*>(gb.data());
    std::size_t inLeft = gb.size(), outLeft = out.size();
    char* o = out.data();
    const std::size_t r = iconv(cd, &in, &inLeft, &o, &outLeft);
    // iconv fails on a byte sequence that isn't valid GB2312, so this also checks the page's
    // encoding. The expectation doesn't stop the function; the part converted so far is still
    // returned.
    EXPECT_NE(r, static_cast<std::size_t>(-1)) << "not GB2312";
    iconv_close(cd);
    // iconv has counted outLeft down to the bytes it didn't use, so this cuts the zero padding off
    // the end.
    out.resize(out.size() - outLeft);
    return out;
}

// Counts matches that don't overlap, as each search starts behind the last match. The text
// searched for must not be empty, or the position would never advance.
std::size_t occurrences(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++n;
    return n;
}

// Tests fill the vectors and rules, then run the engine through run() or, in the derived fixture,
// the export. Nothing reaches the files until writeInputs(), so a change made after a run counts
// only from the next one.
struct Report : ::testing::Test {
    fs::path dir;
    tarkoem::ReportPaths paths;
    std::vector<Bytes> log, users, departments = {departmentRecord(1, "Ventas"), departmentRecord(2, "Caja")},
                                   shifts = {shiftRecord(1, "Manana", 8, 0, 17, 0), shiftRecord(2, "Noche", 22, 0, 6, 0)};
    Rules rules;

    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // Test name and process ID keep tests that run side by side out of each other's folders;
        // whatever an earlier process with the same ID left there is removed first.
        dir = fs::temp_directory_path() / (std::string("selfservice-") + info->name() + "-" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "work");
        // The order is that of the ReportPaths members. The work folder needs its closing slash
        // because file names are appended to it directly.
        paths = {file("log.dat"), file("users.dat"), file("dept.dat"), file("shifts.dat"), file("rules.dat"),
                 (dir / "work").string() + "/"};
        tarkoem::SetSelfServiceTrace(nullptr);
    }
    void TearDown() override {
        tarkoem::SetSelfServiceTrace(stdout);
        fs::remove_all(dir);
    }
    std::string file(const std::string& name) const { return (dir / name).string(); }
    // The stream is a temporary, closed at the end of the statement, so the bytes are in the file
    // before the next call reads it. An existing file is replaced.
    static void write(const std::string& path, const Bytes& b) {
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<long>(b.size()));
    }
    // A file that can't be opened reads as an empty string, so a missing work file shows up as
    // zero records and not as an error here.
    static std::string read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    void writeInputs() {
        write(paths.log, join(log));
        write(paths.users, join(users));
        write(paths.departments, join(departments));
        write(paths.shifts, join(shifts));
        write(paths.rules, rules.raw);
    }
    // Runs the engine for `numbers` over the period and returns the run's work files.
    struct Output {
        std::string verdicts, days, totals, trace;
    };
    Output run(const std::vector<unsigned>& numbers, uint32_t start, uint32_t end) {
        writeInputs();
        // Opened outside the block below because the run writes to it and must be gone before it
        // is closed.
        std::FILE* trace = std::tmpfile();
        {
            ReportRun r(paths, trace);
            EXPECT_TRUE(r.ready());
            for (unsigned n : numbers)
                r.ComputeUserAttendance(n, start, end);
            // The run is flushed, then destroyed at the end of the block, before its work files
            // are read; reading earlier could miss records still held back.
            EXPECT_TRUE(r.flush());
        }
        // The file names don't tell the contents: RecAbnormite.dat holds the verdict on each
        // punch, AttAbnormite.dat the day results and AttDay.dat the totals per user.
        Output out{read(paths.workFolder + "RecAbnormite.dat"), read(paths.workFolder + "AttAbnormite.dat"),
                   read(paths.workFolder + "AttDay.dat"), {}};
        // The position stands at the end after the writes, and C requires a repositioning between
        // writing and reading the same stream.
        std::rewind(trace);
        char buffer[4096];
        std::size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, trace)) > 0)
            out.trace.append(buffer, n);
        std::fclose(trace);
        EXPECT_TRUE(fs::exists(paths.workFolder + "attexception.dat"));
        return out;
    }
};

// One punch as judged: its type letter, the kind it was taken as and a code. A taken punch has
// code 0; one passed over has a blank kind with code 1, a repeat a blank kind with code 2.
struct Verdict {
    uint32_t time;
    char type, kind;
    int code;
    bool operator==(const Verdict&) const = default;
};
// Splits the file into 16-byte records and reads the stamp at 4, the letters at 8 and 9 and the
// code at 10. An incomplete record at the end is left out.
std::vector<Verdict> verdicts(const std::string& bytes) {
    std::vector<Verdict> v;
    for (std::size_t at = 0; at + 16 <= bytes.size(); at += 16) {
        const auto* p = reinterpret_cast<const uint8_t*>(bytes.data() + at);
        v.push_back({tarkoem::GetLe32(p + 4), static_cast<char>(p[8]), static_cast<char>(p[9]), p[10]});
    }
    return v;
}
// 60 bytes a record, one for each shift slot on each day of the period, decoded by the engine's
// own decoder.
std::vector<DayResult> dayResults(const std::string& bytes) {
    std::vector<DayResult> v;
    for (std::size_t at = 0; at + 60 <= bytes.size(); at += 60)
        v.push_back(tarkoem::DecodeDayResult(reinterpret_cast<const uint8_t*>(bytes.data() + at)));
    return v;
}
// 104 bytes a record, one for each user computed.
std::vector<UserTotals> totals(const std::string& bytes) {
    std::vector<UserTotals> v;
    for (std::size_t at = 0; at + 104 <= bytes.size(); at += 104)
        v.push_back(tarkoem::DecodeUserTotals(reinterpret_cast<const uint8_t*>(bytes.data() + at)));
    return v;
}

const uint32_t kDay1 = stamp(2024, 3, 4), kEnd1 = stamp(2024, 3, 4, 23, 59, 59);

TEST_F(Report, PunchesAreTakenPassedOrRecordedAsRepeats) {
    users = {userRecord({7, "Ana", "7"})};
    // With 5 set here the 08:02 punch, two minutes after the one taken, is a repeat.
    rules.set(60, 5);
    log = {logRecord(7, stamp(2024, 3, 4, 8, 0)), logRecord(7, stamp(2024, 3, 4, 8, 2)),
           logRecord(7, stamp(2024, 3, 4, 16, 50), 1), logRecord(7, stamp(2024, 3, 4, 17, 5), 1)};
    const Output out = run({7}, kDay1, kEnd1);
    EXPECT_EQ(verdicts(out.verdicts), (std::vector<Verdict>{{stamp(2024, 3, 4, 8, 0), 'I', 'I', 0},
                                                            {stamp(2024, 3, 4, 8, 2), 'I', ' ', 2},
                                                            {stamp(2024, 3, 4, 16, 50), 'O', ' ', 1},
                                                            {stamp(2024, 3, 4, 17, 5), 'O', 'O', 0}}));
    const auto days = dayResults(out.days);
    ASSERT_EQ(days.size(), 1u);
    EXPECT_EQ(days[0].checkIn, stamp(2024, 3, 4, 8, 0));
    EXPECT_EQ(days[0].checkOut, stamp(2024, 3, 4, 17, 5));
    // Worked time runs between the punches taken and not the shift's hours: 08:00 to 17:05 is
    // 32,700 seconds.
    EXPECT_EQ(days[0].worked, 9u * 3600 + 300);
    EXPECT_EQ(days[0].workDays, 1.0f) << "540 minutes over a 480-minute day, integer division";
    EXPECT_EQ(days[0].date, kDay1);
    // Compared as a whole, so one more or one changed line in the engine's trace fails the test.
    EXPECT_EQ(out.trace, "d1: " + std::to_string(kDay1) + "\td2: " + std::to_string(kEnd1) +
                             "\nlogcount: 4\nuser.tineszone: 1\t0\t0\t0\nafter GetEasyWorkTime User: 7\n"
                             "after prepare!\n");
}

TEST_F(Report, LatenessAbsenceAndTotals) {
    // Day 1: 10 minutes late; day 2: no punch at all.
    users = {userRecord({3, "Beto", "3"})};
    log = {logRecord(3, stamp(2024, 3, 4, 8, 10)), logRecord(3, stamp(2024, 3, 4, 17, 0), 1)};
    // Ten minutes late is tried against an allowance it exceeds and one it just meets. Both passes
    // write to the same folder, so the sizes checked also show that a run starts its work files
    // anew.
    for (int allowance : {5, 10}) {
        rules.set(76, static_cast<uint32_t>(allowance));
        const Output out = run({3}, kDay1, stamp(2024, 3, 5, 23, 59, 59));
        const auto days = dayResults(out.days);
        ASSERT_EQ(days.size(), 2u);
        // Past the allowance the whole lateness counts, 600 seconds and not the 300 above it; at
        // exactly 10 minutes none does.
        EXPECT_EQ(days[0].late, allowance == 5 ? 600u : 0u);
        EXPECT_EQ(days[0].absent, 0);
        EXPECT_EQ(days[1].absent, 1);
        EXPECT_EQ(days[1].inState, 2);
        EXPECT_EQ(days[1].outState, 2);
        EXPECT_EQ(days[1].worked, 0u);
        const auto t = totals(out.totals);
        ASSERT_EQ(t.size(), 1u);
        EXPECT_EQ(t[0].user, 3u);
        // Planned time comes from the 480-minute work day, 57,600 seconds for two days, while the
        // span below it uses the shift's nine hours, 64,800 seconds.
        EXPECT_EQ(t[0].planned, 2u * 480 * 60);
        EXPECT_EQ(t[0].span, 2u * 9 * 3600);
        EXPECT_EQ(t[0].presentSpan, 9u * 3600);
        EXPECT_EQ(t[0].lateSlots, allowance == 5 ? 1u : 0u);
        EXPECT_EQ(t[0].absentSlots, 1u);
        EXPECT_EQ(t[0].inMissing, 1);
        EXPECT_EQ(t[0].mustFlags, 4);
        EXPECT_EQ(t[0].withCheckIn, 1);
        EXPECT_EQ(t[0].workedSlots, 1);
    }
    // Lateness beyond the absence limit makes the slot absent.
    rules.set(76, 0).set(52, 1).set(80, 5);
    // The ten minutes exceed the limit of 5 set above, and the slot turns absent; it then carries
    // no lateness, so the same punch isn't counted twice.
    const auto days = dayResults(run({3}, kDay1, kEnd1).days);
    ASSERT_EQ(days.size(), 1u);
    EXPECT_EQ(days[0].absent, 1);
    EXPECT_EQ(days[0].late, 0u);
}

TEST_F(Report, NightShiftsWorkDayUnitAndPairPunches) {
    users = {userRecord({4, "Ciro", "4", 2, {2, 0, 0, 0}})};
    rules.set(96, 0).set(108, 1).byte(102, 1);
    log = {logRecord(4, stamp(2024, 3, 4, 21, 55)), logRecord(4, stamp(2024, 3, 4, 23, 0), 4),
           logRecord(4, stamp(2024, 3, 5, 6, 5), 1)};
    // The period has to reach into 5 March, as the shift's closing punch comes at 06:05 that day.
    const Output out = run({4}, kDay1, stamp(2024, 3, 5, 23, 59, 59));
    const auto days = dayResults(out.days);
    // Only the first slot is checked: the period also covers the evening of 5 March, whose shift
    // ends outside it.
    ASSERT_GE(days.size(), 1u);
    EXPECT_EQ(days[0].start, stamp(2024, 3, 4, 22, 0));
    EXPECT_EQ(days[0].end, stamp(2024, 3, 5, 6, 0)) << "a shift ending before it starts ends the next day";
    EXPECT_EQ(days[0].date, stamp(2024, 3, 5)) << "dated by its end day";
    EXPECT_EQ(days[0].workDays, 0.0f) << "a work day of 0 minutes";
    EXPECT_EQ(days[0].checkIn, stamp(2024, 3, 4, 21, 55));
    EXPECT_EQ(days[0].checkOut, stamp(2024, 3, 5, 6, 5));
    const auto v = verdicts(out.verdicts);
    ASSERT_EQ(v.size(), 3u);
    EXPECT_EQ(v[1], (Verdict{stamp(2024, 3, 4, 23, 0), 'i', ' ', 1})) << "a pair punch is never taken";
}

TEST_F(Report, OnlyTheFirstThousandPunchesInFileOrder) {
    users = {userRecord({5, "Dora", "5"})};
    // 1,000 punches from 09:00 a second apart, then an earlier one that is not looked at.
    for (int i = 0; i < 1000; ++i)
        log.push_back(logRecord(5, stamp(2024, 3, 4, 9, 0) + static_cast<uint32_t>(i)));
    // Were the punches sorted before the cut at 1,000, this 07:00 one would come first in the
    // verdicts; they start at 09:00 instead.
    log.push_back(logRecord(5, stamp(2024, 3, 4, 7, 0)));
    log.push_back(logRecord(6, stamp(2024, 3, 4, 7, 0)));
    const Output out = run({5}, kDay1, kEnd1);
    const auto v = verdicts(out.verdicts);
    ASSERT_EQ(v.size(), 1000u);
    EXPECT_EQ(v.front().time, stamp(2024, 3, 4, 9, 0));
    EXPECT_NE(out.trace.find("logcount: 1000\n"), std::string::npos);
}

// Runs the whole report through the export against a connection whose
// cached user table holds the users of `users`.
struct ReportExport : Report {
    // Held by pointer because a test connects only once it has its users. Destroying it closes the
    // handle before the simulated terminal goes.
    std::unique_ptr<Connected> t;
    void connect(const std::vector<sim::SimUser>& simUsers) {
        t = std::make_unique<Connected>(sim::Profile::textId());
        ASSERT_TRUE(t->h);
        putUsers(*t->sim, simUsers);
        // Fills the connection's cached user table, which the export consults for whom to report.
        ASSERT_EQ(Q_ReadUserInfo(t->h), 1);
    }
    // Reports from 4 March to the end of endDay, three days by default; an empty ID stands for all
    // users. The inputs are written anew on each call, so rules may change between two pages.
    int page(int kind, const char* id, const std::string& path, int endDay = 6, const char* caption = "Caja") {
        writeInputs();
        return Q_VKR_OutPutHtml(t->h, id, paths.log.c_str(), paths.users.c_str(), paths.departments.c_str(),
                                paths.shifts.c_str(), 2024, 3, 4, 0, 0, 0, 2024, 3, endDay, 23, 59, 59, path.c_str(),
                                paths.workFolder.c_str(), paths.rules.c_str(), kind, caption);
    }
};

// Every user gets shift 1 alone, matching the default of UserSpec.
std::vector<sim::SimUser> simUsers(int n) {
    std::vector<sim::SimUser> v = sim::makeUsers(n);
    for (auto& u : v)
        u.textZones = {1, 0, 0, 0};
    return v;
}

TEST_F(ReportExport, ExceptionPageShowsLatenessAbsenceAndEscapedNames) {
    connect(simUsers(2));
    users = {userRecord({1, "<script>x</script>", "1"}), userRecord({2, "Eva", "2", 9})};
    rules.set(124, 1); // lateness in minutes
    log = {logRecord(1, stamp(2024, 3, 4, 8, 5)), logRecord(1, stamp(2024, 3, 4, 17, 0), 1),
           logRecord(2, stamp(2024, 3, 5, 9, 0))};
    // Written to the build folder and not the test's own, so the sample page is still there to
    // look at after TearDown.
    const std::string sample = std::string(VELORA_BUILD_DIR) + "/selfservice-sample-exception.html";
    ASSERT_EQ(page(2, "", sample), 1);
    const std::string raw = read(sample);
    const std::string html = utf8(raw);
    // A backward search from position 0 can match only there, so this checks how the page begins.
    EXPECT_EQ(html.rfind("<html>\r\n<head>\r\n<meta http-equiv=Content-Type content=text/html; charset=gb2312>\r\n"
                         "<title>考勤异常</title>",
                         0),
              0u);
    EXPECT_NE(html.find("<p align=center>考勤异常</p>\r\n<p align=left>Turno general</p>\r\n"
                        "<p align=left>日期:03-04&nbsp;至&nbsp;03-06</p>\r\n"),
              std::string::npos);
    EXPECT_NE(html.find("迟到(5分钟)\r\n<p>&nbsp</td>\r\n"), std::string::npos);
    EXPECT_NE(html.find("<td width=12%>旷工</td>\r\n"), std::string::npos);
    EXPECT_NE(html.find("&lt;script&gt;x&lt;/script&gt;"), std::string::npos);
    // Looking for the escaped name alone wouldn't do: the raw tag could still appear in another
    // cell.
    EXPECT_EQ(html.find("<script>"), std::string::npos);
    EXPECT_NE(html.find("<td width=8%>00001</td>\r\n"), std::string::npos);
    EXPECT_NE(html.find("<td width=8%>&nbsp</td>\r\n"), std::string::npos) << "department 9 is unknown";
    EXPECT_NE(html.find("<td width=7%>　</td>\r\n"), std::string::npos);
    EXPECT_EQ(occurrences(html, "<td width=12%>"), 6u) << "3 days for each of 2 users";
    EXPECT_EQ(html.substr(html.size() - 28), "</table>\r\n</body>\r\n</html>\r\n");

    // The second run over all users reports the same.
    ASSERT_EQ(page(2, "", file("again.html")), 1);
    // The second run finds the first one's work files in the folder; equal bytes show that nothing
    // of them leaks into the page.
    EXPECT_EQ(read(file("again.html")), raw);
    // One user by ID; an unknown ID reports nobody and writes no page.
    ASSERT_EQ(page(2, "2", file("one.html")), 1);
    EXPECT_EQ(occurrences(utf8(read(file("one.html"))), "<td width=12%>"), 3u);
    EXPECT_EQ(page(2, "77", file("none.html")), 0);
    EXPECT_FALSE(fs::exists(file("none.html")));
}

TEST_F(ReportExport, LargeExceptionPageIsWrittenWhole) {
    // 41 users x 31 days x 4 shifts: 5,084 slots.
    auto many = simUsers(41);
    connect(many);
    shifts.push_back(shiftRecord(3, "Tarde", 13, 0, 15, 0));
    shifts.push_back(shiftRecord(4, "Cena", 18, 0, 20, 0));
    // Takes the place of the fixture's night shift, which already has number 2, so each number
    // from 1 to 4 stands in the table once.
    shifts[1] = shiftRecord(2, "Media", 10, 0, 12, 0);
    for (unsigned n = 1; n <= 41; ++n) {
        users.push_back(userRecord({n, "U" + std::to_string(n), std::to_string(n), 1, {1, 2, 3, 4}}));
        log.push_back(logRecord(n, stamp(2024, 3, 4, 8, 0)));
    }
    // page() always starts on 4 March, so the whole month needs its own call to the export, and
    // the inputs have to be written by hand.
    writeInputs();
    const std::string path = file("big.html");
    ASSERT_EQ(Q_VKR_OutPutHtml(t->h, "", paths.log.c_str(), paths.users.c_str(), paths.departments.c_str(),
                               paths.shifts.c_str(), 2024, 3, 1, 0, 0, 0, 2024, 3, 31, 23, 59, 59, path.c_str(),
                               paths.workFolder.c_str(), paths.rules.c_str(), 2, ""),
              1);
    const std::string html = utf8(read(path));
    EXPECT_GT(html.size(), 300000u);
    // Four slots a day are possible only from the saved user file, as the terminal's users have
    // shift 1 alone.
    EXPECT_EQ(occurrences(html, "<td width=12%>"), 41u * 31 * 4);
    EXPECT_EQ(html.substr(html.size() - 18), "</body>\r\n</html>\r\n");
}

TEST_F(ReportExport, TransactionAndStatisticsPages) {
    connect(simUsers(500));
    for (unsigned n = 1; n <= 500; ++n) {
        users.push_back(userRecord({n, "U" + std::to_string(n), std::to_string(n)}));
        log.push_back(logRecord(n, stamp(2024, 3, 4, 8, 0)));
        log.push_back(logRecord(n, stamp(2024, 3, 5, 17, 30), 1));
    }
    log.push_back(logRecord(1, stamp(2024, 3, 5, 12, 15)));
    ASSERT_EQ(page(1, "", file("t.html")), 1);
    const std::string transactions = utf8(read(file("t.html")));
    EXPECT_EQ(occurrences(transactions, "colspan=16"), 500u);
    // The cell's table appears once per user and day, 1,500 times, whether or not there was a
    // punch: nobody has one on 6 March.
    EXPECT_EQ(occurrences(transactions, "<table border=0 cellpadding=0 cellspacing=0 width=59%>"), 500u * 3)
        << "three day cells a user for a three-day period";
    EXPECT_EQ(occurrences(transactions, "<td width=6% height=32 align=center>01</td>"), 500u);
    // Caja is the caption passed to the export, put before number, name and department; it isn't
    // the department of that name, as user 1 is in Ventas.
    EXPECT_NE(transactions.find("<p align = left>Caja:1&nbsp;&nbsp;Caja:U1&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;Caja:Ventas</p>"),
              std::string::npos);
    EXPECT_NE(transactions.find("<td width=100% align=left>12:15</td>"), std::string::npos);
    EXPECT_EQ(transactions.substr(transactions.size() - 18), "</body>\r\n</html>\r\n");

    rules.set(120, 2).set(132, 3);
    ASSERT_EQ(page(3, "", file("s.html")), 1);
    const std::string statistics = utf8(read(file("s.html")));
    EXPECT_NE(statistics.find("<title>考勤统计</title>"), std::string::npos);
    // One header row and one for each of the 500 users.
    EXPECT_EQ(occurrences(statistics, "<tr>"), 501u);
    // User 2: three 9-hour slots planned, two attended (a check-in on one, a check-out on the
    // other), one absent: 27 and 18 hours, no lateness or early leave, 0 days of absence.
    EXPECT_NE(statistics.find("<td width=8%>00002</td>\r\n<td width=8%>U2</td>\r\n<td width=8%>Ventas</td>\r\n"
                              "<td width=8%>27(小时)</td>\r\n<td width=8%>18(小时)</td>\r\n<td width=8%>0(次)</td>\r\n"
                              "<td width=8%>0(次)</td>\r\n<td width=8%>0(天)</td>\r\n"),
              std::string::npos);

    // Another kind writes no page.
    std::FILE* trace = std::tmpfile();
    tarkoem::SetSelfServiceTrace(trace);
    EXPECT_EQ(page(4, "", file("k4.html")), 1);
    // The sink must be taken back before the file is closed, or a later report would write to a
    // closed stream.
    tarkoem::SetSelfServiceTrace(nullptr);
    EXPECT_FALSE(fs::exists(file("k4.html")));
    std::rewind(trace);
    // The buffer takes one mebibyte; the trace must stay below that for its last line to be among
    // the bytes read.
    std::string text(1 << 20, '\0');
    text.resize(std::fread(text.data(), 1, text.size(), trace));
    EXPECT_EQ(text.substr(text.size() - 18), "maybe I finish it\n");
    std::fclose(trace);
    EXPECT_EQ(page(2, "", file("no/such/folder.html")), 4);
}

// Every result of the report, each from the case that gives it. A terminal
// without users answers 2001 to the table's read: an empty table, the same
// answer as for one read before.
TEST_F(ReportExport, EveryResultOfTheReport) {
    // One row of the table: the terminal's state, the arguments of the export and the result
    // expected from them.
    struct Case {
        const char* name;
        int users;         // on the terminal
        bool readBefore;   // the table read before the report
        std::function<void(sim::Terminal&)> arrange;
        const char* id;
        int kind;
        std::string page;
        int result;
    };
    const std::string page = file("p.html");
    const Case cases[] = {
        {"every user", 2, false, [](sim::Terminal&) {}, "", 3, page, 1},
        {"one user", 2, true, [](sim::Terminal&) {}, "2", 1, page, 1},
        {"a kind without a page", 2, true, [](sim::Terminal&) {}, "", 4, "", 1},
        {"unknown user ID", 2, true, [](sim::Terminal&) {}, "77", 3, page, 0},
        {"no users on the terminal", 0, false, [](sim::Terminal&) {}, "", 3, page, 0},
        {"an empty table read before", 0, true, [](sim::Terminal&) {}, "", 3, page, 0},
        {"the table cannot be read", 2, false,
         [](sim::Terminal& t) {
             // Both request codes are made to fail, so that the table can't be had through either.
             // The result is then -2, distinct from the 0 of an empty table.
             t.addFault({sim::FaultKind::ReplyCode, 0, 0, 9, 2005});
             t.addFault({sim::FaultKind::ReplyCode, 0, 0, 3105, 2005});
         },
         "", 3, page, -2},
        {"the page cannot be written", 2, true, [](sim::Terminal&) {}, "", 3, file("no/such/folder/p.html"), 4},
    };
    // The fixture's user and log lists are empty here, so both files are written empty; the
    // results turn on the table from the terminal and not on the saved users.
    writeInputs();
    for (const Case& c : cases) {
        // A new terminal and connection for each case, so a user table cached in one can't answer
        // for the next.
        Connected terminal(sim::Profile::textId());
        ASSERT_TRUE(terminal.h) << c.name;
        putUsers(*terminal.sim, simUsers(c.users));
        if (c.readBefore) {
            ASSERT_EQ(Q_ReadUserInfo(terminal.h), c.users ? 1 : 0) << c.name;
        }
        c.arrange(*terminal.sim);
        // Without this a page left by an earlier case would pass for one written now.
        fs::remove(page);
        EXPECT_EQ(Q_VKR_OutPutHtml(terminal.h, c.id, paths.log.c_str(), paths.users.c_str(),
                                   paths.departments.c_str(), paths.shifts.c_str(), 2024, 3, 4, 0, 0, 0, 2024, 3, 6,
                                   23, 59, 59, c.page.c_str(), paths.workFolder.c_str(), paths.rules.c_str(), c.kind,
                                   "Caja"),
                  c.result)
            << c.name;
        // A result of 1 isn't enough to expect a page: kind 4 also gives 1 and writes none.
        EXPECT_EQ(fs::exists(page), c.result == 1 && c.kind <= 3) << c.name;
    }
}

TEST_F(ReportExport, DownloadsSavedThenReported) {
    t = std::make_unique<Connected>(sim::Profile::textId());
    ASSERT_TRUE(t->h);
    auto simU = simUsers(2);
    putUsers(*t->sim, simU);
    std::vector<sim::AttRecord> att = {{1, stamp(2024, 3, 4, 8, 0), 0, 1, 0, 0, "1"},
                                       {1, stamp(2024, 3, 4, 17, 0), 1, 1, 0, 0, "1"}};
    t->sim->withState([&](sim::TerminalState& s) {
        sim::putAttendance(s, att, sim::AttForm::TextId);
        return 0;
    });
    // 35 serves the rules, 36 the departments and 37 the shifts. writeInputs() isn't called in
    // this test, so the report can read only what the saves below put on disk.
    t->sim->serveData(35, -1, rules.raw);
    t->sim->serveData(36, -1, join(departments));
    t->sim->serveData(37, -1, join(shifts));

    ASSERT_EQ(Q_VKR_ReadAttRule(t->h), 1);
    // Each save has to come right after its own download. The last argument names the table: 1
    // log, 2 users, 3 rules, 4 departments, 5 shifts; any mismatch or another number gives 0.
    ASSERT_EQ(Q_VKR_SaveDate(t->h, paths.rules.c_str(), 3), 1);
    EXPECT_EQ(Q_VKR_SaveDate(t->h, paths.departments.c_str(), 4), 0) << "the rules download replaced it";
    ASSERT_EQ(Q_VKR_ReadDPT(t->h), 1);
    ASSERT_EQ(Q_VKR_SaveDate(t->h, paths.departments.c_str(), 4), 1);
    ASSERT_EQ(Q_VKR_ReadTurn(t->h), 1);
    ASSERT_EQ(Q_VKR_SaveDate(t->h, paths.shifts.c_str(), 5), 1);
    ASSERT_EQ(Q_ReadLog(t->h, 0), 1);
    ASSERT_EQ(Q_VKR_SaveDate(t->h, paths.log.c_str(), 1), 1);
    ASSERT_EQ(Q_ReadUserInfo(t->h), 1);
    ASSERT_EQ(Q_VKR_SaveDate(t->h, paths.users.c_str(), 2), 1);
    EXPECT_EQ(Q_VKR_SaveDate(t->h, paths.users.c_str(), 6), 0);
    EXPECT_EQ(Q_VKR_SaveDate(nullptr, paths.users.c_str(), 2), -1);
    EXPECT_EQ(read(paths.rules), std::string(rules.raw.begin(), rules.raw.end()));
    // Two punches of 40 bytes, and below two users of 72: the saved files have the same record
    // sizes as the ones built by hand above.
    EXPECT_EQ(read(paths.log).size(), 80u);
    EXPECT_EQ(read(paths.users).size(), 144u);

    const std::string path = file("from-terminal.html");
    ASSERT_EQ(Q_VKR_OutPutHtml(t->h, "", paths.log.c_str(), paths.users.c_str(), paths.departments.c_str(),
                               paths.shifts.c_str(), 2024, 3, 4, 0, 0, 0, 2024, 3, 4, 23, 59, 59, path.c_str(),
                               paths.workFolder.c_str(), paths.rules.c_str(), 3, ""),
              1);
    const std::string html = utf8(read(path));
    EXPECT_NE(html.find("<td width=8%>00001</td>\r\n<td width=8%>User1</td>\r\n"), std::string::npos);
    EXPECT_EQ(occurrences(html, "<tr>"), 2u) << "the header and user 1; user 2 has no punch";
    EXPECT_EQ(Q_VKR_OutPutHtml(nullptr, "", "", "", "", "", 2024, 3, 4, 0, 0, 0, 2024, 3, 4, 0, 0, 0, "", "", "", 3, ""),
              -1);

    t->sim->serveData(35, -1, {});
    // With 2001 as the reply the department read gives 0, the answer for an empty table.
    t->sim->addFault({sim::FaultKind::ReplyCode, 0, 0, 36, 2001});
    EXPECT_EQ(Q_VKR_ReadDPT(t->h), 0);
}

} // namespace
