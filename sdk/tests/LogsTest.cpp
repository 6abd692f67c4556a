// Logs and events against simulated terminals: attendance records in every
// form, the ways of downloading them, the views over the data buffer,
// operation logs, real-time events and photos.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "SdkFixture.h"

using namespace sdk_test;

namespace {

// Stamps count seconds in a calendar of 12 months of 31 days, so a year is 372 days: 24 years
// since 2000, 2 full months and 14 full days make 9004 days, and with 8 hours the value is
// 777974400. The tests add plain seconds to it, which holds as long as they stay within a month.
constexpr uint32_t kT = 24u * 372 * 86400 + 2u * 31 * 86400 + 14u * 86400 + 8 * 3600; // 2024-03-15 08:00:00

struct Punch {
    // -7 marks a field that no call has written, so a test can tell a written 0 from an untouched
    // field. The date and time fields start at 0 and can't show that difference.
    int pin = -7, verify = -7, state = -7, year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    int workCode = -7, reserved = -7;
    char id[Q_USER_ID_SIZE] = "?";
    int secondsOfDay() const { return hour * 3600 + minute * 60 + second; }
};

// Leaves id, workCode and reserved of the Punch as they were, because this call has no outputs for
// them.
int getLog(void* h, Punch& p) {
    return Q_GetLog(h, &p.pin, &p.verify, &p.state, &p.year, &p.month, &p.day, &p.hour, &p.minute, &p.second);
}

int getExtLog(void* h, Punch& p) {
    return Q_GetExtLog(h, &p.pin, &p.verify, &p.state, &p.year, &p.month, &p.day, &p.hour, &p.minute, &p.second,
                       &p.workCode, &p.reserved);
}

// Fills id rather than pin; pin and reserved keep their earlier values.
int getTextLog(void* h, Punch& p) {
    return Q_VKR_GetLog(h, p.id, &p.verify, &p.state, &p.year, &p.month, &p.day, &p.hour, &p.minute, &p.second,
                        &p.workCode);
}

void putAttendance(sim::Terminal& t, std::vector<sim::AttRecord> records, sim::AttForm form, int fullEvery = 8) {
    // The lambda returns 0 because withState hands back the result of what it runs. The records
    // are moved into the terminal's state, so the list given here is used up.
    t.withState([&](sim::TerminalState& s) {
        sim::putAttendance(s, std::move(records), form, fullEvery);
        return 0;
    });
}


sim::AttRecord punch(uint32_t pin, uint32_t stamp, uint8_t state = 0, uint8_t verify = 1) {
    sim::AttRecord a;
    a.pin = pin;
    a.stamp = stamp;
    a.state = state;
    a.verify = verify;
    // The text id is the PIN in decimal, so the same record can be stored in a text-id form: pin 8
    // comes back as "8".
    a.id = std::to_string(pin);
    return a;
}

int pinWidth(void* h) {
    int width = 0;
    // Folds result and output into one number for the assertions, with -1 for a failed call. A
    // width that the terminal really answered also stays in the connection's pinWidth, as the
    // PinWidth test in OptionsTest.cpp checks.
    return Q_GetPINWidth(h, &width) == 1 ? width : -1;
}

// A terminal before "Ver 6.01", not TFT, not newer: 16-byte events.
sim::Profile olderProfile() {
    sim::Profile p = sim::Profile::blackAndWhite();
    p.firmware = "Ver 6.10 Jan 10 2007";
    p.newerFirmware = false;
    return p;
}

// --------------------------------------------------------------- attendance

TEST(Attendance, CompactRecordsFollowTheirFullStampAndEndAt65535) {
    Connected t(sim::Profile::blackAndWhite());
    ASSERT_TRUE(t.h);
    // Pin 4 is stored behind the 65535 record on purpose: if the list ended by its length instead
    // of by the mark, the last calls would hand out pin 4.
    putAttendance(*t.sim,
                  {punch(1, kT, 3, 2), punch(2, kT + 90, 1), punch(3, kT + 2000), punch(65535, kT + 2001),
                   punch(4, kT + 2002)},
                  sim::AttForm::Compact);
    Punch p;
    // No Q_ReadLog comes first: a Get with nothing downloaded fetches the log by itself.
    ASSERT_EQ(1, getLog(t.h, p));
    EXPECT_EQ(1, p.pin);
    EXPECT_EQ(3, p.state);
    EXPECT_EQ(2, p.verify);
    EXPECT_EQ(2024, p.year);
    EXPECT_EQ(3, p.month);
    EXPECT_EQ(15, p.day);
    EXPECT_EQ(8 * 3600, p.secondsOfDay());
    // The extended call continues where getLog stopped, so both share one position in the
    // downloaded data.
    ASSERT_EQ(1, getExtLog(t.h, p));
    EXPECT_EQ(2, p.pin);
    EXPECT_EQ(8 * 3600 + 90, p.secondsOfDay()) << "a 4-byte record: 90 s after the full one";
    // This form has no work code, yet both fields are written as 0 and don't stay at -7.
    EXPECT_EQ(0, p.workCode);
    EXPECT_EQ(0, p.reserved);
    ASSERT_EQ(1, getLog(t.h, p));
    EXPECT_EQ(3, p.pin);
    EXPECT_EQ(8 * 3600 + 2000, p.secondsOfDay());
    // A fresh Punch, so that the -7 below proves that a call returning 0 writes nothing.
    Punch after;
    EXPECT_EQ(0, getLog(t.h, after)) << "65535 ends the list";
    EXPECT_EQ(-7, after.pin);
    // Asking again after the end neither restarts the list nor downloads it again, which the count
    // of command 120 confirms.
    EXPECT_EQ(0, getLog(t.h, after));
    EXPECT_EQ(1, t.sim->count(120)) << "one download (the terminal's copy), no second pass";
}

TEST(Attendance, LongUserNumbersHandOutThePin2) {
    sim::Profile profile = sim::Profile::blackAndWhite();
    profile.pinWidth = 9;
    Connected t(profile);
    ASSERT_TRUE(t.h);
    ASSERT_EQ(9, pinWidth(t.h));
    // Users 1 to 5 get the long numbers 100001 to 100005; the attendance records carry the short
    // numbers.
    putUsers(*t.sim, sim::makeUsers(5, 100000));
    putAttendance(*t.sim, sim::makeAttendance(40, 6, kT), sim::AttForm::Compact); // user 6 is unknown
    Punch p;
    for (int i = 0; i < 40; ++i) {
        ASSERT_EQ(1, getLog(t.h, p)) << i;
        // The records run through users 1 to 6 in turn: i = 5 is user 6 and i = 6 is user 1 again.
        // User 6 isn't in the table, so its own number comes back.
        const int user = i % 6 + 1;
        EXPECT_EQ(user == 6 ? 6 : 100000 + user, p.pin) << i;
    }
    EXPECT_EQ(0, getLog(t.h, p));
    EXPECT_EQ(1, t.sim->count(9)) << "the table read once for every record";
}

TEST(Attendance, ExtendedRecordsCarryTheWorkCode) {
    Connected t(sim::Profile::tft()); // "~ExtendFmt" 1
    ASSERT_TRUE(t.h);
    // The PIN needs more than 16 bits: cut to 16 it would come back as 52501. State and verify
    // also differ from the defaults, so swapped fields would show.
    sim::AttRecord a = punch(123456789, kT + 59, 5, 15);
    a.workCode = 42;
    a.reserved = 0x1234;
    putAttendance(*t.sim, {a, punch(65535, kT)}, sim::AttForm::Extended);
    Punch p;
    ASSERT_EQ(1, getExtLog(t.h, p));
    EXPECT_EQ(123456789, p.pin) << "32-bit PINs as they are";
    EXPECT_EQ(5, p.state);
    EXPECT_EQ(15, p.verify);
    EXPECT_EQ(42, p.workCode);
    EXPECT_EQ(0x1234, p.reserved);
    EXPECT_EQ(59, p.second);
    ASSERT_EQ(1, getExtLog(t.h, p)) << "65535 is a PIN like any other here";
    EXPECT_EQ(65535, p.pin);
    EXPECT_EQ(0, getExtLog(t.h, p));
}

TEST(Attendance, TextIdRecordsCutTheId) {
    // Both terminals report a PIN width of 9, but the forms treat the id differently: 24 letters
    // in the 40-byte form come back as the first 9, while the 22-byte form returns 10 digits
    // whole.
    struct Case {
        const char* name;
        sim::Profile profile;
        sim::AttForm form;
        const char* id;
        const char* expected;
    } cases[] = {
        {"40 bytes", sim::Profile::textId(), sim::AttForm::TextId, "ABCDEFGHIJKLMNOPQRSTUVWX", "ABCDEFGHI"},
        {"22 bytes on VA3750", sim::Profile::va3750(), sim::AttForm::TextIdVa, "0123456789", "0123456789"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Connected t(c.profile, true);
        ASSERT_TRUE(t.h);
        ASSERT_EQ(9, pinWidth(t.h));
        // 61 seconds after 08:00:00 is 08:01:01, hence the minute of 1 below.
        sim::AttRecord a = punch(7, kT + 61, 2, 4);
        a.id = c.id;
        a.workCode = 9;
        putAttendance(*t.sim, {a, punch(8, kT)}, c.form);
        Punch p;
        ASSERT_EQ(1, getTextLog(t.h, p));
        EXPECT_STREQ(c.expected, p.id);
        EXPECT_EQ(2, p.state);
        EXPECT_EQ(4, p.verify);
        EXPECT_EQ(9, p.workCode);
        EXPECT_EQ(1, p.minute);
        // The second record is found only if the reader steps by the right record size for this
        // form.
        ASSERT_EQ(1, getTextLog(t.h, p));
        EXPECT_STREQ("8", p.id);
        EXPECT_EQ(0, getTextLog(t.h, p));
    }
}

TEST(Attendance, TheTerminalsCopyIsReadAndReleased) {
    Connected t(sim::Profile::blackAndWhite());
    ASSERT_TRUE(t.h);
    putAttendance(*t.sim, sim::makeAttendance(3, 3, kT), sim::AttForm::Compact);
    // The 77 travels as the second little-endian word of command 120. Command 121 then releases
    // the copy.
    EXPECT_EQ(1, Q_ReadLogEx(t.h, 2, 77));
    EXPECT_EQ(sim::Bytes({1, 0, 0, 0, 77, 0, 0, 0}), lastRequest(*t.sim, 120));
    EXPECT_EQ(sim::Bytes({1}), lastRequest(*t.sim, 121));
    // The plain call sends a single byte instead of the two words.
    EXPECT_EQ(1, Q_ReadLog(t.h, 1));
    EXPECT_EQ(sim::Bytes({1}), lastRequest(*t.sim, 120));
    // Two downloads, two releases: a copy isn't left behind on the terminal.
    EXPECT_EQ(2, t.sim->withState([](sim::TerminalState& s) { return s.records.releases; }));
    EXPECT_EQ(0, t.sim->count(13));
    // With 0 as second argument the log is read by command 13, without a copy.
    EXPECT_EQ(1, Q_ReadLog(t.h, 0));
    EXPECT_EQ(1, t.sim->count(13));

    // A failed release decides: the download goes the other way.
    t.sim->addFault({sim::FaultKind::ReplyCode, 0, 0, 121, 2005});
    // Counts taken with this mark cover only later requests, so the exchanges above don't disturb
    // them.
    const std::size_t mark = t.sim->mark();
    // The caller still gets 1, as the records arrive by the chunked read, command 3105.
    EXPECT_EQ(1, Q_ReadLog(t.h, 1));
    EXPECT_EQ(1, t.sim->count(3105, mark));

    sim::Profile before = olderProfile();
    before.firmware = "Ver 6.00 Jan 10 2006"; // below "Ver 6.01" there is no copy
    Connected old(before);
    ASSERT_TRUE(old.h);
    putAttendance(*old.sim, sim::makeAttendance(3, 3, kT), sim::AttForm::Compact);
    // The copy is asked for with 2, but on this firmware the call quietly reads by command 13 and
    // succeeds.
    EXPECT_EQ(1, Q_ReadLog(old.h, 2));
    EXPECT_EQ(0, old.sim->count(120));
    EXPECT_EQ(1, old.sim->count(13));
}

TEST(Attendance, ChunkedFallbackAndALostLink) {
    Connected t(sim::Profile::blackAndWhite());
    ASSERT_TRUE(t.h);
    putAttendance(*t.sim, {punch(1, kT), punch(2, kT + 5)}, sim::AttForm::Compact);
    // Command 13 is answered with 65535, which sends the read on to the chunked way. A reply code
    // and a missing reply are handled differently, as the second half shows.
    t.sim->addFault({sim::FaultKind::ReplyCode, 0, 0, 13, 65535});
    Punch p;
    ASSERT_EQ(1, Q_ReadLog(t.h, 0));
    EXPECT_EQ(1, t.sim->count(3105));
    // The other downloads begin with a length word that has to be skipped. Skipping four bytes
    // here as well would lose the start of the first record.
    ASSERT_EQ(1, getLog(t.h, p));
    EXPECT_EQ(1, p.pin) << "the chunked data has no length word";
    ASSERT_EQ(1, getLog(t.h, p));
    EXPECT_EQ(2, p.pin);
    EXPECT_EQ(5, p.second);
    t.sim->clearFaults();

    // Silence: -2 at once, without the chunked read, and nothing to hand out.
    ASSERT_EQ(1, Q_SetCommuTimeOut(t.h, 1));
    t.sim->addFault({sim::FaultKind::DropReply, 0, 0, 13, 0});
    const std::size_t mark = t.sim->mark();
    EXPECT_EQ(-2, Q_ReadLog(t.h, 0));
    EXPECT_EQ(0, t.sim->count(3105, mark));
    // The view still described the two records of the successful read before; a failed download
    // has to empty it, or the Gets would hand out old data.
    EXPECT_EQ(0, t.connection().data.view(tarkoem::View::Attendance).length);
    t.sim->clearFaults();
    ASSERT_EQ(1, getLog(t.h, p)) << "the next Get downloads again";
    EXPECT_EQ(1, p.pin);
}

TEST(Attendance, LatestRecordsFromATime) {
    Connected t(sim::Profile::blackAndWhite());
    ASSERT_TRUE(t.h);
    // Ten users punch one minute apart, so user 6 has the stamp kT + 300, which is 08:05:00, the
    // time asked for below.
    putAttendance(*t.sim, sim::makeAttendance(10, 10, kT, 60), sim::AttForm::Compact);
    EXPECT_EQ(1, Q_ReadLastestLog(t.h, 1, 2024, 3, 15, 8, 5, 0, 2));
    // The request is the start time followed by the count, both as little-endian words.
    sim::Bytes expected;
    sim::appendLe32(expected, kT + 300);
    sim::appendLe32(expected, 2);
    EXPECT_EQ(expected, lastRequest(*t.sim, 13));
    Punch p;
    // Two records were asked for, so users 6 and 7 come and the third call gives 0, although users
    // 8 to 10 are later still.
    ASSERT_EQ(1, getLog(t.h, p));
    EXPECT_EQ(6, p.pin) << "the first record, not the length word";
    ASSERT_EQ(1, getLog(t.h, p));
    EXPECT_EQ(7, p.pin);
    EXPECT_EQ(0, getLog(t.h, p));
    EXPECT_EQ(1, Q_ReadLastestLog(t.h, 1, 2024, 3, 15, 8, 5, 0, -3));
    EXPECT_EQ(0u, sim::le32(lastRequest(*t.sim, 13).data() + 4)) << "a count below 1 is 0";
    EXPECT_EQ(0, Q_ReadLastestLog(t.h, 1, 2024, 3, 16, 0, 0, 0, 1)) << "nothing after it: 2001";
    // With 0 as the second argument the time and count are ignored and the request goes out
    // without data.
    EXPECT_EQ(1, Q_ReadLastestLog(t.h, 0, 0, 0, 0, 0, 0, 0, 0));
    EXPECT_EQ(sim::Bytes{}, lastRequest(*t.sim, 13));
}

TEST(Attendance, ViewsBelongToTheirLastDownload) {
    Connected t(sim::Profile::blackAndWhite());
    ASSERT_TRUE(t.h);
    putAttendance(*t.sim, sim::makeAttendance(5, 5, kT), sim::AttForm::Compact);
    // Only the operation log's presence matters here: reading it has to displace the attendance
    // data.
    t.sim->withState([](sim::TerminalState& s) {
        sim::putOpLog(s, {sim::OpRecord{1, 3, kT, {}, {}, {}, {}}}, sim::OpForm::Short);
        return 0;
    });
    Punch p;
    ASSERT_EQ(1, getLog(t.h, p));
    // The position now stands behind the second record. If it survived the operation log, the Get
    // further down would return pin 3 instead of 1.
    ASSERT_EQ(1, getLog(t.h, p));
    EXPECT_EQ(2, p.pin);
    // Attendance and operation logs share one data buffer, and a view is valid only while its own
    // download is the latest one in it.
    ASSERT_EQ(1, Q_ReadOpLog(t.h, 0));
    EXPECT_EQ(0, t.connection().data.view(tarkoem::View::Attendance).length) << "the operation log took the buffer";
    ASSERT_EQ(1, getLog(t.h, p));
    EXPECT_EQ(1, p.pin) << "downloaded again from the start";
    // One download for the first Get and one for the Get after the operation log.
    EXPECT_EQ(2, t.sim->count(120));

    // A smaller log after a larger one: only what this download received.
    putAttendance(*t.sim, {punch(9, kT)}, sim::AttForm::Compact);
    // The buffer held five records before and receives one now. The bytes behind the new record
    // may still look like records, so the length must come from this download.
    ASSERT_EQ(1, Q_ReadLog(t.h, 0));
    ASSERT_EQ(1, getLog(t.h, p));
    EXPECT_EQ(9, p.pin);
    EXPECT_EQ(0, getLog(t.h, p)) << "no record of the earlier download";

    putAttendance(*t.sim, {}, sim::AttForm::Compact);
    EXPECT_EQ(0, Q_ReadLog(t.h, 0)) << "2001: an empty log";
    EXPECT_EQ(0, getLog(t.h, p));
    // A null handle gives -1, which differs from the 0 for an empty log.
    EXPECT_EQ(-1, getLog(nullptr, p));
}

// ---------------------------------------------------------- operations

TEST(OperationLog, OldFirmwareGivesNothingWithoutAsking) {
    Connected t(sim::Profile::plain());
    ASSERT_TRUE(t.h);
    // Taken after connecting, so the connection's own requests aren't counted.
    const std::size_t mark = t.sim->mark();
    int admin = 0, op = 0, params[4] = {}, y, mo, d, h, mi, s;
    char text[Q_OPLOG_TEXT_SIZE];
    EXPECT_EQ(0, Q_ReadOpLog(t.h, 1));
    EXPECT_EQ(0, Q_GetOpLog(t.h, &admin, &op, params, &y, &mo, &d, &h, &mi, &s));
    EXPECT_EQ(0, Q_ReadOpLogEx(t.h, 2024, 1, 1, 0, 0, 0, 2024, 12, 31, 23, 59, 59, 0));
    EXPECT_EQ(0, Q_GetOpLogEx(t.h, &admin, &op, params, &y, &mo, &d, &h, &mi, &s, text));
    // Real-time events report -100 here, while the operation log calls report 0 as if the log were
    // empty.
    EXPECT_EQ(-100, Q_ReadRTLog(t.h));
    EXPECT_EQ(0, t.sim->count(sim::LogEntry::Request, mark));
}

TEST(OperationLog, BothFormsWithUsersAsPin2) {
    for (bool extended : {false, true}) {
        SCOPED_TRACE(extended ? "20 bytes" : "16 bytes");
        sim::Profile profile = sim::Profile::blackAndWhite();
        profile.pinWidth = 9;
        // The terminal's option decides which record size is expected, so it has to agree with the
        // form stored below.
        profile.extendOpLog = extended ? "1" : "";
        Connected t(profile);
        ASSERT_TRUE(t.h);
        ASSERT_EQ(9, pinWidth(t.h));
        putUsers(*t.sim, sim::makeUsers(5, 100000));
        // The administrator is mapped to the long number in the four ordinary records. The first
        // parameter is mapped only for some operations: with 6 a 2 becomes 100002, with 5 it stays
        // 2. Mapping 0 would invent a user, so it stays 0.
        std::vector<sim::OpRecord> ops = {
            {1, 6, kT, {2, 7, 8, 9}, {}, {}, {}},  // names a user: mapped
            {1, 5, kT + 1, {2, 0, 0, 0}, {}, {}, {}}, // does not
            {3, 30, kT + 2, {4, 0, 0, 0}, {}, {}, {}},
            {3, 12, kT + 3, {0, 0, 0, 0}, {}, {}, {}}, // 0 stays 0
            {65535, 1, kT, {}, {}, {}, {}},
        };
        t.sim->withState([&](sim::TerminalState& s) {
            sim::putOpLog(s, ops, extended ? sim::OpForm::Long : sim::OpForm::Short);
            return 0;
        });
        struct Want {
            int admin, op, param0;
        } wants[] = {{100001, 6, 100002}, {100001, 5, 2}, {100003, 30, 100004}, {100003, 12, 0}};
        for (const Want& w : wants) {
            int admin = 0, op = 0, params[4] = {}, y, mo, d, h, mi, s;
            ASSERT_EQ(1, Q_GetOpLog(t.h, &admin, &op, params, &y, &mo, &d, &h, &mi, &s));
            EXPECT_EQ(w.admin, admin);
            EXPECT_EQ(w.op, op);
            EXPECT_EQ(w.param0, params[0]);
        }
        int admin = 0, op = 0, params[4] = {}, y, mo, d, h, mi, s;
        // The last stored record has administrator 65535. The 20-byte form hands it out and then
        // runs out of data; in the 16-byte form the same number is the end mark, so the check
        // below gets its 0 there at once.
        if (extended) {
            ASSERT_EQ(1, Q_GetOpLog(t.h, &admin, &op, params, &y, &mo, &d, &h, &mi, &s));
            EXPECT_EQ(65535, admin) << "a 32-bit administrator, not an end";
        }
        EXPECT_EQ(0, Q_GetOpLog(t.h, &admin, &op, params, &y, &mo, &d, &h, &mi, &s));
        // The sum accepts either download command but only one download, however many Gets were
        // made.
        EXPECT_EQ(1, t.sim->count(34) + t.sim->count(120));
    }
}

TEST(OperationLog, TextIdRecordsAndTheirTimeText) {
    Connected t(sim::Profile::textId());
    ASSERT_TRUE(t.h);
    t.sim->withState([](sim::TerminalState& s) {
        // Five minutes after 08:00 and with three parameters in use, since the text-id call
        // returns three rather than four.
        sim::putOpLog(s, {sim::OpRecord{0, 9, kT + 5 * 60, {11, 12, 13, 0}, "ADMIN-1", "EMP-77", {}}},
                      sim::OpForm::TextId);
        return 0;
    });
    char admin[Q_USER_ID_SIZE], object[Q_USER_ID_SIZE], time[Q_OPLOG_TIME_SIZE];
    int op = 0, params[3] = {};
    // Like the other Gets, this one downloads the log on demand.
    ASSERT_EQ(1, Q_VKR_GetOpLog(t.h, admin, object, &op, time, params));
    EXPECT_STREQ("ADMIN-1", admin);
    EXPECT_STREQ("EMP-77", object);
    EXPECT_EQ(9, op);
    // Month first, and no seconds.
    EXPECT_STREQ("03-15-2024 08:05", time);
    EXPECT_EQ(13, params[2]);
    EXPECT_EQ(0, Q_VKR_GetOpLog(t.h, admin, object, &op, time, params));
}

TEST(OperationLog, TimeWindow) {
    Connected t(sim::Profile::blackAndWhite());
    ASSERT_TRUE(t.h);
    int admin = 0, op = 0, params[4] = {}, y, mo, d, h, mi, s;
    char text[Q_OPLOG_TEXT_SIZE];
    // Unlike Q_GetOpLog, this Get doesn't download by itself: without Q_ReadOpLogEx before it
    // there is no window to read, and the result is -2.
    EXPECT_EQ(-2, Q_GetOpLogEx(t.h, &admin, &op, params, &y, &mo, &d, &h, &mi, &s, text)) << "nothing read yet";
    t.sim->withState([](sim::TerminalState& st) {
        sim::putOpLog(st,
                      {sim::OpRecord{1, 4, kT - 60, {}, {}, {}, "antes"},
                       sim::OpRecord{2, 5, kT + 60, {1, 2, 3, 4}, {}, {}, "Puerta abierta por mucho tiempo"}},
                      sim::OpForm::Short);
        return 0;
    });
    // The window runs from 08:00 to 09:00, so of the stored records at 07:59 and 08:01 only the
    // second may come back.
    EXPECT_EQ(1, Q_ReadOpLogEx(t.h, 2024, 3, 15, 8, 0, 0, 2024, 3, 15, 9, 0, 0, 3));
    // The last argument travels first, then the start and the end of the window.
    sim::Bytes expected;
    sim::appendLe32(expected, 3);
    sim::appendLe32(expected, kT);
    sim::appendLe32(expected, kT + 3600);
    EXPECT_EQ(expected, lastRequest(*t.sim, 2012));
    ASSERT_EQ(1, Q_GetOpLogEx(t.h, &admin, &op, params, &y, &mo, &d, &h, &mi, &s, text));
    EXPECT_EQ(2, admin);
    EXPECT_EQ(5, op);
    EXPECT_EQ(4, params[3]);
    EXPECT_EQ(1, mi);
    // The text is cut after 24 characters, and the comparison also needs its end byte in place.
    EXPECT_STREQ("Puerta abierta por mucho", text);
    EXPECT_EQ(0, Q_GetOpLogEx(t.h, &admin, &op, params, &y, &mo, &d, &h, &mi, &s, text));
    EXPECT_EQ(0, Q_ReadOpLogEx(t.h, 2025, 1, 1, 0, 0, 0, 2025, 1, 2, 0, 0, 0, 3)) << "2001: none";
}

// ------------------------------------------------------------------ events

TEST(Events, CounterAndRecordSizesByTerminal) {
    struct Case {
        const char* name;
        sim::Profile profile;
        std::size_t dataBytes;
    } cases[] = {
        {"TFT", sim::Profile::tft(), 36},
        {"newer firmware", sim::Profile::blackAndWhite(), 18},
        {"older", olderProfile(), 14},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Connected t(c.profile);
        ASSERT_TRUE(t.h);
        // Byte i holds i + 1, so a value read back tells its own position: out[35] must be 36 on
        // the TFT terminal.
        sim::Bytes data(40);
        for (std::size_t i = 0; i < data.size(); ++i)
            data[i] = static_cast<uint8_t>(i + 1);
        t.sim->withState([&](sim::TerminalState& s) {
            s.records.events = {{7, data}, {8, data}};
            return 0;
        });
        ASSERT_EQ(1, Q_ReadRTLog(t.h));
        EXPECT_EQ(sim::Bytes({0, 0, 0, 0}), lastRequest(*t.sim, 90));
        int code = 0;
        // The spare bytes and the 0xEE fill show whether a call writes past the data size of its
        // terminal.
        unsigned char out[Q_RTLOG_DATA_SIZE + 4];
        std::memset(out, 0xEE, sizeof out);
        ASSERT_EQ(1, Q_GetRTLog(t.h, &code, out));
        EXPECT_EQ(7, code);
        EXPECT_EQ(1, out[0]);
        // Newer firmware delivers 16 data bytes, but the caller gets 18. The two bytes at the end
        // are set to 0, not left at 0xEE or taken from the next event.
        if (c.dataBytes == 18) {
            EXPECT_EQ(16, out[15]);
            EXPECT_EQ(0, out[16]) << "the fifth value is 0";
        } else {
            EXPECT_EQ(c.dataBytes, out[c.dataBytes - 1]);
        }
        EXPECT_EQ(0xEE, out[c.dataBytes]);
        ASSERT_EQ(1, Q_GetRTLog(t.h, &code, out));
        EXPECT_EQ(8, code);
        EXPECT_EQ(0, Q_GetRTLog(t.h, &code, out));
        // The counter rises by one for a poll that brought events, not by the number of events:
        // two events arrived and it goes from 0 to 1. The empty poll after it leaves it at 1.
        ASSERT_EQ(1, Q_ReadRTLog(t.h));
        EXPECT_EQ(sim::Bytes({1, 0, 0, 0}), lastRequest(*t.sim, 90)) << "counted on after events";
        EXPECT_EQ(0, Q_GetRTLog(t.h, &code, out));
        ASSERT_EQ(1, Q_ReadRTLog(t.h));
        EXPECT_EQ(sim::Bytes({1, 0, 0, 0}), lastRequest(*t.sim, 90)) << "no events, no count";
    }
}

TEST(Events, ALengthWordBeyondTheDataHandsOutNothingStale) {
    Connected t(olderProfile());
    ASSERT_TRUE(t.h);
    // Three events are fetched and deliberately not taken out, so that events 2 and 3 are still in
    // the buffer when the next poll arrives.
    t.sim->withState([](sim::TerminalState& s) {
        s.records.events = {{1, {}}, {2, {}}, {3, {}}};
        return 0;
    });
    ASSERT_EQ(1, Q_ReadRTLog(t.h));
    // Then one event, announced as three.
    t.sim->setHandler(90, [](sim::Context&) {
        sim::Bytes reply;
        // 48 bytes announce three events of 16, but only one follows: a two-byte code of 9 and 14
        // bytes of data.
        sim::appendLe32(reply, 48);
        reply.insert(reply.end(), {9, 0});
        reply.resize(4 + 16, 0);
        return sim::Reply{2000, reply};
    });
    ASSERT_EQ(1, Q_ReadRTLog(t.h));
    int code = 0;
    unsigned char data[Q_RTLOG_DATA_SIZE];
    ASSERT_EQ(1, Q_GetRTLog(t.h, &code, data));
    EXPECT_EQ(9, code);
    EXPECT_EQ(0, Q_GetRTLog(t.h, &code, data)) << "events 2 and 3 of the earlier poll are gone";

    tarkoem::DeviceConnection& c = t.connection();
    // With its buffer gone the next poll has to allocate, which is where the failure set below
    // takes effect.
    c.events.release();
    tarkoem::failAllocationsAfter(0);
    // A failed allocation is reported as -101. EXPECT and not ASSERT, because an early return
    // would skip the reset below and leave allocations failing for later tests.
    EXPECT_EQ(-101, Q_ReadRTLog(t.h));
    tarkoem::failAllocationsAfter(-1);
}

// ------------------------------------------------------------------ photos

TEST(Photos, CountNamesOneByNameAndClear) {
    Connected t(sim::Profile::tft());
    ASSERT_TRUE(t.h);
    // Two photos of kind 1 and one of kind 2, so a count that ignored the kind would give 3.
    t.sim->withState([](sim::TerminalState& s) {
        s.records.photos = {{"20240315080000-1.jpg", 1, kT, sim::Bytes(3000, 0xAB)},
                            {"20240315090000-2.jpg", 1, kT + 3600, sim::Bytes(10, 1)},
                            {"other.jpg", 2, kT, sim::Bytes(5, 2)}};
        return 0;
    });
    int count = 0;
    EXPECT_EQ(1, Q_GetPhotoCount(t.h, 1, &count));
    EXPECT_EQ(2, count);

    std::vector<char> names(Q_PHOTO_NAMES_SIZE);
    EXPECT_EQ(1, Q_GetPhotoNamesByTime(t.h, 2024, 3, 15, 7, 0, 0, 2024, 3, 15, 8, 30, 0, 1, names.data()));
    // The kind goes first, then the window: 07:00 is kT - 3600 and 08:30 is kT + 1800.
    sim::Bytes expected;
    sim::appendLe32(expected, 1);
    sim::appendLe32(expected, kT - 3600);
    sim::appendLe32(expected, kT + 1800);
    EXPECT_EQ(expected, lastRequest(*t.sim, 2016));
    // The names begin after the first four bytes of the buffer.
    EXPECT_STREQ("20240315080000-1.jpg", names.data() + 4);

    std::vector<unsigned char> photo(4000);
    // In and out: the room in the buffer before the call, the photo's size after it.
    int length = static_cast<int>(photo.size());
    EXPECT_EQ(1, Q_GetPhotoByName(t.h, "20240315080000-1.jpg", photo.data(), &length));
    EXPECT_EQ(3000, length);
    EXPECT_EQ(0xAB, photo[2999]);
    length = 20; // the name and its end byte need 21
    const std::size_t mark = t.sim->mark();
    // The length is checked before sending: 20 bytes can't hold the name with its end, so the
    // result is 4 and command 2014 isn't sent.
    EXPECT_EQ(4, Q_GetPhotoByName(t.h, "20240315080000-1.jpg", photo.data(), &length));
    EXPECT_EQ(0, t.sim->count(2014, mark));
    // Enough for the name but not for the 3000 bytes of the photo, so this time the failure is -2,
    // the same as for a missing photo.
    length = 100;
    EXPECT_EQ(-2, Q_GetPhotoByName(t.h, "20240315080000-1.jpg", photo.data(), &length)) << "does not fit";
    EXPECT_EQ(-2, Q_GetPhotoByName(t.h, "missing.jpg", photo.data(), &length));

    // The window starts at 08:30, so it removes the 09:00 photo of kind 1 and spares the 08:00
    // one.
    EXPECT_EQ(1, Q_ClearPhotoByTime(t.h, 2024, 3, 15, 8, 30, 0, 2024, 3, 15, 23, 0, 0, 1));
    EXPECT_EQ(1, Q_GetPhotoCount(t.h, 1, &count));
    EXPECT_EQ(1, count);
}

} // namespace
