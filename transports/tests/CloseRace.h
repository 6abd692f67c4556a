#pragma once
// A close racing the calls that other threads run on the same link: a reader
// waits in a read with a long time-out, every third round a sender sends
// beside it, and the link is closed from the test's thread at a varying
// moment. Run under AddressSanitizer, a link freed while still in use fails.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <random>
#include <thread>

#include "common/Embudp.h"

namespace velora::transport::testing {

// openLink(round) gives a fresh handle whose peer stays up for the round.
template <class OpenLink> void closeWhileReading(OpenLink openLink, int rounds) {
    using Clock = std::chrono::steady_clock;
    constexpr int kReadTimeoutMs = 30000;
    std::mt19937 rng(1234);
    int64_t slowestCloseMs = 0;
    for (int round = 0; round < rounds; ++round) {
        void* h = openLink(round);
        ASSERT_TRUE(h) << "round " << round;
        std::atomic<bool> reading{false};
        std::atomic<int> readResult{-12345};
        std::thread reader([&] {
            uint8_t buf[256];
            reading = true;
            readResult = EMBUDP_READ(h, buf, sizeof buf, kReadTimeoutMs);
        });
        std::atomic<bool> stopSending{false};
        std::thread sender;
        if (round % 3 == 0)
            sender = std::thread([&] {
                const uint8_t message[16] = {1, 2, 3};
                // Until the close refuses the link (0) or the round ends.
                while (!stopSending && EMBUDP_SEND(h, message, sizeof message) != 0) {
                }
            });
        while (!reading)
            std::this_thread::yield();
        std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 3000)(rng)));
        const auto t0 = Clock::now();
        EXPECT_EQ(1, EMBUDP_CLOSE(h));
        const int64_t closeMs =
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count();
        slowestCloseMs = std::max(slowestCloseMs, closeMs);
        reader.join();
        stopSending = true;
        if (sender.joinable())
            sender.join();
        EXPECT_LE(readResult.load(), 0) << "round " << round << ": nothing was sent to the link";
        uint8_t b[4] = {};
        EXPECT_EQ(0, EMBUDP_SEND(h, b, 4)) << "a closed handle is refused";
        EXPECT_EQ(0, EMBUDP_READ(h, b, 4, 10));
        if (::testing::Test::HasFailure())
            return;
    }
    EXPECT_LT(slowestCloseMs, kReadTimeoutMs / 4) << "a close waits for the running read to notice, not for its time-out";
}

} // namespace velora::transport::testing
