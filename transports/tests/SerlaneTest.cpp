// Serlane's links through real agents on pseudo-terminals: finding and
// starting the agent, the chunks it writes, what a read keeps from the ring,
// losing and replacing the agent, several links on one line, the modem calls.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <regex>
#include <thread>

#include "SerialKit.h"
#include "SimWire.h"
#include "common/Embudp.h"
#include "common/Frames.h"
#include "serial/AgentIpc.h"
#include "serial/SharedBlock.h"
#include "serlane/SendArea.h"

// POSIX leaves this declaration to the program. It is handed to posix_spawn so that the second
// process runs with the same environment as the test.
extern char** environ;

using namespace velora::serialkit;
namespace sim = velora::simterminal;
using Clock = std::chrono::steady_clock;

namespace {

int64_t msSince(Clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
}

Bytes frameOf(uint8_t address, const Bytes& payload) { return sim::serialFrame(address, payload); }

// Holds one link for the length of a scope. A failed open leaves the handle null and the
// destructor then does nothing, so a temporary such as Link(port, 2, 9600).h can test an open that
// should fail, and closes at the end of the statement if it did open.
struct Link {
    void* h = nullptr;
    Link(const std::string& port, int address, int baud) : h(EMBUDP_INITEX(port.c_str(), address, baud, nullptr)) {}
    ~Link() {
        if (h)
            EMBUDP_CLOSE(h);
    }
    // On success the result counts the whole frame, 8 bytes more than the payload: one byte sent
    // gives 9.
    int send(const Bytes& b) const { return EMBUDP_SEND(h, b.data(), static_cast<int>(b.size())); }
    // The size of the vector is the limit for the read. It is not shortened to the result, so
    // callers compare only the first bytes or resize it themselves.
    int read(Bytes& into, int timeoutMs) const {
        return EMBUDP_READ(h, into.data(), static_cast<int>(into.size()), timeoutMs);
    }
};

// A line on which every frame for the listed addresses comes back as the
// reply, address kept: a terminal that echoes messages.
class EchoLine {
public:
    // The line keeps a reference to the pseudo-terminal, which therefore has to outlive it.
    EchoLine(const Pty& pty, std::vector<uint8_t> addresses) : pty_(pty), addresses_(std::move(addresses)) {
        thread_ = std::thread([this] { run(); });
    }
    ~EchoLine() {
        // The thread checks the flag between receives, so the join waits for the current round to
        // finish.
        stop_ = true;
        thread_.join();
    }

private:
    void run() {
        Bytes pending;
        while (!stop_) {
            const Bytes got = pty_.receive(50, 5);
            pending.insert(pending.end(), got.begin(), got.end());
            // One receive may bring several frames or part of one. The loop takes out every
            // complete piece and leaves an unfinished frame in pending for the next round.
            for (;;) {
                const sim::SerialScan s = sim::scanSerial(pending.data(), pending.size());
                if (s.kind == sim::SerialScan::NeedMore)
                    break;
                // Whatever was scanned is removed even if it is no frame or is for an address not
                // listed; otherwise the same bytes would be scanned again forever.
                pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(s.consumed));
                if (s.kind == sim::SerialScan::Frame &&
                    std::find(addresses_.begin(), addresses_.end(), s.address) != addresses_.end())
                    pty_.send(frameOf(s.address, s.message));
            }
        }
    }
    const Pty& pty_;
    std::vector<uint8_t> addresses_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// The members depend on their order: the port name is a link to the pseudo-terminal inside the
// environment's folder, so both must exist first. The name COM7 makes this port number 7, which
// the tests use to find the shared block.
struct SerialLine : ::testing::Test {
    AgentEnvironment env;
    Pty pty;
    std::string port = pty.linkAs(env.folder("COM7"));

