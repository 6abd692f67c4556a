// The SDK's serial and USB-disk connections end to end: tarkoemsdk, the
// protocol library, Serlane with its agent or Cablane, and the simulated
// terminal on a pseudo-terminal or in a folder (in this process, or as the
// simulator program behind a socat pty pair).

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "Corlane.h"
#include "SerialKit.h"
#include "SimSerial.h"
#include "SimTerminal.h"
#include "SimUsbDisk.h"
#include "tarkoemsdk.h"

// Runs real connections against a simulated terminal in the same process, or against the simulator
// started as a child program. A test sets up the port or folder first, then the terminal, then the
// line or disk that serves it, and only then connects. Requests go from a Q_ or Corlane call
// through the link library to the far end of the pty or folder, and the answers come back the same
// way. Locals are destroyed in reverse order, so the serving side ends before the terminal and the
// fixture's port or folder.
extern char** environ;

using namespace velora::serialkit;
namespace sim = velora::simterminal;

namespace {

constexpr uint16_t kTableCommand = 1503; // no handler of its own: serves what the test gives
constexpr uint16_t kEchoCommand = 1504;  // given a handler that answers the request's data

// With both network sides off, an answer can only come over the serial line or folder that the
// test attached. The serial number differs between tests, so a reply from a leftover terminal
// would show.
sim::Options offline(const std::string& serial) {
    sim::Options o;
    o.udp = o.tcp = false;
    o.profile.serialNumber = serial;
    return o;
}

// The zeroed buffer is one byte longer than the option text, so the string is terminated even if
// the call fills the whole text size. "#failed" equals no expected serial number, so a failed read
// shows up in the caller's comparison.
std::string serialNumber(void* h) {
    char text[Q_OPTION_TEXT_SIZE + 1] = {};
    return Q_GetSerialNumber(h, text) == 1 ? std::string(text) : "#failed";
}

// Reads the terminal's table of `expected` bytes through the protocol library.
Bytes readTable(void* link, std::size_t expected) {
    // The reply carries 4 bytes ahead of the table: a table of 20,480 bytes must arrive as exactly
    // 20,484. Any other count returns an empty result, which then fails the caller's comparison
    // with the table.
    Bytes buffer(expected + 4);
    uint32_t command = kTableCommand;
    const int n = CorlaneReadData(link, &command, buffer.data(), static_cast<int>(buffer.size()), 0, 0, 5000);
    if (n != static_cast<int>(expected + 4))
        return {};
    return Bytes(buffer.begin() + 4, buffer.end());
}

// Members are initialised in the order declared, so port must stay last: it is made from both the
// pty and the environment's folder.
struct OnAPty : ::testing::Test {
    AgentEnvironment env;
    Pty pty;
    std::string port = pty.linkAs(env.folder("COM7"));
};

TEST_F(OnAPty, ConnectReadsTheSerialNumber) {
    sim::Terminal terminal(offline("SER-000007"));
    sim::SerialLine line(terminal, pty.master());
    // The null last argument means there is no text to dial, which is why no modem command may
    // have been counted at the end.
    void* h = Q_Connect_COM(port.c_str(), 1, 115200, 0, 0, 0, nullptr);
    ASSERT_TRUE(h) << Q_LastError() << "\n" << env.log();
    EXPECT_EQ("SER-000007", serialNumber(h));
    EXPECT_EQ(1, Q_Close(h));
    EXPECT_EQ(0, line.modemCommands());
}

TEST_F(OnAPty, LargeReadSurvivesEchoAndSplitReplies) {
    sim::Terminal terminal(offline("SER-1"));
    sim::LineOptions options;
    options.echo = true; // an RS-485 adapter hears its own requests
    sim::SerialLine line(terminal, pty.master(), options);
    line.addFault({sim::LineFault::Split, 0, 3, 40});
    const Bytes table = pattern(20 * 1024);
    terminal.serveData(kTableCommand, -1, table);
    // The link is opened with the protocol library itself, because readTable needs that library's
    // handle and not one from Q_Connect_COM.
    void* link = CorlaneOpen("Serlane.dll", port.c_str(), 1, 115200, 0, 0, 0, 0);
    ASSERT_TRUE(link) << CorlaneLastError();
    EXPECT_EQ(table, readTable(link, table.size()));
    CorlaneClose(link);
}

TEST_F(OnAPty, ManyLinksAtOnceLoseNoFrame) {
    // 500 exchanges from four links on four threads at once, each link a
    // terminal of its own address on one line: every one is answered on its
    // first attempt with exactly its own request, and no request had to go
    // twice (the protocol library sends a silent request again by itself).
    sim::Terminal terminal(offline("SER-2"));
    // The reply is the request's own data with the success code, so each sender can check the
    // answer against what it sent.
    terminal.setHandler(kEchoCommand, [](sim::Context& c) { return sim::Reply{sim::kOk, c.request.data}; });
    constexpr int kLinks = 4, kExchanges = 125;
    sim::LineOptions options;
    options.addresses = {1, 2, 3, 4};
    sim::SerialLine line(terminal, pty.master(), options);
    void* links[kLinks] = {};
    for (int i = 0; i < kLinks; ++i) {
        // Link i talks to address i + 1, matching the addresses 1 to 4 given to the line above.
        links[i] = CorlaneOpen("Serlane.dll", port.c_str(), i + 1, 115200, 0, 0, 0, 0);
        ASSERT_TRUE(links[i]) << env.log();
    }
    // Opening the links puts frames on the line too. The count is taken after the last open, so
    // that the difference at the end covers the exchanges alone.
    const int heardBefore = line.framesHeard();
    std::atomic<int> failed{0}, mismatched{0};
    // Runs on four threads at once, so it only counts into atomics; the main thread judges the
    // totals after joining.
    auto talk = [&](void* link, uint8_t tag) {
        for (int i = 0; i < kExchanges; ++i) {
            // 100 to 1,099 bytes: most frames take the agent several chunks.
            Bytes data = pattern(100 + (i * 37 + tag * 11) % 1000, tag * 1000u + static_cast<uint32_t>(i));
            // The first two bytes name the link and the exchange (i stays below 125, so it fits a
            // byte). No two of the 500 requests are equal, and an answer handed to the wrong link
            // is seen as a mismatch.
            data[0] = tag;
            data[1] = static_cast<uint8_t>(i);
            // The exchange overwrites buffer with the reply and command with the reply code, so
            // data is kept aside as the reference.
            Bytes buffer = data;
            uint32_t command = kEchoCommand;
            const int n = CorlaneExchange(link, &command, buffer.data(), static_cast<int>(buffer.size()),
                                          static_cast<int>(data.size()), 4000);
            // A failed exchange is counted once, as failed; its buffer is not compared.
            if (command != sim::kOk)
                ++failed;
            else if (n != static_cast<int>(data.size()) || buffer != data)
                ++mismatched;
        }
    };
    std::vector<std::thread> threads;
    for (int i = 0; i < kLinks; ++i)
        threads.emplace_back(talk, links[i], static_cast<uint8_t>(i + 1));
    // The joins must come before the counters are read and before the links are closed, since the
    // threads use both.
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(0, failed.load());
    EXPECT_EQ(0, mismatched.load());
    EXPECT_EQ(kLinks * kExchanges, line.framesHeard() - heardBefore) << "requests sent again or garbled";
    for (void* link : links)
        CorlaneClose(link);
}

TEST_F(OnAPty, ModemTextIsDialledFirst) {
    sim::Terminal terminal(offline("MODEM-1"));
    sim::LineOptions options;
    options.modem = true;
    sim::SerialLine line(terminal, pty.master(), options);
    void* h = Q_Connect_COM(port.c_str(), 1, 115200, 0, 0, 0, "ATDT5551234");
    ASSERT_TRUE(h) << Q_LastError();
    // Checked straight after the connect: the text was sent once, and the frames that followed
    // were not taken for modem commands.
    EXPECT_EQ(1, line.modemCommands());
    EXPECT_EQ("MODEM-1", serialNumber(h));
    EXPECT_EQ(1, Q_Close(h));
}

TEST_F(OnAPty, SilentModemRefusesTheOpen) {
    sim::Terminal terminal(offline("MODEM-2"));
    sim::SerialLine line(terminal, pty.master()); // frames only: the text goes unanswered
    EXPECT_EQ(nullptr, Q_Connect_COM(port.c_str(), 1, 115200, 0, 0, 0, "ATDT5551234"));
    // The null handle alone does not say why the open failed; the error code does, so both are
    // checked.
    EXPECT_EQ(-4, Q_LastError());
}

struct InAFolder : ::testing::Test {
    TempDir roots;
    std::string disk = roots / "stick";
    // The first root listed does not exist, so the search has to pass over it to find the disk in
    // the second. The variable belongs to the whole process, which is why the destructor removes
    // it again.
    InAFolder() {
        ::mkdir(disk.c_str(), 0755);
        ::setenv("CABLANE_ROOTS", (roots / "nothing" + ":" + disk).c_str(), 1);
    }
    ~InAFolder() override { ::unsetenv("CABLANE_ROOTS"); }
};

TEST_F(InAFolder, ConnectReadsTheSerialNumberAndALargeTable) {
    sim::Terminal terminal(offline("USB-000042"));
    sim::UsbDisk usb(terminal, disk);
    const Bytes table = pattern(20 * 1024);
    terminal.serveData(kTableCommand, -1, table);
    void* h = Q_Connect_USB(1, 0, 0, 0);
    ASSERT_TRUE(h) << Q_LastError();
    EXPECT_EQ("USB-000042", serialNumber(h));
    // The SDK's connection is closed before the protocol library opens its own link to the same
    // folder.
    EXPECT_EQ(1, Q_Close(h));

    void* link = CorlaneOpen("Cablane.dll", "", 1, 0, 0, 0, 0, 0);
    ASSERT_TRUE(link);
    EXPECT_EQ(table, readTable(link, table.size()));
    CorlaneClose(link);
}

TEST_F(InAFolder, SpoiltAnswersAreWaitedOut) {
    sim::Terminal terminal(offline("USB-7"));
    sim::UsbDisk usb(terminal, disk);
    // Three kinds of spoilt answer are set before the connect, so the connect and the read after
    // it have to get past them and still deliver the whole serial number.
    usb.addFault({sim::DiskFault::NoEndByte, 1});
    usb.addFault({sim::DiskFault::ZeroFirstWord, 2});
    usb.addFault({sim::DiskFault::Length1528, 3});
    void* h = Q_Connect_USB(1, 0, 0, 0);
    ASSERT_TRUE(h) << Q_LastError();
    EXPECT_EQ("USB-7", serialNumber(h));
    EXPECT_EQ(1, Q_Close(h));
}

// The simulator program, as someone trying the SDK without hardware runs it.
struct Program {
    // Both stay -1 when nothing was started. The destructor relies on this: kill with a pid of -1
    // would signal every process it may reach.
    pid_t pid = -1;
    int out = -1;
    // Starts args[0] with its standard output on a pipe that waitFor reads. A failure leaves pid
    // at -1 instead of throwing, so the caller has to check it.
    Program(const std::vector<std::string>& args) {
        int pipeFds[2];
        if (::pipe(pipeFds) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // These actions run in the child in the order added: standard output becomes the pipe's
        // write end, then the child's copy of the read end is closed.
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
        posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
        std::vector<char*> argv;
        // The pointers lead into the caller's strings, which outlive the spawn; the cast is there
        // because the call takes pointers to non-const char.
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        // The p variant searches PATH, which finds a bare name such as socat. After a failure the
        // pid's value is unspecified, so it is set back to -1.
        if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            pid = -1;
        // The parent then closes its write end; while it stayed open, a read could not report end
        // of file after the child exits.
        posix_spawn_file_actions_destroy(&actions);
        ::close(pipeFds[1]);
        out = pipeFds[0];
    }
    // Output until `text` appears (bounded in time).
    std::string waitFor(const std::string& text, int ms = 10000) {
        std::string seen;
        // Each round waits up to 20 ms and takes at most 256 bytes. After a timeout the caller
        // still gets what was read, so it can print it.
        waitUntil(
            [&] {
                pollfd p{out, POLLIN, 0};
                char buf[256];
                if (::poll(&p, 1, 20) > 0) {
                    const ssize_t n = ::read(out, buf, sizeof buf);
                    if (n > 0)
                        seen.append(buf, static_cast<std::size_t>(n));
                }
                // The search covers everything read so far, because the text may arrive in two
                // pieces, such as "usb d" and "isk in".
                return seen.find(text) != std::string::npos;
            },
            ms);
        return seen;
    }
    // Waiting for the child after the signal reaps it, so it neither lingers as a zombie nor keeps
    // using the test's folder. The wait has no time limit and relies on the program ending on
    // SIGTERM.
    ~Program() {
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
        if (out >= 0)
            ::close(out);
    }
};

TEST(SimulatorProgram, AnswersOnASocatPairAndInAFolder) {
    AgentEnvironment env;
    const std::string ours = env.folder("COM7"), theirs = env.folder("SIM7"), disk = env.folder("stick");
    ::mkdir(disk.c_str(), 0755);
    Program socat({"socat", "pty,raw,echo=0,link=" + ours, "pty,raw,echo=0,link=" + theirs});
    ASSERT_GT(socat.pid, 0);
    // The spawn returns before socat has made its two ptys, so the test waits for both links
    // before anything opens them.
    ASSERT_TRUE(waitUntil([&] { return ::access(ours.c_str(), F_OK) == 0 && ::access(theirs.c_str(), F_OK) == 0; }));
    Program simulator({VELORA_BIN_DIR "/simterminal", "--tty", theirs, "--usbdisk", disk, "--serial", "PROG-0001"});
    // This waits for the disk message and then expects the serial message in the same output, so
    // both ways in are ready before the first connect.
    const std::string said = simulator.waitFor("usb disk in");
    ASSERT_NE(std::string::npos, said.find("serial line on " + theirs)) << said;

    void* com = Q_Connect_COM(ours.c_str(), 1, 115200, 0, 0, 0, nullptr);
    ASSERT_TRUE(com) << Q_LastError();
    EXPECT_EQ("PROG-0001", serialNumber(com));
    EXPECT_EQ(1, Q_Close(com));

    ::setenv("CABLANE_ROOTS", disk.c_str(), 1);
    // The variable is set around this call only, and removed before the assertion, so a failed
    // connect cannot leave it behind for later tests.
    void* usb = Q_Connect_USB(1, 0, 0, 0);
    ::unsetenv("CABLANE_ROOTS");
    ASSERT_TRUE(usb) << Q_LastError();
    EXPECT_EQ("PROG-0001", serialNumber(usb));
    EXPECT_EQ(1, Q_Close(usb));
}

} // namespace
