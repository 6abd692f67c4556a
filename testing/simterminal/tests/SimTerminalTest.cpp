// The simulated terminal's own pieces: its codecs and its survival of junk.
// Its protocol behaviour is exercised through the protocol library's tests.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "SimTerminal.h"

using namespace velora::simterminal;

namespace {

TEST(SimWire, StampMatchesHandComputedValue) {
    std::tm t{};
    t.tm_year = 2008 - 1900;
    t.tm_mon = 10; // November
    t.tm_mday = 19;
    t.tm_hour = 13;
    t.tm_min = 5;
    t.tm_sec = 42;
    // ((((8*12 + 10)*31 + 18)*24 + 13)*60 + 5)*60 + 42
    const uint32_t expected = ((((8u * 12 + 10) * 31 + 18) * 24 + 13) * 60 + 5) * 60 + 42;
    EXPECT_EQ(expected, encodeStamp(t));
    const std::tm back = decodeStamp(expected);
    EXPECT_EQ(t.tm_year, back.tm_year);
    EXPECT_EQ(t.tm_mon, back.tm_mon);
    EXPECT_EQ(t.tm_mday, back.tm_mday);
    EXPECT_EQ(t.tm_sec, back.tm_sec);
}

TEST(SimWire, UnscramblesTheHexChain) {
    // Seed 0x5C, then 0x5C^'1' = 0x6D, then 0x6D^'2' = 0x5F.
    EXPECT_EQ("12", unscramble("5C6D5F").value());
    EXPECT_EQ("12", unscramble("5c6d5f").value());
    EXPECT_FALSE(unscramble("5C6").has_value());
    EXPECT_FALSE(unscramble("zz").has_value());
}

TEST(SimWire, ChecksummedMessageVerifies) {
    Bytes m = encodeMessage(11, 7, 9, {'a', 'b', 'c'});
    EXPECT_TRUE(checksumHolds(m.data(), m.size()));
    m.back() ^= 1;
    EXPECT_FALSE(checksumHolds(m.data(), m.size()));
}

TEST(SimTerminal, RefusesAddressesOffLoopback) {
    Options o;
    o.address = "10.0.0.1";
    EXPECT_THROW(Terminal{o}, std::invalid_argument);
}

Bytes udpExchange(int fd, uint16_t port, const Bytes& out) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::sendto(fd, out.data(), out.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 3000) <= 0)
        return {};
    Bytes in(70000);
    const ssize_t n = ::recv(fd, in.data(), in.size(), 0);
    in.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return in;
}

TEST(SimTerminal, SurvivesJunkAndStillAnswers) {
    Terminal sim;
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    // Short, bad-checksum and oversized-claim datagrams.
    EXPECT_TRUE(udpExchange(fd, sim.port(), {1, 2, 3}).empty());
    Bytes bad = encodeMessage(kConnect, 0, 1, {0, 0, 0, 0});
    bad[2] ^= 1;
    EXPECT_EQ(kBadChecksum, le16(udpExchange(fd, sim.port(), bad).data()));
    EXPECT_EQ(kBadSession, le16(udpExchange(fd, sim.port(), encodeMessage(11, 999, 1, {})).data()));
    // A TCP stream of junk is dropped without harm.
    const int tcp = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(sim.port());
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(0, ::connect(tcp, reinterpret_cast<sockaddr*>(&to), sizeof to));
    const char junk[] = "GET / HTTP/1.0\r\n\r\n";
    ASSERT_GT(::send(tcp, junk, sizeof junk, MSG_NOSIGNAL), 0);
    pollfd p{tcp, POLLIN, 0};
    ASSERT_GT(::poll(&p, 1, 3000), 0);
    char c;
    EXPECT_EQ(0, ::recv(tcp, &c, 1, 0)) << "junk ends the connection";
    ::close(tcp);

    const Bytes reply = udpExchange(fd, sim.port(), encodeMessage(kConnect, 0, 2, {0, 0, 0, 0}));
    ASSERT_GE(reply.size(), kHeaderSize);
    EXPECT_EQ(kOk, le16(reply.data()));
    EXPECT_EQ(1u, sim.sessionCount());
    ::close(fd);
}

TEST(SimTerminal, InstancesShareThePortOnDistinctAddresses) {
    // Addresses derived from the process id keep parallel test runs apart.
    const unsigned pid = static_cast<unsigned>(::getpid());
    const std::string base = "127.77." + std::to_string(pid % 250 + 1) + ".";
    Options a, b;
    a.address = base + std::to_string(pid / 250 % 100 + 1);
    b.address = base + std::to_string(pid / 250 % 100 + 101);
    a.port = b.port = 4370;
    a.profile.serialNumber = "A";
    b.profile.serialNumber = "B";
    try {
        Terminal first(a), second(b);
        EXPECT_EQ(4370, first.port());
        EXPECT_EQ(4370, second.port());
        EXPECT_EQ("A", first.option("~SerialNumber"));
        EXPECT_EQ("B", second.option("~SerialNumber"));
    } catch (const std::runtime_error& e) {
        GTEST_SKIP() << "port 4370 taken on this machine: " << e.what();
    }
}

} // namespace
