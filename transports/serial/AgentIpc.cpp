/*
 * Passes small fixed-size messages between threads, also across processes, over Unix datagram
 * sockets in a private folder. A poster turns the receiver's thread number into a socket path,
 * encodes the message and sends it without blocking; the receiver must have bound that same path
 * through ThreadQueue::open first. The errno of the send tells a full queue, which post retries,
 * from a receiver that is gone, which it reports at once.
 */
#include "AgentIpc.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "common/Shim.h"

namespace velora::transport::serial {

namespace {

// "/t" + ten digits must fit sockaddr_un's path with its terminating zero.
constexpr std::size_t kMaxRundirLength = sizeof(sockaddr_un{}.sun_path) - 1 - 2 - 10;

void putLe32(uint8_t* p, uint32_t v) {
    // Shifting gives the same byte order on every host: 0x464 goes out as 64 04 00 00.
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

uint32_t getLe32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

bool socketAddress(const std::string& path, sockaddr_un& out) {
    if (path.size() >= sizeof out.sun_path)
        return false;
    std::memset(&out, 0, sizeof out);
    out.sun_family = AF_UNIX;
    std::memcpy(out.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// An unbound socket every thread of the process posts through.
int senderSocket() {
    // Made once, on first use. If that fails, -1 stays for the life of the process and postOnce
    // returns EBADF unless the caller brings its own descriptor.
    static const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    return fd;
}

} // namespace

void encodeDatagram(const Datagram& d, uint8_t out[kDatagramSize]) {
    putLe32(out, d.message);
    putLe32(out + 4, d.wParam);
    putLe32(out + 8, d.lParam);
}

std::optional<Datagram> decodeDatagram(const uint8_t* data, std::size_t length) {
    if (!data || length != kDatagramSize)
        return std::nullopt;
    return Datagram{getLe32(data), getLe32(data + 4), getLe32(data + 8)};
}

bool isPrivateDirectory(const std::string& path) {
    struct stat st {};
    // lstat looks at the name itself, so a symbolic link fails the folder test even when its
    // target would pass.
    if (path.empty() || path[0] != '/' || path.size() > kMaxRundirLength || ::lstat(path.c_str(), &st) != 0)
        return false;
    // The mask takes in the setuid, setgid and sticky bits, so 02700 fails as well as 0755.
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 07777) == 0700;
}

std::optional<std::string> runtimeDirectory() {
    std::string path;
    if (const char* given = std::getenv("SERWARDEN_RUNDIR"); given && *given)
        path = given;
    else if (const char* xdg = std::getenv("XDG_RUNTIME_DIR"); xdg && *xdg)
        path = std::string(xdg) + "/serwarden";
    else
        path = "/dev/shm/serwarden-" + std::to_string(::geteuid());
    // With a trailing slash lstat would follow a symbolic link instead of seeing it. A lone "/"
    // stays as it is.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    if (path.empty() || path[0] != '/' || path.size() > kMaxRundirLength)
        return std::nullopt;
    // Only a folder made here has its mode set; for one that already exists mkdir fails, and it is
    // judged below as it stands.
    if (::mkdir(path.c_str(), 0700) == 0) {
        // The mode must not depend on the umask.
        const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0) {
            ::fchmod(fd, 0700);
            ::close(fd);
        }
    }
    if (!isPrivateDirectory(path))
        return std::nullopt;
    return path;
}

std::string threadSocketPath(const std::string& rundir, uint32_t thread) {
    return rundir + "/t" + std::to_string(thread);
}

int portNumberFromName(const char* name) {
    if (!name)
        return -1;
    const std::size_t n = std::strlen(name);
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    if (n == 0 || !digit(name[n - 1]))
        return -1;
    const int last = name[n - 1] - '0';
    if (n >= 2 && digit(name[n - 2]))
        return (name[n - 2] - '0') * 10 + last;
    return last;
}

uint32_t currentThreadId() { return static_cast<uint32_t>(::gettid()); }

int postOnce(const std::string& rundir, uint32_t thread, const Datagram& d, int fromFd) {
    sockaddr_un to{};
    if (!socketAddress(threadSocketPath(rundir, thread), to))
        return kThreadGone;
    uint8_t bytes[kDatagramSize];
    encodeDatagram(d, bytes);
    const int fd = fromFd >= 0 ? fromFd : senderSocket();
    if (fd < 0)
        return EBADF;
    for (;;) {
        if (::sendto(fd, bytes, sizeof bytes, MSG_DONTWAIT | MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&to),
                     sizeof to) == static_cast<ssize_t>(sizeof bytes))
            return 0;
        if (errno == EINTR)
            continue;
        // No file, a file whose socket is closed, or a path through something that is not a
        // folder: trying again at once would not help, so post must be able to tell this from a
        // full queue.
        if (errno == ENOENT || errno == ECONNREFUSED || errno == ENOTDIR)
            return kThreadGone;
        return errno == EWOULDBLOCK ? EAGAIN : errno;
    }
}

int post(const std::string& rundir, uint32_t thread, const Datagram& d, int attempts, int fromFd) {
    int r = 0;
    for (int i = 0; i < attempts; ++i) {
        r = postOnce(rundir, thread, d, fromFd);
        if (r != EAGAIN)
            return r;
        // With the default 100 attempts, a queue that stays full holds the caller for about a
        // second.
        sleepMs(10);
    }
    return r;
}

bool threadQueueBound(const std::string& rundir, uint32_t thread) {
    sockaddr_un to{};
    if (!socketAddress(threadSocketPath(rundir, thread), to))
        return false;
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const bool bound = ::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0;
    ::close(fd);
    return bound;
}

std::unique_ptr<ThreadQueue> ThreadQueue::open(const std::string& rundir, uint32_t thread) {
    sockaddr_un at{};
    const std::string path = threadSocketPath(rundir, thread);
    if (!socketAddress(path, at))
        return nullptr;
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return nullptr;
    bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&at), sizeof at) == 0;
    // bind reports EADDRINUSE for a leftover file just as for a live socket, so the name is probed
    // before it is removed.
    if (!bound && errno == EADDRINUSE && !threadQueueBound(rundir, thread)) {
        // Left by an ended thread whose number is ours now.
        ::unlink(path.c_str());
        bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&at), sizeof at) == 0;
    }
    if (!bound) {
        ::close(fd);
        return nullptr;
    }
    std::unique_ptr<ThreadQueue> q(new ThreadQueue);
    q->fd_ = fd;
    q->thread_ = thread;
    q->path_ = path;
    return q;
}

