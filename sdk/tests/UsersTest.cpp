// Users and credentials against simulated terminals: the table in its three
// forms, lookups answered from it, writes that keep it in step, batch
// staging, deletes, what hangs on users, enrolment.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "Memory.h"
#include "SdkFixture.h"
#include "UserTable.h"

using namespace sdk_test;
using tarkoem::DeviceConnection;

namespace {


// Returns a copy taken inside withState, so a vector fetched before a write does not show that
// write. Fetch it again after each call under test.
std::vector<sim::Bytes> simUsers(sim::Terminal& t) {
    return t.withState([](sim::TerminalState& s) { return s.records.users; });
}

// Gives the raw bytes of one record as the terminal holds it, not what the SDK remembers. The
// callers check its size (28 or 72) first where a missing user should stop the test.
sim::Bytes simUser(sim::Terminal& t, uint16_t number) {
    return t.withState([number](sim::TerminalState& s) { return sim::userRecord(s, number); });
}

// The query has a side effect the tests rely on: the connection keeps the width it reads. With 9 a
// PIN2 is looked up in the user table, with 5 a value that fits 16 bits is itself the user number.
// A failed query gives -1, which matches no expected width.
int pinWidth(void* h) {
    int width = 0;
    return Q_GetPINWidth(h, &width) == 1 ? width : -1;
}

// A terminal with numeric enrol numbers (28-byte users), not TFT, and the
// given PIN width (read by the connection).
sim::Profile numericProfile(int width) {
    sim::Profile p = sim::Profile::blackAndWhite();
    p.pinWidth = width;
    return p;
}

// Staging buffers of a batch as the batch start allocates them.
void beginBatch(DeviceConnection& c, std::size_t userRoom = 1 << 16) {
    c.batch = 1;
    // Only the room for user records can be varied. A staged record takes 29 bytes, so a room of
    // 40 holds one and has no space for a second.
    c.stagedUserRecords.ensureZeroed(userRoom);
    c.stagedTemplateRecords.ensureZeroed(1 << 16);
    c.batchUsers.ensureZeroed(1 << 16);
}

// The start values are markers that no terminal record in these tests yields, so a field the SDK
// did not write can be told from one it set to 0, 1 or -1.
struct UserOut {
    int number = -7, privilege = -7, enabled = -7, pin2 = -7, group = -7;
    char name[Q_VKR_USER_NAME_SIZE] = "?", password[Q_VKR_PASSWORD_SIZE] = "?", id[Q_USER_ID_SIZE] = "?";
    unsigned char card[Q_CARD_SIZE] = {};
    int cardNumber = -7;
    int zones[4] = {9, 9, 9, 9};
};

// Each successful call hands out the next record of the table, so the order of calls matters. 0
// means the end has been reached.
int getUser(void* h, UserOut& u) {
    return Q_GetUserInfo(h, &u.number, u.name, &u.privilege, &u.enabled, u.password, u.card, &u.pin2, &u.group,
                         u.zones);
}

// The text-ID counterpart of getUser: the ID is text rather than a PIN2, the card is one integer
// rather than bytes, and there are four zone places instead of three.
int getTextUser(void* h, UserOut& u) {
    return VKR_Q_GetUserInfo(h, &u.number, u.id, u.name, &u.privilege, &u.enabled, u.password, &u.cardNumber,
                             &u.group, u.zones);
}

// ------------------------------------------------------------------ table

TEST(UserTable, ThreeUsersInEachFormThenNone) {
    // Runs the same three users through 16, 28 and 72-byte records. The middle user carries the
    // unusual values, so a reader that is off by one record fails on its neighbours too.
    struct Case {
        const char* name;
        sim::Profile profile;
        sim::Bytes request; // of command 9
    } cases[] = {
        {"16 bytes", sim::Profile::plain(), {}},
        {"28 bytes", sim::Profile::blackAndWhite(), {5}},
        {"72 bytes", sim::Profile::textId(), {5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Connected t(c.profile);
        ASSERT_TRUE(t.h);
        auto users = sim::makeUsers(3, 100000);
        // The byte joins two fields: bit 0 set means disabled, and the remaining 14 stands for
        // privilege 3. The reads below must therefore give privilege 3 and enabled 0.
        users[1].privilegeByte = 15;
        users[1].group = 4;
        users[1].followsGroup = false;
        users[1].zones = {3, 50, 0};
        // The 72-byte form has its own four-place layout, so zone 50 comes back at index 2 there
        // and at index 1 in the 28-byte form.
        users[1].textZones = {1, 3, 50, 0};
        putUsers(*t.sim, users);
        const bool text = c.profile.userRecordSize == 72;
        if (text) {
            // The width must be known before the users are handed out, because the ID text is cut
            // to it and would come out empty at width 0. The IDs here, such as 100001, have six
            // digits and fit in 9.
            ASSERT_EQ(9, pinWidth(t.h));
        }
        EXPECT_EQ(1, Q_ReadUserInfo(t.h));
        // The 16-byte form is asked for with no payload, while both longer forms send the single
        // byte 5.
        EXPECT_EQ(c.request, lastRequest(*t.sim, 9));
        for (int i = 0; i < 3; ++i) {
            UserOut u;
            ASSERT_EQ(1, text ? getTextUser(t.h, u) : getUser(t.h, u)) << i;
            EXPECT_EQ(i + 1, u.number);
            EXPECT_EQ(users[static_cast<std::size_t>(i)].name.substr(0, text ? 24 : 8), u.name);
            EXPECT_EQ(users[static_cast<std::size_t>(i)].password, u.password);
            // A 16-byte record yields no PIN2, own group or zones, so the outs get fixed values:
            // 0, 1 and -1.
            if (c.profile.userRecordSize == 16) {
                EXPECT_EQ(0, u.pin2);
                EXPECT_EQ(1, u.group);
                EXPECT_EQ(-1, u.zones[0]);
            } else if (text) {
                EXPECT_EQ(std::to_string(100001 + i), u.id);
                EXPECT_EQ(static_cast<int>(700001 + i), u.cardNumber);
            } else {
                EXPECT_EQ(100001 + i, u.pin2);
                // The card number is stored low byte first. 700001 is 0x0AAE61, so the bytes are
                // 0x61, 0xAE and 0x0A, and three of them are enough to rebuild it.
                EXPECT_EQ(700001u + static_cast<unsigned>(i), u.card[0] | u.card[1] << 8 | u.card[2] << 16);
            }
            if (i == 1) {
                EXPECT_EQ(3, u.privilege);
                EXPECT_EQ(0, u.enabled);
                if (c.profile.userRecordSize == 28) {
                    EXPECT_EQ(4, u.group);
                    EXPECT_EQ(3, u.zones[0]);
                    EXPECT_EQ(50, u.zones[1]);
                    EXPECT_EQ(0, u.zones[2]);
                } else if (text) {
                    EXPECT_EQ(4, u.group);
                    EXPECT_EQ(50, u.zones[2]);
                }
            } else if (c.profile.userRecordSize == 28) {
                EXPECT_EQ(-1, u.zones[0]) << "the group's zones";
            }
        }
        // The mark is taken after the third user, so the count covers the call that meets the end:
        // it must return 0 without sending the terminal anything.
        const std::size_t mark = t.sim->mark();
        UserOut u;
        EXPECT_EQ(0, text ? getTextUser(t.h, u) : getUser(t.h, u));
        EXPECT_EQ(-7, u.number) << "outs untouched at the end";
        EXPECT_EQ(0, t.sim->count(sim::LogEntry::Request, mark)) << "handed out from memory";
    }
}

// The PIN width is taken at the time a record is handed out, not when the table is read, so a
// change between two calls shows in the next user.
TEST(UserTable, TextIdSkipsNumberZeroAndCutsTheIdToThePinWidth) {
    Connected t(sim::Profile::textId());
    ASSERT_TRUE(t.h);
    auto users = sim::makeUsers(3, 123456700);
    users[0].number = 0;
    putUsers(*t.sim, users);
    UserOut u;
    ASSERT_EQ(1, getTextUser(t.h, u)) << "reads the table itself";
    EXPECT_EQ(2, u.number) << "number 0 skipped";
    EXPECT_STREQ("", u.id) << "PIN width 0 until asked";
    // The simulated width changes here, but the connection learns of it only through pinWidth
    // below. The third user's ID, 123456703, is then cut to 12345.
    t.sim->withState([](sim::TerminalState& s) { return s.pinWidth = 5; });
    ASSERT_EQ(5, pinWidth(t.h));
    ASSERT_EQ(1, getTextUser(t.h, u));
    EXPECT_STREQ("12345", u.id);
    EXPECT_EQ(0, getTextUser(t.h, u));
}

// When the plain read of command 9 is refused, the table comes through command 3105 instead. Both
// ways must leave the same layout in memory, or the lookups would be shifted.
TEST(UserTable, ChunkedReadGivesTheSameUsersAndLookups) {
    Connected t(numericProfile(9));
    ASSERT_TRUE(t.h);
    ASSERT_EQ(9, pinWidth(t.h));
    putUsers(*t.sim, sim::makeUsers(3, 100000));
    // Refuses command 9 with 65535, which pushes the read on to the chunked way.
    t.sim->addFault({sim::FaultKind::ReplyCode, 0, 0, 9, 65535});
    EXPECT_EQ(1, Q_ReadUserInfo(t.h));
    EXPECT_EQ(1, t.sim->count(3105)) << "one chunked read of kind 5";
    EXPECT_EQ(100002, Q_GetUserPIN2(t.h, 2));
    EXPECT_EQ(3, Q_QueryUserByPIN2(t.h, 100003));
    UserOut u;
    ASSERT_EQ(1, getUser(t.h, u));
    EXPECT_EQ(1, u.number) << "the first record, not the length word";
    EXPECT_EQ(100001, u.pin2);
    // The length counts records only: 3 times 28 is 84. The four bytes of the length word in front
    // are not included, so the first record starts at offset 4.
    EXPECT_EQ(84, t.connection().userLength);
    EXPECT_EQ(84u, *reinterpret_cast<const uint32_t*>(t.connection().users.data())) << "length word in front";
}

// Keeps two cases apart: a table that was read and has no users gives 0, or -1 for a PIN2 query,
// while a table that could not be read gives -2.
TEST(UserTable, EmptyOrFailedReads) {
    Connected t(numericProfile(9));
    ASSERT_TRUE(t.h);
    EXPECT_EQ(0, Q_ReadUserInfo(t.h)) << "2001: no users";
    UserOut u;
    EXPECT_EQ(0, getUser(t.h, u));
    EXPECT_EQ(-1, Q_GetUserPIN2(t.h, 1));

    // A read that fails leaves no table behind: the next need reads again.
    putUsers(*t.sim, sim::makeUsers(2));
    // Both ways of reading have to fail. With only command 9 refused, the chunked read would still
    // deliver the table.
    t.sim->addFault({sim::FaultKind::ReplyCode, 0, 0, 9, 65535});
    t.sim->addFault({sim::FaultKind::ReplyCode, 0, 0, 3105, 2001});
    EXPECT_EQ(-2, Q_ReadUserInfo(t.h));
    EXPECT_EQ(-2, getUser(t.h, u));
    EXPECT_EQ(-2, Q_QueryUserByPIN2(t.h, 1));
    t.sim->clearFaults();
    // No explicit read comes before this call. It succeeds only because the failed attempts were
    // not remembered as an empty table.
    EXPECT_EQ(1, getUser(t.h, u));
    EXPECT_EQ(1, u.number);

    EXPECT_EQ(-1, Q_ReadUserInfo(nullptr));
    EXPECT_EQ(-1, Q_GetUserInfo(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                nullptr));
}

// Covers duplicates: when two records share a number or a PIN2, the earlier one in the table
// answers.
TEST(UserTable, QueriesAndTheFirstRecordWins) {
    Connected t(numericProfile(9));
    ASSERT_TRUE(t.h);
    auto users = sim::makeUsers(4, 100000);
    users[3].pin2 = users[1].pin2;          // user 4 repeats user 2's PIN2
    users[2].card = 4242;
    users[2].cardExtra = 9;
    users.push_back(users[0]);              // user 1 twice
    users.back().name = "Second";
    putUsers(*t.sim, users);
    EXPECT_EQ(2, Q_QueryUserByPIN2(t.h, 100002));
    EXPECT_EQ(2, Q_GetUserID(t.h, 100002));
    EXPECT_EQ(0, Q_QueryUserByPIN2(t.h, 5));
    // The two exports report a miss differently: Q_QueryUserByPIN2 gives 0 and Q_GetUserID gives
    // -1. Callers depend on the difference.
    EXPECT_EQ(-1, Q_GetUserID(t.h, 5));
    // 4242 is 0x1092, so the low four bytes are 0x92, 0x10, 0, 0, and cardExtra is the fifth. The
    // second array differs in that last byte alone.
    const unsigned char card[5] = {0x92, 0x10, 0, 0, 9}, otherByte[5] = {0x92, 0x10, 0, 0, 8};
    EXPECT_EQ(3, Q_QueryUserByCard(t.h, card));
    EXPECT_EQ(0, Q_QueryUserByCard(t.h, otherByte)) << "the fifth byte must match too";
    char name[Q_USER_NAME_SIZE] = "";
    int pin2 = 0;
    EXPECT_EQ(1, Q_QueryUserInfo(t.h, 1, name, nullptr, nullptr, nullptr, nullptr, &pin2, nullptr, nullptr));
    EXPECT_STREQ("User1", name) << "the first record of number 1";
    // With number 0 the PIN2 argument is an input. 100004 would have been user 4's, but that user
    // was given 100002 above, so no record holds it.
    pin2 = 100004;
    EXPECT_EQ(0, Q_QueryUserInfo(t.h, 0, name, nullptr, nullptr, nullptr, nullptr, &pin2, nullptr, nullptr))
        << "user 4 holds no PIN2 of its own";
    pin2 = 100003;
    EXPECT_EQ(1, Q_QueryUserInfo(t.h, 0, name, nullptr, nullptr, nullptr, nullptr, &pin2, nullptr, nullptr));
    EXPECT_STREQ("User3", name);
    EXPECT_EQ(4, Q_QueryUserInfo(t.h, 0, name, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr))
        << "number 0 needs a PIN2";
    EXPECT_EQ(1, t.sim->count(9)) << "one read answered every query";

    // Old firmware keeps no PIN2: its lookups give -2.
    Connected old(sim::Profile::plain());
    ASSERT_TRUE(old.h);
    // The refusal comes before any traffic: the count of command 9 stays 0, so -2 here does not
    // stem from a failed read.
    EXPECT_EQ(-2, Q_GetUserPIN2(old.h, 1));
    EXPECT_EQ(-2, Q_GetUserID(old.h, 1));
    EXPECT_EQ(0, old.sim->count(9));
}

// The index only speeds up lookups. Without memory for it a scan of the table must give the same
// answers, and the index is built once memory is available again.
TEST(UserTable, LookupsStillRightWhenTheIndexCannotBeHad) {
    Connected t(numericProfile(9));
    ASSERT_TRUE(t.h);
    putUsers(*t.sim, sim::makeUsers(50, 100000));
    ASSERT_EQ(1, Q_ReadUserInfo(t.h));
    // The table is already in memory at this point, so the index is what the failing allocations
    // hit. The hook stays on until -1 is passed, and leaving it on would upset later tests.
    tarkoem::failAllocationsAfter(0);
    EXPECT_EQ(37, Q_QueryUserByPIN2(t.h, 100037));
    EXPECT_EQ(100012, Q_GetUserPIN2(t.h, 12));
    tarkoem::failAllocationsAfter(-1);
    EXPECT_EQ(0u, t.connection().userIndex.recordSize) << "answered by a scan";
    EXPECT_EQ(38, Q_QueryUserByPIN2(t.h, 100038));
    EXPECT_EQ(28u, t.connection().userIndex.recordSize);
}

// Every result of the exports that find a user by PIN2 on a terminal with
// long user numbers (where the lookup needs the table): whatever stops the
// table's read, they say it could not be read.
TEST(UserTable, EveryResultOfTheExportsThatFindAUserByPin2) {
    // Brings exports with different signatures to one shape, so that every outcome below can be
    // run against each of them: 6 exports times 4 outcomes gives 24 runs.
    struct Export {
        const char* name;
        std::function<int(void*, int)> call;
    };
    const Export exports[] = {
        {"Q_DelUser", [](void* h, int pin2) { return Q_DelUser(h, pin2); }},
        {"Q_StartVerify", [](void* h, int pin2) { return Q_StartVerify(h, pin2, 0); }},
        {"Q_GetUserGroup",
         [](void* h, int pin2) {
             int group = 0;
             return Q_GetUserGroup(h, pin2, &group);
         }},
        {"Q_SetUData", [](void* h, int pin2) { return Q_SetUData(h, 0, pin2, 1); }},
        {"Q_GetUserTmp",
         [](void* h, int pin2) {
             unsigned char buffer[2048];
             int length = sizeof buffer;
             return Q_GetUserTmp(h, pin2, 0, buffer, &length);
         }},
        {"Q_DelUserTmp", [](void* h, int pin2) { return Q_DelUserTmp(h, pin2, 0); }},
    };
    // One expected result serves all exports: 1 found, 0 no such user, -2 table not readable.
    // Mixing up 0 and -2 would tell a caller that a user is gone when the terminal merely failed
    // to answer.
    struct Outcome {
        const char* name;
        int pin2;
        std::function<void(Connected&)> arrange;
        int result;
    };
    const Outcome outcomes[] = {
        {"found", 100002, [](Connected&) {}, 1},
        {"no such user", 100009, [](Connected&) {}, 0},
        {"table read fails",
         100002,
         [](Connected& t) {
             // The plain and the chunked read are both refused, since either one alone would be
             // enough to get the table.
             t.sim->addFault({sim::FaultKind::ReplyCode, 0, 0, 9, 2005});
             t.sim->addFault({sim::FaultKind::ReplyCode, 0, 0, 3105, 2005});
         },
         -2},
        {"no memory for the table", 100002, [](Connected&) { tarkoem::failAllocationsAfter(0); }, -2},
    };
    for (const Export& e : exports)
        for (const Outcome& o : outcomes) {
            // A new terminal for each pair, because some exports delete the user or its template
            // and would change the next result.
            Connected t(numericProfile(9));
            ASSERT_TRUE(t.h);
            ASSERT_EQ(9, pinWidth(t.h));
            putUsers(*t.sim, sim::makeUsers(3, 100000));
            t.sim->withState([](sim::TerminalState& s) {
                // User 2, who holds PIN2 100002, needs a template for finger 0. Without it the
                // template exports could not return 1 in the "found" outcome.
                s.records.templates[{2, 0}] = {1, sim::makeTemplate(2, 0, 300)};
                return 0;
            });
            // The fault is arranged last, so that connecting, reading the width and filling the
            // table still work and only the export meets it.
            o.arrange(t);
            const int result = e.call(t.h, o.pin2);
            // Allocations are restored before the result is checked, so that the message and the
            // next connection can get memory.
            tarkoem::failAllocationsAfter(-1);
            EXPECT_EQ(result, o.result) << e.name << ", " << o.name;
        }
    for (const Export& e : exports)
        EXPECT_EQ(e.call(nullptr, 100002), -1) << e.name;
}

// ----------------------------------------------------------------- writes

TEST(UserWrites, NumberZeroTakesThePin2OrTheUserHoldingIt) {
    // Follows how a write with number 0 picks its number: the user already holding the PIN2, else
    // the PIN2 itself if it is a free 16-bit number, else the first free number.
    Connected t(numericProfile(9));
    ASSERT_TRUE(t.h);
    ASSERT_EQ(9, pinWidth(t.h));
    putUsers(*t.sim, sim::makeUsers(3));
    const int zones[3] = {1, 2, 0};
    const unsigned char card[5] = {1, 2, 3, 4, 5};
    // Name, password and group are longer or larger than their fields on purpose, to show that
    // each is cut and does not spill into the next one.
    EXPECT_EQ(1, Q_SetUserInfo(t.h, 0, "Ana Maria Lopez", 3, 0, "123456", card, 300, 0x12, zones));
    const sim::Bytes r = simUser(*t.sim, 300);
    ASSERT_EQ(28u, r.size()) << "user 300 created";
    EXPECT_EQ(15, r[2]) << "privilege 3, disabled";
    EXPECT_EQ("12345", std::string(r.begin() + 3, r.begin() + 8));
    EXPECT_EQ("Ana Mari", std::string(r.begin() + 8, r.begin() + 16));
    EXPECT_EQ(sim::Bytes({1, 2, 3, 4, 5}), sim::Bytes(r.begin() + 16, r.begin() + 21));
    // Group 0x12 keeps its low four bits, 2, and the marker 0x80 is added because zones were
    // given: 0x82.
    EXPECT_EQ(0x82, r[21]) << "group's low 4 bits and the zone marker";
    EXPECT_EQ(0x81, r[22]);
    EXPECT_EQ(300u, sim::le32(r.data() + 24));

    // The user holding a PIN2 keeps its number; a PIN2 of 0 keeps the user's.
    EXPECT_EQ(1, Q_SetUserInfo(t.h, 0, "Dos", 0, 1, nullptr, nullptr, 2, 1, nullptr));
    EXPECT_EQ(4u, simUsers(*t.sim).size());
    EXPECT_EQ("Dos", std::string(reinterpret_cast<const char*>(simUser(*t.sim, 2).data() + 8)));
    EXPECT_EQ(1, Q_SetUserInfo(t.h, 300, "Ana", 0, 1, nullptr, nullptr, 0, 1, nullptr));
    EXPECT_EQ(300u, sim::le32(simUser(*t.sim, 300).data() + 24));

    // A PIN2 that cannot be a number, or is one already taken, gives the
    // first free number.
    EXPECT_EQ(1, Q_SetUserInfo(t.h, 0, "Nuevo", 0, 1, nullptr, nullptr, 70000, 1, nullptr));
    ASSERT_EQ(28u, simUser(*t.sim, 4).size());
    EXPECT_EQ(70000u, sim::le32(simUser(*t.sim, 4).data() + 24));
    putUsers(*t.sim, sim::makeUsers(3, 10)); // numbers 1-3 hold PIN2 11-13
    // The simulator's table was just replaced behind the connection's back. Without this read the
    // number would be chosen from the old copy.
    ASSERT_EQ(1, Q_ReadUserInfo(t.h));
    EXPECT_EQ(1, Q_SetUserInfo(t.h, 0, "Nuevo", 0, 1, nullptr, nullptr, 2, 1, nullptr));
    EXPECT_EQ(4u, simUsers(*t.sim).size()) << "PIN2 2 is user 2's number: number 4 is taken";
    EXPECT_EQ(2u, sim::le32(simUser(*t.sim, 4).data() + 24));
}

// After a successful write the connection changes its own copy of the table and the index, so
// later lookups need no read. A refused write must change neither.
TEST(UserWrites, TheCacheFollowsWritesAndAnswersWithoutAsking) {
    Connected t(numericProfile(9));
    ASSERT_TRUE(t.h);
    ASSERT_EQ(9, pinWidth(t.h));
    auto users = sim::makeUsers(2, 100000);
    users[0].number = 100; // PIN2 100001 is not a free number: the first free one is taken
    putUsers(*t.sim, users);
    EXPECT_EQ(1, Q_SetUserInfo(t.h, 0, "Tres", 0, 1, nullptr, nullptr, 100003, 1, nullptr));
    EXPECT_EQ(28u, simUser(*t.sim, 1).size()) << "number 1 was free";
    // Set after the first write, which had to read the table to choose a number. From here on, a
    // further command 9 would mean the copy was not kept in step.
    const std::size_t mark = t.sim->mark();
    EXPECT_EQ(1, Q_QueryUserByPIN2(t.h, 100003));
    EXPECT_EQ(100003, Q_GetUserPIN2(t.h, 1));
    // An overwrite that changes the PIN2 moves the user in the index.
    EXPECT_EQ(1, Q_SetUserInfo(t.h, 1, "Tres", 0, 1, nullptr, nullptr, 100009, 1, nullptr));
    EXPECT_EQ(0, Q_QueryUserByPIN2(t.h, 100003));
    EXPECT_EQ(1, Q_QueryUserByPIN2(t.h, 100009));
    EXPECT_EQ(0, t.sim->count(9, mark)) << "no read of the table";
    // Two users were read and one was added, so 3 times 28 is 84 bytes. The later overwrite reuses
    // its record instead of adding a fourth.
    EXPECT_EQ(3 * 28, t.connection().userLength) << "appended once, then overwritten";

    // Numbers that do not fit 16 bits go nowhere.
    const std::size_t before = t.sim->mark();
    // 65535 itself is refused although it fits 16 bits. The check comes before anything is sent,
    // as the count below shows.
    EXPECT_EQ(-10, Q_SetUserInfo(t.h, 65535, "X", 0, 1, nullptr, nullptr, 1, 1, nullptr));
    EXPECT_EQ(-10, Q_SetUserInfo(t.h, -1, "X", 0, 1, nullptr, nullptr, 1, 1, nullptr));
    EXPECT_EQ(0, t.sim->count(sim::LogEntry::Request, before));

    // A refused write leaves the table as it was.
    t.sim->addFault({sim::FaultKind::ReplyCode, 0, 0, 8, 2001});
    EXPECT_EQ(-2, Q_SetUserInfo(t.h, 0, "Cuatro", 0, 1, nullptr, nullptr, 100004, 1, nullptr));
    // The user must not be found, or the copy would have been changed before the terminal accepted
    // the record.
    EXPECT_EQ(0, Q_QueryUserByPIN2(t.h, 100004));
}

// With 16-byte records the copy is not updated in place after a write. It is thrown away, and the
// next request for a user reads the table again.
TEST(UserWrites, OldFirmwareSendsSeventeenBytesAndDropsTheCache) {
    Connected t(sim::Profile::plain());
    ASSERT_TRUE(t.h);
    putUsers(*t.sim, sim::makeUsers(2));
    ASSERT_EQ(1, Q_ReadUserInfo(t.h));
    EXPECT_EQ(1, Q_SetUserInfo(t.h, 5, "Cinco", 1, 1, "4321", nullptr, 0, 1, nullptr));
    // The 17 bytes are the number in 2, the name in 8, the password in 5, then privilege and
    // group. Privilege 1 goes out as 2 because bit 0 is kept for "disabled".
    EXPECT_EQ(sim::Bytes({5, 0, 'C', 'i', 'n', 'c', 'o', 0, 0, 0, '4', '3', '2', '1', 0, 2, 1}), lastRequest(*t.sim, 8));
    EXPECT_EQ(nullptr, t.connection().users.data()) << "the cache is dropped";
    UserOut u;
    // The new read starts at the first record, so the third call reaches user 5, stored after
    // users 1 and 2. Together with the explicit read that makes two of command 9.
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(1, getUser(t.h, u));
    EXPECT_EQ(5, u.number);
    EXPECT_STREQ("Cinco", u.name);
    EXPECT_EQ(2, t.sim->count(9));
}

// A text ID cannot serve as a number, so a new user gets the first gap, while a known ID keeps its
// number and has its record overwritten.
TEST(UserWrites, TextIdUsersTakeTheFirstFreeNumber) {
    Connected t(sim::Profile::textId());
    ASSERT_TRUE(t.h);
    auto users = sim::makeUsers(4);
    users.erase(users.begin() + 2); // numbers 1, 2, 4
    putUsers(*t.sim, users);
    const int zones[4] = {1, 5, 6, 0};
    const int card = 99;
    EXPECT_EQ(1, VKR_Q_SetUserInfo(t.h, "E-100", "Nombre muy largo de mas de veinticuatro", 2, 1, "secreto!x", &card, 7,
                                   zones));
    // Number 3 is the gap left between 2 and 4. The name is cut to 24 bytes and the password to 8,
    // each filling its field with no terminating zero.
    const sim::Bytes r = simUser(*t.sim, 3);
    ASSERT_EQ(72u, r.size());
    EXPECT_EQ(6, r[2]);
    EXPECT_EQ("secreto!", std::string(r.begin() + 3, r.begin() + 11));
    EXPECT_EQ("Nombre muy largo de mas ", std::string(r.begin() + 11, r.begin() + 35));
    EXPECT_EQ(99u, sim::le32(r.data() + 35));
    EXPECT_EQ(7, r[39]);
    // zones[2], which is 6, is stored as a 16-bit value at byte 44.
    EXPECT_EQ(6, sim::le16(r.data() + 44));
    EXPECT_EQ("E-100", std::string(reinterpret_cast<const char*>(r.data() + 48)));
    // Numbers 1 to 4 are now taken, the 3 by the write above, so this user gets 5 without another
    // read.
    EXPECT_EQ(1, VKR_Q_SetUserInfo(t.h, "E-101", "B", 0, 1, nullptr, nullptr, 1, nullptr));
    EXPECT_EQ(72u, simUser(*t.sim, 5).size());
    EXPECT_EQ(1, VKR_Q_SetUserInfo(t.h, "E-100", "Otro", 0, 1, nullptr, nullptr, 1, nullptr)) << "the same ID";
    EXPECT_EQ(5u, simUsers(*t.sim).size());
    int number = 0;
    char name[Q_VKR_USER_NAME_SIZE];
    EXPECT_EQ(1, VKR_Q_QueryUserInfo(t.h, "E-100", name, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                     &number));
    EXPECT_EQ(3, number);
    EXPECT_STREQ("Otro", name);
    // "E-1" is the beginning of "E-100" and "E-101". The ID has to match as a whole, so nobody is
    // found.
    EXPECT_EQ(0, VKR_Q_QueryUserInfo(t.h, "E-1", name, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                     &number));
    EXPECT_EQ(1, t.sim->count(9));

    // With an empty table the numbers count up from the last one given.
    Connected empty(sim::Profile::textId());
    ASSERT_TRUE(empty.h);
    EXPECT_EQ(1, VKR_Q_SetUserInfo(empty.h, "A", "A", 0, 1, nullptr, nullptr, 1, nullptr));
    EXPECT_EQ(72u, simUser(*empty.sim, 1).size());
}

// In a batch the writes and deletes go into buffers, and lookups must also see users that exist
// only there. Otherwise a second write for the same PIN2 would use up another number.
TEST(UserWrites, BatchModeStagesInsteadOfSending) {
    Connected t(numericProfile(9));
    ASSERT_TRUE(t.h);
    ASSERT_EQ(9, pinWidth(t.h));
    putUsers(*t.sim, sim::makeUsers(2, 100000));
    DeviceConnection& c = t.connection();
    beginBatch(c);
    const std::size_t mark = t.sim->mark();
    EXPECT_EQ(1, Q_SetUserInfo(t.h, 0, "Nueva", 0, 1, nullptr, nullptr, 100077, 1, nullptr));
    EXPECT_EQ(1, Q_SetUserInfo(t.h, 0, "Nueva 2", 0, 1, nullptr, nullptr, 100077, 1, nullptr)) << "found in the copy";
    EXPECT_EQ(1, Q_DelUser(t.h, 100077)) << "found in the batch copy";
    EXPECT_EQ(1, Q_DelUser(t.h, 100001));
    EXPECT_EQ(0, Q_DelUser(t.h, 100099)) << "no such user";
    // Neither a user write (8) nor a delete (18) may reach the terminal while the batch is open.
    EXPECT_EQ(0, t.sim->count(8, mark) + t.sim->count(18, mark));
    // Each entry is one leading byte, 2 for a write and 0 for a delete, followed by 28 record
    // bytes. The four start at 0, 29, 58 and 87, and the number follows at the next byte. The
    // failed delete adds none.
    ASSERT_EQ(4u * 29, c.stagedUserRecords.length);
    const uint8_t* staged = c.stagedUserRecords.data();
    EXPECT_EQ(2, staged[0]);
    EXPECT_EQ(3, staged[1]) << "the first free number";
    EXPECT_EQ(2, staged[29]);
    EXPECT_EQ(3, staged[30]) << "the same user again";
    EXPECT_EQ(0, staged[58]);
    EXPECT_EQ(3, staged[59]);
    EXPECT_EQ(0, staged[87]);
    EXPECT_EQ(1, staged[88]);
    // The staging buffer logs both writes, but the batch copy holds one record per user, so the
    // second write replaced the first.
    EXPECT_EQ(28u, c.batchUsers.length) << "the new user once";
    // Skips the four bytes in front of the first record, then the 8 bytes before its name field.
    EXPECT_EQ("Nueva 2", std::string(reinterpret_cast<const char*>(c.batchUsers.data() + 4 + 8), 7));
    // Each of the two successful deletes adds one 8-byte template record. The user writes add
    // none.
    ASSERT_EQ(16u, c.stagedTemplateRecords.length);
    EXPECT_EQ(sim::Bytes({0, 3, 0, 255, 0xFF, 0xFF, 0xFF, 0xFF}),
              sim::Bytes(c.stagedTemplateRecords.data(), c.stagedTemplateRecords.data() + 8));
}

// When the buffer has no room, a call must fail as a whole, leaving the batch copy and the
// template buffer as they were, so that the three never disagree.
TEST(UserWrites, FullStagingStagesNothing) {
    Connected t(numericProfile(9));
    ASSERT_TRUE(t.h);
    ASSERT_EQ(9, pinWidth(t.h));
    putUsers(*t.sim, sim::makeUsers(2, 100000));
    DeviceConnection& c = t.connection();
    beginBatch(c, 40);
    EXPECT_EQ(1, Q_SetUserInfo(t.h, 0, "Uno", 0, 1, nullptr, nullptr, 100050, 1, nullptr));
    // The first record used 29 of the 40 bytes and a second would need 58.
    EXPECT_EQ(-4, Q_SetUserInfo(t.h, 0, "Dos", 0, 1, nullptr, nullptr, 100051, 1, nullptr));
    EXPECT_EQ(-4, Q_DelUser(t.h, 100001));
    EXPECT_EQ(29u, c.stagedUserRecords.length);
    EXPECT_EQ(28u, c.batchUsers.length);
    EXPECT_EQ(0u, c.stagedTemplateRecords.length) << "a delete without room stages no template record";
}

// ---------------------------------------------------------------- lookups

TEST(UserLookups, AnUnknownPin2IsNoSuchUser) {
    Connected t(numericProfile(9));
    ASSERT_TRUE(t.h);
    ASSERT_EQ(9, pinWidth(t.h));
    putUsers(*t.sim, sim::makeUsers(3, 100000));
    // Set after the width query, whose own request would otherwise be counted. The first call
    // reads the table and the other five are answered from it.
    const std::size_t mark = t.sim->mark();
    struct Case {
        const char* name;
        std::function<int()> call;
    } cases[] = {
        {"delete", [&] { return Q_DelUser(t.h, 2); }},
        {"group", [&] { return Q_SetUserGroup(t.h, 2, 1); }},
        {"zones", [&] { return Q_SetUserTZs(t.h, 2, nullptr); }},
        {"user data", [&] { return Q_SetUData(t.h, 0, 2, 1); }},
        {"extended", [&] { return Q_DeleteUserInfoEx(t.h, 0, 2); }},
        {"verify", [&] { return Q_StartVerify(t.h, 2, 0); }},
    };
    for (const Case& c : cases)
        EXPECT_EQ(0, c.call()) << c.name;
    EXPECT_EQ(1, t.sim->count(sim::LogEntry::Request, mark)) << "only the table read";

    t.sim->addFault({sim::FaultKind::ReplyCode, 0, 0, 18, 2001});
    // Here the user is in the local table, and the 0 comes from the terminal's refusal. The
    // request carries number 2, not the PIN2.
    EXPECT_EQ(0, Q_DelUser(t.h, 100002)) << "2001 from the terminal";
    EXPECT_EQ(sim::Bytes({2, 0}), lastRequest(*t.sim, 18));
}

// At width 5 the value is sent as the number without a lookup, so an unknown user is discovered by
// the terminal and not by the table.
TEST(UserLookups, ShortNumbersAreTheValueItself) {
    Connected t(numericProfile(5));
    ASSERT_TRUE(t.h);
    ASSERT_EQ(5, pinWidth(t.h));
    EXPECT_EQ(0, Q_DelUser(t.h, 7)) << "4991 from the terminal";
    EXPECT_EQ(sim::Bytes({7, 0}), lastRequest(*t.sim, 18));
    EXPECT_EQ(0, t.sim->count(9)) << "no table needed";
    putUsers(*t.sim, sim::makeUsers(3));
    EXPECT_EQ(1, Q_DelUser(t.h, 3));
    EXPECT_EQ(2u, simUsers(*t.sim).size());
    EXPECT_EQ(0, Q_DelUser(t.h, 70000)) << "beyond 16 bits: looked up, and not there";
}

// The wish to read again is shared between connections: starting an enrolment on b makes a
// distrust its copy, and closing b ends that.
TEST(UserLookups, AnEnrolmentOnAnotherConnectionForcesRereadsUntilItCloses) {
    sim::Options o = optionsFor(numericProfile(9));
    // Built by hand because two connections have to share one terminal. Both handles are therefore
    // closed explicitly at the end.
    sim::Terminal terminal(o);
    putUsers(terminal, sim::makeUsers(3, 100000));
    void* a = Q_Connect_NET(terminal.address().c_str(), terminal.port(), 0, 0, 0);
    void* b = Q_Connect_NET(terminal.address().c_str(), terminal.port(), 0, 0, 0);
    ASSERT_TRUE(a && b);
    // Each connection keeps its own width, so both have to ask.
    ASSERT_EQ(9, pinWidth(a));
    ASSERT_EQ(9, pinWidth(b));
    ASSERT_EQ(1, Q_ReadUserInfo(a));
    EXPECT_EQ(1, Q_StartEnroll(b, 100004, 3));
    // 100004 is 0x186A4, sent low byte first in four bytes, followed by finger 3.
    EXPECT_EQ(sim::Bytes({0xA4, 0x86, 1, 0, 3}), lastRequest(terminal, 61));
    // The terminal enrols user 4 on its own.
    auto users = sim::makeUsers(4, 100000);
    putUsers(terminal, users);
    std::size_t mark = terminal.mark();
    // Connection a read its table before user 4 existed, so this delete can succeed only after a
    // new read.
    EXPECT_EQ(1, Q_DelUser(a, 100004)) << "found after a re-read";
    EXPECT_EQ(1, Q_DelUser(a, 100003));
    EXPECT_EQ(2, terminal.count(9, mark)) << "every lookup reads again";
    EXPECT_EQ(1, Q_Close(b));
    // A fresh mark separates this delete from the two that read again. With b closed, the copy
    // held by a is enough.
    mark = terminal.mark();
    EXPECT_EQ(1, Q_DelUser(a, 100002));
    EXPECT_EQ(0, terminal.count(9, mark));
    EXPECT_EQ(1, Q_Close(a));
}

// ------------------------------------------------------- what hangs on users

TEST(UserAttachments, GroupsZonesAndExtendedInformation) {
    Connected t(numericProfile(9));
    ASSERT_TRUE(t.h);
    ASSERT_EQ(9, pinWidth(t.h));
    putUsers(*t.sim, sim::makeUsers(3, 100000));
    EXPECT_EQ(1, Q_SetUserGroup(t.h, 100002, 6));
    // The PIN2 is turned into user number 2, sent in four bytes with the group after it.
    EXPECT_EQ(sim::Bytes({2, 0, 0, 0, 6}), lastRequest(*t.sim, 22));
    int group = 0;
    EXPECT_EQ(1, Q_GetUserGroup(t.h, 100002, &group));
    EXPECT_EQ(6, group);

    const int zones[3] = {4, 9, 0};
    EXPECT_EQ(1, Q_SetUserTZs(t.h, 100003, zones));
    // The number, then the count of zones in use, 2, then three places of four bytes each: 4, 9
    // and the unused 0. That makes 20 bytes.
    EXPECT_EQ(sim::Bytes({3, 0, 0, 0, 2, 0, 0, 0, 4, 0, 0, 0, 9, 0, 0, 0, 0, 0, 0, 0}), lastRequest(*t.sim, 24));
    // The first element is also an input: -1 asks for the other arrangement, in which it stays -1
    // and zone 4 is found in the third place.
    int back[3] = {-1, 7, 7}, own = -1;
    EXPECT_EQ(1, Q_GetUserTZs(t.h, 100003, back, &own));
    EXPECT_EQ(1, own);
    EXPECT_EQ(-1, back[0]) << "asked with -1: the first zone moves to the third place";
    EXPECT_EQ(9, back[1]);
    EXPECT_EQ(4, back[2]);
    int plain[3] = {0, 7, 7};
    EXPECT_EQ(1, Q_GetUserTZs(t.h, 100003, plain, &own));
    EXPECT_EQ(4, plain[0]);
    EXPECT_EQ(0, plain[2]);
    // The reply announces two zones but carries the bytes of one. The length must be checked
    // before the outs are filled, so cut keeps its 5.
    t.sim->setHandler(23, [](sim::Context&) { return sim::Reply{2000, {2, 0, 0, 0, 4, 0, 0, 0}}; });
    int cut[3] = {5, 5, 5};
    EXPECT_EQ(-2, Q_GetUserTZs(t.h, 100003, cut, &own)) << "two zones announced, one sent";
    EXPECT_EQ(5, cut[0]);

    EXPECT_EQ(1, Q_SetUserInfoEx(t.h, 0, 100001, 0x5A));
    sim::Bytes ex(24, 0);
    // The request holds the user number 1, found from PIN2 100001, and the value at byte 2. The
    // rest of the 24 bytes is zero.
    ex[0] = 1;
    ex[2] = 0x5A;
    EXPECT_EQ(ex, lastRequest(*t.sim, 79));
    int value = 0;
    EXPECT_EQ(1, Q_GetUserInfoEx(t.h, 1, 0, &value));
    EXPECT_EQ(0x5A, value);
    EXPECT_EQ(1, Q_DeleteUserInfoEx(t.h, 1, 0));
    EXPECT_EQ(0, Q_DeleteUserInfoEx(t.h, 1, 0)) << "4991";
    EXPECT_EQ(-10, Q_GetUserInfoEx(t.h, 70000, 0, &value));
}

// A numeric PIN2 is compared as text with the stored IDs, so 5002 finds "5002". The PIN width is
// never asked for here, so finding a user by ID does not depend on it.
TEST(UserAttachments, TftTerminalsFindUsersByIdText) {
    Connected t(sim::Profile::textId());
    ASSERT_TRUE(t.h);
    putUsers(*t.sim, sim::makeUsers(3, 5000)); // IDs "5001".."5003"
    EXPECT_EQ(1, Q_SetUserGroup(t.h, 5002, 9));
    EXPECT_EQ(sim::Bytes({2, 0, 0, 0, 9}), lastRequest(*t.sim, 22));
    int group = 0;
    EXPECT_EQ(1, Q_VKR_GetUserGroup(t.h, "5002", &group));
    EXPECT_EQ(9, group);
    EXPECT_EQ(0, Q_VKR_SetUserGroup(t.h, "nobody", 1));
    EXPECT_EQ(1, Q_SetUserInfoEx(t.h, 0, 5003, 1)) << "the PIN2's ID when the number is 0";
    EXPECT_EQ(3, lastRequest(*t.sim, 79)[0]);
    EXPECT_EQ(1, Q_SetVkrUData(t.h, "5001", 12));
    EXPECT_EQ(sim::Bytes({1, 0, 12, 0}), lastRequest(*t.sim, 73));
    EXPECT_EQ(1, Q_DelVkrUData(t.h, "5001", 12));
    EXPECT_EQ(0, Q_DelVkrUData(t.h, "5001", 12)) << "2001";
    EXPECT_EQ(0, Q_SetVkrUData(t.h, "5009", 1));

    Connected bw(sim::Profile::blackAndWhite());
    ASSERT_TRUE(bw.h);
    EXPECT_EQ(-100, Q_VKR_GetUserGroup(bw.h, "1", &group));
    EXPECT_EQ(-100, Q_VKR_SetUserGroup(bw.h, "1", 1));
}

// Checks the cut on the way out and the limit on the way back for both message sizes. The content
// is longer than either of them.
TEST(UserAttachments, MessagesInBothSizes) {
    for (bool tft : {true, false}) {
        SCOPED_TRACE(tft ? "TFT" : "black and white");
        Connected t(tft ? sim::Profile::tft() : sim::Profile::blackAndWhite());
        ASSERT_TRUE(t.h);
        const std::string content(400, 'm');
        EXPECT_EQ(1, Q_SetSMS(t.h, 12, 2, 60, 2024, 3, 15, 8, 30, 0, content.c_str()));
        // Both records have 12 bytes besides the text: 12 + 320 is 332 and 12 + 60 is 72.
        EXPECT_EQ(tft ? 332u : 72u, t.sim->withState([](sim::TerminalState& s) { return s.records.sms[12].size(); }));
        int tag = 0, valid = 0, y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
        char text[Q_SMS_CONTENT_SIZE + 8];
        // The filling shows how far the SDK writes. The byte just past the documented buffer size
        // must still be '#'.
        std::memset(text, '#', sizeof text);
        EXPECT_EQ(1, Q_GetSMS(t.h, 12, &tag, &valid, &y, &mo, &d, &h, &mi, &s, text));
        EXPECT_EQ(2, tag);
        EXPECT_EQ(60, valid);
        EXPECT_EQ(2024, y);
        EXPECT_EQ(15, d);
        EXPECT_EQ(30, mi);
        EXPECT_EQ(std::string(tft ? 320 : 60, 'm'), std::string(text));
        EXPECT_EQ('#', text[tft ? Q_SMS_CONTENT_SIZE : Q_SMS_CONTENT_SIZE_BW]);
        EXPECT_EQ(1, Q_DeleteSMS(t.h, 12));
        EXPECT_EQ(0, Q_DeleteSMS(t.h, 12));
        // A missing message gives -2 when read but 0 when deleted.
        EXPECT_EQ(-2, Q_GetSMS(t.h, 12, &tag, &valid, &y, &mo, &d, &h, &mi, &s, text));
        EXPECT_EQ(4, Q_SetSMS(t.h, 70000, 2, 60, 2024, 3, 15, 8, 30, 0, "x"));
    }
}

// Every result of a text-ID work code read, by the reply the terminal gives:
// the name is handed out only when the reply holds its whole field.
TEST(UserAttachments, EveryResultOfATextWorkCodeRead) {
    struct Case {
        const char* name;
        int replyCode;
        std::size_t replyBytes; // record bytes, name "Comida" at byte 11
        int code;
        bool nullName;
        int result;
    };
    // The name field starts at byte 11 and is 24 bytes long, so 35 bytes are the least that count.
    // At 34 the reply is refused, although the six letters of "Comida" are all in it.
    const Case cases[] = {
        {"the terminal's 40 bytes", 2000, 40, 77, false, 1},
        {"the record alone", 2000, 35, 77, false, 1},
        {"the name's field cut", 2000, 34, 77, false, -2},
        {"no name at all", 2000, 11, 77, false, -2},
        {"no such code", 2001, 0, 77, false, -2},
        {"ten digits", 2000, 40, 1234567890, false, 4},
        {"null name", 2000, 40, 77, true, 4},
    };
    for (const Case& c : cases) {
        Connected t(sim::Profile::tft());
        ASSERT_TRUE(t.h);
        t.sim->setHandler(83, [c](sim::Context&) {
            sim::Bytes reply(c.replyBytes, 0);
            const std::string name = "Comida";
            // Without this check the copy would run past the end of the 11-byte reply.
            if (reply.size() >= 11 + name.size())
                std::copy(name.begin(), name.end(), reply.begin() + 11);
            return sim::Reply{static_cast<uint16_t>(c.replyCode), reply};
        });
        char name[Q_WORKCODE_NAME_SIZE] = "untouched";
        EXPECT_EQ(Q_VKR_GetWorkCode(t.h, c.code, c.nullName ? nullptr : name), c.result) << c.name;
        // On any result other than 1 the caller's buffer has to stay as it was.
        EXPECT_STREQ(name, c.result == 1 ? "Comida" : "untouched") << c.name;
    }
    char name[Q_WORKCODE_NAME_SIZE];
    EXPECT_EQ(Q_VKR_GetWorkCode(nullptr, 77, name), -1);
}

TEST(UserAttachments, WorkCodesAndClears) {
    Connected t(sim::Profile::tft());
    ASSERT_TRUE(t.h);
    EXPECT_EQ(1, Q_SetWorkCode(t.h, 3, 123456));
    int code = 0;
    EXPECT_EQ(1, Q_GetWorkCode(t.h, 3, &code));
    EXPECT_EQ(123456, code);
    EXPECT_EQ(-2, Q_GetWorkCode(t.h, 4, &code));
    EXPECT_EQ(1, Q_DeleteWorkCode(t.h, 3));
    EXPECT_EQ(0, Q_DeleteWorkCode(t.h, 3));

    EXPECT_EQ(1, Q_VKR_SetWorkCode(t.h, 77, "Comida con cliente del norte"));
    char name[Q_WORKCODE_NAME_SIZE + 4];
    std::memset(name, '#', sizeof name);
    EXPECT_EQ(1, Q_VKR_GetWorkCode(t.h, 77, name));
    EXPECT_STREQ("Comida con cliente del n", name);
    // The code travels as text: one zero byte, then nine bytes for the digits. A code of ten
    // digits does not fit, and the write below refuses it with 4.
    EXPECT_EQ(sim::Bytes({0, '7', '7', 0, 0, 0, 0, 0, 0, 0}), lastRequest(*t.sim, 83));
    EXPECT_EQ(4, Q_VKR_SetWorkCode(t.h, 1234567890, "x")) << "ten digits";
    EXPECT_EQ(1, Q_VKR_DeleteWorkCode(t.h, 77));
    EXPECT_EQ(0, Q_VKR_DeleteWorkCode(t.h, 77)) << "2001";
    // This delete takes only 2001 for "no such code". The same 4991 that means a missing entry in
    // other deletes is a failure here.
    t.sim->addFault({sim::FaultKind::ReplyCode, 0, 0, 84, 4991});
    EXPECT_EQ(-2, Q_VKR_DeleteWorkCode(t.h, 77)) << "only 2001 means none";
    t.sim->clearFaults();

    EXPECT_EQ(1, Q_ClearSMS(t.h));
    EXPECT_EQ(1, Q_ClearUData(t.h));
    EXPECT_EQ(1, Q_ClearWorkCode(t.h));
    EXPECT_EQ(1, Q_VKR_ClearWorkCode(t.h));
    // The simulator notes one value for each clear, in the order of the four calls. The extra
    // parentheses keep the commas inside the braces from splitting the macro's arguments.
    EXPECT_EQ((std::vector<uint8_t>{6, 7, 9, 17}), t.sim->withState([](sim::TerminalState& s) { return s.records.clears; }));
}

// ------------------------------------------------------------- enrolment

TEST(Enrolment, RequestsByTerminalKindAndResults) {
    Connected bw(numericProfile(5));
    ASSERT_TRUE(bw.h);
    ASSERT_EQ(5, pinWidth(bw.h));
    EXPECT_EQ(1, Q_StartEnroll(bw.h, 300, 6));
    // 300 is 0x012C, so the bytes are 0x2C and 1, then finger 6. The Ex call appends its last
    // argument as one more byte.
    EXPECT_EQ(sim::Bytes({0x2C, 1, 6}), lastRequest(*bw.sim, 61));
    EXPECT_EQ(1, Q_StartEnrollEx(bw.h, "300", 6, 1));
    EXPECT_EQ(sim::Bytes({0x2C, 1, 6, 1}), lastRequest(*bw.sim, 61));
    EXPECT_EQ(-10, Q_StartEnroll(bw.h, 65535, 0));
    EXPECT_EQ(4, Q_StartEnrollEx(bw.h, "3a", 0, 0));
    // The mark belongs to no handle, so this has to be checked before the wide connection below
    // starts its enrolment and sets it.
    EXPECT_FALSE(tarkoem::UserReReadWanted()) << "short numbers mark nothing";

    Connected tft(sim::Profile::tft());
    ASSERT_TRUE(tft.h);
    EXPECT_EQ(1, Q_StartEnrollEx(tft.h, "EMP-9", 2, 1));
    // The ID fills a 24-byte field padded with zeros, followed by the finger at byte 24 and the
    // extra argument at 25.
    sim::Bytes expected(26, 0);
    std::memcpy(expected.data(), "EMP-9", 5);
    expected[24] = 2;
    expected[25] = 1;
    EXPECT_EQ(expected, lastRequest(*tft.sim, 61));

    Connected wide(numericProfile(9));
    ASSERT_TRUE(wide.h);
    ASSERT_EQ(9, pinWidth(wide.h));
    EXPECT_EQ(1, Q_StartEnrollEx(wide.h, "100000", 1, 0));
    // 100000 is 0x186A0 and needs four bytes, where the short form has two.
    EXPECT_EQ(sim::Bytes({0xA0, 0x86, 1, 0, 1, 0}), lastRequest(*wide.sim, 61));
    EXPECT_TRUE(tarkoem::UserReReadWanted());

    // Results: refused → -4; another reply → its link status 2.
    bw.sim->addFault({sim::FaultKind::ReplyCode, 0, 0, 61, 65535});
    EXPECT_EQ(-4, Q_StartEnroll(bw.h, 1, 0));
    bw.sim->clearFaults();
    bw.sim->addFault({sim::FaultKind::ReplyCode, 0, 0, 60, 2001});
    EXPECT_EQ(2, Q_StartIdentify(bw.h));
    bw.sim->clearFaults();
    // At width 5 the 12 is sent directly as the user number, with no table read first.
    EXPECT_EQ(1, Q_StartVerify(bw.h, 12, 3));
    EXPECT_EQ(sim::Bytes({12, 0, 3}), lastRequest(*bw.sim, 60));
    EXPECT_EQ(1, Q_CancelOperation(bw.h));
    bw.sim->withState([](sim::TerminalState& s) { return s.records.stateCount = 7; });
    int state = 0;
    EXPECT_EQ(1, Q_QueryState(bw.h, &state));
    EXPECT_EQ(7, state);
    bw.sim->addFault({sim::FaultKind::ReplyCode, 0, 0, 64, 2001});
    EXPECT_EQ(-2, Q_QueryState(bw.h, &state));
}

} // namespace
