/*
 * Lets a test run the agent program against a pseudo-terminal and talk to it by datagrams. The
 * environment object has to exist before an agent starts, because the child gets a copy of the
 * test's environment at that moment and takes its folder and log from there. The test then waits
 * for the agent's queue to be bound, plays the device on the master side of the terminal pair and
 * plays the client through a queue of its own. Waiting is done by polling against a steady clock,
 * so a change of the system time neither shortens nor stretches a limit.
 */
#include "SerialKit.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

extern char** environ;

namespace velora::serialkit {

using namespace velora::transport::serial;
using Clock = std::chrono::steady_clock;

namespace {

void makeRaw(int fd) {
    termios t{};
    if (::tcgetattr(fd, &t) != 0)
        return;
    ::cfmakeraw(&t);
    ::tcsetattr(fd, TCSANOW, &t);
}

} // namespace

TempDir::TempDir(const std::string& base) {
    std::string pattern = base + "/velora-XXXXXX";
    // mkdtemp replaces the six X in place, so the string holds the real folder name only after
    // this call.
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp: " + std::string(std::strerror(errno)));
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code form does not throw on a file system error, which matters in a destructor.
    std::filesystem::remove_all(path_, ec);
}

Pty::Pty() {
    char name[256] = {};
    if (::openpty(&master_, &slave_, name, nullptr, nullptr) != 0)
        throw std::runtime_error("openpty: " + std::string(std::strerror(errno)));
    ::fcntl(master_, F_SETFD, FD_CLOEXEC);
    ::fcntl(slave_, F_SETFD, FD_CLOEXEC);
    // Both descriptors were just marked close-on-exec. An agent started later does not inherit
    // them, so closeMaster really hangs up the line instead of leaving a copy open in the child.
    makeRaw(master_);
    makeRaw(slave_);
    slavePath_ = name;
}

Pty::~Pty() {
    closeMaster();
    ::close(slave_);
}

std::string Pty::linkAs(const std::string& path) const {
    ::unlink(path.c_str());
    // symlink fails when the name exists, hence the unlink before it; a link from an earlier call
    // is replaced.
    if (::symlink(slavePath_.c_str(), path.c_str()) != 0)
        throw std::runtime_error("symlink " + path);
    return path;
}

void Pty::closeMaster() {
    if (master_ >= 0)
        ::close(master_);
    // The -1 makes a second call harmless: the destructor calls this again after a test has
    // already hung up.
    master_ = -1;
}

Bytes Pty::receive(int ms, int quietMs) const {
    Bytes out;
    const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        // The deadline limits only the wait for the first bytes. After that each poll waits
        // quietMs: with ms 1000 and quietMs 50, an answer that starts at 900 ms is still read
        // until 50 ms pass in silence.
        const int wait = out.empty() ? static_cast<int>(std::max<long>(left, 0)) : quietMs;
        pollfd p{master_, POLLIN, 0};
        if (wait <= 0 || ::poll(&p, 1, wait) <= 0)
            return out;
        uint8_t buf[4096];
        const ssize_t n = ::read(master_, buf, sizeof buf);
        if (n <= 0)
            return out;
        out.insert(out.end(), buf, buf + n);
    }
}

bool Pty::send(const Bytes& bytes) const {
    std::size_t done = 0;
    while (done < bytes.size()) {
        // write may take just part of the bytes, so the loop goes on from what was accepted.
        const ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// The chmod follows mkdir because the umask can take bits away from the mode given to mkdir. Both
// variables overwrite values inherited from the caller.
AgentEnvironment::AgentEnvironment() {
    rundir_ = dir_ / "run";
    log_ = dir_ / "agent.log";
    ::mkdir(rundir_.c_str(), 0700);
    ::chmod(rundir_.c_str(), 0700);
    ::setenv("SERWARDEN_RUNDIR", rundir_.c_str(), 1);
    ::setenv("SERWARDEN_LOG", log_.c_str(), 1);
}

AgentEnvironment::~AgentEnvironment() {
    // Agents left by the test end with it.
    for (pid_t pid : runningAgents(rundir_))
        ::kill(pid, SIGKILL);
    // kill returns before the process is gone. The wait lets the queues disappear before dir_,
    // destroyed after this body, removes the folder under them.
    waitUntil([&] { return runningAgents(rundir_).empty(); }, 3000);
    ::unsetenv("SERWARDEN_RUNDIR");
    ::unsetenv("SERWARDEN_LOG");
}

std::string AgentEnvironment::log() const { return readFile(log_); }

std::string agentProgram() { return VELORA_BIN_DIR "/Serwarden"; }

std::vector<pid_t> runningAgents(const std::string& rundir) {
    std::vector<pid_t> out;
    DIR* d = ::opendir(rundir.c_str());
    if (!d)
        return out;
    while (dirent* e = ::readdir(d)) {
        if (e->d_name[0] != 't')
            continue;
        char* end = nullptr;
        const long pid = std::strtol(e->d_name + 1, &end, 10);
        // Accepts a "t" followed by a whole positive number whose queue is bound: "t123" gives
        // 123, while "t" and "t12x" are passed over.
        if (end == e->d_name + 1 || *end || pid <= 0 || !threadQueueBound(rundir, static_cast<uint32_t>(pid)))
            continue;
        // A test client also binds a queue here under a number it chose, which may belong to some
        // unrelated process. The name check keeps such a process from being reported and then
        // killed.
        const std::string comm = readFile("/proc/" + std::to_string(pid) + "/comm");
        if (comm.rfind("Serwarden", 0) == 0)
            out.push_back(static_cast<pid_t>(pid));
    }
    ::closedir(d);
    return out;
}

AgentProcess::AgentProcess(const std::vector<std::string>& args, const std::string& logPath) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    // Has to come after the open of descriptor 1, so that error output joins standard output in
    // the log.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::vector<char*> argv;
    const std::string program = agentProgram();
    argv.push_back(const_cast<char*>("Serwarden"));
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ) != 0)
        pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
}