    // Gives -1 for no agent and also for more than one, so a check for a value above 0 also proves
    // that there is exactly one.
    pid_t onlyAgent() const {
        const auto agents = runningAgents(env.rundir());
        return agents.size() == 1 ? agents[0] : -1;
    }
};

TEST_F(SerialLine, OpenStartsTheAgentOfThePort) {
    ASSERT_TRUE(runningAgents(env.rundir()).empty());
    Link link(port, 1, 115200);
    ASSERT_TRUE(link.h) << env.log();
    EXPECT_STREQ("RS232", EMBUDP_NAME());
    EXPECT_EQ(0, EMBUDP_ERROR());
    EXPECT_EQ(0, EMBUDP_FLUSH());
    const pid_t agent = onlyAgent();
    ASSERT_GT(agent, 0);
    const std::string cmdline = readFile("/proc/" + std::to_string(agent) + "/cmdline");
    // The arguments in /proc are separated by zero bytes. The length of 10 is given because a
    // string built from the literal alone would stop before its zero.
    EXPECT_EQ(std::string("Serwarden\0", 10) + port + '\0' + "115200" + '\0', cmdline);

    EXPECT_FALSE(Link(port, 2, 9600).h) << "the agent runs at another rate";
    EXPECT_FALSE(Link(port, 1, 115200).h) << "the address is held";
    Link second(port, 2, 115200);
    EXPECT_TRUE(second.h) << "another address shares the agent";
    EXPECT_EQ(agent, onlyAgent());

    Pty other;
    // The name ends in 7 like COM7, so it leads to the same agent number, but the agent serves
    // another device. Opening must fail rather than talk to the wrong line.
    EXPECT_FALSE(Link(other.linkAs(env.folder("ttyOther7")), 3, 115200).h)
        << "another device whose name gives the same port number";
    EXPECT_FALSE(Link(env.folder("tty"), 3, 115200).h) << "no port number";
    EXPECT_FALSE(Link(env.folder("COM9"), 3, 115200).h) << "no such port: the agent ends at once";
    EXPECT_EQ(agent, onlyAgent());
}

// The other process of a test: serial_open_peer, told line by line when to
// open and close its links.
class OpenPeer {
public:
    OpenPeer(const std::string& port, const std::vector<std::string>& addresses) {
        int in[2], out[2];
        // Close-on-exec keeps spare copies of the pipe ends out of the second process. If it
        // inherited the writing end of its own input, it would not see the end of input when the
        // test closes its side.
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The copies made as descriptors 0 and 1 do not carry the close-on-exec flag, so these two
        // stay open in the new program.
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        std::vector<std::string> args = {VELORA_BIN_DIR "/serial_open_peer", port, "115200"};
        args.insert(args.end(), addresses.begin(), addresses.end());
        // The pointers lead into the strings of args, so that list must be complete before this
        // loop and stay unchanged until the spawn is done.
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        // Only the test's own ends are kept. With the child's writing end closed here, a read from
        // a child that has ended returns at once instead of waiting.
        to_ = in[1];
        from_ = ::fdopen(out[0], "r");
    }
    // The order matters: closing the input tells the peer to close its links and exit, and only
    // then can waiting for it come to an end.
    ~OpenPeer() {
        ::close(to_);
        if (from_)
            std::fclose(from_);
        if (pid_ > 0)
            ::waitpid(pid_, nullptr, 0);
    }
    bool tell(const std::string& what) const {
        const std::string line = what + "\n";
        return ::write(to_, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    }
    // Waits for a whole line and returns it with its line break. When the peer has ended, the text
    // "(none)" makes the comparison fail with a readable message.
    std::string answer() const {
        char line[64] = {};
        return from_ && std::fgets(line, sizeof line, from_) ? std::string(line) : std::string("(none)");
    }

private:
    pid_t pid_ = -1;
    int to_ = -1;
    FILE* from_ = nullptr;
};

TEST_F(SerialLine, FirstOpensAtOnceAllSucceedOnOneAgent) {
    // Two processes, two threads each, open the port at the same moment with
    // no agent running: every open succeeds, on one agent.
    OpenPeer peer(port, {"3", "4"});
    for (int round = 0; round < 50; ++round) {
        // Each round has to start without an agent, because the race is about who starts it. The
        // agent of the round before may take a moment to end after its last link closed.
        ASSERT_TRUE(waitUntil([&] { return runningAgents(env.rundir()).empty(); })) << "round " << round;
        ASSERT_TRUE(peer.tell("open"));
        void* ours[2] = {};
        std::thread first([&] { ours[0] = EMBUDP_INITEX(port.c_str(), 1, 115200, nullptr); });
        std::thread second([&] { ours[1] = EMBUDP_INITEX(port.c_str(), 2, 115200, nullptr); });
        first.join();
        second.join();
        const std::string theirs = peer.answer();
        // The agents are counted while the links of both processes are still open; after the
        // closes an agent may already be gone.
        const std::size_t agents = runningAgents(env.rundir()).size();
        ASSERT_TRUE(peer.tell("close"));
        EXPECT_EQ("closed\n", peer.answer());
        for (void* link : ours)
            if (link)
                EMBUDP_CLOSE(link);
        // The check comes after both sides have closed, so a round that fails here does not leave
        // links open. The results were kept in variables for this.
        ASSERT_TRUE(ours[0] && ours[1] && theirs == "opened 2\n" && agents == 1)
            << "round " << round << ": ours " << int{ours[0] != nullptr} << int{ours[1] != nullptr} << ", theirs "
            << theirs
            << ", agents " << agents << "\n"
            << env.log();
    }
}

TEST_F(SerialLine, LastCloseEndsTheAgent) {
    pid_t agent;
    {
        Link a(port, 1, 115200), b(port, 2, 115200);
        ASSERT_TRUE(a.h && b.h);
        agent = onlyAgent();
    }
    // Signal 0 delivers nothing and only asks whether the process still exists.
    EXPECT_TRUE(waitUntil([&] { return ::kill(agent, 0) != 0; })) << "no client left";
    EXPECT_NE(std::string::npos, env.log().find("NO CLIENT!\nExit!"));
}

TEST_F(SerialLine, FramesGoInTheAgentsChunks) {
    Link link(port, 1, 115200);
    ASSERT_TRUE(link.h);
    // The 8 header bytes are taken off so that the frames come to 95 and 600 bytes, two lengths
    // that the agent splits.
    const Bytes small = pattern(95 - 8, 1), large = pattern(600 - 8, 2);
    EXPECT_EQ(95, link.send(small));
    EXPECT_EQ(frameOf(1, small), pty.receive(2000));
    EXPECT_EQ(600, link.send(large));
    EXPECT_EQ(frameOf(1, large), pty.receive(2000));
    const std::string log = env.log();
    auto sends = [&](const char* count) {
        // The log gives the count in hexadecimal. The comma before it and the line break after it
        // make the match exact, so "14" is not found inside a longer number.
        const std::regex line(std::string("Send: CLIENT=[0-9A-F]+,") + count + "\n");
        return std::distance(std::sregex_iterator(log.begin(), log.end(), line), std::sregex_iterator());
    };
    EXPECT_EQ(1, sends("4B")) << log; // 75
    EXPECT_EQ(1, sends("14"));        // 20
    EXPECT_EQ(1, sends("200"));       // 512
    EXPECT_EQ(1, sends("58"));        // 88
    // One byte more than the 1,124 of the largest message. The send is refused with 0 and not cut
    // short.
    EXPECT_EQ(0, link.send(pattern(1125, 3))) << "past the line's largest message";
}

TEST_F(SerialLine, ReadKeepsFramesOfItsAddressOnly) {
    Link link(port, 5, 115200);
    ASSERT_TRUE(link.h);
    Bytes buf(64, 0xEE);
    const Bytes reply = {'o', 'k', '!'};
    struct Case {
        const char* name;
        Bytes line;
        int result;
    } cases[] = {
        {"own frame", frameOf(5, reply), 3},
        {"another address", frameOf(6, reply), 0},
        {"another address, then its own", [&] {
             Bytes both = frameOf(6, pattern(40, 7));
             const Bytes own = frameOf(5, reply);
             both.insert(both.end(), own.begin(), own.end());
             return both;
         }(), 3},
        {"wrong markers", [&] { Bytes f = frameOf(5, reply); f[3] = 0x7D; return f; }(), 0},
        {"junk", Bytes(12, 0x33), 0},
    };
    for (const Case& c : cases) {
        // One byte of payload plus the 8 header bytes makes 9. The next line takes this request
        // off the terminal's side before the prepared answer goes out.
        ASSERT_EQ(9, link.send({'q'})) << c.name;
        pty.receive(1000);
        pty.send(c.line);
        EXPECT_EQ(c.result, link.read(buf, 1000)) << c.name;
    }
    // The cases after the last good one returned 0, and the buffer still holds that reply, so
    // rejected frames left it alone.
    EXPECT_EQ(0, std::memcmp(buf.data(), "ok!", 3));

    // Longer than the buffer: nothing written, the message dropped.
    ASSERT_EQ(9, link.send({'q'}));
    pty.send(frameOf(5, pattern(40, 9)));
    Bytes small(16, 0xEE);
    // A message of 40 bytes does not fit into 16. The result is -1, unlike the 0 for nothing
    // received, and the buffer keeps its filling.
    EXPECT_EQ(-1, link.read(small, 1000));
    EXPECT_EQ(Bytes(16, 0xEE), small);
    EXPECT_EQ(0, link.read(buf, 300)) << "skipped";

    // No rounds below 100 ms: what came is dropped at once.
    for (int timeout : {0, 50}) {
        ASSERT_EQ(9, link.send({'q'}));
        pty.send(frameOf(5, reply));
        // The pause gives the reply time to reach the ring, so that a result of 0 comes from the
        // short timeout and not from a reply still on its way.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const auto t0 = Clock::now();
        EXPECT_EQ(0, link.read(buf, timeout)) << timeout;
        EXPECT_LT(msSince(t0), 100) << timeout;
    }
    EXPECT_EQ(0, EMBUDP_PREREAD(link.h));
}

TEST_F(SerialLine, ReplyInPiecesIsAssembled) {
    Link link(port, 1, 115200);
    ASSERT_TRUE(link.h);
    const Bytes payload = pattern(1000, 4);
    const Bytes frame = frameOf(1, payload);
    ASSERT_EQ(9, link.send({'q'}));
    pty.receive(1000);
    std::thread terminal([&] {
        // The first cut falls inside the 8-byte header and the second inside the payload, so the
        // read has to wait for a length as well as for the rest of the data.
        pty.send(Bytes(frame.begin(), frame.begin() + 5));
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        pty.send(Bytes(frame.begin() + 5, frame.begin() + 400));
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        pty.send(Bytes(frame.begin() + 400, frame.end()));
    });
    Bytes buf(1124);
    EXPECT_EQ(1000, link.read(buf, 2000));
    terminal.join();
    buf.resize(1000);
    EXPECT_EQ(payload, buf);
}

TEST_F(SerialLine, TerminalReadStopsARead) {
    Link link(port, 1, 115200);
    ASSERT_TRUE(link.h);
    ASSERT_EQ(9, link.send({'q'}));
    // No reply is ever sent, so without the stop the read would last its full 5 seconds. The limit
    // of 1,500 ms leaves room for a slow machine and still tells the two apart.
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_NE(0, EMBUDP_TERMINALREAD(link.h));
    });
    Bytes buf(64);
    const auto t0 = Clock::now();
    EXPECT_EQ(0, link.read(buf, 5000));
    stopper.join();
    EXPECT_LT(msSince(t0), 1500);
}

