// Frames, checksum, lock event: the pieces every transport is built from.

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "common/Frames.h"
#include "common/LockEvent.h"

using namespace velora::transport;

namespace {

TEST(Frames, TcpHeaderCarriesMarkersAndLittleEndianLength) {
    uint8_t h[8];
    putTcpHeader(h, 0x01020304);
    const uint8_t expected[8] = {'P', 'P', 0x82, 0x7D, 0x04, 0x03, 0x02, 0x01};
    EXPECT_EQ(0, memcmp(h, expected, 8));
    EXPECT_TRUE(tcpHeaderMarkersOk(h));
    EXPECT_EQ(0x01020304u, tcpPayloadLength(h));
    h[3] = 0x7E;
    EXPECT_FALSE(tcpHeaderMarkersOk(h));
}

TEST(Frames, ChecksumMatchesHandComputedVectors) {
    struct Case {
        std::vector<uint8_t> data;
        uint16_t sum;
    } cases[] = {
        // The RFC 1071 worked example; the result's bytes do not depend on
        // the word order, so the stored bytes are 22 0D either way.
        {{0x00, 0x01, 0xF2, 0x03, 0xF4, 0xF5, 0xF6, 0xF7}, 0x0D22},
        // An odd final byte is the low byte of its word: ~0x0001.
        {{0x01}, 0xFFFE},
        {{0x34, 0x12, 0x78}, static_cast<uint16_t>(~(0x1234 + 0x0078))},
        {{}, 0xFFFF},
        // Carries fold back: 0xFFFF + 0x0002 = 0x1_0001 -> 0x0002 -> ~ = 0xFFFD.
        {{0xFF, 0xFF, 0x02, 0x00}, 0xFFFD},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.sum, internetChecksum(c.data.data(), c.data.size())) << c.data.size();
}

TEST(Frames, EmptySerialFrameIsEightBytesWithChecksumOverHeader) {
    uint8_t f[8];
    ASSERT_EQ(8u, buildSerialFrame(0x0105 & 0xFF, nullptr, 0, f));
    EXPECT_EQ(0x05, f[0]);
    EXPECT_EQ(0x05, f[1]);
    EXPECT_EQ(0x81, f[2]);
    EXPECT_EQ(0x7E, f[3]);
    EXPECT_EQ(0, f[4] | f[5]);
    // 0x0505 + 0x7E81 = 0x8386 -> ~ = 0x7C79, stored little-endian.
    EXPECT_EQ(0x79, f[6]);
    EXPECT_EQ(0x7C, f[7]);
}

TEST(Frames, SerialFrameChecksumVerifiesOverOddPayload) {
    const uint8_t payload[3] = {0xAA, 0xBB, 0xCC};
    uint8_t f[11];
    ASSERT_EQ(11u, buildSerialFrame(1, payload, 3, f));
    EXPECT_EQ(3, f[4]);
    // Summing a frame that holds its own checksum gives 0xFFFF, i.e. 0 after ~.
    EXPECT_EQ(0, internetChecksum(f, sizeof f));
}

TEST(LockEvent, TakesOnceAndTimesOutWhileHeld) {
    LockEvent lock;
    EXPECT_TRUE(lock.acquire(0));
    EXPECT_FALSE(lock.isSignalled());
    EXPECT_FALSE(lock.acquire(30));
    std::thread releaser([&] { lock.set(); });
    EXPECT_TRUE(lock.acquire(5000));
    releaser.join();
}

} // namespace
