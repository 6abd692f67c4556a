#include "AgentFinder.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <thread>
#include <vector>

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "common/Shim.h"
#include "serial/AgentIpc.h"

extern char** environ;

namespace velora::transport::serlane {

namespace {

using namespace velora::transport::serial;

constexpr int kQueryAnswerMs = 2000;
constexpr int kStartBudgetMs = 20000;
constexpr int kStartQueryMs = 1000;
constexpr int kTerminateWaitMs = 10000;
constexpr int kKillWaitMs = 2000;
// Longer than one find-or-start takes at worst (a query, a termination and a
// start), so a waiter gives up only on an opener that is itself stuck.
constexpr int kStartLockWaitMs = 40000;
constexpr int kStartLockStepMs = 5;

enum class Query { Serving, NoAnswer, OtherBaud, OtherPort, AddressHeld };

struct FileId {
    dev_t dev;
    ino_t ino;
};

std::optional<FileId> fileId(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return std::nullopt;
    return FileId{st.st_dev, st.st_ino};
}

std::string readSmallFile(const std::string& path) {
    std::string out;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return out;
    char buf[4096];
    ssize_t n;
    while (out.size() < 65536 && (n = ::read(fd, buf, sizeof buf)) > 0)
        out.append(buf, static_cast<std::size_t>(n));
    ::close(fd);
    return out;
}

std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

std::string processName(pid_t pid) {
    std::string s = readSmallFile("/proc/" + std::to_string(pid) + "/comm");
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r'))
        s.pop_back();
    return lower(s);
}

bool isOurAgent(pid_t pid, const std::string& rundir, const FileId& program) {
    const std::string base = "/proc/" + std::to_string(pid);
    struct stat st {};
    if (::stat(base.c_str(), &st) != 0 || st.st_uid != ::geteuid())
        return false;
    const auto exe = fileId(base + "/exe");
    return exe && exe->dev == program.dev && exe->ino == program.ino &&
           threadQueueBound(rundir, static_cast<uint32_t>(pid));
}

// The device a port name stands for, as seen from `cwd` for relative names.
std::string resolveDevice(const std::string& port, const std::string& cwd) {
    const std::string path = port.empty() || port[0] == '/' ? port : cwd + "/" + port;
    char resolved[PATH_MAX];
    return ::realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

std::string ownWorkingFolder() {
    char buf[PATH_MAX];
    return ::getcwd(buf, sizeof buf) ? std::string(buf) : std::string(".");
}

// The device the agent serves: its first argument, from its own folder.
std::string agentDevice(pid_t pid) {
    const std::string cmdline = readSmallFile("/proc/" + std::to_string(pid) + "/cmdline");
    std::vector<std::string> args;
    for (std::size_t at = 0; at < cmdline.size();) {
        const std::size_t end = cmdline.find('\0', at);
        args.push_back(cmdline.substr(at, end == std::string::npos ? std::string::npos : end - at));
        if (end == std::string::npos)
            break;
        at = end + 1;
    }
    const std::string port = args.size() > 1 ? args[1] : "COM1";
    return resolveDevice(port, "/proc/" + std::to_string(pid) + "/cwd");
}

Query queryAgent(uint32_t agent, ThreadQueue& queue, const AgentRequest& r, int budgetMs) {
    if (post(r.rundir, agent, Datagram{kAgentQuery, queue.thread(), r.address}) != 0)
        return Query::NoAnswer;
    const auto answer = queue.waitFor(kAgentQuery, budgetMs);
    if (!answer)
        return Query::NoAnswer;
    const uint32_t port = static_cast<uint32_t>(r.portNumber);
    if (answer->wParam == port)
        return answer->lParam == static_cast<uint32_t>(r.baud) ? Query::Serving : Query::OtherBaud;
    return (answer->wParam & 0xFF) == port ? Query::AddressHeld : Query::OtherPort;
}

int pidfdOpen(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }

bool pidfdSignal(int pidfd, int signal) {
    return ::syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0) == 0;
}

// True when the process behind the pidfd has ended within ms.
bool endedWithin(int pidfd, int ms) { return waitFd(pidfd, POLLIN, ms) > 0; }

void terminateAgent(pid_t pid, const std::string& rundir, const FileId& program) {
    const int pidfd = pidfdOpen(pid);
    if (pidfd < 0)
        return;
    // Checked again through the pidfd's process: the number may have been
    // given to another process meanwhile.
    if (isOurAgent(pid, rundir, program)) {
        trace("serlane: agent %d does not answer, terminating it\n", static_cast<int>(pid));
        pidfdSignal(pidfd, SIGTERM);
        pidfdSignal(pidfd, SIGCONT); // a stopped agent must run to end
        if (!endedWithin(pidfd, kTerminateWaitMs)) {
            pidfdSignal(pidfd, SIGKILL);
            endedWithin(pidfd, kKillWaitMs);
        }
    }
    ::close(pidfd);
}

// Starts the agent; its pid and a pidfd on it, or -1.
pid_t spawnAgent(const AgentRequest& r, int& pidfd) {
    const std::string program = agentProgramPath();
    const std::string baud = std::to_string(r.baud);
    const char* log = std::getenv("SERWARDEN_LOG");
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log && *log ? log : "/dev/null",
                                     O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    char* argv[] = {const_cast<char*>("Serwarden"), const_cast<char*>(r.port.c_str()),
                    const_cast<char*>(baud.c_str()), nullptr};
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (rc != 0)
        return -1;
    pidfd = pidfdOpen(pid);
    // Only this child is reaped, so the caller's own children are left alone.
    std::thread([pid] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    trace("serlane: started agent %d for %s at %s\n", static_cast<int>(pid), r.port.c_str(), baud.c_str());
    return pid;
}

uint32_t startAgent(const AgentRequest& r, ThreadQueue& queue) {
    int pidfd = -1;
    const pid_t pid = spawnAgent(r, pidfd);
    if (pid <= 0)
        return 0;
    uint32_t result = 0;
    const int64_t deadline = nowMs() + kStartBudgetMs;
    while (nowMs() < deadline) {
        // Until its queue is bound a post fails at once; look again soon.
        if (threadQueueBound(r.rundir, static_cast<uint32_t>(pid)) &&
            queryAgent(static_cast<uint32_t>(pid), queue, r, kStartQueryMs) != Query::NoAnswer) {
            result = static_cast<uint32_t>(pid);
            break;
        }
        if (pidfd >= 0 ? endedWithin(pidfd, 30) : ::kill(pid, 0) != 0)
            break;
        sleepMs(20);
    }
    if (pidfd >= 0)
        ::close(pidfd);
    return result;
}

// Agents are found or started by one opener at a time, across all
// processes: two first opens of a port at once would each start an agent,
// and the second agent, refused the port's block, would fail its opener.
// An flock on the runtime folder itself, so that an open that fails leaves
// nothing behind there; each hold opens the folder afresh, so threads of
// one process exclude each other too.
class StartLock {
public:
    explicit StartLock(const std::string& rundir) {
        fd_ = ::open(rundir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd_ < 0)
            return;
        if (!flockWithin(fd_, kStartLockWaitMs, kStartLockStepMs)) {
            trace("serlane: start lock not obtained\n");
            release(); // go on unserialised rather than never
        }
    }
    ~StartLock() { release(); }
    StartLock(const StartLock&) = delete;
    StartLock& operator=(const StartLock&) = delete;

private:
    void release() {
        if (fd_ >= 0)
            ::close(fd_); // drops the lock
        fd_ = -1;
    }
    int fd_ = -1;
};

} // namespace

std::string agentProgramPath() {
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&agentProgramPath), &info) || !info.dli_fname)
        return "Serwarden";
    const std::string path = info.dli_fname;
    const auto slash = path.rfind('/');
    return (slash == std::string::npos ? std::string(".") : path.substr(0, slash)) + "/Serwarden";
}