TEST_F(SerialLine, KilledAgentIsRestartedAndTheLinkWorks) {
    EchoLine line(pty, {1});
    Link link(port, 1, 115200);
    ASSERT_TRUE(link.h);
    const pid_t first = onlyAgent();
    // The agent gets no chance to tidy up after SIGKILL, so the link has to find out for itself
    // that it is gone.
    ASSERT_EQ(0, ::kill(first, SIGKILL));
    ASSERT_TRUE(waitUntil([&] { return runningAgents(env.rundir()).empty(); }));
    Bytes buf(64);
    int got = 0;
    // A send or read may fall into the time when the agent is being replaced, so some attempts may
    // fail. What counts is that the echoed 4 bytes arrive within five.
    for (int attempt = 0; attempt < 5 && got != 4; ++attempt) {
        link.send({'p', 'i', 'n', 'g'});
        got = link.read(buf, 1000);
    }
    EXPECT_EQ(4, got);
    EXPECT_EQ(0, std::memcmp(buf.data(), "ping", 4));
    EXPECT_NE(first, onlyAgent());
    // The check above would also pass for the -1 that means no agent or several, so this one is
    // needed too.
    EXPECT_GT(onlyAgent(), 0);
}

TEST_F(SerialLine, StoppedAgentIsTerminatedAndReplaced) {
    // The test starts this agent itself, so it is a child whose exit it can wait for.
    AgentProcess stuck({port, "115200"}, env.logPath());
    ASSERT_TRUE(stuck.waitServing(env.rundir()));
    Link first(port, 1, 115200);
    ASSERT_TRUE(first.h);
    EXPECT_EQ(stuck.pid(), onlyAgent()) << "the running agent was used";
    ::kill(stuck.pid(), SIGSTOP);
    // A stopped process still exists and keeps its queue, but it cannot answer. The open must
    // notice the silence and put a new agent in its place.
    Link second(port, 2, 115200);
    EXPECT_TRUE(second.h);
    EXPECT_EQ(10, stuck.waitExit(15000).value_or(-1));
    EXPECT_GT(onlyAgent(), 0);
    EXPECT_NE(stuck.pid(), onlyAgent());
}

