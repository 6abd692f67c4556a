// The simulated terminal's own pieces: its codecs, its calendar, the counts
// its device status answers and its survival of junk. Its protocol behaviour
// is exercised through the protocol library's tests.

#include <gtest/gtest.h>

#include <ctime>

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
    // Month and day enter the sum counted from zero, so November is 10 and the 19th is 18. Step by
    // step: 106 months, 3,304 days, 79,309 hours, 4,758,545 minutes, 285,512,742 seconds.
    EXPECT_EQ(expected, encodeStamp(t));
    const std::tm back = decodeStamp(expected);
    EXPECT_EQ(t.tm_year, back.tm_year);
    EXPECT_EQ(t.tm_mon, back.tm_mon);
    EXPECT_EQ(t.tm_mday, back.tm_mday);
    EXPECT_EQ(t.tm_sec, back.tm_sec);
}

TEST(SimWire, CalendarSecondsRunOverRealMonthEnds) {
    struct Case {
        std::tm from;
        int64_t seconds;
        std::tm to;
    } cases[] = {
        {civilTime(2024, 4, 30, 23, 59, 30), 60, civilTime(2024, 5, 1, 0, 0, 30)},
        {civilTime(2024, 6, 30, 12), 86400, civilTime(2024, 7, 1, 12)},
        {civilTime(2024, 2, 28, 23), 86400, civilTime(2024, 2, 29, 23)},  // leap year
        {civilTime(2023, 2, 28, 23), 86400, civilTime(2023, 3, 1, 23)},
        {civilTime(2024, 12, 31, 23, 59, 59), 1, civilTime(2025, 1, 1)},
        {civilTime(2024, 3, 1), -1, civilTime(2024, 2, 29, 23, 59, 59)},
        {civilTime(2024, 3, 15, 8), 0, civilTime(2024, 3, 15, 8)},
        {civilTime(2024, 4, 31, 8), 0, civilTime(2024, 5, 1, 8)}, // a day April lacks runs over
    };
    // Both ends are compared as stamps. Plain addition would turn the first case into 31 April
    // 00:00:30, a stamp the format can hold, so only the calendar step makes it 1 May. The cases
    // of 0 seconds show that a real day is left alone and that a day the month lacks is moved even
    // when nothing is added.
    for (const Case& c : cases)
        EXPECT_EQ(encodeStamp(c.to), addCalendarSeconds(encodeStamp(c.from), c.seconds))
            << std::asctime(&c.from) << " + " << c.seconds;
}

TEST(SimRecords, GeneratedLogsKeepRealDates) {
    // What `simterminal --logs 200000` holds: a minute apart from
    // 2024-03-15 08:00, through several month ends.
    const auto records = makeAttendance(200000, 20, encodeStamp(civilTime(2024, 3, 15, 8)), 60);
    std::tm first = decodeStamp(records.front().stamp);
    // timegm reads the fields as UTC, so the machine's time zone and its clock changes cannot
    // shift the one-minute steps.
    const std::time_t start = timegm(&first);
    for (std::size_t i = 0; i < records.size(); ++i) {
        std::tm t = decodeStamp(records[i].stamp);
        // Keep the day before timegm rewrites t: 31 April would come back as 1 May.
        const int day = t.tm_mday;
        const std::time_t at = timegm(&t); // normalises a day the month lacks
        // The check of the time below cannot replace this one: a record stamped 31 April 00:00
        // normalises to 1 May 00:00, exactly the second expected there.
        ASSERT_EQ(day, t.tm_mday) << "record " << i << " has a day its month lacks";
        ASSERT_EQ(start + static_cast<std::time_t>(i) * 60, at) << "record " << i;
    }
}

TEST(SimWire, UnscramblesTheHexChain) {
    // Seed 0x5C, then 0x5C^'1' = 0x6D, then 0x6D^'2' = 0x5F.
    EXPECT_EQ("12", unscramble("5C6D5F").value());
    // Hex digits count in either case.
    EXPECT_EQ("12", unscramble("5c6d5f").value());
    // Three digits are a byte and a half; the next text has an even length but no hex digits.
    EXPECT_FALSE(unscramble("5C6").has_value());
    EXPECT_FALSE(unscramble("zz").has_value());
}

TEST(SimWire, ChecksummedMessageVerifies) {
    Bytes m = encodeMessage(11, 7, 9, {'a', 'b', 'c'});
    EXPECT_TRUE(checksumHolds(m.data(), m.size()));
    // Turns 'c' (0x63) into 0x62, which shifts the sum by one while the stored checksum stays as
    // it was.
    m.back() ^= 1;
    EXPECT_FALSE(checksumHolds(m.data(), m.size()));
}