uint32_t findOrStartAgent(const AgentRequest& r) {
    const auto program = fileId(agentProgramPath());
    auto queue = ThreadQueue::open(r.rundir, currentThreadId());
    if (!program || !queue)
        return 0;
    const StartLock serialised(r.rundir);
    const std::string device = resolveDevice(r.port, ownWorkingFolder());
    DIR* proc = ::opendir("/proc");
    if (!proc)
        return 0;
    std::vector<pid_t> pids;
    while (dirent* e = ::readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(e->d_name, &end, 10);
        if (end != e->d_name && *end == '\0' && pid > 0)
            pids.push_back(static_cast<pid_t>(pid));
    }
    ::closedir(proc);

    std::vector<pid_t> agents;
    for (pid_t pid : pids) {
        const std::string name = processName(pid);
        if (name == "altwarden") {
            trace("serlane: Altwarden runs, no serial link opens\n");
            return 0;
        }
        if (name == "serwarden")
            agents.push_back(pid);
    }
    for (pid_t pid : agents) {
        if (!isOurAgent(pid, r.rundir, *program))
            continue;
        const Query q = queryAgent(static_cast<uint32_t>(pid), *queue, r, kQueryAnswerMs);
        if (q == Query::OtherPort)
            continue;
        if (q == Query::NoAnswer) {
            terminateAgent(pid, r.rundir, *program);
            continue;
        }
        // This agent holds the block of our port number.
        if (agentDevice(pid) != device) {
            trace("serlane: port number %d is served for another device\n", r.portNumber);
            return 0;
        }
        return q == Query::Serving ? static_cast<uint32_t>(pid) : 0;
    }
    return startAgent(r, *queue);
}

} // namespace velora::transport::serlane