TEST(SendArea, AfterAStallExactlyOneWaiterTakesOver) {
    using namespace velora::transport;
    std::vector<uint32_t> memory(serial::kBlockSize / 4 + 1);
    auto block = serial::SharedBlock::over(reinterpret_cast<uint8_t*>(memory.data()));
    // Any value but 0 means that the area is taken. Nobody will free this one, so both waiters run
    // into the stall.
    block->sendOwner().store(9); // a chunk its hung agent never wrote
    // The agent: writes (records) what the area holds for each send it is
    // told of, a moment later, and frees the area.
    std::mutex mutex;
    std::condition_variable told;
    std::vector<uint32_t> sends;
    std::vector<Bytes> written;
    std::atomic<int> restarts{0};
    bool stop = false;
    std::thread agent([&] {
        std::unique_lock g(mutex);
        for (;;) {
            told.wait(g, [&] { return stop || !sends.empty(); });
            // The stop counts only once the list is empty, so sends that were already announced
            // are still written.
            if (sends.empty())
                return;
            const uint32_t n = sends.front();
            sends.erase(sends.begin());
            // The lock is let go during the pause so that postSend can add the next send
            // meanwhile.
            g.unlock();
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            // The bytes have to be copied before the owner is set to 0, because from then on the
            // other waiter may fill the area.
            Bytes area(block->sendArea(), block->sendArea() + n);
            block->sendOwner().store(0);
            g.lock();
            written.push_back(std::move(area));
        }
    });
    const serlane::AgentHooks hooks{
        .agent = [] { return 77u; },
        .postSend =
            [&](uint32_t, uint32_t n) {
                std::lock_guard g(mutex);
                sends.push_back(n);
                told.notify_all();
                return 0;
            },
        // Both waiters decide on a take-over before either makes it.
        .restart =
            [&](uint32_t) {
                ++restarts;
                // Holds the first waiter until the second has arrived as well, for 2 seconds at
                // most. Both have then judged the same stall, the case in which two could take
                // over and overwrite each other's chunk.
                waitUntil([&] { return restarts.load() >= 2; }, 2000);
                return 77u;
            },
    };
    std::mutex areaMutex;
    const Bytes chunks[2] = {pattern(300, 1), pattern(200, 2)};
    serlane::HandOver results[2];
    std::vector<std::thread> waiters;
    for (int i = 0; i < 2; ++i)
        waiters.emplace_back([&, i] {
            // The waiters use 1 and 2 as owners, which differ from each other, from the stale 9
            // and from the 0 of a free area.
            results[i] = serlane::handOverChunk(*block, areaMutex, static_cast<uint32_t>(i + 1), chunks[i].data(),
                                                static_cast<uint32_t>(chunks[i].size()), hooks, {5, 400});
        });
    for (std::thread& t : waiters)
        t.join();
    ASSERT_TRUE(waitUntil([&] { return block->sendOwner().load() == 0; }));
    {
        std::lock_guard g(mutex);
        stop = true;
        told.notify_all();
    }
    // The agent frees the area before it records the chunk, so a free area alone does not mean
    // that the list is complete. Reading it has to wait for this join.
    agent.join();
    EXPECT_EQ(1, (results[0] == serlane::HandOver::TookOver) + (results[1] == serlane::HandOver::TookOver));
    EXPECT_EQ(1, (results[0] == serlane::HandOver::Handed) + (results[1] == serlane::HandOver::Handed));
    // Both asked for a restart and yet just one took over, so the decision falls after the
    // restart, not before it.
    EXPECT_EQ(2, restarts.load());
    ASSERT_EQ(2u, written.size());
    EXPECT_TRUE((written[0] == chunks[0] && written[1] == chunks[1]) ||
                (written[0] == chunks[1] && written[1] == chunks[0]))
        << "each chunk written once, whole";
}

