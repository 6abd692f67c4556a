// Fingerprint templates, faces and cards against simulated terminals: writes
// as the terminal receives them, the result mapping, batch staging, reads of
// one template, the bulk reads and the lookups answered from them, the
// match test, deletes, faces and cards.

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include "RecordBytes.h"
#include "SdkFixture.h"
#include "TemplateCodec.h"
#include "TemplateContainer.h"
#include "TemplateFixtures.h"
#include "UserTable.h"

using namespace sdk_test;
namespace fx = velora::fixtures;

namespace {

using tarkoem::DeviceConnection;

sim::Profile numericProfile() { return sim::Profile::blackAndWhite(); } // algorithm 9, not TFT

// A TFT terminal of algorithm 10 with text-ID users 1..3 (IDs "1".."3").
sim::Profile textIdProfile() { return sim::Profile::textId(); }


// Writes straight into the simulated terminal's records, so no request is logged and an arranged
// fault cannot interfere. The key is user and finger together, and a second call with the same
// pair replaces the template and its flag.
void putTemplate(sim::Terminal& t, uint16_t user, uint8_t finger, Bytes data, uint8_t flag = 1) {
    t.withState([&](sim::TerminalState& s) {
        s.records.templates[{user, finger}] = {flag, std::move(data)};
        return 0;
    });
}

// Returns a copy taken inside withState, so a test can go on examining it after the terminal's
// state has changed. An absent pair gives nullopt, which is how the delete tests recognise a
// removed template.
std::optional<sim::StoredTemplate> stored(sim::Terminal& t, uint16_t user, uint8_t finger) {
    return t.withState([&](sim::TerminalState& s) -> std::optional<sim::StoredTemplate> {
        const auto it = s.records.templates.find({user, finger});
        if (it == s.records.templates.end())
            return std::nullopt;
        return it->second;
    });
}

// Users 1..3 with fingers 0 and 1, templates of 100 + 10 x user + finger
// bytes, flag = finger + 1.
void putTemplates(sim::Terminal& t) {
    // The arguments given to makeTemplate are enough to rebuild the same bytes later, and the
    // lookup tests compare against such a rebuilt template. User 2, finger 1 gets 121 bytes and
    // flag 2.
    for (uint16_t user = 1; user <= 3; ++user)
        for (uint8_t finger = 0; finger < 2; ++finger)
            putTemplate(t, user, finger, sim::makeTemplate(user, finger, 100u + 10u * user + finger),
                        static_cast<uint8_t>(finger + 1));
}

// Builds a container of a chosen total length by padding a fixture and then correcting the two
// length fields inside it. The length must be at least 29, because byte 28 is written and 24 is
// subtracted.
Bytes scrambledContainer(std::size_t length) {
    Bytes c = fx::FingerContainer(0);
    c.resize(length, 0x3C);
    // The total length goes in with the high byte first, unlike the little-endian fields of the
    // requests. For 3000 (0x0BB8) bytes 8 and 9 become 0x0B and 0xB8.
    c[8] = static_cast<uint8_t>(length >> 8);
    c[9] = static_cast<uint8_t>(length);
    // The shift binds tighter than the OR, so the low nibble takes the top bits of length - 24 and
    // the high nibble stays 3. For 3000 the rest is 2976 (0x0BA0), giving 0x3B and 0xA0. This
    // holds while length - 24 is below 4096.
    c[27] = static_cast<uint8_t>(0x30 | (length - 24) >> 8);
    c[28] = static_cast<uint8_t>(length - 24);
    // Scrambling works in place and comes last, after the length fields have their final values.
    EXPECT_EQ(tarkoem::ScrambleTemplate(c.data(), c.size()), 1);
    return c;
}

// Staging buffers of a batch as the batch start allocates them.
void beginBatch(DeviceConnection& c, bool overwrite = false) {
    // Sets the connection's fields directly, so no batch start call is needed. With the overwrite
    // option on, staged template writes are expected to carry kind 2.
    c.batch = 1;
    c.batchOverwrite = overwrite;
    for (tarkoem::OwnedBlock* b : {&c.stagedUserRecords, &c.stagedTemplateRecords, &c.stagedTemplateData,
                                   &c.batchUsers})
        b->ensureZeroed(1 << 16);
}

// Copies only the bytes staged so far, as given by length, and not the whole 64 KiB allocation.
// The tests can therefore check the exact size of what was staged.
Bytes stagedBytes(const tarkoem::OwnedBlock& b) { return Bytes(b.data(), b.data() + b.length); }

// The starting values -9 and -1 match no result or flag these tests expect, so an output the call
// left alone shows up in a failed comparison.
struct Query {
    int result = -9, length = -1, flag = -1;
    Bytes bytes;
};

// The length goes in as -1 and not as a buffer size, so the buffer itself has to be large enough;
// 70,000 bytes exceeds what a 16-bit length can count. Unless the result is 1 the bytes come back
// empty, and on success they are cut to the reported length, so one comparison covers both size
// and content.
Query queryEx(void* h, const std::string& user, int finger) {
    Query q;
    q.bytes.assign(70000, 0);
    q.result = Q_QueryUserTempEx(h, user.c_str(), finger, &q.flag, q.bytes.data(), &q.length);
    q.bytes.resize(q.result == 1 ? static_cast<std::size_t>(q.length) : 0);
    return q;
}

// ------------------------------------------------------------------- writes

TEST(TemplateWrites, ConvertedAndFittedCopiesGoToTheTerminal) {
    Connected t(numericProfile());
    ASSERT_TRUE(t.h);
    const Bytes big = fx::Compact1200();
    Bytes caller = big;
    ASSERT_EQ(Q_SetUserTmp(t.h, 5, 2, caller.data()), 1);
    EXPECT_EQ(caller, big) << "the caller's template is not changed";
    auto sent = stored(*t.sim, 5, 2);
    ASSERT_TRUE(sent);
    // The 1200-byte fixture does not fit as it stands: this write allows at most 1011 bytes, and
    // the write with a flag further down at most 598. The stored size must also equal the length
    // the template itself declares, so nothing trails it.
    EXPECT_LE(sent->data.size(), 1011u);
    EXPECT_EQ(tarkoem::TemplateLength(sent->data.data(), sent->data.size()), sent->data.size());
    // (The terminal takes a request only when it is 5 bytes plus the length at 3-4.)
    const Bytes request = lastRequest(*t.sim, 10);
    ASSERT_GE(request.size(), 5u);
    // The user number is little-endian in two bytes, followed by the finger: user 5, finger 2 is
    // 5, 0, 2. The length in bytes 3 and 4 must be that of the fitted copy, not of the caller's
    // 1200 bytes.
    EXPECT_EQ(Bytes(request.begin(), request.begin() + 3), (Bytes{5, 0, 2}));
    EXPECT_EQ(tarkoem::GetLe16(request.data() + 3), sent->data.size());

    ASSERT_EQ(Q_SetUserTmpEx(t.h, "6", 1, 4, caller.data()), 1);
    sent = stored(*t.sim, 6, 1);
    ASSERT_TRUE(sent);
    EXPECT_LE(sent->data.size(), 598u);
    EXPECT_EQ(sent->flag, 4);

    // Too short once converted, unreadable, or not a number as a user: nothing goes.
    const std::size_t mark = t.sim->mark();
    Bytes small = fx::Compact40();
    const Bytes unknown(64, 0x11);
    EXPECT_EQ(Q_SetUserTmp(t.h, 5, 3, small.data()), -3);
    EXPECT_EQ(Q_AppendUserTmp(t.h, 5, unknown.data()), -3);
    EXPECT_EQ(VKR_Q_SetUserTmpExt(t.h, 1, "5", 3, small.data()), -3);
    EXPECT_EQ(Q_SetUserTmpEx(t.h, "x6", 1, 1, caller.data()), 4);
    EXPECT_EQ(Q_SetUserTmp(t.h, 5, 3, nullptr), 4);
    EXPECT_EQ(t.sim->count(sim::LogEntry::Request, mark), 0);
}

TEST(TemplateWrites, AlgorithmTenTakesContainersAsTheyAre) {
    Connected t(textIdProfile());
    ASSERT_TRUE(t.h);
    // The rest of the test depends on this version: on algorithm 10 containers are passed through,
    // and the compact layout that the algorithm 9 tests convert is refused with -100.
    ASSERT_EQ(t.connection().fingerprintVersion, 10);
    putUsers(*t.sim, sim::makeUsers(3));
    const Bytes container = scrambledContainer(200);
    Bytes caller = container;

    const std::size_t mark = t.sim->mark();
    EXPECT_EQ(VKR_Q_SetUserTmp(t.h, "2", 3, caller.data()), -100) << "finger 15 alone";
    Bytes compact = fx::Compact1200();
    EXPECT_EQ(VKR_Q_SetUserTmp(t.h, "2", 15, compact.data()), -100) << "a compact-layout template";
    EXPECT_EQ(Q_SetUserTmpEx(t.h, "2", 3, 1, compact.data()), -100);
    Bytes shortOne = scrambledContainer(100);
    EXPECT_EQ(Q_SetUserTmpEx(t.h, "2", 3, 1, shortOne.data()), -3) << "below 128 bytes";
    Bytes huge = scrambledContainer(3000);
    // Overwrites just the high byte of the total length. 3000 is 0x0BB8, so the low byte 0xB8
    // (184) stays and the claimed length becomes 0x80B8, or 32,952, far beyond the bytes really
    // present.
    huge[8] = 0x80; // 32,768 + 184 bytes claimed
    EXPECT_EQ(VKR_Q_SetUserTmp(t.h, "2", 15, huge.data()), -3);
    EXPECT_EQ(t.sim->count(sim::LogEntry::Request, mark), 0);

    ASSERT_EQ(VKR_Q_SetUserTmp(t.h, "2", 15, caller.data()), 1);
    EXPECT_EQ(caller, container);
    auto sent = stored(*t.sim, 2, 15);
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->data, container) << "uploaded unchanged";
    EXPECT_EQ(lastRequest(*t.sim, 10), (Bytes{2, 0, 15, 0, 0})) << "the 5-byte parameters, length 0";

