// Netlane against scripted TCP peers on 127.0.0.1.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "CloseRace.h"
#include "ScriptedPeer.h"
#include "common/Embudp.h"
#include "common/Shim.h"

using namespace velora::transport;
using namespace velora::transport::testing;
using Clock = std::chrono::steady_clock;

namespace {

// Whole milliseconds, rounded down, so lower limits in the tests leave some slack.
int64_t msSince(Clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
}

// Opens in the constructor and may hold null afterwards. The destructor closes without a check,
// because closing a null handle is allowed and gives 1.
struct Link {
    void* h;
    explicit Link(uint16_t port) : h(EMBUDP_INITEX("127.0.0.1", port, 0, nullptr)) {}
    ~Link() { EMBUDP_CLOSE(h); }
    int send(const Bytes& b) { return EMBUDP_SEND(h, b.data(), static_cast<int>(b.size())); }
};

// The order of the members is the order of the connection: the peer listens, the link connects,
// then the peer accepts. The open can finish before the accept because the kernel queues the
// connection on the listener.
struct Connected : ::testing::Test {
    TcpPeer peer;
    Link link{peer.port()};
    Fd conn = peer.accept();
    void SetUp() override {
        ASSERT_TRUE(link.h);
        ASSERT_TRUE(conn);
    }
    // A failed ASSERT here leaves only this helper; the calling test runs on, marked as failed.
    void frameTo(const Bytes& payload) { ASSERT_TRUE(TcpPeer::sendAll(conn, tcpFrame(payload))); }
};

TEST_F(Connected, RoundTripOneFramePerMessage) {
    EXPECT_STREQ("TCP", EMBUDP_NAME());
    EXPECT_EQ(0, EMBUDP_ERROR());
    // A send reports the whole frame, 8 header bytes and 3 of payload, while a read reports the
    // payload alone.
    EXPECT_EQ(8 + 3, link.send(bytesOf("abc")));
    EXPECT_EQ(tcpFrame(bytesOf("abc")), TcpPeer::receive(conn, 11));
    frameTo(bytesOf("reply!"));
    uint8_t buf[64];
    ASSERT_EQ(6, EMBUDP_READ(link.h, buf, sizeof buf, 2000));
    EXPECT_EQ(0, memcmp(buf, "reply!", 6));
    EXPECT_EQ(0, EMBUDP_READ(link.h, buf, sizeof buf, 50)) << "nothing more came";
}

TEST_F(Connected, PeerClosingDuringReadReconnects) {
    conn.reset();
    uint8_t buf[16];
    // -309 tells the caller that the connection was lost and has been replaced; when no new one
    // can be made the read gives 0, as checked below.
    EXPECT_EQ(-309, EMBUDP_READ(link.h, buf, sizeof buf, 2000));
    Fd second = peer.accept();
    ASSERT_TRUE(second);
    // The new connection carries the next message.
    EXPECT_EQ(9, link.send(bytesOf("x")));
    EXPECT_EQ(tcpFrame(bytesOf("x")), TcpPeer::receive(second, 9));

    // The listener goes first. Were the connection closed while it still listened, the link could
    // connect again and the read would give -309.
    peer.stopListening();
    second.reset();
    EXPECT_EQ(0, EMBUDP_READ(link.h, buf, sizeof buf, 2000)) << "no one to reconnect to";
}

TEST_F(Connected, FifthSendWithoutAnswerReconnectsFirst) {
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(9, link.send(bytesOf("s")));
    // The caller sees an ordinary result: the reconnect happens inside the send, before the frame
    // goes out.
    EXPECT_EQ(9, link.send(bytesOf("5")));
    Fd second = peer.accept();
    ASSERT_TRUE(second);
    EXPECT_EQ(tcpFrame(bytesOf("5")), TcpPeer::receive(second, 9));
    // Asks for more than the expected 36 bytes, so the call ends on 300 ms of silence and a frame
    // too many would be noticed.
    EXPECT_EQ(4 * 9u, TcpPeer::receive(conn, 100, 300).size()) << "the old link got four";

    // An answer read in between resets the count.
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(9, link.send(bytesOf("s")));
    // The message "5" and the three after it make four unanswered sends on this connection.
    // Without this answer the next send would already reconnect.
    ASSERT_TRUE(TcpPeer::sendAll(second, tcpFrame(bytesOf("ok"))));
    uint8_t buf[8];
    ASSERT_EQ(2, EMBUDP_READ(link.h, buf, sizeof buf, 2000));
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(9, link.send(bytesOf("s")));

    peer.stopListening();
    EXPECT_EQ(0, link.send(bytesOf("6"))) << "reconnect failed: nothing is sent";
    // The "5" was read above, so 3 + 4 = 7 frames of 9 bytes remain; "6" must not be among them.
    EXPECT_EQ(7 * 9u, TcpPeer::receive(second, 1000, 300).size());
}

TEST_F(Connected, PayloadInPiecesIsAssembledWithinTheTimeOut) {
    Bytes payload(3000);
    // Steps of 7 modulo 256 give neighbouring bytes different values, so pieces put together in
    // the wrong place show in the comparison.
    for (std::size_t i = 0; i < payload.size(); ++i)
        payload[i] = static_cast<uint8_t>(i * 7);
    const Bytes frame = tcpFrame(payload);
    std::thread writer([&] {
        // The first cut at 5 falls inside the 8-byte header, the others inside the payload; the
        // last piece runs to 3,008.
        const std::size_t cut[] = {0, 5, 1000, 2000, frame.size()};
        for (int i = 0; i < 4; ++i) {
            if (i)
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
            TcpPeer::sendAll(conn, Bytes(frame.begin() + cut[i], frame.begin() + cut[i + 1]));
        }
    });
    Bytes buf(4000);
    const auto t0 = Clock::now();
    EXPECT_EQ(3000, EMBUDP_READ(link.h, buf.data(), 4000, 2000));
    writer.join();
    EXPECT_GE(msSince(t0), 550) << "three pauses of 200 ms";
    buf.resize(3000);
    EXPECT_EQ(payload, buf);
}

// A peer that keeps a message coming a byte at a time cannot hold a read past
// its time-out: the torn message drops the connection.
TEST_F(Connected, TricklingPeerEndsTheReadAtItsTimeOut) {
    // 60,008 bytes at 5 ms each would take about 300 s, so the message cannot be complete within
    // the 600 ms of the read.
    const Bytes frame = tcpFrame(Bytes(60000, 0x11));
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        for (std::size_t i = 0; i < frame.size() && !stop; ++i) {
            // The send fails once the link has dropped the connection, which ends the writer even
            // before stop is set.
            if (!TcpPeer::sendAll(conn, Bytes{frame[i]}))
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    Bytes buf(65536);
    const auto t0 = Clock::now();
    // Not the 0 of a quiet time-out: part of a message has been taken from the stream, so a later
    // read could no longer find the start of a frame.
    EXPECT_EQ(-309, EMBUDP_READ(link.h, buf.data(), static_cast<int>(buf.size()), 600));
    const int64_t took = msSince(t0);
    stop = true;
    writer.join();
    EXPECT_LT(took, 1500);
    Fd second = peer.accept();
    ASSERT_TRUE(second) << "the connection was replaced";
    EXPECT_EQ(9, link.send(bytesOf("n")));
    EXPECT_EQ(tcpFrame(bytesOf("n")), TcpPeer::receive(second, 9));
}

// A header announcing more than any message may hold is a broken stream: the
// connection is replaced at once instead of draining what the peer sends.
TEST_F(Connected, HeaderAnnouncingMoreThanTheLimitDropsTheConnection) {
    // One above the limit of 66,552, the largest signed 32-bit value, and a value that would be -1
    // if taken as signed.
    for (uint32_t announced : {66553u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
        Bytes header = bytesOf("PP\x82\x7D");
        // Lowest byte first: 66,553 is 0x000103F9 and goes out as F9 03 01 00.
        for (int i = 0; i < 4; ++i)
            header.push_back(static_cast<uint8_t>(announced >> (8 * i)));
        header.insert(header.end(), 1000, 0x22);
        ASSERT_TRUE(TcpPeer::sendAll(conn, header));
        uint8_t buf[64];
        const auto t0 = Clock::now();
        EXPECT_EQ(-309, EMBUDP_READ(link.h, buf, sizeof buf, 5000)) << announced;
        EXPECT_LT(msSince(t0), 2500) << announced;
        EXPECT_TRUE(TcpPeer::receiveToEnd(conn, 2000).empty()) << "the old connection is closed";
        // The assignment closes the old descriptor; the next round runs on the replacement
        // connection.
        conn = peer.accept();
        ASSERT_TRUE(conn);
    }
    // The largest message a terminal may send still arrives.
    const Bytes largest(66552, 0x33);
    frameTo(largest);
    Bytes buf(70000);
    EXPECT_EQ(66552, EMBUDP_READ(link.h, buf.data(), static_cast<int>(buf.size()), 5000));
}

TEST_F(Connected, WrongMarkersConsumeEightBytesThenNextFrameReads) {
    Bytes junk = bytesOf("QQ\x82\x7D");
    // The length of 1 in the bad header must not be acted on. Skipping one more byte would eat the
    // first P of the good frame, and the second read would fail.
    junk.insert(junk.end(), {1, 0, 0, 0});
    Bytes stream = junk;
    const Bytes good = tcpFrame(bytesOf("good"));
    stream.insert(stream.end(), good.begin(), good.end());
    ASSERT_TRUE(TcpPeer::sendAll(conn, stream));
    uint8_t buf[16];
    EXPECT_EQ(0, EMBUDP_READ(link.h, buf, sizeof buf, 2000));
    EXPECT_EQ(4, EMBUDP_READ(link.h, buf, sizeof buf, 2000));
}

TEST_F(Connected, SplitHeaderIsCollected) {
    const Bytes frame = tcpFrame(bytesOf("split"));
    std::thread writer([&] {
        // Three bytes end in the middle of the markers, so they cannot be judged before the rest
        // arrives.
        TcpPeer::sendAll(conn, Bytes(frame.begin(), frame.begin() + 3));
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        TcpPeer::sendAll(conn, Bytes(frame.begin() + 3, frame.end()));
    });
    uint8_t buf[16];
    EXPECT_EQ(5, EMBUDP_READ(link.h, buf, sizeof buf, 2000));
    writer.join();
}

TEST_F(Connected, OversizeFrameIsDrainedWithoutOverrun) {
    Bytes big(100, 0xAB);
    frameTo(big);
    frameTo(bytesOf("next"));
    uint8_t buf[20];
    memset(buf, 0, sizeof buf);
    // The read still takes all 100 payload bytes off the stream, though it keeps none past the
    // size given. Otherwise the next read would begin inside the old payload instead of at a
    // header.
    EXPECT_EQ(-10040, EMBUDP_READ(link.h, buf, 10, 2000));
    for (int i = 10; i < 20; ++i)
        ASSERT_EQ(0, buf[i]) << "written past the size at " << i;
    EXPECT_EQ(4, EMBUDP_READ(link.h, buf, 10, 2000));
    EXPECT_EQ(0, memcmp(buf, "next", 4));
}

std::atomic<int64_t> g_fakeNow{0};
// Each look at the clock moves it 5 s ahead, so a wait of 60 s is over after about a dozen looks
// instead of a real minute.
int64_t fastClock() { return g_fakeNow += 5000; }

TEST_F(Connected, ReadWaitsAtMostSixtySeconds) {
    g_fakeNow = 0;
    setClockHook(fastClock);
    uint8_t buf[8];
    EXPECT_EQ(0, EMBUDP_READ(link.h, buf, sizeof buf, 120000));
    // Taken out before the checks, so that the tests that follow do not run on the fake clock.
    setClockHook(nullptr);
    EXPECT_GE(g_fakeNow.load(), 60000);
    // Leaves room for a few extra looks at 5,000 each, but stays far below the 120,000 asked for.
    EXPECT_LT(g_fakeNow.load(), 80000);
}

TEST(Netlane, SlowReaderNeverGetsATornFrame) {
    // A small receive buffer makes the unread data back up into the link's sends after fewer
    // messages.
    TcpPeer peer(4096);
    Link link(peer.port());
    ASSERT_TRUE(link.h);
    Fd first = peer.accept();
    ASSERT_TRUE(first);
    // The peer answers every message but never reads what it is sent, until
    // a frame can no longer leave whole.
    const Bytes message(66552, 0x5A);
    // On the failing send the loop breaks before the increment, so sends ends up as the number of
    // frames that left whole.
    int result = 0, sends = 0;
    uint8_t buf[8];
    const auto t0 = Clock::now();
    for (; sends < 400 && result != -309; ++sends) {
        result = link.send(message);
        if (result == -309)
            break;
        ASSERT_EQ(8 + 66552, result);
        // The answer resets the count of unanswered sends. Without it the fifth send would
        // reconnect for that reason and not because a frame got stuck.
        ASSERT_TRUE(TcpPeer::sendAll(first, tcpFrame(bytesOf("k"))));
        ASSERT_EQ(1, EMBUDP_READ(link.h, buf, sizeof buf, 2000));
    }
    ASSERT_EQ(-309, result) << "a frame that cannot leave whole replaces the connection";
    EXPECT_LT(msSince(t0), 20000);
    Fd second = peer.accept();
    ASSERT_TRUE(second);
    // The old connection holds the whole frames, then the cut one, then ends.
    const Bytes old = TcpPeer::receiveToEnd(first);
    // 8 + 66,552 = 66,560 bytes. After k whole frames the old connection must hold at least k
    // times that, and less than k + 1 times.
    const std::size_t frame = 8 + message.size();
    EXPECT_GE(old.size(), sends * frame);
    EXPECT_LT(old.size(), (sends + 1) * frame) << "the cut frame never completes";
    EXPECT_EQ(9, link.send(bytesOf("z")));
    EXPECT_EQ(tcpFrame(bytesOf("z")), TcpPeer::receive(second, 9));
}

TEST(Netlane, CloseDuringReadFreesTheLinkOnlyWhenNoCallHoldsIt) {
    TcpPeer peer;
    // Keeps the peer's ends open, since a dropped Fd closes its connection and would end the
    // reader before the close under test does.
    std::vector<Fd> accepted;
    closeWhileReading(
        [&](int) {
            void* h = EMBUDP_INITEX("127.0.0.1", peer.port(), 0, nullptr);
            accepted.push_back(peer.accept());
            // Bounds the open descriptors over 1,000 rounds. The oldest goes first, so the current
            // round's connection is kept.
            if (accepted.size() > 64)
                accepted.erase(accepted.begin());
            return h;
        },
        1000);
}

TEST(Netlane, OpenFailsWithoutListenerOrWithBadHost) {
    uint16_t port;
    {
        // Takes a port from the kernel and gives it up again at the end of the block, so that
        // nobody is listening on it.
        TcpPeer gone;
        port = gone.port();
    }
    EXPECT_EQ(nullptr, EMBUDP_INITEX("127.0.0.1", port, 0, nullptr));
    EXPECT_EQ(nullptr, EMBUDP_INITEX("", port, 0, nullptr));
    // 64 characters are too long for a host here.
    EXPECT_EQ(nullptr, EMBUDP_INITEX(std::string(64, 'a').c_str(), port, 0, nullptr));
    EXPECT_EQ(nullptr, EMBUDP_INITEX(nullptr, port, 0, nullptr));
}

TEST(Netlane, NullLinkGivesZero) {
    uint8_t b[4] = {};
    EXPECT_EQ(0, EMBUDP_SEND(nullptr, b, 4));
    EXPECT_EQ(0, EMBUDP_READ(nullptr, b, 4, 10));
    EXPECT_EQ(0, EMBUDP_PREREAD(nullptr));
    EXPECT_EQ(0, EMBUDP_TERMINALREAD(nullptr));
    // Close is the exception: it gives 1 for a null link, where the other calls give 0.
    EXPECT_EQ(1, EMBUDP_CLOSE(nullptr));
}

} // namespace
