// The agent as a process on a pseudo-terminal, driven by test clients that
// speak its datagrams.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "SerialKit.h"
#include "serial/AgentIpc.h"
#include "serial/SharedBlock.h"

using namespace velora::serialkit;
using namespace velora::transport::serial;

namespace {

// Each test gets its own folder, pseudo-terminal and agent. Members are built in the order written
// and destroyed in reverse: port needs env and pty to exist first, and agent, being last, goes
// before the terminal and folder it uses.
struct AgentOnPty : ::testing::Test {
    AgentEnvironment env;
    Pty pty;
    // The link's name gives the port number: the 7 of COM7 is the block number the tests open and
    // the 7 they expect in answers.
    std::string port = pty.linkAs(env.folder("COM7"));
    std::unique_ptr<AgentProcess> agent;

    // Returns void because ASSERT_TRUE needs it; a failed assertion leaves start() only, not the
    // test that called it.
    void start(int baud = 9600) {
        agent = std::make_unique<AgentProcess>(std::vector<std::string>{port, std::to_string(baud)}, env.logPath());
        ASSERT_TRUE(agent->waitServing(env.rundir())) << env.log();
    }
    uint32_t pid() const { return static_cast<uint32_t>(agent->pid()); }
};

TEST(Serwarden, BadPortEndsWith169AndSaysWhy) {
    // Without arguments the agent falls back to COM1 at 115200. A find result of 0 means the log
    // begins with that text, and value_or(-1) turns a missing exit status into a mismatch.
    AgentEnvironment env;
    AgentProcess defaults({}, env.logPath());
    EXPECT_EQ(169, defaults.waitExit(5000).value_or(-1)) << "COM1 is not here";
    EXPECT_EQ(0u, env.log().find("comport=COM1, BaudRate=115200Handle Exception, Message:cannot open COM1"))
        << env.log();
    // Unlike COM1, /dev/null exists and can be opened, so this reaches the case of a path that is
    // not a terminal.
    AgentProcess notATty({"/dev/null", "9600"}, env.logPath());
    EXPECT_EQ(169, notATty.waitExit(5000).value_or(-1));
}

TEST_F(AgentOnPty, StartsAndAnswersQueries) {
    start(9600);
    // Compares the whole log, so any extra start-up output fails here. Note the mixed endings: a
    // bare \n after "success", \r\n at the end.
    EXPECT_EQ("comport=" + port + ", BaudRate=9600hCom->Open success\nOpen ComPort=" + port +
                  ",BaudRate=9600 ... ...\r\n",
              env.log());
    struct stat st {};
    ASSERT_EQ(0, ::stat(blockPath(env.rundir(), 7).c_str(), &st));
    // The mask keeps the set-id and sticky bits too, so none of those may be set either.
    EXPECT_EQ(0600u, st.st_mode & 07777);
    EXPECT_EQ(static_cast<off_t>(kBlockSize), st.st_size);

    AgentClient c(env.rundir(), 900001);
    // Address 3 is not registered, so wParam is the plain port number; a registered address would
    // add 0x10000.
    const auto answer = c.call(pid(), kAgentQuery, 3);
    ASSERT_TRUE(answer);
    EXPECT_EQ(7u, answer->wParam);
    EXPECT_EQ(9600u, answer->lParam);
    // The log prints the client's id in hexadecimal: 900001 is DBBA1.
    EXPECT_NE(std::string::npos, env.log().find("QUERY: CLIENT=DBBA1,3\n"));
}

TEST_F(AgentOnPty, BlockHeldOrUnusableEndsWith255) {
    start();
    Pty another; // another device with the same port number
    AgentProcess second({another.linkAs(env.folder("other7")), "9600"}, env.logPath());
    EXPECT_EQ(255, second.waitExit(8000).value_or(-1)) << "the port number's block is held";

    AgentEnvironment other;
    // A directory at the block's path cannot be opened as a block. The separate environment keeps
    // the first agent's block out of the way, so only this obstacle is tested.
    std::filesystem::create_directory(blockPath(other.rundir(), 7));
    Pty pty2;
    AgentProcess third({pty2.linkAs(other.folder("COM7")), "9600"}, other.logPath());
    EXPECT_EQ(255, third.waitExit(5000).value_or(-1));
}

TEST_F(AgentOnPty, RegistrationRulesAndTheLastClientEndsIt) {
    start(19200);
    AgentClient a(env.rundir(), 900001), b(env.rundir(), 900002);
    auto r = a.call(pid(), kAgentRegister, 0x101); // the low byte is the address
    ASSERT_TRUE(r);
    EXPECT_EQ(7u, r->wParam);
    EXPECT_EQ(19200u, r->lParam);
    // 0x101 was cut to address 1, so this request collides with it. A refusal is still answered,
    // with both words zero.
    r = b.call(pid(), kAgentRegister, 1);
    ASSERT_TRUE(r);
    EXPECT_EQ(0u, r->wParam) << "held by a live client";
    EXPECT_EQ(0u, r->lParam);
    r = b.call(pid(), kAgentQuery, 1);
    ASSERT_TRUE(r);
    EXPECT_EQ(7u + 0x10000, r->wParam);

    a.close(); // its thread ended without unregistering
    r = b.call(pid(), kAgentRegister, 1);
    ASSERT_TRUE(r);
    EXPECT_EQ(7u, r->wParam) << "a dead client's address is free";
    r = b.call(pid(), kAgentQuery, 1); // the look-up drops the dead entry
    ASSERT_TRUE(r);
    EXPECT_EQ(7u + 0x10000, r->wParam);

    // The agent ends only when no client is left, so the exit below also shows that the closed
    // client's entry no longer counts.
    r = b.call(pid(), kAgentUnregister, 1);
    ASSERT_TRUE(r);
    EXPECT_EQ(7u, r->wParam);
    EXPECT_EQ(0, agent->waitExit(5000).value_or(-1));
    const std::string log = env.log();
    EXPECT_NE(std::string::npos, log.find("UnRegister: CLIENT=DBBA2,1\nNO CLIENT!\nExit!")) << log;
    EXPECT_FALSE(threadQueueBound(env.rundir(), pid()));
}

TEST_F(AgentOnPty, TheTwoHundredFiftySixthClientIsRefused) {
    start();
    std::vector<std::unique_ptr<AgentClient>> clients;
    // Ids and addresses are all distinct, so the refusal at i = 255 comes from the limit of 255
    // clients and not from a taken address. The vector keeps earlier clients open, as a dead one
    // would give up its place.
    for (uint32_t i = 0; i < 256; ++i) {
        clients.push_back(std::make_unique<AgentClient>(env.rundir(), 910000 + i));
        const auto r = clients.back()->call(pid(), kAgentRegister, i);
        ASSERT_TRUE(r) << i;
        EXPECT_EQ(i < 255 ? 7u : 0u, r->wParam) << i;
    }
}

TEST_F(AgentOnPty, SendWritesForRegisteredClientsOnly) {
    start();
    auto block = SharedBlock::open(env.rundir(), 7);
    ASSERT_TRUE(block);
    AgentClient stranger(env.rundir(), 900001), client(env.rundir(), 900002);
    ASSERT_TRUE(client.call(pid(), kAgentRegister, 2));

    // A send goes in steps: put the address in sendOwner, copy the bytes, then post the count. The
    // agent sets sendOwner back to 0 when done. Address 5 was never registered.
    block->sendOwner().store(5);
    std::memcpy(block->sendArea(), "strange", 7);
    ASSERT_EQ(0, stranger.post(pid(), kAgentSend, stranger.thread(), 7));
    // Waiting for the release first shows that the agent has handled the message, so the silence
    // checked next means something.
    EXPECT_TRUE(waitUntil([&] { return block->sendOwner().load() == 0; })) << "the area is freed";
    EXPECT_TRUE(pty.receive(300).empty()) << "nothing written";
    EXPECT_FALSE(stranger.waitFor(kAgentSend, 200)) << "and not answered";

    block->sendOwner().store(2);
    std::memcpy(block->sendArea(), "hello", 5);
    const auto r = client.call(pid(), kAgentSend, 5);
    ASSERT_TRUE(r);
    EXPECT_EQ(5u, r->wParam);
    EXPECT_EQ(5u, r->lParam);
    EXPECT_EQ((Bytes{'h', 'e', 'l', 'l', 'o'}), pty.receive(2000));
    EXPECT_EQ(0u, block->sendOwner().load());

    // A count beyond the send area is never written.
    block->sendOwner().store(2);
    // One more than the area holds is the smallest count to refuse. The area must still be
    // released, or later senders would find it taken.
    ASSERT_EQ(0, client.post(pid(), kAgentSend, client.thread(), kSendAreaSize + 1));
    EXPECT_TRUE(waitUntil([&] { return block->sendOwner().load() == 0; }));
    EXPECT_TRUE(pty.receive(300).empty());
}

TEST_F(AgentOnPty, ReceivedBytesWrapAroundTheRingAndAreAnnounced) {
    start();
    auto block = SharedBlock::open(env.rundir(), 7);
    ASSERT_TRUE(block);
    // Starts 3000 bytes before the end, so 10000 bytes split into 3000 at the end and 7000 from
    // index 0, leaving the write index at 7000.
    block->setWriteIndex(kRingSize - 3000);
    AgentClient client(env.rundir(), 900001);
    ASSERT_TRUE(client.call(pid(), kAgentRegister, 1));

    Bytes bytes(10000);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(i * 7 + 3);
    // The pty holds a few KiB: the agent must read while the bytes arrive.
    std::thread writer([&] { pty.send(bytes); });
    uint32_t announced = 0;
    // kRingSize is one past the last valid position, so it marks that no announcement has come
    // yet.
    uint32_t firstPosition = kRingSize;
    const bool all = waitUntil(
        [&] {
            client.post(pid(), kAgentReceiveData, client.thread(), 0);
            // The data may be announced in several pieces; each round takes all that are waiting
            // and adds up their lengths.
            while (const auto d = client.waitFor(kAgentReceiveData, 20)) {
                if (firstPosition == kRingSize)
                    firstPosition = d->wParam;
                announced += d->lParam;
            }
            return announced >= bytes.size();
        },
        10000);
    // Joined before the assertion, since returning with a joinable thread would terminate the
    // whole test program.
    writer.join();
    ASSERT_TRUE(all) << announced;
    EXPECT_EQ(kRingSize - 3000, firstPosition);
    EXPECT_EQ(7000u, block->writeIndex()) << "below the old index";
    Bytes ring(10000);
    block->readRing(kRingSize - 3000, ring.data(), 10000);
    EXPECT_EQ(bytes, ring);
    // Looks at the ring's start directly, so the wrap is checked without relying on readRing.
    EXPECT_EQ(0, std::memcmp(block->ring(), bytes.data() + 3000, 7000));
    EXPECT_NE(std::string::npos, env.log().find("Read: ")) << env.log();
}

TEST_F(AgentOnPty, BytesAreReadAsTheyArriveWithoutAPollRequest) {
    start();
    auto block = SharedBlock::open(env.rundir(), 7);
    ASSERT_TRUE(block);
    AgentClient client(env.rundir(), 900001);
    ASSERT_TRUE(client.call(pid(), kAgentRegister, 1));
    // Taken before sending, because the agent moves the index as soon as it stores the bytes.
    const uint32_t before = block->writeIndex();
    ASSERT_TRUE(pty.send({'a', 'b', 'c'}));
    const auto announced = client.waitFor(kAgentReceiveData, 2000);
    ASSERT_TRUE(announced) << "no message was posted to the agent, yet the bytes are announced";
    EXPECT_EQ(before, announced->wParam);
    EXPECT_EQ(3u, announced->lParam);
    EXPECT_EQ((before + 3) % kRingSize, block->writeIndex());
    Bytes ring(3);
    block->readRing(before, ring.data(), 3);
    EXPECT_EQ((Bytes{'a', 'b', 'c'}), ring);
}

TEST_F(AgentOnPty, OtherMessagesAreNamedAndStrayDatagramsDropped) {
    start();
    AgentClient client(env.rundir(), 900001);
    // The log shows both words in decimal: 0x1234 is 4660 and 0x5678 is 22136.
    ASSERT_EQ(0, client.post(pid(), 12, 0x1234, 0x5678)); // never an address
    ASSERT_EQ(0, client.post(pid(), kAliveProbe, 0, 0));
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM, 0);
    sockaddr_un to{};
    to.sun_family = AF_UNIX;
    std::strcpy(to.sun_path, threadSocketPath(env.rundir(), pid()).c_str());
    // Twelve characters and the closing zero make 13 bytes.
    const char junk[13] = "thirteen byt";
    ::sendto(fd, junk, sizeof junk, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    ::close(fd);
    // Datagrams on a local socket keep their order, so this answer shows the three before it were
    // already dealt with.
    ASSERT_TRUE(client.call(pid(), kAgentQuery, 1)) << "still serving";
    const std::string log = env.log();
    EXPECT_NE(std::string::npos, log.find("Message=12, wParam=4660, lParam=22136\n_\nQUERY")) << log;

    ASSERT_EQ(0, client.post(pid(), kAgentQuit, 1, 2));
    EXPECT_EQ(0, agent->waitExit(5000).value_or(-1));
    EXPECT_NE(std::string::npos, env.log().find("Quit: CLIENT=1,2\nExit!"));
}

TEST_F(AgentOnPty, FailedWriteEndsTheAgentAndResetsTheAdapter) {
    // A fake sysfs whose `authorized` is a pipe, to see both writes.
    const std::string device = env.folder("sys/bus/usb/devices/1-4");
    std::filesystem::create_directories(device);
    // These two ids must match the VID and PID in SERWARDEN_RESET_DEVICE for the agent to find
    // this device.
    std::ofstream(device + "/idVendor") << "0403\n";
    std::ofstream(device + "/idProduct") << "6001\n";
    ASSERT_EQ(0, ::mkfifo((device + "/authorized").c_str(), 0600));
    std::string written;
    std::atomic<bool> stop{false}, finished{false};
    // Opening the pipe blocks until a writer comes, and read returns 0 once the writer closes.
    // Opening again in a loop catches both writes even if each uses its own open.
    std::thread reader([&] {
        while (!stop) {
            const int fd = ::open((device + "/authorized").c_str(), O_RDONLY);
            char c;
            while (fd >= 0 && ::read(fd, &c, 1) == 1)
                written += c;
            if (fd >= 0)
                ::close(fd);
        }
        finished = true;
    });
    ::setenv("SERWARDEN_RESET_DEVICE", "VID_0403&PID_6001", 1);
    ::setenv("SERWARDEN_SYSFS", env.folder("sys").c_str(), 1);
    // A process gets its environment at launch, so both variables must be set before this.
    start();
    auto block = SharedBlock::open(env.rundir(), 7);
    AgentClient client(env.rundir(), 900001);
    ASSERT_TRUE(client.call(pid(), kAgentRegister, 3));

    // Closed while the agent waits: its next write fails (a closed port seen
    // by its poll ends it without a reset instead).
    ASSERT_TRUE(agent->waitIdle());
    pty.closeMaster();
    block->sendOwner().store(3);
    std::memcpy(block->sendArea(), "lost", 4);
    const auto r = client.call(pid(), kAgentSend, 4);
    ASSERT_TRUE(r) << "the failed sender is answered\n" << env.log();
    EXPECT_EQ(0, agent->waitExit(5000).value_or(-1));
    // A successful send would have cleared this to 0.
    EXPECT_EQ(3u, block->sendOwner().load()) << "left as it was";
    stop = true;
    // Setting stop is not enough while the reader sits in open. With O_NONBLOCK this open fails at
    // once if no reader is there, so the loop retries without hanging; closing unwritten adds
    // nothing to the text.
    while (!finished) { // wakes the reader out of its open
        const int unblock = ::open((device + "/authorized").c_str(), O_WRONLY | O_NONBLOCK);
        if (unblock >= 0)
            ::close(unblock);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    reader.join();
    // Read only after the join, as the string has no lock. The order matters: 0 turns the device
    // off, 1 turns it on again.
    EXPECT_EQ("01", written);
    EXPECT_NE(std::string::npos, env.log().find("Exit!"));
}

} // namespace