    ASSERT_EQ(Q_SetUserTmpEx(t.h, "3", 4, 7, caller.data()), 1);
    sent = stored(*t.sim, 3, 4);
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->data, container);
    EXPECT_EQ(sent->flag, 7);
    // User 3 in two bytes, finger 4, flag 7, then two zero bytes. The flagged write accepts finger
    // 4 here, whereas the plain write by ID above takes finger 15 alone.
    EXPECT_EQ(lastRequest(*t.sim, 87), (Bytes{3, 0, 4, 7, 0, 0}));
}

TEST(TemplateWrites, FailedExchangesMapByLinkStatus) {
    // Each row arms one fault and gives the result expected from the plain write and from the
    // append. The two differ when no answer comes: -5 for the write, -2 for the append.
    struct Case {
        const char* name;
        std::function<void(Connected&)> arrange;
        int set, append;
    } cases[] = {
        {"another reply (status 2)", [](Connected& t) { t.sim->addFault({sim::FaultKind::ReplyCode, 0, 0, -1, 2001}); },
         0, 0},
        {"refused (status 1)", [](Connected& t) { t.sim->addFault({sim::FaultKind::ReplyCode, 0, 0, -1, 65535}); },
         -4, -4},
        {"no answer (status 4)", [](Connected& t) { t.sim->addFault({sim::FaultKind::DropReply, 0, 0, -1, 0}); },
         -5, -2},
    };
    const Bytes templ = fx::Compact1200();
    for (const Case& c : cases) {
        // A new connection for each row keeps the link status left by one failure out of the next
        // row.
        Connected t(numericProfile());
        ASSERT_TRUE(t.h);
        ASSERT_EQ(Q_SetCommuTimeOut(t.h, 0), 1);
        // The fault names no command (-1), so it is armed only after connecting, or it could
        // strike the connection's own requests. It is not used up by the first call: the write and
        // the append in a row both have to fail.
        c.arrange(t);
        EXPECT_EQ(Q_SetUserTmp(t.h, 5, 2, templ.data()), c.set) << c.name;
        EXPECT_EQ(Q_AppendUserTmp(t.h, 5, templ.data()), c.append) << c.name;
    }

    // Cancelled (status 8) while the terminal works on it.
    Connected t(numericProfile());
    ASSERT_TRUE(t.h);
    t.sim->addFault({sim::FaultKind::SlowCommand, 0, 0, 10, 3000});
    std::thread canceller([&] {
        // Waits until the terminal has logged the write, so that the cancel arrives during the
        // exchange and not before it. The loop ends after about 10 seconds at the latest, so a
        // request that never arrives cannot hang the test.
        for (int i = 0; i < 2000 && t.sim->count(10) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        Q_CancelByUser(t.h);
    });
    // This check must not be an ASSERT: returning before the join would destroy a running
    // std::thread, which ends the whole program.
    EXPECT_EQ(Q_SetUserTmp(t.h, 5, 2, templ.data()), -2);
    canceller.join();
    EXPECT_EQ(Q_ConnectStatus(t.h), 8);
}

TEST(TemplateWrites, AnAppendDropsTheCachedUserTable) {
    Connected t(numericProfile());
    ASSERT_TRUE(t.h);
    putUsers(*t.sim, sim::makeUsers(3));
    // Fills the cached user table first; without this, the later check that the table is gone
    // would prove nothing.
    ASSERT_EQ(Q_ReadUserInfo(t.h), 1);
    const Bytes templ = fx::Compact1200();
    // Occupies finger 0, so the first free finger is 1. The content does not matter here, only
    // that the slot is taken.
    putTemplate(*t.sim, 2, 0, Bytes(60, 1));
    ASSERT_EQ(Q_AppendUserTmp(t.h, 2, templ.data()), 1);
    EXPECT_FALSE(t.connection().users.data());
    const auto sent = stored(*t.sim, 2, 1);
    ASSERT_TRUE(sent) << "the terminal chose the first free finger";
    EXPECT_LE(sent->data.size(), 1011u);
    const Bytes request = lastRequest(*t.sim, 17);
    // User 2, then finger 255, which in an append leaves the choice of finger to the terminal. In
    // a delete the same value means all fingers.
    EXPECT_EQ(Bytes(request.begin(), request.begin() + 11), (Bytes{2, 0, 255, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(TemplateWrites, BatchModeStagesWritesAndDeletesWithoutSending) {
    Connected t(sim::Profile::textId());
    ASSERT_TRUE(t.h);
    putUsers(*t.sim, sim::makeUsers(3));
    ASSERT_EQ(Q_ReadUserInfo(t.h), 1);
    DeviceConnection& c = t.connection();
    // The profile supplies text IDs but runs algorithm 10, which would refuse the compact fixture.
    // Forcing version 9 lets one batch hold both text-ID and numbered records. The user table is
    // read before this, so IDs can be resolved without a request.
    c.fingerprintVersion = 9;
    beginBatch(c, true);
    const Bytes templ = fx::Compact1200();
    const std::size_t mark = t.sim->mark();

    ASSERT_EQ(VKR_Q_SetUserTmp(t.h, "2", 3, templ.data()), 1);
    ASSERT_EQ(Q_SetUserTmpEx(t.h, "3", 4, 5, templ.data()), 1);
    ASSERT_EQ(VKR_Q_DelUserTmpExt(t.h, "1", 6), 1);
    ASSERT_EQ(VKR_Q_DelUserExt(t.h, "3"), 1);
    EXPECT_EQ(VKR_Q_DelUserExt(t.h, "77"), 0) << "an ID not found stages nothing";
    EXPECT_EQ(t.sim->count(sim::LogEntry::Request, mark), 0);

    const Bytes records = stagedBytes(c.stagedTemplateRecords);
    // In call order the records start at 0 (write by text ID), 30 (numbered write), 38 (delete of
    // one finger) and 68 (delete of a user). A text-ID record has the kind, 24 ID bytes, the
    // finger at 25 and a 4-byte offset at 26; a numbered one takes 8 bytes in all.
    ASSERT_EQ(records.size(), 30u + 8 + 30 + 30);
    // Text-ID write: kind 2 (overwrite), ID, finger, offset 0.
    EXPECT_EQ(records[0], 2);
    EXPECT_EQ(fx::Bytes(records.begin() + 1, records.begin() + 3), (Bytes{'2', 0}));
    EXPECT_EQ(records[25], 3);
    EXPECT_EQ(tarkoem::GetLe32(records.data() + 26), 0u);
    // Numbered write with the flag in the finger byte's high nibble.
    const uint8_t* r2 = records.data() + 30;
    EXPECT_EQ(r2[0], 2);
    EXPECT_EQ(tarkoem::GetLe16(r2 + 1), 3u);
    // Flag 5 and finger 4 share one byte, 0x54, so each has only four bits.
    EXPECT_EQ(r2[3], 5 << 4 | 4);
    // Deletes: offset -1; the user's deletion also every finger.
    EXPECT_EQ(records[38], 0);
    EXPECT_EQ(records[38 + 25], 6);
    EXPECT_EQ(tarkoem::GetLe32(records.data() + 38 + 26), 0xFFFFFFFFu);
    // Deleting a user stages two things: this template record with finger 255, and a 5-byte entry
    // among the user records, checked next.
    EXPECT_EQ(records[68 + 25], 255);
    EXPECT_EQ(stagedBytes(c.stagedUserRecords), (Bytes{0, 3, 0, 0, 0}));

    // The data: each template after its 16-bit length, where the records point.
    const Bytes data = stagedBytes(c.stagedTemplateData);
    // Offsets count from the start of the data and point at the 16-bit length, not at the template
    // after it. If the first template took 1000 bytes, the second record would point to 1002. The
    // first length is asserted because it is used as an index just below.
    const std::size_t first = tarkoem::GetLe16(data.data());
    ASSERT_LE(first, 1011u);
    EXPECT_EQ(tarkoem::GetLe32(r2 + 4), 2 + first);
    const std::size_t second = tarkoem::GetLe16(data.data() + 2 + first);
    EXPECT_LE(second, 598u);
    EXPECT_EQ(data.size(), 4 + first + second);
}

// -------------------------------------------------------------------- reads

TEST(TemplateReads, OneTemplateByPinByIdAndWithItsFlag) {
    {
        Connected t(numericProfile());
        ASSERT_TRUE(t.h);
        const Bytes templ = sim::makeTemplate(4, 2, 300);
        putTemplate(*t.sim, 4, 2, templ, 3);
        Bytes buffer(1024);
        // The length is the buffer size on the way in and the byte count on the way out, so it has
        // to be set again before each further read.
        int length = static_cast<int>(buffer.size());
        ASSERT_EQ(Q_GetUserTmp(t.h, 4, 2, buffer.data(), &length), 1);
        EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + length), templ);
        EXPECT_EQ(lastRequest(*t.sim, 9), (Bytes{4, 0, 2}));
        length = 1024;
        EXPECT_EQ(Q_GetUserTmp(t.h, 4, 5, buffer.data(), &length), 0);

        // Not TFT: the last byte received is dropped, the flag left alone.
        int flag = -1;
        length = 1024;
        ASSERT_EQ(Q_GetUserTmpEx(t.h, "4", 2, &flag, buffer.data(), &length), 1);
        EXPECT_EQ(length, 299);
        EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 299), Bytes(templ.begin(), templ.end() - 1));
        EXPECT_EQ(flag, -1);
        // An empty answer is no template.
        putTemplate(*t.sim, 4, 6, {});
        length = 1024;
        EXPECT_EQ(Q_GetUserTmpEx(t.h, "4", 6, &flag, buffer.data(), &length), -2);
    }
    Connected t(textIdProfile());
    ASSERT_TRUE(t.h);
    // The table is read while the terminal has two users, and the third is added afterwards, so ID
    // "3" is missing from the cached table when it is first asked for.
    putUsers(*t.sim, sim::makeUsers(2));
    ASSERT_EQ(Q_ReadUserInfo(t.h), 1);
    // A user added since the table was read: found after reading it again.
    putUsers(*t.sim, sim::makeUsers(3));
    const Bytes templ = sim::makeTemplate(3, 1, 2000);
    putTemplate(*t.sim, 3, 1, templ, 9);
    Bytes buffer(4096);
    int length = static_cast<int>(buffer.size()), flag = -1;
    ASSERT_EQ(VKR_Q_GetUserTmp(t.h, "3", 1, buffer.data(), &length), 1);
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + length), templ) << "read as data on algorithm 10";
    length = static_cast<int>(buffer.size());
    ASSERT_EQ(Q_GetUserTmpEx(t.h, "3", 1, &flag, buffer.data(), &length), 1);
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + length), templ);
    EXPECT_EQ(flag, 9) << "TFT: the flag comes last";
    length = static_cast<int>(buffer.size());
    EXPECT_EQ(VKR_Q_GetUserTmp(t.h, "44", 1, buffer.data(), &length), 0);

    // From the templates held: the record's bytes.
    ASSERT_EQ(Q_ReadTempData(t.h), 1);
    const std::size_t mark = t.sim->mark();
    // The lookup succeeds with a length of 0 going in, so unlike the direct reads it does not take
    // this value as the buffer's size.
    length = 0;
    ASSERT_EQ(VKR_Q_QueryUserTemp(t.h, "3", 1, buffer.data(), &length), 1);
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + length), templ);
    EXPECT_EQ(VKR_Q_QueryUserTemp(t.h, "3", 2, buffer.data(), &length), 0);
    EXPECT_EQ(t.sim->count(sim::LogEntry::Request, mark), 0);
}