TEST_F(SerialLine, StalledAgentIsReplacedAndBothWaitingFramesGoOutWhole) {
    Link a(port, 1, 115200), b(port, 2, 115200);
    ASSERT_TRUE(a.h && b.h);
    const pid_t stalled = onlyAgent();
    auto block = velora::transport::serial::SharedBlock::open(env.rundir(), 7);
    ASSERT_TRUE(block);
    // The agent stops with a chunk in the send area it will never write.
    ASSERT_EQ(0, ::kill(stalled, SIGSTOP));
    // This is set after the agent was stopped, so the agent cannot free the area again. Both
    // senders then find it occupied.
    block->sendOwner().store(9);
    const Bytes pa = pattern(600, 1), pb = pattern(700, 2); // several chunks each
    int sentA = 0, sentB = 0;
    std::thread ta([&] { sentA = a.send(pa); });
    std::thread tb([&] { sentB = b.send(pb); });
    ta.join();
    tb.join();
    EXPECT_EQ(608, sentA);
    EXPECT_EQ(708, sentB);
    Bytes ab = frameOf(1, pa), ba = frameOf(2, pb);
    ab.insert(ab.end(), ba.begin(), ba.end());
    // By now ab holds both frames, so its first 608 bytes are the frame of the first link: 600 of
    // payload and 8 of header.
    ba.insert(ba.end(), ab.begin(), ab.begin() + 608);
    const Bytes line = pty.receive(3000);
    EXPECT_TRUE(line == ab || line == ba) << "each frame once, whole: " << line.size() << " bytes";
    EXPECT_TRUE(waitUntil([&] { return ::kill(stalled, 0) != 0; })) << "the stalled agent was ended";
    EXPECT_GT(onlyAgent(), 0);
    EXPECT_NE(stalled, onlyAgent());
}

