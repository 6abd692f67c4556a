// The connection's one data buffer, shared by every bulk download: whatever
// a download brings (records, nothing, a failure), no view of an earlier
// download is left over bytes it wrote. Each pair of downloads leaves the
// first one's view either intact or empty, never pointing at other bytes.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "SdkFixture.h"

using namespace sdk_test;

namespace {

// Stamps here count 31 days to a month and 372 to a year, starting at 2000. For 2024-03-15 that is
// 8928 + 62 + 14 = 9004 days, and with the 8 hours 777,974,400 seconds.
constexpr uint32_t kT = 24u * 372 * 86400 + 2u * 31 * 86400 + 14u * 86400 + 8 * 3600; // 2024-03-15 08:00:00

struct Punch {
    int pin = 0, verify = 0, state = 0, year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    // Leaves out verify and state, so operator== ignores them. This matters because attRecord
    // stores verify 1 while punchAt builds its expected punch with 0.
    auto key() const { return std::tie(pin, year, month, day, hour, minute, second); }
    bool operator==(const Punch& o) const { return key() == o.key(); }
};

// Collects punches until Q_GetLog returns something other than 1. The limit of 100 ends the loop
// even if the call kept returning 1, so that would show as a failed comparison and not as a hang.
std::vector<Punch> drainLog(void* h) {
    std::vector<Punch> out;
    Punch p;
    while (out.size() < 100 &&
           Q_GetLog(h, &p.pin, &p.verify, &p.state, &p.year, &p.month, &p.day, &p.hour, &p.minute, &p.second) == 1)
        out.push_back(p);
    return out;
}

Punch punchAt(int pin, uint32_t secondsAfter) {
    // Seconds since midnight: 60 gives 28,860, which splits into 8 hours, 481 % 60 = 1 minute and
    // 0 seconds. The date is fixed, so secondsAfter must stay below 57,600.
    const uint32_t s = 8 * 3600 + secondsAfter;
    return {pin, 0, 0, 2024, 3, 15, static_cast<int>(s / 3600), static_cast<int>(s / 60 % 60), static_cast<int>(s % 60)};
}

sim::AttRecord attRecord(uint32_t pin, uint32_t stamp) {
    sim::AttRecord a;
    a.pin = pin;
    a.stamp = stamp;
    a.verify = 1;
    a.id = std::to_string(pin);
    return a;
}

// Users 1..3, fingers 0 and 1, distinct templates.
void putTemplates(sim::Terminal& t) {
    t.withState([](sim::TerminalState& s) {
        // The third argument differs for each of the six templates (110, 111, 120, 121, 130, 131).
        // AnEmptyLogKeepsEveryTemplateReadable repeats the formula for its expected bytes, so the
        // two must change together.
        for (uint16_t user = 1; user <= 3; ++user)
            for (uint8_t finger = 0; finger < 2; ++finger)
                s.records.templates[{user, finger}] = {1, sim::makeTemplate(user, finger, 100u + 10u * user + finger)};
        return 0;
    });
}

// What Q_QueryUserTempEx hands out for a user and finger; empty when none.
Bytes heldTemplate(void* h, int user, int finger) {
    // The call gets no buffer size, so 4096 bytes must be enough for the largest template a test
    // stores. The length it reports then trims the buffer.
    Bytes buffer(4096);
    int flag = 0, length = 0;
    if (Q_QueryUserTempEx(h, std::to_string(user).c_str(), finger, &flag, buffer.data(), &length) != 1)
        return {};
    buffer.resize(static_cast<std::size_t>(length));
    return buffer;
}

TEST(DataBuffer, AnEmptyOperationWindowLeavesNoPunchOverItsRequest) {
    Connected t(sim::Profile::blackAndWhite());
    ASSERT_TRUE(t.h);
    t.sim->withState([](sim::TerminalState& s) {
        sim::putAttendance(s, {attRecord(1, kT), attRecord(2, kT + 60), attRecord(3, kT + 120)},
                           sim::AttForm::Compact, 8);
        return 0;
    });
    ASSERT_EQ(Q_ReadLog(t.h, 1), 1);
    EXPECT_EQ(Q_ReadOpLogEx(t.h, 2030, 1, 1, 0, 0, 0, 2030, 1, 2, 0, 0, 0, 0), 0) << "no operations in the window";
    // Comparing whole vectors checks count and order too, so an extra punch decoded from the
    // second request's bytes fails just as a missing one does.
    EXPECT_EQ(drainLog(t.h), (std::vector<Punch>{punchAt(1, 0), punchAt(2, 60), punchAt(3, 120)}))
        << "only the terminal's punches, read again";
}

TEST(DataBuffer, AnEmptyLogKeepsEveryTemplateReadable) {
    Connected t(sim::Profile::blackAndWhite());
    ASSERT_TRUE(t.h);
    putTemplates(*t.sim);
    ASSERT_EQ(Q_ReadTempData(t.h), 1);
    EXPECT_EQ(Q_ReadLog(t.h, 1), 0) << "an empty log";
    for (int user = 1; user <= 3; ++user)
        for (int finger = 0; finger < 2; ++finger)
            EXPECT_EQ(heldTemplate(t.h, user, finger),
                      sim::makeTemplate(static_cast<uint16_t>(user), static_cast<uint8_t>(finger),
                                        100u + 10u * static_cast<unsigned>(user) + static_cast<unsigned>(finger)))
                << user << "/" << finger;
}

// ------------------------------------------------------- every pair of reads

using tarkoem::View;

// One bulk download: the export, the view it sets, and the commands whose
// replies decide it (answered 2001 for "empty", another code for "failed").
struct Download {
    const char* name;
    std::function<int(void*)> run;
    std::optional<View> view; // none: it sets no view of the data buffer
    // arrange faults each of these for Empty and Fails. A download with several, such as templates
    // with 2221, 2017 and 7, needs the full list, or an unfaulted one could still bring data.
    std::vector<uint16_t> commands;
};

// The fixed arguments have to match putEverything: both time ranges take in kT, and user 2 is
// among the 150 with templates.
std::vector<Download> downloads() {
    return {
        {"attendance log", [](void* h) { return Q_ReadLog(h, 1); }, View::Attendance, {120}},
        {"latest records", [](void* h) { return Q_ReadLastestLog(h, 1, 2024, 3, 15, 0, 0, 0, 0); }, View::Attendance,
         {13}},
        {"operation log", [](void* h) { return Q_ReadOpLog(h, 0); }, View::OpLog, {34}},
        {"operation window",
         [](void* h) { return Q_ReadOpLogEx(h, 2024, 1, 1, 0, 0, 0, 2024, 12, 31, 23, 59, 59, 0); }, View::OpWindow,
         {2012}},
        {"templates", [](void* h) { return Q_ReadTempData(h); }, View::Template, {2221, 2017, 7}},
        {"large templates", [](void* h) { return Q_ReadLargeTmp(h); }, View::Template, {2017}},
        {"one user's templates", [](void* h) { return Q_ReadUserTempData(h, "2"); }, View::Template, {6}},
        {"rules", [](void* h) { return Q_VKR_ReadAttRule(h); }, View::Rules, {35}},
        {"departments", [](void* h) { return Q_VKR_ReadDPT(h); }, View::Departments, {36}},
        {"shifts", [](void* h) { return Q_VKR_ReadTurn(h); }, View::Shifts, {37}},
        {"user table", [](void* h) { return Q_ReadUserInfo(h); }, std::nullopt, {9}},
    };
}

// Data for every download, each more than one piece long, so a read can
// also fail half way, with part of its data written.
void putEverything(sim::Terminal& t) {
    t.withState([](sim::TerminalState& s) {
        sim::putAttendance(s, sim::makeAttendance(6000, 50, kT), sim::AttForm::Compact, 8);
        std::vector<sim::OpRecord> ops;
        // Stamps rise by one second from kT, so the last is at 08:33:19 the same day, inside the
        // range the operation window download asks for.
        for (uint32_t i = 0; i < 2000; ++i)
            ops.push_back(sim::OpRecord{1 + i % 9, static_cast<uint8_t>(i % 30), kT + i, {i, 2, 3, 4}, {}, {}, {}});
        sim::putOpLog(s, ops, sim::OpForm::Short);
        for (uint16_t user = 1; user <= 150; ++user)
            for (uint8_t finger = 0; finger < 2; ++finger)
                s.records.templates[{user, finger}] = {1, sim::makeTemplate(user, finger, 150u + user % 50)};
        sim::putUsers(s, sim::makeUsers(20));
        return 0;
    });
    for (uint16_t command : {35, 36, 37}) {
        Bytes table(50000);
        // The product is shifted, then cut to a byte, which gives each command its own pattern: at
        // i = 10 the values are 43, 45 and 46 for 35, 36 and 37. One table's bytes under another's
        // view would therefore not match.
        for (std::size_t i = 0; i < table.size(); ++i)
            table[i] = static_cast<uint8_t>(i * command >> 3);
        t.serveData(command, -1, table);
    }
}

// Returns a copy, so bytes saved before a second download stay as they were when the buffer is
// written again. A null view and one of zero length both come back empty.
Bytes viewBytes(const tarkoem::DeviceConnection& c, View v) {
    std::size_t length = 0;
    const uint8_t* bytes = c.data.viewBytes(v, length);
    return bytes ? Bytes(bytes, bytes + length) : Bytes();
}

enum class Outcome { Succeeds, Empty, Fails, FailsHalfWay };
const char* nameOf(Outcome o) {
    switch (o) {
    case Outcome::Succeeds: return "succeeds";
    case Outcome::Empty: return "is empty";
    case Outcome::Fails: return "fails";
    case Outcome::FailsHalfWay: return "fails half way";
    }
    return "?";
}

void arrange(sim::Terminal& t, const Download& d, Outcome o) {
    t.clearFaults();
    switch (o) {
    case Outcome::Succeeds: break;
    case Outcome::Empty:
        for (uint16_t command : d.commands)
            t.addFault({sim::FaultKind::ReplyCode, 0, 0, command, 2001});
        break;
    case Outcome::Fails: // the chunked read they fall back on too
        for (uint16_t command : d.commands)
            t.addFault({sim::FaultKind::ReplyCode, 0, 0, command, 2005});
        t.addFault({sim::FaultKind::ReplyCode, 0, 0, 3105, 2005});
        break;
    case Outcome::FailsHalfWay: // the second piece is refused
        // Takes no account of d: a download that makes no second 3103 request is not stopped by
        // this and may succeed. The pair test therefore does not check the result for this
        // outcome.
        t.addFault({sim::FaultKind::ReplyCode, 2, 0, 3103, 2005});
        break;
    }
}

TEST(DataBuffer, EveryPairOfDownloadsLeavesTheFirstOnesViewWholeOrEmpty) {
    Connected t(sim::Profile::blackAndWhite());
    ASSERT_TRUE(t.h);
    putEverything(*t.sim);
    const tarkoem::DeviceConnection& c = t.connection();
    const std::vector<Download> all = downloads();

    // Each first download starts with no templates held (one user's
    // templates are not read over the whole table).
    auto first = [&](const Download& d) { return Q_ReadUserInfo(t.h) == 1 ? d.run(t.h) : -99; };

    // What each view holds after its own download alone.
    std::map<View, std::vector<Bytes>> whole;
    for (const Download& d : all) {
        ASSERT_EQ(first(d), 1) << d.name;
        if (d.view) {
            // A list for each view, because downloads can share one: attendance log and latest
            // records both set Attendance, and three set Template.
            whole[*d.view].push_back(viewBytes(c, *d.view));
            // Empty views are skipped in the checks below, so an empty baseline would let them
            // pass without testing anything.
            ASSERT_FALSE(whole[*d.view].back().empty()) << d.name;
        }
    }
    auto isWhole = [&](View v, const Bytes& b) {
        const auto& known = whole[v];
        return std::find(known.begin(), known.end(), b) != known.end();
    };

    for (const Download& a : all) {
        // The user table sets no view to protect, so it serves only as the second download: 10
        // firsts, 11 seconds and 4 outcomes make 440 cases on one connection.
        if (!a.view)
            continue;
        for (const Download& b : all)
            for (Outcome o : {Outcome::Succeeds, Outcome::Empty, Outcome::Fails, Outcome::FailsHalfWay}) {
                const std::string what = std::string(a.name) + ", then " + b.name + " " + nameOf(o);
                t.sim->clearFaults();
                ASSERT_EQ(first(a), 1) << what;
                const Bytes before = viewBytes(c, *a.view);
                // Faults go in after the first download has succeeded and its bytes are copied, so
                // they can hit only the second.
                arrange(*t.sim, b, o);
                const int result = b.run(t.h);
                t.sim->clearFaults();
                if (o == Outcome::Empty || o == Outcome::Fails) {
                    EXPECT_NE(result, 1) << what;
                }
                for (View v : tarkoem::kAllViews) {
                    const Bytes now = viewBytes(c, v);
                    if (now.empty())
                        continue;
                    // Compared by content: a view still pointing at overwritten bytes differs from
                    // the saved copy. It then passes only if the second download sets that same
                    // view, returned 1 and left one of the known baselines.
                    const bool firstKept = v == *a.view && now == before;
                    const bool secondShown = b.view && v == *b.view && result == 1 && isWhole(v, now);
                    EXPECT_TRUE(firstKept || secondShown)
                        << what << ": view " << static_cast<int>(v) << " holds " << now.size() << " bytes it was not set over";
                }
                // With the index marked 1, an empty template view is no longer accepted, as the
                // baselines are never empty: the view must hold one complete template download.
                if (c.data.templateIndexState == 1) {
                    EXPECT_TRUE(isWhole(View::Template, viewBytes(c, View::Template))) << what << ": a stale index";
                }
            }
    }
}

} // namespace