TEST(TemplateReads, LookupsFromTheIndexOrTheRecordsGiveTheSameTemplates) {
    // Each row leads the bulk read down another route. An index state of 1 is expected only for
    // the read in pieces; with 0 the lookups have to work from the records, and both must give
    // identical answers.
    struct Case {
        const char* name;
        sim::Profile profile;
        std::function<void(Connected&)> arrange;
        int indexState;
    } cases[] = {
        {"in pieces", numericProfile(), [](Connected&) {}, 1},
        {"table read",
         numericProfile(),
         [](Connected& t) { t.sim->withState([](sim::TerminalState& s) { return s.records.templatesInPieces = false; }); },
         0},
        {"chunked read",
         numericProfile(),
         [](Connected& t) {
             t.sim->withState([](sim::TerminalState& s) { return s.records.templatesInPieces = false; });
             // Refuses command 7 after the read in pieces has been switched off, so the bulk read
             // must fall back once more.
             t.sim->addFault({sim::FaultKind::ReplyCode, 0, 0, 7, 65535});
         },
         0},
        {"VA3750 fixed records", sim::Profile::va3750(), [](Connected&) {}, 0},
    };
    for (Case& c : cases) {
        Connected t(c.profile);
        ASSERT_TRUE(t.h) << c.name;
        putUsers(*t.sim, sim::makeUsers(3));
        putTemplates(*t.sim);
        c.arrange(t);
        ASSERT_EQ(Q_ReadTempData(t.h), 1) << c.name;
        EXPECT_EQ(t.connection().data.templateIndexState, c.indexState) << c.name;
        EXPECT_EQ(t.connection().data.view(tarkoem::View::Attendance).length, 0);
        const std::size_t mark = t.sim->mark();
        for (uint16_t user = 1; user <= 3; ++user)
            for (uint8_t finger = 0; finger < 3; ++finger) {
                const Query q = queryEx(t.h, std::to_string(user), finger);
                // Finger 2 was never stored, so a miss must be reported as 0, without another
                // read.
                if (finger == 2) {
                    EXPECT_EQ(q.result, 0) << c.name;
                    continue;
                }
                ASSERT_EQ(q.result, 1) << c.name << " " << user << "/" << int{finger};
                EXPECT_EQ(q.bytes, sim::makeTemplate(user, finger, 100u + 10u * user + finger)) << c.name;
                EXPECT_EQ(q.flag, finger + 1) << c.name;
            }
        EXPECT_EQ(queryEx(t.h, "2", 12).result, 0) << c.name;
        EXPECT_EQ(queryEx(t.h, "9", 0).result, 0) << c.name;
        EXPECT_EQ(t.sim->count(sim::LogEntry::Request, mark), 0) << c.name << ": answered from memory";
    }
}

