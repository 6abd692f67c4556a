// The shared library as a client program meets it: loaded by file name,
// entry points looked up by their plain names, a serial number read from a
// simulated terminal.

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "SimTerminal.h"

namespace sim = velora::simterminal;

namespace {

TEST(SharedLibrary, LoadedByNameReadsTheSerialNumber) {
    sim::Options options;
    options.profile.serialNumber = "DL-4711";
    sim::Terminal terminal(options);

    // RTLD_NOW makes an unresolved symbol fail here and not at a later call; RTLD_LOCAL keeps the
    // library's names out of the global scope, so the test reaches them through dlsym.
    void* library = dlopen(VELORA_BIN_DIR "/libtarkoemsdk.so", RTLD_NOW | RTLD_LOCAL);
    ASSERT_TRUE(library) << dlerror();
    using Connect = void* (*)(const char*, int, int, int, int);
    using GetText = int (*)(void*, char*);
    using SetTimeout = int (*)(void*, int);
    using Close = int (*)(void*);
    // dlsym gives an untyped pointer, so the compiler cannot check these signatures against the
    // library; a changed export needs its alias changed by hand.
    const auto connect = reinterpret_cast<Connect>(dlsym(library, "Q_Connect_NET"));
    const auto serialNumber = reinterpret_cast<GetText>(dlsym(library, "Q_GetSerialNumber"));
    const auto setTimeout = reinterpret_cast<SetTimeout>(dlsym(library, "Q_SetCommuTimeOut"));
    const auto close = reinterpret_cast<Close>(dlsym(library, "Q_Close"));
    ASSERT_TRUE(connect && serialNumber && setTimeout && close);
    EXPECT_EQ(nullptr, dlsym(library, "_Q_SetCommuTimeOut@8")) << "no decorated names";

    void* h = connect(terminal.address().c_str(), terminal.port(), 0, 0, 0);
    ASSERT_TRUE(h);
    EXPECT_EQ(1, setTimeout(h, 5));
    // The call is passed no size, so the array must have room for the serial number and its ending
    // zero.
    char serial[100] = {};
    EXPECT_EQ(1, serialNumber(h, serial));
    EXPECT_STREQ("DL-4711", serial);
    // The connection is closed while the library is still loaded, since the function pointers must
    // not be used after dlclose.
    EXPECT_EQ(1, close(h));
    EXPECT_EQ(0, dlclose(library));
}

// The simulated terminal as a program of its own, with 3 users and a log of
// 1,000 records; stopped (by its process id) when the test ends.
class TerminalProcess {
public:
    // Port 0 asks the system for a free port, so test runs do not compete for a fixed one; start
    // learns the real port from the program's first output line.
    TerminalProcess() {
        const char* argv[] = {"simterminal", "--port", "0", "--tcp-only", "--profile", "bw",
                              "--users", "3", "--logs", "1000", nullptr};
        start(argv);
    }
    // With the arguments given (argv[0] first, null last).
    explicit TerminalProcess(const char* const* argv) { start(argv); }
    // Spawns the program with its standard output on a pipe and blocks until the first line
    // arrives or the pipe ends. A failure at any step leaves pid_ or port_ without a usable value,
    // which ready() reports, so callers must check it before connecting.
    void start(const char* const* argv) {
        int out[2];
        if (pipe(out) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        // On failure the call returns an error number and the content of pid_ is unspecified, so
        // it is set back to -1 for ready() and the destructor.
        if (posix_spawn(&pid_, VELORA_BIN_DIR "/simterminal", &actions, nullptr, const_cast<char**>(argv), environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        // The parent must give up its write end, or fgets would never see the end of the pipe when
        // the child exits without printing a line.
        close(out[1]);
        // On success fdopen takes over the descriptor and fclose closes it; on failure it is still
        // open and has to be closed directly.
        if (FILE* f = fdopen(out[0], "r")) {
            char line[128] = {};
            unsigned a = 0, b = 0, c = 0, d = 0;
            if (std::fgets(line, sizeof line, f) &&
                std::sscanf(line, "listening on %u.%u.%u.%u:%d", &a, &b, &c, &d, &port_) == 5)
                address_ = std::to_string(a) + "." + std::to_string(b) + "." + std::to_string(c) + "." +
                           std::to_string(d);
            std::fclose(f);
        } else {
            close(out[0]);
        }
    }
    ~TerminalProcess() {
        // This guard matters: kill with -1 would signal every process the user may signal. waitpid
        // then reaps the child, so no zombie is left and the process has ended when the destructor
        // returns.
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    bool ready() const { return pid_ > 0 && port_ > 0; }
    const std::string& address() const { return address_; }
    int port() const { return port_; }

private:
    pid_t pid_ = -1;
    std::string address_;
    int port_ = 0;
};

TEST(SharedLibrary, ReadsUsersAndALogFromATerminalProcessOverTcp) {
    TerminalProcess terminal;
    ASSERT_TRUE(terminal.ready());

    void* library = dlopen(VELORA_BIN_DIR "/libtarkoemsdk.so", RTLD_NOW | RTLD_LOCAL);
    ASSERT_TRUE(library) << dlerror();
    using Connect = void* (*)(const char*, int, int, int, int);
    using GetUser = int (*)(void*, int*, char*, int*, int*, char*, unsigned char*, int*, int*, int*);
    using GetLog = int (*)(void*, int*, int*, int*, int*, int*, int*, int*, int*, int*);
    using Close = int (*)(void*);
    const auto connect = reinterpret_cast<Connect>(dlsym(library, "Q_Connect_NETEX"));
    const auto getUser = reinterpret_cast<GetUser>(dlsym(library, "Q_GetUserInfo"));
    const auto getLog = reinterpret_cast<GetLog>(dlsym(library, "Q_GetLog"));
    const auto close = reinterpret_cast<Close>(dlsym(library, "Q_Close"));
    ASSERT_TRUE(connect && getUser && getLog && close);

    void* h = connect(terminal.address().c_str(), terminal.port(), 0, 0, 0);
    ASSERT_TRUE(h);
    int number = 0, privilege = 0, enabled = 0, pin2 = 0, group = 0, zones[4] = {};
    // The call takes no sizes for these arrays, so their lengths must match what it writes.
    char name[9], password[6];
    unsigned char card[5];
    for (int i = 1; i <= 3; ++i) {
        ASSERT_EQ(1, getUser(h, &number, name, &privilege, &enabled, password, card, &pin2, &group, zones));
        EXPECT_EQ(i, number);
        EXPECT_EQ("User" + std::to_string(i), name);
    }
    EXPECT_EQ(0, getUser(h, &number, name, &privilege, &enabled, password, card, &pin2, &group, zones));
    int pin = 0, verify = 0, state = 0, y = 0, mo = 0, d = 0, hh = 0, mi = 0, s = 0, records = 0;
    while (getLog(h, &pin, &verify, &state, &y, &mo, &d, &hh, &mi, &s) == 1) {
        // Before the increment, records is the index of the current record, so pins must run 1, 2,
        // 3, 1: index 3 gives 3 % 3 + 1 = 1.
        EXPECT_EQ(records % 3 + 1, pin);
        ++records;
    }
    EXPECT_EQ(1000, records);
    EXPECT_EQ(2024, y);
    EXPECT_EQ(1, close(h));
    EXPECT_EQ(0, dlclose(library));
}

// A terminal process tells its card function as any terminal does: a card
// reader unless it was started without one.
TEST(SharedLibrary, ATerminalProcessAnswersItsCardFunction) {
    void* library = dlopen(VELORA_BIN_DIR "/libtarkoemsdk.so", RTLD_NOW | RTLD_LOCAL);
    ASSERT_TRUE(library) << dlerror();
    using Connect = void* (*)(const char*, int, int, int, int);
    using CardFun = int (*)(void*, int*);
    using Close = int (*)(void*);
    const auto connect = reinterpret_cast<Connect>(dlsym(library, "Q_Connect_NETEX"));
    const auto cardFun = reinterpret_cast<CardFun>(dlsym(library, "Q_GetCardFun"));
    const auto close = reinterpret_cast<Close>(dlsym(library, "Q_Close"));
    ASSERT_TRUE(connect && cardFun && close);
    const struct {
        const char* cards;  // null: not given
        int function;
    } cases[] = {{nullptr, 2}, {"on", 2}, {"off", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cards ? c.cards : "default");
        std::vector<const char*> argv = {"simterminal", "--port", "0", "--tcp-only", "--profile", "textid"};
        if (c.cards) {
            argv.push_back("--cards");
            argv.push_back(c.cards);
        }
        // The spawned program's argument list ends at this null, so options have to be added
        // before it.
        argv.push_back(nullptr);
        // Lives for one pass of the loop, so each case has its own process, stopped after its
        // connection is closed.
        TerminalProcess terminal(argv.data());
        ASSERT_TRUE(terminal.ready());
        void* h = connect(terminal.address().c_str(), terminal.port(), 0, 0, 0);
        ASSERT_TRUE(h);
        // A value none of the cases expects, so an output left unwritten cannot pass.
        int function = -1;
        EXPECT_EQ(1, cardFun(h, &function));
        EXPECT_EQ(c.function, function);
        EXPECT_EQ(1, close(h));
    }
    EXPECT_EQ(0, dlclose(library));
}

// The flash of a terminal process backed up into a file through Plexa, the
// terminal cleared, and the backup restored: a new backup equals the first.
TEST(SharedLibrary, BacksUpClearsAndRestoresATerminalProcessThroughPlexa) {
    TerminalProcess terminal;
    ASSERT_TRUE(terminal.ready());
    // The process id keeps test processes running at the same time out of each other's directory.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("backup-process-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    auto file = [&](const char* name) { return (dir / name).string(); };

    void* library = dlopen(VELORA_BIN_DIR "/libtarkoemsdk.so", RTLD_NOW | RTLD_LOCAL);
    void* plexa = dlopen(VELORA_BIN_DIR "/libPlexa.so", RTLD_NOW | RTLD_LOCAL);
    ASSERT_TRUE(library && plexa) << dlerror();
    using Connect = void* (*)(const char*, int, int, int, int);
    using WithFile = int (*)(void*, const char*);
    using Handle = int (*)(void*);
    using Expand = int (*)(const char*, void*, int*);
    const auto connect = reinterpret_cast<Connect>(dlsym(library, "Q_Connect_NETEX"));
    const auto backup = reinterpret_cast<WithFile>(dlsym(library, "Q_BackupData"));
    const auto restore = reinterpret_cast<WithFile>(dlsym(library, "Q_RestoreData"));
    const auto clear = reinterpret_cast<Handle>(dlsym(library, "Q_ClearData"));
    const auto close = reinterpret_cast<Handle>(dlsym(library, "Q_Close"));
    const auto expand = reinterpret_cast<Expand>(dlsym(plexa, "ExpandItFromFile"));
    ASSERT_TRUE(connect && backup && restore && clear && close && expand);
    auto contents = [&](const std::string& path) {
        std::vector<unsigned char> block(1 << 20);
        int capacity = static_cast<int>(block.size());
        // A negative result is raised to 0, so a failed expansion gives an empty block; otherwise
        // the result is the length the block is cut to.
        block.resize(static_cast<std::size_t>(std::max(0, expand(path.c_str(), block.data(), &capacity))));
        return block;
    };

    void* h = connect(terminal.address().c_str(), terminal.port(), 0, 0, 0);
    ASSERT_TRUE(h);
    // The order carries the proof: the first backup must exist before the clear, and the second,
    // taken before the restore, records what the clear did.
    ASSERT_EQ(backup(h, file("first.plx").c_str()), 1);
    ASSERT_EQ(clear(h), 1);
    ASSERT_EQ(backup(h, file("cleared.plx").c_str()), 1);
    ASSERT_EQ(restore(h, file("first.plx").c_str()), 1);
    ASSERT_EQ(backup(h, file("restored.plx").c_str()), 1);
    const auto first = contents(file("first.plx"));
    // Two failed expansions would both be empty and compare equal, so this check gives the last
    // comparison its meaning.
    EXPECT_FALSE(first.empty());
    // Without a difference here, a clear that did nothing would let the restore check pass
    // whatever the restore did.
    EXPECT_NE(contents(file("cleared.plx")), first);
    EXPECT_EQ(contents(file("restored.plx")), first);
    EXPECT_EQ(close(h), 1);
    EXPECT_EQ(dlclose(plexa), 0);
    EXPECT_EQ(dlclose(library), 0);
    std::filesystem::remove_all(dir);
}

} // namespace