TEST_F(SerialLine, TwoThreadsOfOneLinkSendTheirFramesWhole) {
    Link link(port, 1, 115200);
    ASSERT_TRUE(link.h);
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        // The seeds differ between the threads and from round to round (1 and 2, then 3 and 4), so
        // bytes left over from an earlier round would not pass for new ones.
        const Bytes pa = pattern(600, 2 * round + 1), pb = pattern(700, 2 * round + 2); // several chunks each
        int sentA = 0, sentB = 0;
        std::thread ta([&] { sentA = link.send(pa); });
        std::thread tb([&] { sentB = link.send(pb); });
        ta.join();
        tb.join();
        EXPECT_EQ(608, sentA);
        EXPECT_EQ(708, sentB);
        Bytes ab = frameOf(1, pa), ba = frameOf(1, pb);
        // A copy is kept before the other frame is appended, because both orders are built from
        // the single frames.
        const Bytes a = ab;
        ab.insert(ab.end(), ba.begin(), ba.end());
        ba.insert(ba.end(), a.begin(), a.end());
        const Bytes line = pty.receive(3000);
        ASSERT_TRUE(line == ab || line == ba) << "each frame once, whole: " << line.size() << " bytes";
    }
}

TEST_F(SerialLine, NothingGoesOutWhileAnotherHoldsTheLineAndCloseEndsTheWait) {
    // A bare handle is used instead of Link, because the test itself closes it while another
    // thread is still sending.
    void* h = EMBUDP_INITEX(port.c_str(), 1, 115200, nullptr);
    ASSERT_TRUE(h);
    // Another sender, of this process or another, is in the middle of a frame.
    const int line = ::open((velora::transport::serial::blockPath(env.rundir(), 7) + ".send").c_str(), O_RDWR);
    ASSERT_GE(line, 0);
    // Such a lock belongs to the opened file and not to the process, so it holds back a sender in
    // this same process that opened the file for itself.
    ASSERT_EQ(0, ::flock(line, LOCK_EX));
    int sent = -1;
    std::thread sender([&] { sent = EMBUDP_SEND(h, "ping", 4); });
    EXPECT_TRUE(pty.receive(500).empty());
    const auto t0 = Clock::now();
    // The lock is still held here, so the waiting send can end only because of the close. The send
    // then reports 0 and its frame must not appear later.
    EXPECT_EQ(1, EMBUDP_CLOSE(h));
    EXPECT_LT(msSince(t0), 2000);
    sender.join();
    EXPECT_EQ(0, sent);
    EXPECT_TRUE(pty.receive(300).empty());
    ::close(line);
}

