// The protocol library against simulated terminals on loopback addresses:
// opening, commands, bulk reads and uploads, cancel, limits and many links
// at once.

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <future>
#include <thread>

#include <arpa/inet.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "CorlaneFixture.h"

using namespace corlane_test;
using sim::Carrier;

namespace {

// Tests written with TEST_P on this class run twice, once over UDP and once over TCP, with the
// carrier's name as the suffix.
class EachCarrier : public ::testing::TestWithParam<Carrier> {};
INSTANTIATE_TEST_SUITE_P(Corlane, EachCarrier, ::testing::Values(Carrier::Udp, Carrier::Tcp),
                         [](const auto& info) { return info.param == Carrier::Udp ? "Udp" : "Tcp"; });

TEST_P(EachCarrier, OpensAndExchangesCommands) {
    sim::Options o;
    o.profile.serialNumber = "TK0042";
    Terminal t(GetParam(), o);
    ASSERT_TRUE(t.link.h) << CorlaneLastError();
    EXPECT_EQ(0, CorlaneLastError());
    EXPECT_EQ(1u, t.sim->sessionCount());

    // Starts at a value the call is not expected to return, so a result that was not written shows
    // up.
    int result = -99;
    EXPECT_EQ("TK0042", t.option("~SerialNumber", &result));
    // The reply repeats the name and ends in a zero byte: 13 characters, the equals sign, 6
    // characters and the terminator make 21.
    EXPECT_EQ(static_cast<int>(strlen("~SerialNumber=TK0042") + 1), result);
    EXPECT_EQ(0, TARKOEMBPRO_CONNECTSTATUS(t.link.h));

    struct Case {
        uint32_t command;
        int result, status;
        uint32_t code;
    } cases[] = {
        {4242, 1, 1, 65535}, // unknown command: refused
        {1014, 0, 0, 2000},  // answered, no data
    };
    // The command word goes in as the command and comes back as the reply code, so every round
    // starts from a fresh copy. A refusal is an answer too and leaves the last error at 0.
    for (const Case& c : cases) {
        uint32_t command = c.command;
        uint8_t buf[16] = {};
        EXPECT_EQ(c.result, CorlaneExchange(t.link.h, &command, buf, sizeof buf, 0, 2000)) << c.command;
        EXPECT_EQ(c.code, command);
        EXPECT_EQ(c.status, TARKOEMBPRO_CONNECTSTATUS(t.link.h));
        EXPECT_EQ(0, CorlaneLastError()) << "answered";
    }
    // The fixture returns "#" and the reply code when the code is not 2000, so this text says that
    // the terminal answered 2001.
    EXPECT_EQ("#2001", t.option("NoSuchOption", &result));
    EXPECT_EQ(2, result);
    EXPECT_EQ(2, TARKOEMBPRO_CONNECTSTATUS(t.link.h));

    EXPECT_EQ(1, CorlaneClose(t.link.h));
    EXPECT_EQ(0u, t.sim->sessionCount()) << "closing ends the session";
    uint32_t command = 11;
    uint8_t buf[4];
    EXPECT_EQ(-1, CorlaneExchange(t.link.h, &command, buf, 4, 0, 100)) << "closed link";
    EXPECT_EQ(-1, CorlaneLastError());
    EXPECT_EQ(-1, CorlaneClose(t.link.h));
    // The handle is already closed. Clearing it keeps the LinkHandle destructor from closing it
    // again.
    t.link.h = nullptr;
}

TEST(CorlaneOpen, RefusesBadTransportNames) {
    sim::Terminal sim;
    // Besides an unknown library, the list holds names with a path in them and names with nothing
    // before the suffix. All of them must end in -2 before a transport is used.
    for (const char* name : {"Nolane.dll", "../Datlane.dll", "/tmp/libDatlane.so", "", ".dll"}) {
        EXPECT_EQ(nullptr, CorlaneOpen(name, sim.address().c_str(), sim.port(), 0, 0, 0, 0, 0)) << name;
        EXPECT_EQ(-2, CorlaneLastError()) << name;
    }
    EXPECT_EQ(nullptr, CorlaneOpen(nullptr, "127.0.0.1", sim.port(), 0, 0, 0, 0, 0));
    EXPECT_EQ(0, sim.count(sim::LogEntry::Request)) << "nothing was sent";
}

TEST(CorlaneOpen, RefusedKeyClosesAndReportsMinusSix) {
    sim::Options o;
    o.profile.key = 1234;
    for (Carrier c : {Carrier::Udp, Carrier::Tcp}) {
        // The terminal expects 1234 and is offered 999. The failed open must leave neither a
        // handle nor a session behind, and the right key must then set the last error back to 0.
        Terminal wrong(c, o, 999);
        EXPECT_EQ(nullptr, wrong.link.h);
        EXPECT_EQ(-6, CorlaneLastError());
        EXPECT_EQ(0u, wrong.sim->sessionCount());
        Terminal right(c, o, 1234);
        EXPECT_NE(nullptr, right.link.h);
        EXPECT_EQ(0, CorlaneLastError());
    }
}

TEST(CorlaneOpen, KeyWrittenAsOptionHoldsForLaterConnects) {
    Terminal t(Carrier::Udp);
    ASSERT_TRUE(t.link.h);
    std::string write = "COMKey=77";
    std::vector<uint8_t> buf(write.begin(), write.end());
    buf.push_back(0);
    uint32_t command = 12;
    // The request is the 9 characters of the text and a zero byte, 10 in all. The capacity is 0
    // because no reply data is wanted.
    EXPECT_EQ(0, CorlaneExchange(t.link.h, &command, buf.data(), 0, static_cast<int>(buf.size()), 2000));
    EXPECT_EQ(77u, t.sim->key());
    // Key 0 was good enough for the first link but is refused now, while 77 is taken. The new key
    // is therefore checked on later connects.
    LinkHandle without(CorlaneOpen("Datlane.dll", t.sim->address().c_str(), t.sim->port(), 0, 0, 0, 0, 0));
    EXPECT_EQ(nullptr, without.h);
    EXPECT_EQ(-6, CorlaneLastError());
    LinkHandle with(CorlaneOpen("Datlane.dll", t.sim->address().c_str(), t.sim->port(), 0, 77, 0, 0, 0));
    EXPECT_NE(nullptr, with.h);
}

TEST(CorlaneOpen, NobodyListening) {
    uint16_t port;
    {
        // The terminal is destroyed at the end of this block, before the opens below. They would
        // otherwise find a listener.
        sim::Terminal gone; // leaves a port that was just free
        port = gone.port();
    }
    const auto t0 = Clock::now();
    // The two carriers fail at different points. TCP notices at once that nobody accepts the
    // connection, while UDP has no connection to set up and learns it only from the missing reply.
    EXPECT_EQ(nullptr, CorlaneOpen("Netlane.dll", "127.0.0.1", port, 0, 0, 0, 0, 0));
    EXPECT_EQ(-3, CorlaneLastError()) << "TCP: the transport cannot open";
    EXPECT_EQ(nullptr, CorlaneOpen("Datlane.dll", "127.0.0.1", port, 0, 0, 0, 0, 0));
    EXPECT_EQ(-4, CorlaneLastError()) << "UDP: no answer to the connect";
    EXPECT_LT(msSince(t0), 10000);
}

TEST_P(EachCarrier, SilenceEndsInTimeWithStatusFour) {
    Terminal t(GetParam());
    ASSERT_TRUE(t.link.h);
    // The fault names command 1014, so the connect and other commands are still answered.
    t.sim->addFault({sim::FaultKind::DropReply, 0, 0, 1014});
    uint32_t command = 1014;
    uint8_t buf[8];
    const auto t0 = Clock::now();
    EXPECT_EQ(4, CorlaneExchange(t.link.h, &command, buf, sizeof buf, 0, 600));
    // The lower bound allows 50 ms of slack under the 600 ms timeout and shows that the call
    // really waited. The upper one catches retries that would stretch the wait far beyond it.
    EXPECT_GE(msSince(t0), 550);
    EXPECT_LT(msSince(t0), 3000);
    EXPECT_EQ(0u, command) << "no reply code";
    EXPECT_EQ(4, TARKOEMBPRO_CONNECTSTATUS(t.link.h));
    EXPECT_EQ(-4, CorlaneLastError());
    t.sim->clearFaults();
    EXPECT_EQ("SIM0000001", t.option("~SerialNumber")) << "the link recovers";
}

TEST_P(EachCarrier, LongReplyIsCutAtTheCapacity) {
    Terminal t(GetParam());
    ASSERT_TRUE(t.link.h);
    const std::string longValue(100000, 'v'); // more than one message
    t.sim->setOption("Long", longValue);
    // Only the first 100 bytes are offered as capacity. The other 100 keep the 0xCC filling, which
    // the loop below checks for stray writes.
    std::vector<uint8_t> buf(200, 0xCC);
    // Five bytes take in the terminator of the name. The same buffer carries the request out and
    // the reply back, so the name is overwritten by the answer.
    memcpy(buf.data(), "Long", 5);
    uint32_t command = 11;
    // The result is the number of bytes placed, not the full length of the reply. The code is
    // still 2000, so a cut reply does not count as a failure.
    EXPECT_EQ(100, CorlaneExchange(t.link.h, &command, buf.data(), 100, 5, 2000));
    EXPECT_EQ(2000u, command);
    EXPECT_EQ(0, memcmp(buf.data(), "Long=vvv", 8));
    for (std::size_t i = 100; i < buf.size(); ++i)
        ASSERT_EQ(0xCC, buf[i]) << "written past the capacity at " << i;
    EXPECT_EQ("SIM0000001", t.option("~SerialNumber")) << "the rest was freed";
}

// The terminal sums its messages its own way: replies of every length up to
// a few words past the widest step of the library's sum, and pieces of odd
// sizes landing at odd places, are all taken.
TEST_P(EachCarrier, MessagesOfEveryLengthPassTheChecksum) {
    Terminal t(GetParam());
    ASSERT_TRUE(t.link.h);
    for (std::size_t length = 0; length <= 80; ++length) {
        // The seed changes with the length, so a reply left over from the previous round would not
        // match.
        const Bytes reply = testBlob(length, static_cast<uint32_t>(length) + 100);
        t.sim->serveData(50, -1, reply);
        std::vector<uint8_t> buf(128, 0);
        uint32_t command = 50;
        ASSERT_EQ(static_cast<int>(length), CorlaneExchange(t.link.h, &command, buf.data(), 128, 0, 2000)) << length;
        EXPECT_TRUE(std::equal(reply.begin(), reply.end(), buf.begin())) << length;
    }
    const Bytes table = testBlob(200001, 7);
    t.sim->serveData(13, -1, table);
    // The sizes are odd, so pieces start at even and odd offsets in turn. With 513, the 200001
    // bytes make 389 full pieces and a last one of 444.
    for (int packet : {513, 1001, 4097}) {
        std::vector<uint8_t> buf(table.size() + 4, 0);
        uint32_t command = 13;
        ASSERT_EQ(static_cast<int>(buf.size()),
                  CorlaneReadData(t.link.h, &command, buf.data(), static_cast<int>(buf.size()), 0, packet, 2000))
            << packet;
        EXPECT_TRUE(std::equal(table.begin(), table.end(), buf.begin() + 4)) << packet;
    }
}

TEST_P(EachCarrier, ReadDataPlacesTotalThenData) {
    Terminal t(GetParam());
    ASSERT_TRUE(t.link.h);
    const Bytes table = testBlob(300000);
    // The table is served for command 9 with kind 5, which is the single request byte placed in
    // the buffer below.
    t.sim->serveData(9, 5, table);
    Bytes buf(400000, 0);
    buf[0] = 5; // request: table kind
    uint32_t command = 9;
    // The request length is 1 while the capacity is the whole buffer. The request byte is
    // overwritten once the total and the data arrive.
    const int placed = CorlaneReadData(t.link.h, &command, buf.data(), static_cast<int>(buf.size()), 1,
                                       16384, 2000);
    ASSERT_EQ(static_cast<int>(table.size() + 4), placed);
    EXPECT_EQ(2000u, command);
    // The total is little-endian: 300000 is 0x000493E0 and arrives as E0 93 04 00. The widening
    // before the last shift keeps a high top byte out of the sign bit of an int.
    EXPECT_EQ(table.size(), buf[0] | buf[1] << 8 | buf[2] << 16 | static_cast<std::size_t>(buf[3]) << 24);
    EXPECT_TRUE(std::equal(table.begin(), table.end(), buf.begin() + 4));

    // Data only, and a small reply that comes inline.
    t.sim->serveData(7, 2, {1, 2, 3});
    uint8_t small[16] = {2};
    command = 7;
    // This call leaves out the total, so three bytes of data give a result of 3 and start at
    // offset 0.
    EXPECT_EQ(3, TARKOEMBPRO_READDATA1(t.link.h, &command, small, sizeof small, 1, 16384, 2000));
    EXPECT_EQ(0, memcmp(small, "\x01\x02\x03", 3));
}

TEST_P(EachCarrier, TotalAboveCapacityIsNotRead) {
    Terminal t(GetParam());
    ASSERT_TRUE(t.link.h);
    t.sim->serveData(9, -1, testBlob(200000));
    // The 16 bytes beyond the stated capacity of 100000 are a guard and must keep their filling.
    Bytes buf(100000 + 16, 0xCC);
    uint32_t command = 9;
    // The total of 200000 is known before the pieces are asked for, so the read is given up at
    // that point. The caller sees 0 bytes, status 1, code 0 and error -5.
    EXPECT_EQ(0, CorlaneReadData(t.link.h, &command, buf.data(), 100000, 0, 16384, 2000));
    EXPECT_EQ(1, TARKOEMBPRO_CONNECTSTATUS(t.link.h));
    EXPECT_EQ(0u, command) << "never reported as an answered read";
    EXPECT_EQ(-5, CorlaneLastError());
    EXPECT_EQ(0, t.sim->count(sim::kNextPiece)) << "not a byte pulled";
    for (std::size_t i = 100000; i < buf.size(); ++i)
        ASSERT_EQ(0xCC, buf[i]);
    // An inline reply larger than the capacity is refused too.
    t.sim->serveData(9, -1, testBlob(300));
    // The failed read set the command word to 0, so it has to be filled in again.
    command = 9;
    EXPECT_EQ(0, TARKOEMBPRO_READDATA1(t.link.h, &command, buf.data(), 100, 0, 16384, 2000));
    EXPECT_EQ(1, TARKOEMBPRO_CONNECTSTATUS(t.link.h));
}

TEST(CorlaneRead, PieceByPieceAndChunkedSetTheirWordOnlyWhenComplete) {
    Terminal t(Carrier::Udp);
    ASSERT_TRUE(t.link.h);
    const Bytes templates = testBlob(150000, 7);
    t.sim->serveData(2017, -1, templates);
    t.sim->serveChunked(1, templates);
    Bytes buf(200000);
    uint32_t command = 2017;
    int word = 12345;
    // The same buffer is passed as request and as destination, with a request length of 0. The
    // word starts at 12345 and must be 0 after a complete read.
    EXPECT_EQ(150000, READDATA_PICE_BY_PICE(t.link.h, &command, buf.data(), 0, buf.data(),
                                            static_cast<int>(buf.size()), 1, 50000000, &word));
    EXPECT_EQ(0, word);
    EXPECT_EQ(2000u, command);
    EXPECT_TRUE(std::equal(templates.begin(), templates.end(), buf.begin()));

    // For the chunked read the word is the capacity on the way in and 0 on the way out when
    // everything arrived.
    word = static_cast<int>(buf.size());
    // Clears the result of the previous read, which holds the same bytes and would hide a chunked
    // read that placed nothing.
    std::fill(buf.begin(), buf.end(), 0);
    EXPECT_EQ(150000, CorlaneReadChunked(t.link.h, 1, 16384, buf.data(), &word));
    EXPECT_EQ(0, word);
    EXPECT_TRUE(std::equal(templates.begin(), templates.end(), buf.begin()));

    word = 1000; // too small: nothing read, the word stays
    EXPECT_EQ(0, CorlaneReadChunked(t.link.h, 1, 16384, buf.data(), &word));
    EXPECT_EQ(1000, word);
    word = static_cast<int>(buf.size());
    EXPECT_EQ(0, CorlaneReadChunked(t.link.h, 5, 16384, buf.data(), &word)) << "kind not served";
    // A caller can tell a refused read from a complete one by the word, since it becomes 0 only on
    // success.
    EXPECT_NE(0, word);
    EXPECT_EQ(2, TARKOEMBPRO_CONNECTSTATUS(t.link.h));
}

TEST(CorlaneUpload, SendDataStagesThenCommandAppliesWithParameters) {
    Terminal t(Carrier::Udp);
    ASSERT_TRUE(t.link.h);
    const Bytes file = testBlob(200000, 3);
    const uint8_t parameters[8] = {2, 0, 0, 0, 0, 0, 0, 0xA0};
    uint32_t command = 110;
    // The file is staged first and command 110 then applies it. A single applied entry must hold
    // both the eight parameter bytes and the whole file.
    EXPECT_EQ(0, CorlaneSendData(t.link.h, &command, file.data(), static_cast<int>(file.size()),
                                 parameters, sizeof parameters, 4000));
    EXPECT_EQ(2000u, command);
    const auto applied = t.sim->applied();
    ASSERT_EQ(1u, applied.size());
    EXPECT_EQ(110, applied[0].command);
    EXPECT_EQ(Bytes(parameters, parameters + 8), applied[0].parameters);
    EXPECT_EQ(file, applied[0].data);
}

TEST(CorlaneUpload, TenMegabyteBlockOverOneTcpConnection) {
    Terminal t(Carrier::Tcp);
    ASSERT_TRUE(t.link.h);
    const Bytes block = testBlob(10u << 20, 5);
    // CorlaneSendBlock returns 1 for success, unlike CorlaneExchange, which returns 0 for an
    // answer without data. The block stays staged until command 76 below applies it.
    EXPECT_EQ(1, CorlaneSendBlock(t.link.h, block.data(), static_cast<int>(block.size()), 2500));
    uint32_t command = 76;
    uint8_t none[4];
    EXPECT_EQ(0, CorlaneExchange(t.link.h, &command, none, 0, 0, 1000));
    EXPECT_EQ(2000u, command);
    const auto applied = t.sim->applied();
    ASSERT_EQ(1u, applied.size());
    EXPECT_TRUE(applied[0].data == block);
    // The accept from opening the link is the only one, so the 10 MiB went through without a
    // reconnect.
    EXPECT_EQ(1, t.sim->count(sim::LogEntry::Accept));
}

TEST(CorlaneUpload, ChunksKeepToTheTerminalsReceiveBuffer) {
    sim::Options o;
    o.profile = sim::Profile::va3750(); // takes chunks of at most 512 bytes
    Terminal t(Carrier::Tcp, o);
    ASSERT_TRUE(t.link.h);
    const Bytes block = testBlob(5000);
    EXPECT_EQ(0, CorlaneSendBlock(t.link.h, block.data(), 5000, 2500)) << "default chunks are too big";
    // Both calls come before the second attempt: the same block that was refused with the default
    // chunks passes once the length is 512.
    EXPECT_EQ(1, SetBuffLen(t.link.h, 512));
    EXPECT_EQ(1, CorlaneSetMode(t.link.h, 0, 1));
    // Marks the end of the log so far, because the oversized chunk of the failed attempt is in it
    // and would break the check below.
    const std::size_t from = t.sim->mark();
    EXPECT_EQ(1, CorlaneSendBlock(t.link.h, block.data(), 5000, 2500));
    const auto log = t.sim->log();
    for (const auto& e : std::vector<sim::LogEntry>(log.begin() + from, log.end()))
        if (e.kind == sim::LogEntry::Request && e.code == sim::kUploadChunk) {
            // A chunk request may hold 512 bytes of data and 12 bytes around them, 524 in all. The
            // 5000 bytes therefore need at least 10 chunks.
            ASSERT_LE(e.bytes, 8u + 4u + 512u);
        }
}

// Every message within the transport's limit, pulls of at most 10 bytes, and
// no request before the previous one was answered.
TEST_P(EachCarrier, KeepsToLimitsAndLockStep) {
    Terminal t(GetParam());
    ASSERT_TRUE(t.link.h);
    const std::size_t limit = GetParam() == Carrier::Udp ? 65507 : 66552;
    t.sim->serveData(9, -1, testBlob(600000));
    // Replies are held back by 25 ms. A request sent without waiting for the last reply would
    // follow the previous one much sooner.
    t.sim->addFault({sim::FaultKind::Delay, 0, 0, -1, 25});
    Bytes buf(700000);
    uint32_t command = 9;
    const std::size_t from = t.sim->mark();
    // The packet size asked for, 1000000, is larger than a message can be, so the library has to
    // cut it down itself.
    ASSERT_EQ(600004, CorlaneReadData(t.link.h, &command, buf.data(), 700000, 0, 1000000, 4000));
    const Bytes block = testBlob(300000);
    ASSERT_EQ(1, CorlaneSendBlock(t.link.h, block.data(), 300000, 2500));
    int pulls = 0;
    // A negative time means that no request was seen yet, so the first one is not compared with
    // anything.
    int64_t previous = -1;
    const auto log = t.sim->log();
    for (std::size_t i = from; i < log.size(); ++i) {
        const auto& e = log[i];
        if (e.kind != sim::LogEntry::Request)
            continue;
        EXPECT_LE(e.bytes, limit);
        if (e.code == sim::kNextPiece) {
            ++pulls;
            EXPECT_LE(e.bytes, 10u);
        }
        if (previous >= 0) {
            // The bound is 20 and not 25 to leave 5 ms for rounding and timer differences.
            EXPECT_GE(e.timeMs - previous, 20) << "a request went before the reply to the last one";
        }
        previous = e.timeMs;
    }
    // Nine messages of 66552 bytes hold 598968, which is less than the 600000 of the table, so it
    // cannot arrive in a handful of oversized pieces.
    EXPECT_GE(pulls, 9);
}

TEST(CorlaneCancel, StopsALongReadPromptlyThenClears) {
    Terminal t(Carrier::Udp);
    ASSERT_TRUE(t.link.h);
    t.sim->serveData(13, -1, testBlob(40u << 20));
    Bytes buf((40u << 20) + 4);
    // The future is declared after the terminal and the buffer. If an assertion leaves the test
    // early, its destructor waits for the reading thread before those two go away.
    auto read = std::async(std::launch::async, [&] {
        uint32_t command = 13;
        const int r = CorlaneReadData(t.link.h, &command, buf.data(), static_cast<int>(buf.size()), 0,
                                      16384, 4000);
        // The last error belongs to the thread that made the call, so it is read here and handed
        // over with the result.
        return std::make_pair(r, CorlaneLastError());
    });
    const auto waitStart = Clock::now();
    // Waits for 50 pulls so that the cancel lands in the middle of the read, and for 20 seconds at
    // most. The full 40 MiB would take 2560 pieces, which leaves the limit of 2000 below well
    // short of the end.
    while (t.sim->count(sim::kNextPiece) < 50 && msSince(waitStart) < 20000)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_GE(t.sim->count(sim::kNextPiece), 50);
    const auto cancelAt = Clock::now();
    EXPECT_EQ(1, TARKOEMBPRO_SetOperate(t.link.h, 1));
    const auto [result, error] = read.get();
    EXPECT_LT(msSince(cancelAt), 1000);
    EXPECT_EQ(0, result);
    EXPECT_EQ(-7, error);
    EXPECT_EQ(8, TARKOEMBPRO_CONNECTSTATUS(t.link.h));
    EXPECT_LT(t.sim->count(sim::kNextPiece), 2000) << "stopped well before the end";

    // The exchange ends without a reply code, so the command word is 0 and the fixture returns
    // "#0".
    EXPECT_EQ("#0", t.option("~SerialNumber")) << "a cancel holds until cleared";
    EXPECT_EQ(8, TARKOEMBPRO_CONNECTSTATUS(t.link.h));
    EXPECT_EQ(1, TARKOEMBPRO_SetOperate(t.link.h, 0));
    EXPECT_EQ("SIM0000001", t.option("~SerialNumber"));
}

// About fifty links at once, each thread with its own terminal: every reply
// reaches its own link, and a refused key is seen by its own thread only.
TEST(CorlaneConcurrency, FiftyLinksOnFiftyAddresses) {
    constexpr int kLinks = 50;
    const unsigned pid = static_cast<unsigned>(::getpid());
    std::vector<std::unique_ptr<sim::Terminal>> sims;
    for (int i = 0; i < kLinks; ++i) {
        sim::Options o;
        o.address = "127.88." + std::to_string(pid % 200 + 1) + "." + std::to_string(i + 1);
        o.profile.serialNumber = "SN-" + std::to_string(i);
        o.profile.key = i == 7 ? 4321 : 0;
        sims.push_back(std::make_unique<sim::Terminal>(o));
    }
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < kLinks; ++i) {
        // The index is captured by value because the loop changes it while threads run. The rest
        // is captured by reference and stays alive until the joins below.
        threads.emplace_back([&, i] {
            // Even links use UDP and odd ones TCP, so both transports are busy at the same time.
            // Link 7, the one with the refused key, is a TCP link.
            const char* transport = i % 2 ? "Netlane.dll" : "Datlane.dll";
            LinkHandle link(CorlaneOpen(transport, sims[i]->address().c_str(), sims[i]->port(), 0, 0, 0, 0, 0));
            if (i == 7) { // wrong key: this thread sees -6
                if (link.h || CorlaneLastError() != -6)
                    ++failures;
                return;
            }
            if (!link.h || CorlaneLastError() != 0) {
                ++failures;
                return;
            }
            // The terminator is part of the comparison. Without it "SN-1" would also match the
            // start of "SN-12", and a reply that reached the wrong link could pass.
            const std::string expected = "SN-" + std::to_string(i) + std::string(1, '\0');
            for (int round = 0; round < 20; ++round) {
                uint8_t buf[128] = "~SerialNumber";
                uint32_t command = 11;
                // The request is the 13 characters of the name and its zero byte. In the reply an
                // equals sign takes the place of that zero, so the value starts at offset 14.
                const int n = CorlaneExchange(link.h, &command, buf, sizeof buf, 14, 4000);
                const std::string value(reinterpret_cast<char*>(buf) + 14, expected.size());
                if (n <= 0 || command != 2000 || value != expected || CorlaneLastError() != 0)
                    ++failures;
            }
        });
    }
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(0, failures.load());
}