TEST(TemplateReads, QueryReadsWhenNothingIsHeldAndMeasuresTheTemplate) {
    Connected t(numericProfile());
    ASSERT_TRUE(t.h);
    Bytes templ = fx::Compact1200();
    templ.resize(1300, 0xEE); // trailing bytes beyond the template
    putTemplate(*t.sim, 2, 0, templ);
    Bytes buffer(4096);
    int length = 0;
    ASSERT_EQ(Q_QueryUserTemp(t.h, 2, 0, buffer.data(), &length), 1);
    // The terminal holds 1300 bytes but 1200 come back, so the length is taken from the template
    // itself and not from the size of its record.
    EXPECT_EQ(length, 1200);
    EXPECT_EQ(t.sim->count(2017), 1);
    EXPECT_EQ(Q_QueryUserTemp(t.h, 3, 0, buffer.data(), &length), 0);
    // A miss is answered from the templates already held: the count of command 2017 stays at 1.
    EXPECT_EQ(t.sim->count(2017), 1);

    // A log read replaces the templates held: the next query reads again.
    t.sim->withState([](sim::TerminalState& s) {
        sim::putAttendance(s, sim::makeAttendance(3, 2, 100000), sim::AttForm::Compact);
        return 0;
    });
    ASSERT_EQ(Q_ReadLog(t.h, 0), 1);
    ASSERT_EQ(Q_QueryUserTemp(t.h, 2, 0, buffer.data(), &length), 1);
    EXPECT_EQ(t.sim->count(2017), 2);
}

