// Cablane against a "dummy" file that the test answers in as the terminal
// would, on a disk folder (direct I/O) and on tmpfs.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <thread>

#include "SerialKit.h"
#include "SimWire.h"
#include "common/Embudp.h"

using namespace velora::serialkit;
namespace sim = velora::simterminal;
using Clock = std::chrono::steady_clock;

namespace {

// The terminal's side: writes a unit at the start of the file.
void putUnit(const std::string& path, const Bytes& unit) {
    // Opened without O_CREAT or O_TRUNC: the file must already exist, and bytes past the end of
    // the unit stay as the last write left them.
    const int fd = ::open(path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(static_cast<ssize_t>(unit.size()), ::pwrite(fd, unit.data(), unit.size(), 0));
    ::close(fd);
}

// A file shorter than n gives just the bytes it has, so the size of the result also shows how much
// was written.
Bytes fileStart(const std::string& path, std::size_t n) {
    const std::string s = readFile(path);
    return Bytes(s.begin(), s.begin() + static_cast<std::ptrdiff_t>(std::min(n, s.size())));
}

// Two candidate folders, announced through the environment for the lifetime of the object. It has
// to be built before the Link that should find them.
struct Roots {
    TempDir dir;
    // Built from dir, which is declared first and so is initialised first; moving these above it
    // would read an unconstructed member.
    std::string d = dir / "D", e = dir / "E";
    explicit Roots(const std::string& base = "/tmp") : dir(base) {
        ::mkdir(d.c_str(), 0755);
        ::mkdir(e.c_str(), 0755);
        ::setenv("CABLANE_ROOTS", (d + ":" + e).c_str(), 1);
    }
    ~Roots() { ::unsetenv("CABLANE_ROOTS"); }
};

// Owns one handle. It may be null after a failed open, so tests check h before they send.
struct Link {
    void* h = EMBUDP_INITEX("", 1, 0, nullptr);
    ~Link() {
        if (h)
            EMBUDP_CLOSE(h);
    }
    int send(const Bytes& b) const { return EMBUDP_SEND(h, b.data(), static_cast<int>(b.size())); }
};

TEST(Cablane, OpensTheFirstRootHoldingTheFile) {
    Roots roots;
    EXPECT_FALSE(Link().h) << "no dummy anywhere";
    std::ofstream(roots.d + "/dummy") << "";
    std::ofstream(roots.e + "/dummy") << "";
    Link link;
    ASSERT_TRUE(link.h);
    EXPECT_STREQ("USBDisk", EMBUDP_NAME());
    EXPECT_EQ(0, EMBUDP_ERROR());
    EXPECT_EQ(1, link.send({1, 2, 3}));
    // 3 payload bytes take 8 of header and 1 end byte, 12 in all, padded to one 512-byte step.
    EXPECT_EQ(512u, readFile(roots.d + "/dummy").size()) << "D comes first";
    EXPECT_EQ(0u, readFile(roots.e + "/dummy").size());
}

TEST(Cablane, UnitsOfTheFrameSize) {
    Roots roots;
    const std::string file = roots.e + "/dummy";
    std::ofstream(file) << "";
    Link link;
    ASSERT_TRUE(link.h);
    // Header and end byte add 9 to the payload, and the sum is rounded up to a multiple of 512:
    // 503 + 9 = 512 fits exactly, 504 + 9 = 513 needs 1,024. The largest payload is 1,527 (1,536
    // with the 9); 1,528 is refused with 0.
    const struct {
        std::size_t payload;
        int result;
        std::size_t unit; // 0: nothing written
    } cases[] = {{503, 1, 512}, {504, 1, 1024}, {1015, 1, 1024}, {1016, 1, 1536}, {1527, 1, 1536}, {1528, 0, 0}};
    for (const auto& c : cases) {
        ::truncate(file.c_str(), 0);
        const Bytes payload = pattern(c.payload, static_cast<uint8_t>(c.payload));
        EXPECT_EQ(c.result, link.send(payload)) << c.payload;
        // Asks for more than the largest unit of 1,536, so a write that is too long shows up in
        // the size check.
        const Bytes written = fileStart(file, 4096);
        ASSERT_EQ(c.unit, written.size()) << c.payload;
        if (!c.unit)
            continue;
        // Layout of a unit: the frame, the end byte 0xFF directly behind the payload, then zeros
        // up to the unit's size.
        Bytes expected = sim::serialFrame(1, payload);
        expected.push_back(0xFF);
        expected.resize(c.unit, 0);
        EXPECT_EQ(expected, written) << c.payload;
    }
}

// Sends a request, then answers after `delayMs` with `unit` (the test as the
// terminal), and reads.
int exchange(const Link& link, const std::string& file, const Bytes& unit, Bytes& buffer, int timeoutMs,
             int delayMs = 100) {
    // A value that no read in these tests is expected to return, so a failed send stands out from
    // a read result.
    if (link.send({0x0B, 0, 0, 0, 0, 0, 1, 0}) != 1)
        return -100;
    // The send has finished by now, so the unit lands on top of the request and not the other way
    // round. The delay lets the read meet the request first and go on waiting.
    std::thread terminal([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        if (!unit.empty())
            putUnit(file, unit);
    });
    const int r = EMBUDP_READ(link.h, buffer.data(), static_cast<int>(buffer.size()), timeoutMs);
    // The thread holds references to this function's arguments, so it must end before the return.
    terminal.join();
    return r;
}

class CablaneOn : public ::testing::TestWithParam<const char*> {};

TEST_P(CablaneOn, AnswerRule) {
    Roots roots(GetParam());
    const std::string file = roots.d + "/dummy";
    std::ofstream(file) << "";
    Link link;
    ASSERT_TRUE(link.h);
    const Bytes answer = {0xD0, 0x07, 0x11, 0x22, 0x33};
    // Copies a good unit and spoils it in one place. The offsets follow from the 8-byte header:
    // length in u[4] and u[5], first payload word in u[8] and u[9], and the end byte at 8 + 5 =
    // u[13]. F8 05 is 0x05F8 = 1,528, one above the limit.
    auto unitWith = [&](auto change) {
        Bytes u = sim::usbUnit(9, answer); // addresses are not examined
        change(u);
        return u;
    };
    Bytes buf(64, 0xEE);
    EXPECT_EQ(5, exchange(link, file, sim::usbUnit(9, answer), buf, 2000));
    EXPECT_EQ(answer, Bytes(buf.begin(), buf.begin() + 5));

    const struct {
        const char* name;
        Bytes unit;
    } refused[] = {
        {"no end byte", unitWith([](Bytes& u) { u[13] = 0; })},
        {"first word 0", unitWith([](Bytes& u) { u[8] = u[9] = 0; })},
        {"length 1,528", unitWith([](Bytes& u) { u[4] = 0xF8, u[5] = 0x05; })},
        {"only our own request", {}},
    };
    for (const auto& c : refused) {
        const auto t0 = Clock::now();
        EXPECT_EQ(0, exchange(link, file, c.unit, buf, 400)) << c.name;
        // A refused unit does not end the read early: it keeps waiting until its full time-out and
        // then gives 0.
        EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count(), 400) << c.name;
    }

    Bytes small(4, 0xEE);
    EXPECT_EQ(-1, exchange(link, file, sim::usbUnit(1, answer), small, 2000)) << "longer than the buffer";
    // The size is checked before anything is copied out, so the fill bytes are still there.
    EXPECT_EQ(Bytes(4, 0xEE), small);

    // A short answer after a long request: the request's tail stays in the
    // file behind the answer and does not matter.
    const Bytes shortAnswer = pattern(300, 7);
    Bytes big(1527);
    // 1,400 + 9 bytes make a 1,536-byte unit, far longer than the 309 bytes that the answer needs.
    ASSERT_EQ(1, link.send(pattern(1400, 3)));
    putUnit(file, sim::usbUnit(1, shortAnswer));
    EXPECT_EQ(300, EMBUDP_READ(link.h, big.data(), 1527, 2000));
    EXPECT_EQ(shortAnswer, Bytes(big.begin(), big.begin() + 300));
}

TEST_P(CablaneOn, TerminalReadStopsAndIdleReadsEndAtOnce) {
    Roots roots(GetParam());
    std::ofstream(roots.d + "/dummy") << "";
    Link link;
    ASSERT_TRUE(link.h);
    ASSERT_EQ(1, link.send({1, 2, 3}));
    // This read does follow a send, yet a stop that arrives while it is waiting still ends it,
    // well before its 5,000 ms.
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        EXPECT_NE(0, EMBUDP_TERMINALREAD(link.h));
    });
    Bytes buf(64);
    auto t0 = Clock::now();
    EXPECT_EQ(0, EMBUDP_READ(link.h, buf.data(), 64, 5000));
    stopper.join();
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count(), 1000);

    // Without a send since, a read after a stop ends at once and re-arms.
    EMBUDP_TERMINALREAD(link.h);
    t0 = Clock::now();
    EXPECT_EQ(0, EMBUDP_READ(link.h, buf.data(), 64, 2000));
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count(), 200);
    // The read before used up the stop, so this one must wait its whole time.
    t0 = Clock::now();
    EXPECT_EQ(0, EMBUDP_READ(link.h, buf.data(), 64, 500));
    EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count(), 500);
}

INSTANTIATE_TEST_SUITE_P(Folders, CablaneOn, ::testing::Values("/tmp", "/dev/shm"));

} // namespace
