// Door access against simulated terminals: time zones, groups, unlock
// combinations, holidays, the lock, customised states and voices, and
// function keys; every bad argument stops before anything is sent.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "Memory.h"
#include "SdkFixture.h"

using namespace sdk_test;

namespace {

// Seven entries of eight digits, start HHMM then end HHMM, 56 digits in all. The last runs from
// 23:57 to 23:56, so an end before its start must be accepted and come back unchanged.
const std::string kWeek = "08001800" "08001800" "08001800" "08001800" "08001800" "09001300" "23572356";

// Calls that must give 4 and send nothing.
void expectRefusedUnsent(sim::Terminal& t, const std::vector<std::pair<const char*, std::function<int()>>>& calls) {
    // The mark is taken after connecting, so the requests that opened the connection do not count
    // against the calls below.
    const std::size_t mark = t.mark();
    for (const auto& [name, call] : calls)
        EXPECT_EQ(4, call()) << name;
    EXPECT_EQ(0, t.count(sim::LogEntry::Request, mark));
}

TEST(TimeZones, RoundTripOnBothKindsOfTerminal) {
    // The same round trip must hold for both reply layouts, so the text read back is compared with
    // the text written, not with raw bytes.
    for (bool tft : {false, true}) {
        SCOPED_TRACE(tft ? "TFT" : "black and white");
        Connected t(tft ? sim::Profile::tft() : sim::Profile::blackAndWhite());
        ASSERT_TRUE(t.h);
        EXPECT_EQ(1, Q_SetTZInfo(t.h, 3, kWeek.c_str()));
        const sim::Bytes sent = lastRequest(*t.sim, 28);
        // 32 bytes are the zone number in four bytes plus seven entries of four bytes: 4 + 7 * 4.
        ASSERT_EQ(32u, sent.size());
        // The digits travel as binary values, one byte each for hour and minute: "08001800"
        // becomes 8, 0, 18, 0 after the little-endian number 3.
        EXPECT_EQ(sim::Bytes({3, 0, 0, 0, 8, 0, 18, 0}), sim::Bytes(sent.begin(), sent.begin() + 8));
        char text[Q_TZ_TEXT_SIZE + 4];
        // The buffer is four bytes larger than the call may use and filled with '#', so a write
        // past Q_TZ_TEXT_SIZE shows up in the last check of the loop.
        std::memset(text, '#', sizeof text);
        EXPECT_EQ(1, Q_GetTZInfo(t.h, 3, text));
        EXPECT_EQ(kWeek, text) << "TFT replies put the number first";
        EXPECT_EQ('#', text[Q_TZ_TEXT_SIZE]);
    }
    Connected t(sim::Profile::blackAndWhite());
    ASSERT_TRUE(t.h);
    // Each string breaks one rule only: hour 24, minute 60, or one digit too few. They are named
    // variables because the lambdas capture by reference and need them alive until they run.
    const std::string h24 = "2400" + kWeek.substr(4), m60 = "0860" + kWeek.substr(4), short55 = kWeek.substr(0, 55);
    expectRefusedUnsent(*t.sim, {{"2400", [&] { return Q_SetTZInfo(t.h, 1, h24.c_str()); }},
                                 {"minute 60", [&] { return Q_SetTZInfo(t.h, 1, m60.c_str()); }},
                                 {"55 digits", [&] { return Q_SetTZInfo(t.h, 1, short55.c_str()); }},
                                 {"null", [&] { return Q_SetTZInfo(t.h, 1, nullptr); }},
                                 {"null out", [&] { return Q_GetTZInfo(t.h, 1, nullptr); }}});
    // A whole zone takes 28 bytes, seven entries of four. With 27 the reply code is still success,
    // so only a check of the length can turn this into -2.
    t.sim->setHandler(27, [](sim::Context&) { return sim::Reply{2000, sim::Bytes(27, 1)}; });
    char text[Q_TZ_TEXT_SIZE] = "unchanged";
    EXPECT_EQ(-2, Q_GetTZInfo(t.h, 1, text)) << "a reply one byte short";
    // A failed read must leave the caller's text as it was, so the reply has to be checked before
    // any of it is written out.
    EXPECT_STREQ("unchanged", text);
    EXPECT_EQ(-1, Q_SetTZInfo(nullptr, 1, kWeek.c_str()));
}

TEST(Groups, RecordsAndZoneLists) {
    Connected t(sim::Profile::blackAndWhite());
    ASSERT_TRUE(t.h);
    EXPECT_EQ(1, Q_SetGroupTZ(t.h, 4, 1, 2, 50, 1, 3));
    // The record holds the group in one byte, three zones as 16-bit little-endian numbers, and a
    // last byte that packs two values: holidays 1 in the top bit (0x80) and style 3 below it give
    // 0x83.
    EXPECT_EQ(sim::Bytes({4, 1, 0, 2, 0, 50, 0, 0x83}), lastRequest(*t.sim, 26));
    int z1 = 0, z2 = 0, z3 = 0, holidays = 0, style = 0;
    EXPECT_EQ(1, Q_GetGroupTZ(t.h, 4, &z1, &z2, &z3, &holidays, &style));
    EXPECT_EQ(50, z3);
    EXPECT_EQ(1, holidays);
    EXPECT_EQ(3, style);
    EXPECT_EQ(-100, Q_GetGroupTZ(t.h, 5, &z1, &z2, &z3, &holidays, &style)) << "2001: not kept";
    // These sit just outside the limits: groups 0 and 100, and zones -1 and 51, while zone 50 was
    // accepted above.
    expectRefusedUnsent(*t.sim, {{"group 0", [&] { return Q_SetGroupTZ(t.h, 0, 1, 1, 1, 0, 0); }},
                                 {"group 100", [&] { return Q_SetGroupTZ(t.h, 100, 1, 1, 1, 0, 0); }},
                                 {"zone 51", [&] { return Q_SetGroupTZ(t.h, 1, 1, 51, 1, 0, 0); }},
                                 {"zone -1", [&] { return Q_SetGroupTZ(t.h, 1, -1, 1, 1, 0, 0); }},
                                 {"read 100", [&] { return Q_GetGroupTZ(t.h, 100, &z1, &z2, &z3, &holidays, &style); }}});

    // The gap is deliberate. The mode counts zones up to the first zero, so {5, 0, 7} gives 1, yet
    // the 7 is still sent in its place.
    const int zones[3] = {5, 0, 7};
    EXPECT_EQ(1, Q_SetGroupTZs(t.h, 2, zones));
    EXPECT_EQ(sim::Bytes({2, 0, 0, 0, 1, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0, 7, 0, 0, 0}), lastRequest(*t.sim, 26))
        << "mode 1: one leading zone";
    // The array starts at 9, not 0, so that the zeros checked below can only come from the call
    // clearing the entries the terminal did not give.
    int back[3] = {9, 9, 9};
    EXPECT_EQ(1, Q_GetGroupTZs(t.h, 2, back));
    EXPECT_EQ(5, back[0]);
    EXPECT_EQ(0, back[1]) << "cleared: the terminal gave one zone";
    EXPECT_EQ(0, back[2]);
    // The first word is 0xFFFFFFFC, the complement of 3, so three zones are due and would need 4 +
    // 3 * 4 = 16 bytes. Only 8 arrive.
    t.sim->setHandler(25, [](sim::Context&) { return sim::Reply{2000, {0xFC, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0}}; });
    EXPECT_EQ(-2, Q_GetGroupTZs(t.h, 2, back)) << "three zones announced (complemented), one sent";
    // The 5 is left from the earlier good read; the refused reply, whose zone is 1, must not
    // overwrite it.
    EXPECT_EQ(5, back[0]);

    Connected tft(sim::Profile::tft());
    ASSERT_TRUE(tft.h);
    // On a TFT terminal the array needs four entries, the fourth being the mode, which goes out as
    // given: 42, not a count of leading zones. A three-entry array like the one above would be
    // read past its end.
    const int tftZones[4] = {5, 0, 7, 42};
    EXPECT_EQ(1, Q_SetGroupTZs(tft.h, 2, tftZones));
    EXPECT_EQ(42, lastRequest(*tft.sim, 26)[4]) << "TFT: the caller's mode";
}

TEST(Unlocking, GroupsTextAndCombinations) {
    Connected t(sim::Profile::blackAndWhite());
    ASSERT_TRUE(t.h);
    EXPECT_EQ(1, Q_SetUnlockGroups(t.h, "1:2:3"));
    EXPECT_EQ(sim::Bytes({'1', ':', '2', ':', '3'}), lastRequest(*t.sim, 30)) << "without an end byte";
    char text[Q_UNLOCK_GROUPS_SIZE];
    EXPECT_EQ(1, Q_GetUnlockGroups(t.h, text));
    EXPECT_STREQ("1:2:3", text);
    // 200 bytes is the longest text accepted; the 201 ones below are the first length refused.
    EXPECT_EQ(1, Q_SetUnlockGroups(t.h, std::string(200, '1').c_str()));

    // Zeros stand for unused places and may lie between groups. The 5 must stay third, both in the
    // request and when read back.
    const int groups[5] = {3, 0, 5, 0, 0};
    EXPECT_EQ(1, Q_SetlockComb(t.h, 2, groups));
    EXPECT_EQ(sim::Bytes({2, 3, 0, 5, 0, 0, 2, 0}), lastRequest(*t.sim, 30));
    int back[5] = {};
    EXPECT_EQ(1, Q_GetlockComb(t.h, 2, back));
    EXPECT_EQ(5, back[2]);
    // Combination 3 is a valid number that was never written, so the request is sent and the
    // terminal's answer gives -100, unlike the bad numbers below, which give 4.
    EXPECT_EQ(-100, Q_GetlockComb(t.h, 3, back));
    const std::string tooLong(201, '1');
    const int badGroup[5] = {3, 100, 0, 0, 0};
    expectRefusedUnsent(*t.sim, {{"201 bytes", [&] { return Q_SetUnlockGroups(t.h, tooLong.c_str()); }},
                                 {"combination 11", [&] { return Q_SetlockComb(t.h, 11, groups); }},
                                 {"group 100", [&] { return Q_SetlockComb(t.h, 1, badGroup); }},
                                 {"read -1", [&] { return Q_GetlockComb(t.h, -1, back); }}});
}

TEST(Holidays, TableTextAndHolidayZones) {
    Connected t(sim::Profile::blackAndWhite());
    ASSERT_TRUE(t.h);
    // Eight digits make one holiday, first day MMDD then last day MMDD. This is 1 January alone,
    // then 24 to 25 December.
    EXPECT_EQ(1, Q_SetHoliday(t.h, "0101010112241225"));
    const sim::Bytes sent = lastRequest(*t.sim, 301);
    // The whole table is always sent: a four-byte word and 24 entries of four bytes make 100, so
    // the entries not given go out as zeros.
    ASSERT_EQ(100u, sent.size());
    EXPECT_EQ(sim::Bytes({103, 0, 0, 0, 1, 1, 1, 1, 12, 24, 12, 25, 0}), sim::Bytes(sent.begin(), sent.begin() + 13));
    char text[Q_HOLIDAY_TEXT_SIZE];
    int length = 0;
    EXPECT_EQ(1, Q_GetHoliday(t.h, text, &length));
    EXPECT_EQ(sim::Bytes({103, 0, 0, 0}), lastRequest(*t.sim, 300));
    // The length counts only the digits in use, two entries of eight, while the text is filled
    // with zeros to all 24 entries, 24 * 8 = 192 characters. A caller cannot take one for the
    // other.
    EXPECT_EQ(16, length);
    EXPECT_EQ(192u, std::strlen(text));
    EXPECT_EQ("0101010112241225" + std::string(176, '0'), text);

    // From 24 December to 2 January: a period that runs over the new year is accepted, so the
    // start may be later in the calendar than the end. 24 is also the highest number allowed.
    EXPECT_EQ(1, Q_SetHolidayTZ(t.h, 24, 12, 24, 1, 2, 5));
    int sm = 0, sd = 0, em = 0, ed = 0, zone = 0;
    EXPECT_EQ(1, Q_GetHolidayTZ(t.h, 24, &sm, &sd, &em, &ed, &zone));
    EXPECT_EQ(24, sd);
    EXPECT_EQ(5, zone);
    // Q_SetHoliday filled two entries above, but number 1 is still absent here, so the simulated
    // terminal keeps the table and the numbered holidays apart.
    EXPECT_EQ(-100, Q_GetHolidayTZ(t.h, 1, &sm, &sd, &em, &ed, &zone));
    // Nine characters are not whole groups of eight, whereas "13010101" has the right length and
    // fails on its month alone.
    expectRefusedUnsent(*t.sim, {{"9 characters", [&] { return Q_SetHoliday(t.h, "010101011"); }},
                                 {"month 13", [&] { return Q_SetHoliday(t.h, "13010101"); }},
                                 {"zone 0", [&] { return Q_SetHolidayTZ(t.h, 0, 1, 1, 1, 1, 1); }},
                                 {"zone 25", [&] { return Q_SetHolidayTZ(t.h, 25, 1, 1, 1, 1, 1); }},
                                 {"day 32", [&] { return Q_SetHolidayTZ(t.h, 1, 1, 32, 1, 1, 1); }},
                                 {"read 25", [&] { return Q_GetHolidayTZ(t.h, 25, &sm, &sd, &em, &ed, &zone); }}});
}

TEST(DoorAndCustomisations, LockStatesAndVoices) {
    Connected t(sim::Profile::tft());
    ASSERT_TRUE(t.h);
    EXPECT_EQ(1, Q_Unlock(t.h, 5));
    EXPECT_EQ(sim::Bytes({5, 0, 0, 0}), lastRequest(*t.sim, 31));
    t.sim->withState([](sim::TerminalState& s) { return s.records.doorState = 1; });
    int state = 0;
    EXPECT_EQ(1, Q_GetDoorState(t.h, &state));
    EXPECT_EQ(1, state);

    EXPECT_EQ(1, Q_SetCustomizeAttState(t.h, 2, 100));
    // Index, state and a trailing 1 go out as 16-bit little-endian numbers; the enable request
    // below has the same six bytes with the flag in second place.
    EXPECT_EQ(sim::Bytes({2, 0, 100, 0, 1, 0}), lastRequest(*t.sim, 1703));
    EXPECT_EQ(1, Q_EnableCustomizeAttState(t.h, 2, 1));
    EXPECT_EQ(sim::Bytes({2, 0, 1, 0, 0, 0}), lastRequest(*t.sim, 1705));
    EXPECT_EQ(1, Q_DelCustomizeAttState(t.h, 7));
    EXPECT_EQ(sim::Bytes({7, 0, 0, 0}), lastRequest(*t.sim, 1707));
    EXPECT_EQ(1, Q_SetCustomizeVoice(t.h, 20, "hola.wav"));
    // The 32-byte record has the voice number at 0, the file name from byte 10 and a 1 at byte 30.
    // That leaves 20 bytes for the name.
    sim::Bytes voice(32, 0);
    voice[0] = 20;
    std::memcpy(voice.data() + 10, "hola.wav", 8);
    voice[30] = 1;
    EXPECT_EQ(voice, lastRequest(*t.sim, 1704));
    EXPECT_EQ(1, Q_EnableCustomizeVoice(t.h, 3, 1));
    EXPECT_EQ(1, Q_DelCustomizeVoice(t.h, 3));
    // Twenty characters would fill the name field and leave no room for an end byte, so 19 is the
    // most that fits.
    const std::string twenty(20, 'v');
    expectRefusedUnsent(*t.sim, {{"state index 8", [&] { return Q_SetCustomizeAttState(t.h, 8, 1); }},
                                 {"state 128", [&] { return Q_SetCustomizeAttState(t.h, 1, 128); }},
                                 {"enable index -1", [&] { return Q_EnableCustomizeAttState(t.h, -1, 1); }},
                                 {"beep.wav", [&] { return Q_SetCustomizeVoice(t.h, 1, "beep.wav"); }},
                                 {"a\\b", [&] { return Q_SetCustomizeVoice(t.h, 1, "a\\b"); }},
                                 {"empty", [&] { return Q_SetCustomizeVoice(t.h, 1, ""); }},
                                 {"20 characters", [&] { return Q_SetCustomizeVoice(t.h, 1, twenty.c_str()); }},
                                 {"voice 21", [&] { return Q_DelCustomizeVoice(t.h, 21); }}});

    Connected bw(sim::Profile::blackAndWhite()); // "~ExtendFmt" 0
    ASSERT_TRUE(bw.h);
    // The arguments are all valid here, so the 4 comes from the terminal's option and not from a
    // range check.
    expectRefusedUnsent(*bw.sim, {{"set", [&] { return Q_SetCustomizeAttState(bw.h, 1, 1); }},
                                  {"enable", [&] { return Q_EnableCustomizeAttState(bw.h, 1, 1); }},
                                  {"delete", [&] { return Q_DelCustomizeAttState(bw.h, 1); }}});
    EXPECT_EQ(1, Q_SetCustomizeVoice(bw.h, 1, "a.wav")) << "voices need no extended log";
}

TEST(FunctionKeys, RoundTripAndConflictsInBothWidths) {
    struct Case {
        const char* name;
        sim::Profile profile;
        std::size_t size;
        const char* name14or16;
    } cases[] = {
        {"32 bytes below 6.60", sim::Profile::blackAndWhite(), 32, "Entrada matutin"},
        {"44 bytes from 6.60", sim::Profile::tft(), 44, "Entrada matutina"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Connected t(c.profile);
        ASSERT_TRUE(t.h);
        // The name is longer than either record can hold, and only six of the seven times are
        // given. The reads below show the name cut to the field and the seventh time filled in as
        // 00:00.
        EXPECT_EQ(1, Q_VKR_SetShortKey(t.h, 1, 1, 0, "Entrada matutina del personal", 1, "0:0;8:0;8:0;8:0;8:0;8:0;"));
        const sim::Bytes sent = lastRequest(*t.sim, 85);
        ASSERT_EQ(c.size, sent.size());
        // A time is stored as the number HHMM, 08:00 being 800. Seven 16-bit times sit just before
        // the last byte, so they start at 29 or 17, and Monday, the second, is at 31 or 19.
        EXPECT_EQ(800, sim::le16(sent.data() + (c.size == 44 ? 31 : 19))) << "Monday 08:00";
        EXPECT_EQ(1, sent.back());
        // Setting a key first reads the table with command 86, since conflicts with other keys can
        // only be found there, and then writes with 85.
        EXPECT_EQ(0, lastRequest(*t.sim, 86).size()) << "the table read asks with no request";

        int function = 0, state = -1, autoSwitch = 0;
        char name[Q_KEY_NAME_SIZE + 4], times[Q_KEY_TIMES_SIZE + 4];
        // Filled with '#' so that a name stored without its end byte would run on into the filler
        // and fail the comparison.
        std::memset(name, '#', sizeof name);
        EXPECT_EQ(1, Q_VKR_GetShortKey(t.h, 1, &function, &state, name, &autoSwitch, times));
        EXPECT_EQ(1, function);
        EXPECT_EQ(0, state);
        // The narrow record keeps 14 characters, "Entrada matuti", and the wide one 16, "Entrada
        // matutina".
        EXPECT_EQ(std::string(c.name14or16).substr(0, c.size == 44 ? 16 : 14), name);
        EXPECT_EQ(1, autoSwitch);
        EXPECT_STREQ("00:00;08:00;08:00;08:00;08:00;08:00;00:00;", times);
        EXPECT_EQ(0, Q_VKR_GetShortKey(t.h, 9, &function, &state, name, &autoSwitch, times));

        // A key with function 2 needs neither name nor times, so null is accepted for both, and
        // its times read back as empty text instead of seven zeros.
        EXPECT_EQ(1, Q_VKR_SetShortKey(t.h, 3, 2, 0, nullptr, 0, nullptr));
        EXPECT_EQ(1, Q_VKR_GetShortKey(t.h, 3, &function, &state, name, &autoSwitch, times));
        EXPECT_EQ(2, function);
        EXPECT_EQ(0, state);
        EXPECT_STREQ("", times);
        EXPECT_EQ(1, Q_VKR_SetShortKey(t.h, 2, 1, 1, "Salida", 0, "0:0;8:0;")) << "same time, no auto-switch";
        EXPECT_EQ(1, Q_VKR_SetShortKey(t.h, 1, 1, 0, "Entrada", 1, "0:0;8:0;")) << "a key never conflicts with itself";

        const std::size_t mark = t.sim->mark();
        // Keys 1 to 3 now hold states 0 and 1, function 2 and an auto-switch on Monday at 08:00.
        // Key 4 is free, and each row breaks one rule; state 5 is used where the state must not be
        // the cause.
        struct Conflict {
            const char* name;
            int key, function, state, autoSwitch;
            const char* times;
        } conflicts[] = {
            {"function 2 taken", 4, 2, 0, 0, nullptr},
            {"state 0 taken", 4, 1, 0, 0, "0:0;"},
            {"Monday 08:00 auto-switch taken", 4, 1, 5, 1, "0:0;8:0;"},
            {"hour 24", 4, 1, 5, 0, "24:0;"},
        };
        for (const Conflict& k : conflicts)
            EXPECT_EQ(4, Q_VKR_SetShortKey(t.h, k.key, k.function, k.state, "X", k.autoSwitch, k.times)) << k.name;
        // Only writes are counted, because the table read that finds a conflict is allowed to go
        // out.
        EXPECT_EQ(0, t.sim->count(85, mark)) << "no write";
        // 09:00 differs from key 1's 08:00. Both keys have 0:0 as their first time and are still
        // accepted, so 00:00 does not count as a switch time in conflict.
        EXPECT_EQ(1, Q_VKR_SetShortKey(t.h, 4, 1, 5, "X", 1, "0:0;9:0;"));
    }
}

TEST(FunctionKeys, BadTablesAndNoMemory) {
    Connected t(sim::Profile::tft());
    ASSERT_TRUE(t.h);
    // After the four leading bytes a wide table must be a multiple of 44; 43 is one byte short of
    // a single record.
    t.sim->setHandler(86, [](sim::Context&) { return sim::Reply{2000, sim::Bytes(4 + 43, 0)}; });
    int function = 0, state = 0, autoSwitch = 0;
    char name[Q_KEY_NAME_SIZE], times[Q_KEY_TIMES_SIZE];
    EXPECT_EQ(-2, Q_VKR_GetShortKey(t.h, 1, &function, &state, name, &autoSwitch, times)) << "not whole records";
    const std::size_t mark = t.sim->mark();
    // The write depends on the table read, so a table that cannot be understood stops it with the
    // same -2 and no request 85.
    EXPECT_EQ(-2, Q_VKR_SetShortKey(t.h, 1, 2, 0, nullptr, 0, nullptr));
    EXPECT_EQ(0, t.sim->count(85, mark));
    tarkoem::failAllocationsAfter(0);
    EXPECT_EQ(-4, Q_VKR_SetShortKey(t.h, 1, 2, 0, nullptr, 0, nullptr));
    // The allocation failure is a process-wide setting. Left on, it would break the tests that run
    // after this one.
    tarkoem::failAllocationsAfter(-1);
}

} // namespace