TEST(TemplateReads, OneUsersTemplatesAndTheEmptyRecord) {
    Connected t(numericProfile());
    ASSERT_TRUE(t.h);
    putTemplates(*t.sim);
    ASSERT_EQ(Q_ReadUserTempData(t.h, "2"), 1);
    EXPECT_EQ(lastRequest(*t.sim, 6), (Bytes{2, 0}));
    EXPECT_EQ(queryEx(t.h, "2", 1).bytes, sim::makeTemplate(2, 1, 121));
    EXPECT_EQ(queryEx(t.h, "1", 1).result, 0) << "only user 2's templates are held";

    // A user without templates: one empty record in a view of one byte.
    ASSERT_EQ(Q_ReadUserTempData(t.h, "7"), 1);
    const DeviceConnection& c = t.connection();
    std::size_t viewLength = 0;
    const uint8_t* view = c.data.viewBytes(tarkoem::View::Template, viewLength);
    ASSERT_TRUE(view);
    EXPECT_EQ(viewLength, 1u);
    // The record starts with its own size, 8, in little-endian form. The view reports one byte and
    // not zero, which marks the answer "no templates" as held; the next query therefore returns 0
    // without asking the terminal.
    EXPECT_EQ(Bytes(view, view + 8), (Bytes{8, 0, 0, 0, 0, 0, 0, 0}));
    const std::size_t mark = t.sim->mark();
    EXPECT_EQ(queryEx(t.h, "7", 0).result, 0);
    EXPECT_EQ(t.sim->count(sim::LogEntry::Request, mark), 0);

    // The whole table held in the large buffer stays until read past.
    ASSERT_EQ(Q_ReadTempData(t.h), 1);
    // This has to come last, because once the whole table is held, the read for a single user is
    // turned away with -4.
    EXPECT_EQ(Q_ReadUserTempData(t.h, "2"), -4);
}