TEST(SimTerminal, RefusesAddressesOffLoopback) {
    Options o;
    o.address = "10.0.0.1";
    // std::invalid_argument is a logic_error, so a refused address cannot pass for the
    // std::runtime_error on which the port-sharing test below skips.
    EXPECT_THROW(Terminal{o}, std::invalid_argument);
}

// Sends one datagram to loopback and returns the one that answers, or nothing after three seconds.
// A test that expects silence therefore waits the full time. The caller keeps and closes fd.
Bytes udpExchange(int fd, uint16_t port, const Bytes& out) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::sendto(fd, out.data(), out.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 3000) <= 0)
        return {};
    // Larger than the biggest UDP payload (kUdpLimit), so a reply is not cut short.
    Bytes in(70000);
    const ssize_t n = ::recv(fd, in.data(), in.size(), 0);
    // recv gives -1 on an error, which must not be cast to a huge size.
    in.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return in;
}

TEST(SimTerminal, SurvivesJunkAndStillAnswers) {
    Terminal sim;
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    // Short, bad-checksum and oversized-claim datagrams.
    EXPECT_TRUE(udpExchange(fd, sim.port(), {1, 2, 3}).empty());
    Bytes bad = encodeMessage(kConnect, 0, 1, {0, 0, 0, 0});
    // Byte 2 is the low half of the checksum field; code, session and data stay those of a valid
    // connect.
    bad[2] ^= 1;
    EXPECT_EQ(kBadChecksum, le16(udpExchange(fd, sim.port(), bad).data()));
    // The checksum is right here, but no session 999 was opened.
    EXPECT_EQ(kBadSession, le16(udpExchange(fd, sim.port(), encodeMessage(11, 999, 1, {})).data()));
    // A TCP stream of junk is dropped without harm.
    const int tcp = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(sim.port());
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(0, ::connect(tcp, reinterpret_cast<sockaddr*>(&to), sizeof to));
    const char junk[] = "GET / HTTP/1.0\r\n\r\n";
    // MSG_NOSIGNAL turns a connection already closed by the terminal into a failed send instead of
    // a SIGPIPE that ends the test program.
    ASSERT_GT(::send(tcp, junk, sizeof junk, MSG_NOSIGNAL), 0);
    pollfd p{tcp, POLLIN, 0};
    // A close also makes the socket readable, so poll limits the wait and the recv below returns
    // at once: 0 for an orderly close, -1 for a reset.
    ASSERT_GT(::poll(&p, 1, 3000), 0);
    char c;
    EXPECT_EQ(0, ::recv(tcp, &c, 1, 0)) << "junk ends the connection";
    ::close(tcp);

    const Bytes reply = udpExchange(fd, sim.port(), encodeMessage(kConnect, 0, 2, {0, 0, 0, 0}));
    ASSERT_GE(reply.size(), kHeaderSize);
    EXPECT_EQ(kOk, le16(reply.data()));
    // Only this last connect counts; the one with the bad checksum must have opened no session.
    EXPECT_EQ(1u, sim.sessionCount());
    ::close(fd);
}

// Command 50's reply words, asked through the message handler.
std::vector<uint32_t> statusWords(Terminal& sim) {
    const Bytes connect = encodeMessage(kConnect, 0, 1, {0, 0, 0, 0});
    const auto c = sim.handleMessage(Carrier::Udp, connect.data(), connect.size());
    if (c.sends.empty())
        return {};
    // The connect reply carries the new session number in header bytes 4-5, and the next command
    // has to name it.
    const uint16_t session = le16(c.sends[0].bytes().data() + 4);
    const Bytes ask = encodeMessage(50, session, 2, {});
    const auto r = sim.handleMessage(Carrier::Udp, ask.data(), ask.size());
    std::vector<uint32_t> words;
    if (r.sends.empty())
        return words;
    const Bytes& m = r.sends[0].bytes();
    // Takes whole 4-byte words after the header; a shorter tail is ignored.
    for (std::size_t at = kHeaderSize; at + 4 <= m.size(); at += 4)
        words.push_back(le32(m.data() + at));
    return words;
}