AgentProcess::~AgentProcess() {
    // Once waitExit has collected the child, its number may belong to another process, so it must
    // not be signalled. Otherwise the waitpid after the kill leaves no zombie.
    if (pid_ > 0 && !exit_) {
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
}

bool AgentProcess::waitServing(const std::string& rundir, int ms) const {
    return waitUntil([&] { return threadQueueBound(rundir, static_cast<uint32_t>(pid_)); }, ms);
}

bool AgentProcess::waitIdle(int ms) const {
    return waitUntil(
        [&] {
            // The first field of /proc/<pid>/syscall is the call it blocks in.
            const std::string call = readFile("/proc/" + std::to_string(pid_) + "/syscall");
            // A process that is not blocked shows the text "running", which parses to 0 and
            // matches neither call. SYS_poll is tested conditionally because some architectures
            // have only ppoll.
            const long number = std::strtol(call.c_str(), nullptr, 10);
#ifdef SYS_poll
            if (number == SYS_poll)
                return true;
#endif
            return number == SYS_ppoll;
        },
        ms);
}

// The child can be collected once, so the result is kept for later calls. The loop checks before
// it sleeps, so ms 0 still makes one attempt.
std::optional<int> AgentProcess::waitExit(int ms) {
    if (exit_)
        return exit_;
    const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    do {
        int status = 0;
        const pid_t r = ::waitpid(pid_, &status, WNOHANG);
        if (r == pid_) {
            // Death by a signal is reported as a shell does: SIGKILL, 9, gives 137.
            exit_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return exit_;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } while (Clock::now() < deadline);
    return std::nullopt;
}

AgentClient::AgentClient(const std::string& rundir, uint32_t thread)
    : rundir_(rundir), thread_(thread), queue_(ThreadQueue::open(rundir, thread)) {
    if (!queue_)
        throw std::runtime_error("cannot bind the client queue");
}

int AgentClient::post(uint32_t agent, uint32_t message, uint32_t wParam, uint32_t lParam) const {
    return transport::serial::post(rundir_, agent, Datagram{message, wParam, lParam});
}

std::optional<Datagram> AgentClient::waitFor(uint32_t message, int ms) { return queue_->waitFor(message, ms); }

std::optional<Datagram> AgentClient::call(uint32_t agent, uint32_t message, uint32_t lParam, int ms) {
    // Our thread number travels as wParam to tell the agent which queue to answer. The answer is
    // expected under the same message number as the request.
    if (post(agent, message, thread_, lParam) != 0)
        return std::nullopt;
    return waitFor(message, ms);
}

bool waitUntil(const std::function<bool()>& condition, int ms) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        // The condition is tested before the clock, so it runs at least once and once more after
        // the last sleep.
        if (condition())
            return true;
        if (Clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

Bytes pattern(std::size_t n, uint32_t seed) {
    Bytes b(n);
    uint32_t x = seed * 2654435761u + 0x9E3779B9u;
    for (auto& byte : b) {
        x = x * 1664525u + 1013904223u;
        // Takes the top byte because the low bits of this kind of generator repeat quickly; the
        // lowest byte has a period of 256.
        byte = static_cast<uint8_t>(x >> 24);
    }
    return b;
}

// A file that cannot be opened gives an empty text. The /proc readers above rely on this when a
// process ends between two looks. Reading to the end also suits /proc files, which report size 0.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool writeFile(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

int countOf(const std::string& text, const std::string& part) {
    int n = 0;
    // Goes on behind each match, so matches do not overlap: "aa" is counted twice in "aaaa".
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++n;
    return n;
}

} // namespace velora::serialkit