TEST(TemplateReads, ACancelledBulkReadLeavesNothingHalfDone) {
    Connected t(numericProfile());
    ASSERT_TRUE(t.h);
    putTemplates(*t.sim);
    ASSERT_EQ(Q_ReadTempData(t.h), 1);
    t.sim->addFault({sim::FaultKind::DropReply, 0, 0, 2017, 0});
    std::thread canceller([&] {
        // The first bulk read has already counted once, so the second occurrence of 2017 is the
        // one to wait for. The 50 ms after it give the call time to be waiting for the reply that
        // will not come.
        for (int i = 0; i < 2000 && t.sim->count(2017) < 2; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        Q_CancelByUser(t.h);
    });
    EXPECT_EQ(Q_ReadTempData(t.h), -2);
    canceller.join();
    // The templates from the earlier, successful read are gone as well, so a lookup cannot mix old
    // data with an unfinished read.
    EXPECT_EQ(t.connection().data.view(tarkoem::View::Template).length, 0);
    EXPECT_EQ(t.connection().data.templateIndexState, 0);
    // The fault stays armed until cleared, and the lookup below sends the same bulk read again.
    t.sim->clearFaults();
    EXPECT_EQ(queryEx(t.h, "1", 0).result, 1) << "the next lookup reads again";
}

// --------------------------------------------------- match, deletes, faces, cards

TEST(TemplateMatch, TheUserWhoseTemplateMatchesOrNobody) {
    Connected t(numericProfile());
    ASSERT_TRUE(t.h);
    const Bytes templ = fx::Compact1200();
    putTemplate(*t.sim, 7, 0, templ);
    int user = -1;
    ASSERT_EQ(Q_TestUserTmp(t.h, &user, templ.data()), 1);
    EXPECT_EQ(user, 7);
    const Bytes other = fx::Compact40();
    EXPECT_EQ(Q_TestUserTmp(t.h, &user, other.data()), 0);

    // Long user numbers: the PIN2 of the number matched.
    sim::Profile p = numericProfile();
    p.pinWidth = 9;
    Connected wide(p);
    ASSERT_TRUE(wide.h);
    int width = 0;
    ASSERT_EQ(Q_GetPINWidth(wide.h, &width), 1);
    // Here the terminal's own user number and the PIN2 differ: the template is stored under number
    // 7, and the match has to report 100007.
    putUsers(*wide.sim, sim::makeUsers(8, 100000));
    putTemplate(*wide.sim, 7, 0, templ);
    ASSERT_EQ(Q_TestUserTmp(wide.h, &user, templ.data()), 1);
    EXPECT_EQ(user, 100007);
}

TEST(TemplateDeletes, ByNumberAndByIdWithTheDeletionMapping) {
    Connected t(textIdProfile());
    ASSERT_TRUE(t.h);
    putUsers(*t.sim, sim::makeUsers(3));
    putTemplates(*t.sim);
    EXPECT_EQ(VKR_Q_DelUserTmp(t.h, "1", 1), 1);
    EXPECT_FALSE(stored(*t.sim, 1, 1));
    EXPECT_EQ(VKR_Q_DelUserTmp(t.h, "1", 1), 0) << "4991";
    // Finger 255 removes all of the user's templates in one call, so both stored fingers must be
    // gone.
    EXPECT_EQ(VKR_Q_DelUserTmpExt(t.h, "2", 255), 1);
    EXPECT_FALSE(stored(*t.sim, 2, 0));
    EXPECT_FALSE(stored(*t.sim, 2, 1));
    EXPECT_EQ(VKR_Q_DelUserExt(t.h, "3"), 1);
    EXPECT_FALSE(stored(*t.sim, 3, 0));
    EXPECT_EQ(VKR_Q_DelUserExt(t.h, "3"), 0);
    EXPECT_EQ(lastRequest(*t.sim, 133).size(), 24u);

    Connected n(numericProfile());
    ASSERT_TRUE(n.h);
    putTemplates(*n.sim);
    EXPECT_EQ(Q_DelUserTmp(n.h, 2, 0), 1);
    EXPECT_EQ(Q_DelUserTmp(n.h, 2, 0), 0);
    // Deleting one finger must leave the user's other finger in place.
    EXPECT_TRUE(stored(*n.sim, 2, 1));
}

TEST(Faces, VersionsRefusalsAndTheRoundTrip) {
    {
        Connected t(numericProfile()); // no faces
        ASSERT_TRUE(t.h);
        Bytes buffer(16);
        int length = 16;
        EXPECT_EQ(Q_GetUserFace(t.h, "1", 50, buffer.data(), &length), -100);
        EXPECT_EQ(Q_SetUserFace(t.h, "1", 50, buffer.data(), 16), -100);
        EXPECT_EQ(Q_DelUserFace(t.h, "1", 50), -100);
    }
    Connected t(sim::Profile::tarkomm()); // face version 7
    ASSERT_TRUE(t.h);
    ASSERT_EQ(t.connection().faceVersion, 7);
    Bytes face = sim::makeTemplate(1, 50, 5000);
    // Byte 6 of a face is compared with the terminal's face version: 8 against 7 is refused with
    // -102, and setting it back to 7 lets the upload below succeed.
    face[6] = 8;
    EXPECT_EQ(Q_SetUserFace(t.h, "12", 50, face.data(), static_cast<int>(face.size())), -102);
    face[6] = 7;
    // One byte more than 128 KiB. The buffer holds just 5000 bytes, so the size has to be refused
    // before the data is read.
    EXPECT_EQ(Q_SetUserFace(t.h, "12", 50, face.data(), 131073), -3);
    EXPECT_EQ(Q_SetUserFace(t.h, nullptr, 50, face.data(), 10), 4);
    ASSERT_EQ(Q_SetUserFace(t.h, "12", 50, face.data(), static_cast<int>(face.size())), 1);
    const Bytes parameters = lastRequest(*t.sim, 151);
    ASSERT_EQ(parameters.size(), 28u);
    // The face number is at byte 25 and the data length follows in little-endian form: 5000 is
    // 0x1388, sent as 0x88, 0x13.
    EXPECT_EQ(parameters[25], 50);
    EXPECT_EQ(tarkoem::GetLe16(parameters.data() + 26), 5000u);

    Bytes buffer(8000);
    int length = static_cast<int>(buffer.size());
    ASSERT_EQ(Q_GetUserFace(t.h, "12", 50, buffer.data(), &length), 1);
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + length), face);
    length = static_cast<int>(buffer.size());
    EXPECT_EQ(Q_GetUserFace(t.h, "12", 51, buffer.data(), &length), 0);

    // Two different reply codes, one for the download and one for the upload, must both come out
    // as -103.
    t.sim->addFault({sim::FaultKind::ReplyCode, 0, 0, 150, 4981});
    t.sim->addFault({sim::FaultKind::ReplyCode, 0, 0, 151, 4994});
    length = static_cast<int>(buffer.size());
    EXPECT_EQ(Q_GetUserFace(t.h, "12", 50, buffer.data(), &length), -103);
    EXPECT_EQ(Q_SetUserFace(t.h, "12", 50, face.data(), static_cast<int>(face.size())), -103);
    t.sim->clearFaults();
    EXPECT_EQ(Q_DelUserFace(t.h, "12", 50), 1);
    EXPECT_EQ(Q_DelUserFace(t.h, "12", 50), 0);
}