// A program called Serwarden or Altwarden that is not our agent.
struct Impostor {
    pid_t pid = -1;
    Impostor(const std::string& folder, const std::string& name) {
        const std::string path = folder + "/" + name;
        // A copy of sleep under the wanted name gives a harmless process that the system lists
        // under that name.
        std::filesystem::copy_file("/bin/sleep", path);
        ::chmod(path.c_str(), 0755);
        pid = ::fork();
        if (pid == 0) {
            ::execl(path.c_str(), name.c_str(), "60", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // Between fork and exec the child still has the test's own name. Going on earlier could
        // let a link open before the impostor can be seen.
        waitUntil([&] { return readFile("/proc/" + std::to_string(pid) + "/comm") == name + "\n"; });
    }
    // With WNOHANG the call returns 0 as long as the child has not ended.
    bool running() const { return ::waitpid(pid, nullptr, WNOHANG) == 0; }
    ~Impostor() {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
};

TEST_F(SerialLine, OtherProgramsOfTheseNamesAreLeftAlone) {
    Impostor serwarden(env.folder(""), "Serwarden");
    // Even with a queue bound under its number it is never asked.
    auto queue = velora::transport::serial::ThreadQueue::open(env.rundir(), static_cast<uint32_t>(serwarden.pid));
    Link link(port, 1, 115200);
    EXPECT_TRUE(link.h);
    EXPECT_TRUE(serwarden.running());
    velora::transport::serial::Datagram d;
    // A timeout of 0 only looks at what is already queued. The link has been opened by now, so a
    // query would be here.
    EXPECT_EQ(0, queue->receive(d, 0)) << "no query reached it";

    Impostor altwarden(env.folder(""), "Altwarden");
    // Address 2 is free and the agent for this rate is running, so the refusal comes from the
    // second program. The one named Serwarden did not prevent an open.
    EXPECT_FALSE(Link(port, 2, 115200).h) << "no serial link opens while it runs";
}

TEST_F(SerialLine, ModemCallsMoveRawBytes) {
    Link link(port, 1, 115200);
    ASSERT_TRUE(link.h);
    const Bytes text = pattern(150, 5);
    // Of the 150 bytes 100 are taken, and the result says so. They arrive without a header, unlike
    // those of a normal send.
    EXPECT_EQ(100, EMBUDP_SENDTOMODEM(link.h, text.data(), 150));
    EXPECT_EQ(Bytes(text.begin(), text.begin() + 100), pty.receive(2000));

    pty.send(pattern(300, 6));
    Bytes buf(64, 0);
    EXPECT_EQ(64, EMBUDP_READFROMMODEM(link.h, buf.data(), 64, 1000));
    EXPECT_EQ(pattern(64, 6), buf);
    // Of the 300 bytes the first call returned 64. The other 236 are not kept for a later call.
    EXPECT_EQ(0, EMBUDP_READFROMMODEM(link.h, buf.data(), 64, 300)) << "the rest was dropped";
    EXPECT_EQ(0, EMBUDP_READFROMMODEM(link.h, buf.data(), 0, 300));

    pty.send({'O', 'K', '\r'});
    buf.assign(64, 0);
    // Three bytes do not fill the 64 asked for, so the call returns them when its time is up
    // instead of reporting nothing.
    EXPECT_EQ(3, EMBUDP_READFROMMODEM(link.h, buf.data(), 64, 500)) << "fewer than asked by the end";
}

} // namespace