// The name goes while the socket is still bound. After a close, another queue could take the name
// over and lose its new socket file to this unlink.
ThreadQueue::~ThreadQueue() {
    ::unlink(path_.c_str());
    ::close(fd_);
}

int ThreadQueue::receive(Datagram& d, int timeoutMs) {
    if (timeoutMs >= 0 && waitFd(fd_, POLLIN, timeoutMs) <= 0)
        return 0;
    for (;;) {
        // Must stay larger than a message: recv cuts a datagram to the buffer, so with 12 bytes a
        // longer one would pass the size check.
        uint8_t bytes[64];
        const ssize_t n = ::recv(fd_, bytes, sizeof bytes, timeoutMs >= 0 ? MSG_DONTWAIT : 0);
        if (n < 0) {
            if (errno == EINTR && timeoutMs < 0)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
                if (timeoutMs < 0) { // non-blocking socket: wait for the next one
                    pollfd p{fd_, POLLIN, 0};
                    ::poll(&p, 1, -1);
                    continue;
                }
                return 0;
            }
            return -1;
        }
        const auto decoded = decodeDatagram(bytes, static_cast<std::size_t>(n));
        // This 0 comes back even when there is no time limit, so a caller that waits without limit
        // still has to loop.
        if (!decoded)
            return 0; // a stray datagram
        d = *decoded;
        return 1;
    }
}

std::optional<Datagram> ThreadQueue::waitFor(uint32_t message, int budgetMs) {
    const int64_t deadline = nowMs() + budgetMs;
    for (;;) {
        // Worked out anew each round, so dropped messages do not extend the wait.
        const int64_t left = deadline - nowMs();
        if (left <= 0)
            return std::nullopt;
        Datagram d;
        const int r = receive(d, static_cast<int>(left));
        if (r < 0)
            return std::nullopt;
        // A 0 may mean a dropped datagram and not the end of the time, so the loop leaves that
        // decision to the deadline.
        if (r > 0 && d.message == message)
            return d;
    }
}

} // namespace velora::transport::serial