TEST(Cards, TheBlockCarriesAsManyBytesAsTheDirectorySays) {
    Connected t(numericProfile());
    ASSERT_TRUE(t.h);
    Bytes data(4096);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i);
    // Four entries of three bytes, each starting with a little-endian length: 10 + 20 + 0 + 5 = 35
    // data bytes. An entry of length 0 is allowed and adds nothing.
    Bytes directory = {10, 0, 1, 20, 0, 2, 0, 0, 3, 5, 0, 4};
    ASSERT_EQ(Q_MFWrite(t.h, 300, directory.data(), data.data()), 1);
    const auto applied = t.sim->applied();
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_EQ(applied[0].command, 76);
    // 300 is 0x012C, so it travels as 44, 1. The 12 directory bytes come next, then exactly the 35
    // data bytes the directory adds up to.
    Bytes expected = {44, 1};
    expected.insert(expected.end(), directory.begin(), directory.end());
    expected.insert(expected.end(), data.begin(), data.begin() + 35);
    EXPECT_EQ(applied[0].data, expected);

    const std::size_t mark = t.sim->mark();
    // 0x0FA0 is 4000, so the sum is 4097, one more than the data buffer holds. The call with 65535
    // passes the same directory yet gives -10, so that number is checked before the sum.
    directory = {0xA0, 0x0F, 0, 97, 0, 0, 0, 0, 0, 0, 0, 0}; // 4,000 + 97
    EXPECT_EQ(Q_MFWrite(t.h, 300, directory.data(), data.data()), 4);
    EXPECT_EQ(Q_MFWrite(t.h, 65535, directory.data(), data.data()), -10);
    EXPECT_EQ(t.sim->count(sim::LogEntry::Request, mark), 0);

    ASSERT_EQ(Q_MFEmpty(t.h), 1);
    EXPECT_EQ(t.sim->withState([](sim::TerminalState& s) { return s.records.cardEmpties; }), 1);
}

} // namespace
