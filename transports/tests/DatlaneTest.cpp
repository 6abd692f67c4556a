// Datlane against scripted UDP peers on 127.0.0.1, and the reader flags that
// all links of one library share.

#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "CloseRace.h"
#include "ScriptedPeer.h"
#include "common/Embudp.h"

using namespace velora::transport::testing;
using Clock = std::chrono::steady_clock;

namespace {

// Whole milliseconds, rounded down, on a clock that wall-time changes do not move.
int64_t msSince(Clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
}

Bytes push500(const std::string& tail) {
    Bytes b{0xF4, 0x01}; // first word 500, little-endian
    b.insert(b.end(), tail.begin(), tail.end());
    return b;
}

// One open link and the peer it talks to. The greeting in SetUp also leaves the just-sent flag
// set, which is why the stop tests first run a short read to clear it.
struct UdpLink : ::testing::Test {
    UdpPeer terminal;
    void* h = nullptr;
    uint16_t linkPort = 0;
    // Starts at a value other than 0, so that the 0 written by the open can be seen.
    int extra = 77;
    void SetUp() override {
        h = EMBUDP_INITEX("127.0.0.1", terminal.port(), 0, &extra);
        ASSERT_TRUE(h);
        // The link's local port is learnt from its first datagram.
        ASSERT_EQ(5, EMBUDP_SEND(h, "hello", 5));
        // Also stores the sender's port, the address that later sendTo calls need to reach the
        // link.
        ASSERT_EQ(bytesOf("hello"), terminal.receive(&linkPort));
    }
    // Runs even when SetUp failed; closing a null handle is allowed and gives 1.
    void TearDown() override { EMBUDP_CLOSE(h); }
};

TEST_F(UdpLink, RoundTripAndConstants) {
    EXPECT_EQ(0, extra) << "open writes 0 into extra";
    EXPECT_STREQ("UDP", EMBUDP_NAME());
    // Compares the pointers, not the text: both calls must return the same string object.
    EXPECT_EQ(EMBUDP_NAME(), EMBUDP_NAME());
    EXPECT_EQ(0, EMBUDP_ERROR());
    ASSERT_TRUE(terminal.sendTo(linkPort, bytesOf("answer")));
    uint8_t buf[32];
    ASSERT_EQ(6, EMBUDP_READ(h, buf, sizeof buf, 2000));
    EXPECT_EQ(0, memcmp(buf, "answer", 6));
}

TEST_F(UdpLink, OnlyTheTerminalsDatagramsAreDelivered) {
    // Same address as the terminal but another port, so the link has to tell senders apart by port
    // as well.
    UdpPeer stranger;
    ASSERT_TRUE(stranger.sendTo(linkPort, push500("forged")));
    ASSERT_TRUE(stranger.sendTo(linkPort, bytesOf("not 500 either")));
    uint8_t buf[32];
    const auto t0 = Clock::now();
    EXPECT_EQ(0, EMBUDP_READ(h, buf, sizeof buf, 300)) << "strangers are dropped, the read waits";
    // The limit is 50 ms under the time-out to leave room for timer rounding.
    EXPECT_GE(msSince(t0), 250);
    ASSERT_TRUE(terminal.sendTo(linkPort, push500("event")));
    // Two bytes of first word and five of text give 7.
    EXPECT_EQ(7, EMBUDP_READ(h, buf, sizeof buf, 2000)) << "the terminal's own 500 is delivered";
}

TEST_F(UdpLink, DatagramLongerThanBufferGivesMinusOne) {
    ASSERT_TRUE(terminal.sendTo(linkPort, Bytes(100, 1)));
    ASSERT_TRUE(terminal.sendTo(linkPort, bytesOf("fits")));
    uint8_t buf[20] = {};
    // Only 10 of the 20 bytes are offered; the upper half must stay zero. The long datagram is
    // used up by the failed read, so the next read gets the one behind it.
    EXPECT_EQ(-1, EMBUDP_READ(h, buf, 10, 2000));
    for (int i = 10; i < 20; ++i)
        ASSERT_EQ(0, buf[i]);
    EXPECT_EQ(4, EMBUDP_READ(h, buf, 10, 2000));
}

TEST_F(UdpLink, ZeroTimeOutPollsOnceAndGivesZero) {
    uint8_t buf[8];
    const auto t0 = Clock::now();
    EXPECT_EQ(0, EMBUDP_READ(h, buf, sizeof buf, 0));
    // Far above what a single poll needs, yet low enough to catch a read that waits.
    EXPECT_LT(msSince(t0), 200);
}

TEST_F(UdpLink, PrereadDropsWhatArrivedAndRearms) {
    ASSERT_TRUE(terminal.sendTo(linkPort, bytesOf("stale")));
    // Give the stale datagram time to land before the pre-read sweeps it.
    EXPECT_EQ(0, EMBUDP_READ(h, nullptr, 0, 100));
    EXPECT_EQ(0, EMBUDP_PREREAD(h));
    ASSERT_TRUE(terminal.sendTo(linkPort, bytesOf("fresh")));
    uint8_t buf[8];
    EXPECT_EQ(5, EMBUDP_READ(h, buf, sizeof buf, 2000));
}

// After a stop, a read that no send preceded ends at once and leaves the
// flags armed for the next one.
TEST_F(UdpLink, StopEndsTheNextUnsentReadOnlyOnce) {
    uint8_t buf[8];
    EXPECT_EQ(0, EMBUDP_READ(h, buf, sizeof buf, 20)); // clears the just-sent flag
    EXPECT_NE(0, EMBUDP_TERMINALREAD(h));
    // The limit of 1,000 ms lies well below the 3,000 ms time-out, so only a read ended by the
    // stop can meet it.
    auto t0 = Clock::now();
    EXPECT_EQ(0, EMBUDP_READ(h, buf, sizeof buf, 3000));
    EXPECT_LT(msSince(t0), 1000);
    t0 = Clock::now();
    EXPECT_EQ(0, EMBUDP_READ(h, buf, sizeof buf, 300));
    EXPECT_GE(msSince(t0), 250) << "re-armed: the second read waits its time";
    // A send in between keeps a read alive after a stop.
    EXPECT_NE(0, EMBUDP_TERMINALREAD(h));
    // The send sets the just-sent flag again, so the read after it waits for the reply despite the
    // earlier stop.
    ASSERT_EQ(2, EMBUDP_SEND(h, "hi", 2));
    ASSERT_TRUE(terminal.sendTo(linkPort, bytesOf("back")));
    EXPECT_EQ(4, EMBUDP_READ(h, buf, sizeof buf, 2000));
}

TEST_F(UdpLink, StopOnOneLinkEndsAnotherLinksIdleRead) {
    void* other = EMBUDP_INITEX("127.0.0.1", terminal.port(), 0, nullptr);
    ASSERT_TRUE(other);
    uint8_t buf[8];
    EXPECT_EQ(0, EMBUDP_READ(h, buf, sizeof buf, 20)); // clears the just-sent flag
    const auto t0 = Clock::now();
    // The async policy forces a thread of its own; a deferred call would not start before get().
    // It does not matter whether the stop comes before or during the read: both end it.
    auto idle = std::async(std::launch::async, [&] {
        uint8_t b[8];
        return EMBUDP_READ(h, b, sizeof b, 10000);
    });
    EXPECT_NE(0, EMBUDP_TERMINALREAD(other));
    EXPECT_EQ(0, idle.get());
    // Half the read's time-out, so a read that merely ran out fails here.
    EXPECT_LT(msSince(t0), 5000);
    // Closed only after idle.get(), when the other link's read has returned.
    EMBUDP_CLOSE(other);
}

TEST(Datlane, CloseDuringReadFreesTheLinkOnlyWhenNoCallHoldsIt) {
    UdpPeer terminal;
    // UDP needs no accept, so one peer serves all 1,000 rounds; it is declared first and outlives
    // them.
    closeWhileReading([&](int) { return EMBUDP_INITEX("127.0.0.1", terminal.port(), 0, nullptr); }, 1000);
}

TEST(Datlane, BadHostAndNullLink) {
    EXPECT_EQ(nullptr, EMBUDP_INITEX("", 4370, 0, nullptr));
    EXPECT_EQ(nullptr, EMBUDP_INITEX(nullptr, 4370, 0, nullptr));
    // A host name of 300 characters is refused like a missing one.
    EXPECT_EQ(nullptr, EMBUDP_INIT(std::string(300, 'h').c_str(), 4370, 0));
    uint8_t b[4] = {};
    EXPECT_EQ(0, EMBUDP_SEND(nullptr, b, 4));
    EXPECT_EQ(0, EMBUDP_READ(nullptr, b, 4, 10));
    EXPECT_EQ(1, EMBUDP_CLOSE(nullptr));
}

} // namespace