TEST(SimTerminal, DeviceStatusCountsWhatItHolds) {
    Terminal sim;
    sim.withState([](TerminalState& s) {
        std::vector<SimUser> users = makeUsers(5);
        // The level sits above bit 0, which marks a disabled user: 3 << 1 is 6, while the next
        // user's 1 has no level and must not count as an administrator.
        users[0].privilegeByte = 3 << 1; // an administrator
        users[1].privilegeByte = 1;      // disabled, no administrator
        users[2].password.clear();
        putUsers(s, users);
        s.records.templates[{1, 0}] = {1, makeTemplate(1, 0, 64)};
        s.records.templates[{1, 1}] = {1, makeTemplate(1, 1, 64)};
        s.records.templates[{2, 0}] = {1, makeTemplate(2, 0, 64)};
        s.records.faces[{"1", 50}] = makeTemplate(1, 50, 64);
        // A second face for user "1": three entries in all, but two users.
        s.records.faces[{"1", 51}] = makeTemplate(1, 51, 64);
        s.records.faces[{"4", 50}] = makeTemplate(4, 50, 64);
        putAttendance(s, makeAttendance(7, 5, encodeStamp(civilTime(2024, 3, 15, 8))), AttForm::Compact);
        putOpLog(s, std::vector<OpRecord>(3), OpForm::Short);
        s.statusWords[kWordFingerprintCapacity] = 3000;
        // One less than the five users held, to drive the room left below zero.
        s.statusWords[kWordUserCapacity] = 4;
        s.statusWords[kWordAttendanceCapacity] = 100000;
        s.statusWords[22] = 400;
        s.statusWords[0] = 77; // words that count nothing stay as set
        return 0;
    });
    EXPECT_EQ(0u, statusWords(sim)[kWordUsers]) << "counts are off unless asked for";

    sim.withState([](TerminalState& s) { return s.countsFromRecords = true; });
    std::vector<uint32_t> w = statusWords(sim);
    // Stops the test before the indexing below could read past a short or missing reply.
    ASSERT_GE(w.size(), 26u);
    EXPECT_EQ(5u, w[kWordUsers]);
    EXPECT_EQ(1u, w[kWordAdministrators]);
    EXPECT_EQ(4u, w[kWordPasswords]);
    EXPECT_EQ(3u, w[kWordFingerprints]);
    EXPECT_EQ(2u, w[kWordFaces]) << "faces count the users who have one";
    EXPECT_EQ(7u, w[kWordAttendance]);
    EXPECT_EQ(3u, w[kWordOperations]);
    // 3,000 less the three templates held.
    EXPECT_EQ(2997u, w[kWordFingerprintsLeft]);
    EXPECT_EQ(0u, w[kWordUsersLeft]) << "more users than the capacity leave none, not a wrapped count";
    EXPECT_EQ(99993u, w[kWordAttendanceLeft]);
    // Word 22 is the face capacity and stays whole, whatever faces are held.
    EXPECT_EQ(400u, w[22]);
    EXPECT_EQ(77u, w[0]);

    // The counts follow what the terminal holds now.
    sim.withState([](TerminalState& s) {
        // An empty list replaces the seven records rather than adding none to them.
        putAttendance(s, {}, AttForm::Compact);
        s.records.users.pop_back();
        return 0;
    });
    w = statusWords(sim);
    ASSERT_GE(w.size(), 26u);
    EXPECT_EQ(0u, w[kWordAttendance]);
    EXPECT_EQ(100000u, w[kWordAttendanceLeft]);
    EXPECT_EQ(4u, w[kWordUsers]);
}

TEST(SimTerminal, InstancesShareThePortOnDistinctAddresses) {
    // Addresses derived from the process id keep parallel test runs apart.
    const unsigned pid = static_cast<unsigned>(::getpid());
    const std::string base = "127.77." + std::to_string(pid % 250 + 1) + ".";
    Options a, b;
    // The last number is 1-100 for a and 101-200 for b, so the two never meet. Process 12345 gives
    // 96 as third number, then 50 and 150; the pattern repeats every 25,000 process ids.
    a.address = base + std::to_string(pid / 250 % 100 + 1);
    b.address = base + std::to_string(pid / 250 % 100 + 101);
    // A fixed port, not a free one: both can bind it only because their addresses differ.
    a.port = b.port = 4370;
    a.profile.serialNumber = "A";
    b.profile.serialNumber = "B";
    try {
        Terminal first(a), second(b);
        EXPECT_EQ(4370, first.port());
        EXPECT_EQ(4370, second.port());
        // Each instance answers from its own profile, so no option is shared between them.
        EXPECT_EQ("A", first.option("~SerialNumber"));
        EXPECT_EQ("B", second.option("~SerialNumber"));
    } catch (const std::runtime_error& e) {
        // Another program on the port says nothing about the terminal, so the test is skipped, not
        // failed.
        GTEST_SKIP() << "port 4370 taken on this machine: " << e.what();
    }
}

} // namespace