TEST(SimTerminalProgram, ServesOnAChosenAddressAsAProcess) {
    const std::string address = "127.99." + std::to_string(::getpid() % 250 + 1) + ".9";
    int out[2];
    ASSERT_EQ(0, pipe(out));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        // Port 0 lets the system choose a free port. The program prints the one it got, and the
        // parent reads it from the pipe.
        execl(VELORA_BIN_DIR "/simterminal", "simterminal", "--address", address.c_str(), "--port", "0",
              "--serial", "PROC-1", "--profile", "bw", static_cast<char*>(nullptr));
        // Reached only if execl fails. _exit leaves at once, without flushing the output buffers
        // or running the exit handlers copied from the test process.
        _exit(127);
    }
    // With the parent's copy of the write end closed, fgets sees the end of the stream if the
    // child dies early. Otherwise it would wait forever.
    close(out[1]);
    FILE* lines = fdopen(out[0], "r");
    char line[128] = {};
    ASSERT_TRUE(fgets(line, sizeof line, lines));
    unsigned port = 0;
    char shown[64] = {};
    // The width of 63 leaves room for the terminator in the 64 bytes of the array. Both the
    // address and the port must be found.
    ASSERT_EQ(2, sscanf(line, "listening on %63[^:]:%u", shown, &port)) << line;
    EXPECT_EQ(address, shown);
    {
        // The inner block closes the link while the process is still running, before it gets the
        // signal.
        LinkHandle link(CorlaneOpen("Datlane.dll", address.c_str(), static_cast<int>(port), 0, 0, 0, 0, 0));
        ASSERT_TRUE(link.h);
        uint8_t buf[64] = {};
        uint32_t command = 1100;
        EXPECT_GT(CorlaneExchange(link.h, &command, buf, sizeof buf, 0, 2000), 0);
        EXPECT_STREQ("Ver 6.21 Nov 19 2008", reinterpret_cast<char*>(buf));
    }
    kill(child, SIGTERM);
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    // The process must end by itself with code 0 after SIGTERM. Being killed by the signal would
    // make WIFEXITED false.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    fclose(lines);
}

} // namespace
