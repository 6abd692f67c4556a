#pragma once
// Test kit of the serial and USB-disk transports.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

#include "serial/AgentIpc.h"

namespace velora::serialkit {

using Bytes = std::vector<uint8_t>;

// A fresh temporary folder, removed with everything in it.
class TempDir {
public:
    explicit TempDir(const std::string& base = "/tmp");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// A pseudo-terminal pair with raw line settings on both sides (else the
// slave echoes). The slave stays open here, so the master keeps working
// while the agent closes and reopens the port.
class Pty {
public:
    Pty();
    ~Pty();
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;
    int master() const { return master_; }
    const std::string& slave() const { return slavePath_; }
    // A symbolic link to the slave, so a test chooses the port number.
    std::string linkAs(const std::string& path) const;
    void closeMaster();
    // Bytes the master receives within ms (all that came until a pause of
    // quietMs once something arrived).
    Bytes receive(int ms, int quietMs = 50) const;
    bool send(const Bytes& bytes) const;

private:
    int master_ = -1;
    int slave_ = -1;
    std::string slavePath_;
};

// SERWARDEN_RUNDIR (a fresh private folder) and SERWARDEN_LOG for this test
// process; the agents this test starts are stopped at the end.
class AgentEnvironment {
public:
    AgentEnvironment();
    ~AgentEnvironment();
    const std::string& rundir() const { return rundir_; }
    const std::string& logPath() const { return log_; }
    std::string log() const;
    std::string folder(const std::string& name) const { return dir_ / name; }

private:
    TempDir dir_;
    std::string rundir_;
    std::string log_;
};

std::string agentProgram();

// Process ids of the running agents of this test's runtime folder.
std::vector<pid_t> runningAgents(const std::string& rundir);

// The agent started by the test itself, so the test sees its exit code.
class AgentProcess {
public:
    AgentProcess(const std::vector<std::string>& args, const std::string& logPath);
    ~AgentProcess(); // kills it when still running
    pid_t pid() const { return pid_; }
    // Waits for the queue to be bound (the agent is serving).
    bool waitServing(const std::string& rundir, int ms = 5000) const;
    // Waits until the agent sits in its message loop's wait, so nothing it
    // does after the last message (its port poll) is still under way.
    bool waitIdle(int ms = 5000) const;
    // Exit code (as the parent sees it), or nothing after ms.
    std::optional<int> waitExit(int ms);

private:
    pid_t pid_ = -1;
    std::optional<int> exit_;
};

// A client that speaks the agent's datagrams: a message queue under a
// thread number of its own choosing.
class AgentClient {
public:
    AgentClient(const std::string& rundir, uint32_t thread);
    uint32_t thread() const { return thread_; }
    int post(uint32_t agent, uint32_t message, uint32_t wParam, uint32_t lParam) const;
    std::optional<transport::serial::Datagram> waitFor(uint32_t message, int ms = 3000);
    // Registers (wParam = this thread); the answer.
    std::optional<transport::serial::Datagram> call(uint32_t agent, uint32_t message, uint32_t lParam, int ms = 3000);
    void close() { queue_.reset(); } // the thread "ends"

private:
    std::string rundir_;
    uint32_t thread_;
    std::unique_ptr<transport::serial::ThreadQueue> queue_;
};

// Polls until the condition holds or ms pass.
bool waitUntil(const std::function<bool()>& condition, int ms = 5000);

// Deterministic test bytes that differ from position to position and from
// seed to seed.
Bytes pattern(std::size_t n, uint32_t seed = 1);

std::string readFile(const std::string& path);
bool writeFile(const std::string& path, const Bytes& bytes);
int countOf(const std::string& text, const std::string& part);

} // namespace velora::serialkit
