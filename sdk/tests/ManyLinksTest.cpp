// Many connections at once, as the device manager's scan and the download
// make them: each on its own thread, each to its own simulated terminal on
// its own loopback address, half over UDP and half over TCP, sharing the
// transports' libraries, the protocol library and the SDK.

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "SdkFixture.h"

using namespace sdk_test;

namespace {

constexpr int kLinks = 50;
constexpr int kRounds = 3;

TEST(ManyLinks, FiftyThreadsConnectReadOptionsPullDataAndClose) {
    // The terminals are complete before the first thread starts and the list doesn't change
    // afterwards, so the threads can index it without a lock.
    std::vector<std::unique_ptr<sim::Terminal>> terminals;
    std::vector<Bytes> data(kLinks);
    for (int i = 0; i < kLinks; ++i) {
        sim::Options o;
        o.address = "127.0.0." + std::to_string(20 + i);
        o.profile.serialNumber = "MANY" + std::to_string(1000 + i);
        o.profile.productCode = "MODEL-" + std::to_string(i);
        terminals.push_back(std::make_unique<sim::Terminal>(o));
        // The sizes run from 150000 to 197873 bytes, so no two links expect the same length.
        data[i].resize(150000 + 977 * i);
        // The first byte equals i, so data delivered to the wrong link already differs there.
        for (std::size_t k = 0; k < data[i].size(); ++k)
            data[i][k] = static_cast<uint8_t>(k * 31 + i);
        terminals[i]->serveData(7, 2, data[i]);
    }
    std::atomic<int> failures{0};
    // A thread writes only its own element and the main thread reads after joining, so just the
    // shared counter has to be atomic.
    std::vector<std::string> why(kLinks);
    std::vector<std::thread> threads;
    // i is captured by value because the loop changes it while the threads run; the rest is
    // captured by reference and outlives them thanks to the joins below.
    for (int i = 0; i < kLinks; ++i)
        threads.emplace_back([&, i] {
            const auto fail = [&](const std::string& what) {
                why[i] = what;
                ++failures;
            };
            for (int round = 0; round < kRounds; ++round) {
                sim::Terminal& t = *terminals[i];
                // Odd sums connect over TCP, even ones over UDP. Link 0 goes UDP, TCP, UDP, so a
                // terminal is reached both ways and each round has 25 links of either kind.
                void* h = (i + round) % 2 ? Q_Connect_NETEX(t.address().c_str(), t.port(), 0, 0, 0)
                                          : Q_Connect_NET(t.address().c_str(), t.port(), 0, 0, 0);
                if (!h)
                    return fail("connect " + std::to_string(round) + ": " + std::to_string(Q_LastError()));
                char serial[Q_OPTION_TEXT_SIZE] = {}, product[Q_OPTION_TEXT_SIZE] = {};
                // Four bytes more than the data, which arrives behind a leading word. The 2 set in
                // the first byte asks for what serveData offers above.
                std::vector<uint8_t> buffer(data[i].size() + 4);
                buffer[0] = 2;
                // The chain stops at the first failed step, and Q_Close below is reached in either
                // case.
                if (Q_GetSerialNumber(h, serial) != 1 || serial != "MANY" + std::to_string(1000 + i))
                    fail(std::string("serial number ") + serial);
                else if (Q_GetProductName(h, product) != 1 || std::string(product) != "MODEL-" + std::to_string(i))
                    fail(std::string("product ") + product);
                else if (Q_ReadData(h, buffer.data(), static_cast<int>(buffer.size())) != 1 ||
                         std::memcmp(buffer.data() + 4, data[i].data(), data[i].size()) != 0)
                    fail("data pull");
                Q_Close(h);
                // A failure on any link ends the other threads after their current round, so the
                // messages stay close to the cause.
                if (failures)
                    return;
            }
        });
    // Joining must come before the checks and before the vectors go out of scope.
    for (auto& th : threads)
        th.join();
    for (int i = 0; i < kLinks; ++i)
        EXPECT_TRUE(why[i].empty()) << "link " << i << ": " << why[i];
    EXPECT_EQ(0, failures.load());
    // Each terminal was connected up to three times; a close that didn't reach it would show as a
    // session still open.
    for (int i = 0; i < kLinks; ++i)
        EXPECT_EQ(0u, terminals[i]->sessionCount()) << "link " << i << " left a session open";
}

// The scan's shape: fifty TCP links at once, each with its terminal's key;
// one terminal refuses its caller's key, and only that thread sees -6.
TEST(ManyLinks, FiftyKeyedLinksAndOneRefusedKeyStaysOnItsThread) {
    // Terminal 17 has key 117 and its caller sends 99, which is below the keys 100 to 149 and so
    // fits no terminal.
    constexpr int kRefused = 17;
    std::vector<std::unique_ptr<sim::Terminal>> terminals;
    for (int i = 0; i < kLinks; ++i) {
        sim::Options o;
        o.address = "127.0.1." + std::to_string(20 + i);
        o.udp = false;
        o.profile.serialNumber = "KEYED" + std::to_string(2000 + i);
        o.profile.key = static_cast<uint32_t>(100 + i);
        terminals.push_back(std::make_unique<sim::Terminal>(o));
    }
    std::vector<std::string> why(kLinks);
    // Separate int elements can be written by different threads at once; a vector of bool would
    // not allow that.
    std::vector<int> lastError(kLinks, 0);
    std::vector<std::thread> threads;
    for (int i = 0; i < kLinks; ++i)
        threads.emplace_back([&, i] {
            sim::Terminal& t = *terminals[i];
            const int key = i == kRefused ? 99 : 100 + i;
            void* h = Q_Connect_NETEX(t.address().c_str(), t.port(), key, 0, 0);
            // Read on the connecting thread, before another SDK call: the error belongs to the
            // thread, and the main thread could not fetch it later.
            lastError[i] = Q_LastError();
            if (i == kRefused) {
                if (h) {
                    why[i] = "a wrong key connected";
                    // Closed even though the test has failed, so that the session check doesn't
                    // report a second failure.
                    Q_Close(h);
                }
                return;
            }
            if (!h) {
                why[i] = "connect: " + std::to_string(lastError[i]);
                return;
            }
            char serial[Q_OPTION_TEXT_SIZE] = {};
            if (Q_GetSerialNumber(h, serial) != 1 || serial != "KEYED" + std::to_string(2000 + i))
                why[i] = std::string("serial number ") + serial;
            Q_Close(h);
        });
    for (auto& th : threads)
        th.join();
    for (int i = 0; i < kLinks; ++i) {
        EXPECT_TRUE(why[i].empty()) << "link " << i << ": " << why[i];
        if (i == kRefused)
            EXPECT_EQ(-6, lastError[i]);
        else
            EXPECT_NE(-6, lastError[i]) << "link " << i;
        // This covers the refused link too: a rejected key must not leave a session behind.
        EXPECT_EQ(0u, terminals[i]->sessionCount()) << "link " << i << " left a session open";
    }
}

} // namespace
