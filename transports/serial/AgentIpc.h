#pragma once
// What the serial agent and its clients share besides the block: the
// private runtime folder, the per-thread message queues and the messages.
//
// A thread that takes messages binds a Unix datagram socket named
// "<rundir>/t<thread id>" (the agent: its process id). A message is one
// 12-byte datagram: u32 message number, wParam, lParam, little-endian;
// datagrams of any other size are dropped. Posting never blocks: a full
// queue is a failure the poster retries, a missing or unbound socket means
// the thread is gone (kThreadGone).

#include <cstdint>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>

namespace velora::transport::serial {

enum Message : uint32_t {
    kQuit = 0x0012,
    kAgentQuery = 0x464,
    kAgentRegister = 0x465,
    kAgentUnregister = 0x466,
    kAgentSend = 0x467,
    kAgentReceiveData = 0x468,
    kAgentQuit = 0x469,
    kAgentReserved = 0x46A,
    kAliveProbe = 0xC0C0, // the agent prints "_", clients drop it
};

// The range of messages a waiting thread looks at; others are dropped.
inline constexpr uint32_t kFirstAgentMessage = 1024;
inline constexpr uint32_t kLastAgentMessage = 2024;

// Result of a post whose receiver is gone (its socket absent or unbound).
inline constexpr int kThreadGone = 1444;

struct Datagram {
    uint32_t message = 0;
    uint32_t wParam = 0;
    uint32_t lParam = 0;
};

inline constexpr std::size_t kDatagramSize = 12;
void encodeDatagram(const Datagram& d, uint8_t out[kDatagramSize]);
// Nothing unless exactly 12 bytes.
std::optional<Datagram> decodeDatagram(const uint8_t* data, std::size_t length);

// The folder that holds the queues and blocks: SERWARDEN_RUNDIR, else
// $XDG_RUNTIME_DIR/serwarden, else /dev/shm/serwarden-<uid>. Created with
// mode 0700 when missing; nothing when it is not a real folder of this user
// with mode 0700, or too long for the socket names in it.
std::optional<std::string> runtimeDirectory();
// The checks above on an existing path (no creation).
bool isPrivateDirectory(const std::string& path);

std::string threadSocketPath(const std::string& rundir, uint32_t thread);

// Port number of a port name: the last digit, plus ten times the digit
// before it when there is one ("COM12" 12, "/dev/pts/117" 17). -1 when the
// name does not end in a digit.
int portNumberFromName(const char* name);

// Longest port name taken (whole paths, never cut).
inline constexpr std::size_t kMaxPortName = 255;

uint32_t currentThreadId();

// One non-blocking post: 0 posted, kThreadGone, or the errno of the
// failure (EAGAIN: the queue is full).
int postOnce(const std::string& rundir, uint32_t thread, const Datagram& d, int fromFd = -1);
// Posts, trying again every 10 ms while the queue is full, at most
// `attempts` times in all: 0, kThreadGone or the last errno.
int post(const std::string& rundir, uint32_t thread, const Datagram& d, int attempts = 100,
         int fromFd = -1);

// True when a socket is bound at the thread's name (nothing is sent).
bool threadQueueBound(const std::string& rundir, uint32_t thread);

// The message queue of one thread.
class ThreadQueue {
public:
    // Binds the socket (a stale one of an ended thread is replaced); null on
    // failure.
    static std::unique_ptr<ThreadQueue> open(const std::string& rundir, uint32_t thread);
    ~ThreadQueue(); // unlinks the socket
    ThreadQueue(const ThreadQueue&) = delete;
    ThreadQueue& operator=(const ThreadQueue&) = delete;

    // Takes one message, waiting at most timeoutMs (-1: without limit).
    // 1 taken, 0 nothing in time (or a datagram of the wrong size, dropped),
    // -1 the socket failed.
    int receive(Datagram& d, int timeoutMs);
    // Waits for `message` at most budgetMs, dropping the other messages of
    // the agent range that arrive meanwhile.
    std::optional<Datagram> waitFor(uint32_t message, int budgetMs);

    int fd() const { return fd_; }
    uint32_t thread() const { return thread_; }
    const std::string& path() const { return path_; }

private:
    ThreadQueue() = default;
    int fd_ = -1;
    uint32_t thread_ = 0;
    std::string path_;
};

} // namespace velora::transport::serial
