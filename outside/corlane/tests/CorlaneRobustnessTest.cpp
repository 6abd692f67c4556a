// Transfers through a faulty terminal arrive whole or not at all.

#include <thread>

#include "CorlaneFixture.h"

using namespace corlane_test;
using sim::Carrier;
using sim::Fault;
using sim::FaultKind;

namespace {

// Reads `data` served by command 13 and says whether it arrived unchanged.
::testing::AssertionResult readsIdentical(Terminal& t, const Bytes& data, int packetSize, int timeoutMs) {
    // The buffer is four bytes longer than the data because CorlaneReadData puts the total in
    // front. For 500000 bytes the count must be 500004 and the comparison starts at offset 4.
    t.sim->serveData(13, -1, data);
    Bytes buf(data.size() + 4);
    uint32_t command = 13;
    const int n = CorlaneReadData(t.link.h, &command, buf.data(), static_cast<int>(buf.size()), 0,
                                  packetSize, timeoutMs);
    if (n != static_cast<int>(data.size() + 4))
        return ::testing::AssertionFailure() << "read " << n << ", status " << TARKOEMBPRO_CONNECTSTATUS(t.link.h)
                                             << ", code " << command;
    if (!std::equal(data.begin(), data.end(), buf.begin() + 4))
        return ::testing::AssertionFailure() << "data differs";
    return ::testing::AssertionSuccess();
}

TEST(CorlaneRobustness, UdpReadSurvivesLossDuplicatesStrangersAndCorruption) {
    Terminal t(Carrier::Udp);
    ASSERT_TRUE(t.link.h);
    // All six faults are active during the same read, so the library has to get over them in
    // combination. The 5 MiB table at 32768 bytes a piece makes 160 pieces.
    for (Fault f : {Fault{FaultKind::DropReply, 0, 50}, Fault{FaultKind::Duplicate, 0, 7},
                    Fault{FaultKind::StaleSequence, 0, 11}, Fault{FaultKind::Pushes, 0, 13},
                    Fault{FaultKind::BadChecksum, 0, 37}, Fault{FaultKind::OtherPort, 0, 41}})
        t.sim->addFault(f);
    EXPECT_TRUE(readsIdentical(t, testBlob(5u << 20, 11), 32768, 1000));
    EXPECT_EQ(0, CorlaneLastError());
}

TEST(CorlaneRobustness, TcpReadSurvivesDroppedConnectionsAndTornHeaders) {
    Terminal t(Carrier::Tcp);
    ASSERT_TRUE(t.link.h);
    // 3 MiB at 65472 bytes a piece takes 49 pieces, so a connection that closes after 20 breaks in
    // the middle of the read.
    t.sim->addFault({FaultKind::TcpCloseAfter, 20});
    t.sim->addFault({FaultKind::SplitTcpHeader, 0, 9});
    t.sim->addFault({FaultKind::WrongTcpHeader, 0, 23});
    t.sim->addFault({FaultKind::Pushes, 0, 5});
    EXPECT_TRUE(readsIdentical(t, testBlob(3u << 20, 12), 65472, 2000));
    // The first accept belongs to the fixture's open, so a count of 2 means a single reconnect.
    // The log is not reset, which is why the next part expects 3.
    EXPECT_EQ(2, t.sim->count(sim::LogEntry::Accept)) << "one reconnect";

    // The connection closing before a reply: the request went through, the
    // repeat after reconnecting gets the kept reply.
    t.sim->clearFaults();
    t.sim->addFault({FaultKind::TcpCloseBefore, 2});
    EXPECT_TRUE(readsIdentical(t, testBlob(500000, 13), 65472, 2000));
    EXPECT_EQ(3, t.sim->count(sim::LogEntry::Accept));
}

TEST(CorlaneRobustness, OverlongReplyIsNeverTakenAndTheStreamStaysInStep) {
    Terminal t(Carrier::Tcp);
    ASSERT_TRUE(t.link.h);
    t.sim->addFault({FaultKind::OverlongReply, 1});
    uint8_t buf[64] = {};
    uint32_t command = 1100;
    // The frame announces more than a message may hold: the connection is
    // replaced and the request goes again, answered by the kept reply.
    EXPECT_GT(CorlaneExchange(t.link.h, &command, buf, sizeof buf, 0, 2000), 0);
    EXPECT_EQ(2, t.sim->count(sim::LogEntry::Accept)) << "one reconnect";
    EXPECT_STREQ("Ver 6.60 Apr 12 2010", reinterpret_cast<char*>(buf));
    // The command word is overwritten with the reply code, so it must be set again before each
    // call. This second exchange shows that the new connection is still in step.
    command = 1100;
    EXPECT_GT(CorlaneExchange(t.link.h, &command, buf, sizeof buf, 0, 2000), 0);
    EXPECT_STREQ("Ver 6.60 Apr 12 2010", reinterpret_cast<char*>(buf));
}

TEST(CorlaneRobustness, ForgottenSessionIsRenewedOnce) {
    for (Carrier c : {Carrier::Udp, Carrier::Tcp}) {
        Terminal t(c);
        ASSERT_TRUE(t.link.h);
        t.sim->forgetSessions();
        EXPECT_EQ("SIM0000001", t.option("~SerialNumber"));
        // One connect comes from opening the link and one from the renewal. A third would mean
        // that the session was renewed more than once.
        EXPECT_EQ(2, t.sim->count(sim::kConnect));
        EXPECT_EQ(1u, t.sim->sessionCount());
    }
}

TEST(CorlaneRobustness, BusyTerminalKeepsASlowCommandAlive) {
    for (Carrier c : {Carrier::Udp, Carrier::Tcp}) {
        Terminal t(c);
        ASSERT_TRUE(t.link.h);
        // The command takes 1500 ms but the caller allows only 700. The call can succeed only if
        // the terminal's sign of life extends the wait; without it the exchange would end with
        // status 4.
        t.sim->addFault({FaultKind::SlowCommand, 0, 0, 1014, 1500});
        uint32_t command = 1014;
        uint8_t none[4];
        const auto t0 = Clock::now();
        EXPECT_EQ(0, CorlaneExchange(t.link.h, &command, none, 0, 0, 700));
        EXPECT_EQ(2000u, command);
        EXPECT_GE(msSince(t0), 1400);
        EXPECT_EQ(1, t.sim->count(1014)) << "in progress needs no resend";
    }
}

TEST(CorlaneRobustness, ChosenFailureCodeComesBackAsStatusTwo) {
    Terminal t(Carrier::Udp);
    ASSERT_TRUE(t.link.h);
    t.sim->addFault({FaultKind::ReplyCode, 0, 0, 1002, 4991});
    uint32_t command = 1002;
    uint8_t none[4];
    // A failure code is still an answer: the call returns 2, the command word carries the
    // terminal's 4991, and the last error stays 0.
    EXPECT_EQ(2, CorlaneExchange(t.link.h, &command, none, 0, 0, 1000));
    EXPECT_EQ(4991u, command);
    EXPECT_EQ(0, CorlaneLastError());
}

} // namespace
