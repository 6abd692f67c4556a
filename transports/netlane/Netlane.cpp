// Netlane: protocol messages over one TCP connection per link, one TCP frame
// (8-byte header, payload) per message. A connection the terminal dropped is
// re-established and the caller told to send again (-309).

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <vector>

#include <fcntl.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "common/Backend.h"
#include "common/Frames.h"
#include "common/LockEvent.h"
#include "common/ReadLoop.h"
#include "common/ReaderFlags.h"
#include "common/Shim.h"

namespace velora::transport {
namespace {

ReaderFlags g_flags;

constexpr std::size_t kMaxHostLength = 63;
constexpr int kConnectTimeoutMs = 4000;
constexpr int kReceiveBufferBytes = 0x40000;
constexpr int kMaxReadTimeoutMs = 60000;
// A whole frame must leave within this time; a frame cut short would leave
// the stream out of step, so the connection is replaced instead.
constexpr int kSendBudgetMs = 1000;
// A message that began to arrive gets this long at least to complete, even
// from a read with a shorter time-out; otherwise a message must be whole by
// the read's time-out, however the peer paces it.
constexpr int kMinMessageMs = 100;
constexpr int kMaxReconnectFailures = 5;

struct TcpLink {
    // Replaced by a reconnect; fdMutex orders that against a close's
    // shutdown, so the shutdown never reaches a number the system reused.
    int fd = -1;
    std::mutex fdMutex;
    std::atomic<bool> closing{false};
    char host[kMaxHostLength + 1] = {};
    uint16_t port = 0;
    int b = 0; // kept with the link, not used
    int reconnectFailures = 0;
    int sendsSinceRead = 0;
    LockEvent lock{true};
    std::vector<uint8_t> sendBuffer = std::vector<uint8_t>(kFrameHeaderSize + kPayloadLimitTcp);
};

int lastError() { return socketErrorFromErrno(errno); }

// Connected non-blocking socket, or -1. Binds any local address, port 0,
// without looking up the machine's own name.
int tcpConnect(const char* host, uint16_t port) {
    sockaddr_in peer{};
    if (!resolveIPv4(host, port, peer))
        return -1;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return -1;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    bool ok = ::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0;
    if (ok && ::connect(fd, reinterpret_cast<sockaddr*>(&peer), sizeof peer) != 0) {
        ok = errno == EINPROGRESS && waitFd(fd, POLLOUT, kConnectTimeoutMs) > 0;
        int pending = 0;
        socklen_t len = sizeof pending;
        ok = ok && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &pending, &len) == 0 && pending == 0;
    }
    if (!ok) {
        ::close(fd);
        return -1;
    }
    const int rcv = kReceiveBufferBytes, one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &rcv, sizeof rcv);
    // Lock-step messages: never hold back the tail of a frame.
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

// Called with the lock held; the lock stays with the caller. A closing link
// is never connected again.
int tcpReconnect(TcpLink& link) {
    if (link.closing.load())
        return 0;
    trace("tcp reset, connect again\n");
    const int fd = tcpConnect(link.host, link.port);
    if (fd < 0) {
        ++link.reconnectFailures;
        return 0;
    }
    {
        std::lock_guard guard(link.fdMutex);
        if (link.closing.load()) {
            ::close(fd);
            return 0;
        }
        ::close(link.fd);
        link.fd = fd;
    }
    link.reconnectFailures = 0;
    link.sendsSinceRead = 0;
    trace("tcp reset succ\r\n");
    return kReconnected;
}

// An abort or reset: reconnect while the link has failed fewer than five
// times, else report the error.
int onAbortOrReset(TcpLink& link, int socketError) {
    if (link.reconnectFailures < kMaxReconnectFailures && tcpReconnect(link) == kReconnected)
        return kReconnected;
    return -socketError;
}

void* netOpen(const char* host, int port, int b, int* /*extra*/) {
    if (!host || std::strlen(host) > kMaxHostLength)
        return nullptr;
    const int fd = tcpConnect(host, static_cast<uint16_t>(port));
    if (fd < 0)
        return nullptr;
    auto* link = new TcpLink;
    link->fd = fd;
    std::strcpy(link->host, host);
    link->port = static_cast<uint16_t>(port);
    link->b = b;
    return link;
}

// Ahead of close: a read waiting on the socket wakes at once and a send
// fails fast; neither reconnects.
void netInterrupt(void* handle) {
    auto& link = *static_cast<TcpLink*>(handle);
    std::lock_guard guard(link.fdMutex);
    link.closing.store(true);
    ::shutdown(link.fd, SHUT_RDWR);
}

// No call holds the link any more (the exports see to it).
void netClose(void* handle) {
    auto* link = static_cast<TcpLink*>(handle);
    ::close(link->fd);
    delete link;
}

// Sends the whole frame or replaces the connection.
int sendFrame(TcpLink& link, std::size_t frameLength) {
    const uint8_t* p = link.sendBuffer.data();
    std::size_t sent = 0;
    const int64_t deadline = nowMs() + kSendBudgetMs;
    while (sent < frameLength) {
        const ssize_t n = ::send(link.fd, p + sent, frameLength - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
            continue;
        }
        const int err = n < 0 ? lastError() : kWouldBlock;
        if (isAbortOrReset(err))
            return onAbortOrReset(link, err);
        if (err != kWouldBlock)
            return -err;
        const int64_t left = deadline - nowMs();
        if (left <= 0)
            return tcpReconnect(link);
        waitFd(link.fd, POLLOUT, static_cast<int>(left));
    }
    return static_cast<int>(sent);
}

int netSend(void* handle, const uint8_t* data, int length) {
    auto& link = *static_cast<TcpLink*>(handle);
    if (static_cast<std::size_t>(length) > kPayloadLimitTcp)
        return -kMessageSize;
    if (!link.lock.acquire(kLinkLockTimeoutMs))
        return 0;
    if (link.closing.load()) {
        link.lock.set();
        return 0;
    }
    if (link.sendsSinceRead > 3) {
        link.sendsSinceRead = 0;
        if (tcpReconnect(link) != kReconnected) {
            link.lock.set();
            return 0;
        }
    }
    g_flags.noteSend();
    putTcpHeader(link.sendBuffer.data(), static_cast<uint32_t>(length));
    if (length)
        std::memcpy(link.sendBuffer.data() + kFrameHeaderSize, data, length);
    const int result = sendFrame(link, kFrameHeaderSize + length);
    // The pause follows the message's own size, not the frame's: a short
    // message pauses on no transport.
    if (result > 0 && length > 10)
        sleepMs(10);
    link.lock.set();
    if (result > 0)
        ++link.sendsSinceRead;
    trace("EMBUDP_SEND ret=%d\n", result);
    return result;
}

// Receives exactly `length` bytes into `out` (null: drop them) by the
// deadline. 1 done; otherwise the read's result (-309, 0 or a negative socket
// error). A message not whole by then is torn: the stream is out of step.
enum { kDone = 1 };
int receiveExact(TcpLink& link, uint8_t* out, std::size_t length, int64_t deadline, bool& anyBytes) {
    uint8_t scratch[4096];
    std::size_t got = 0;
    while (got < length) {
        if (link.closing.load())
            return 0;
        uint8_t* into = out ? out + got : scratch;
        const std::size_t want = out ? length - got : std::min(sizeof scratch, length - got);
        const ssize_t n = ::recv(link.fd, into, want, 0);
        if (n > 0) {
            got += static_cast<std::size_t>(n);
            anyBytes = true;
            continue;
        }
        if (n == 0) // the terminal closed the connection
            return tcpReconnect(link);
        const int err = lastError();
        if (isAbortOrReset(err))
            return onAbortOrReset(link, err);
        if (err != kWouldBlock && err != kTimedOut)
            return -err;
        const int64_t left = deadline - nowMs();
        if (left < 0)
            return tcpReconnect(link);
        waitFd(link.fd, POLLIN, static_cast<int>(std::min<int64_t>(left + 1, kPollStepMs)));
    }
    return kDone;
}

// One message once the socket is readable, by the read's deadline.
int receiveMessage(TcpLink& link, uint8_t* buffer, int size, int64_t readDeadline) {
    const int64_t deadline = std::max(readDeadline, nowMs() + kMinMessageMs);
    uint8_t header[kFrameHeaderSize];
    bool anyBytes = false;
    int r = receiveExact(link, header, sizeof header, deadline, anyBytes);
    if (anyBytes) {
        link.sendsSinceRead = 0;
        trace("###################read head\n");
    }
    if (r != kDone)
        return r;
    if (!tcpHeaderMarkersOk(header))
        return 0; // the 8 bytes are consumed
    const std::size_t length = tcpPayloadLength(header);
    if (length > kPayloadLimitTcp) // no terminal sends that: the stream is broken
        return tcpReconnect(link);
    const std::size_t kept = buffer ? std::min<std::size_t>(length, size) : 0;
    if (kept && (r = receiveExact(link, buffer, kept, deadline, anyBytes)) != kDone)
        return r;
    if (length > kept && (r = receiveExact(link, nullptr, length - kept, deadline, anyBytes)) != kDone)
        return r;
    if (!buffer)
        return 0; // dropped on purpose
    // Never written past the caller's buffer: the rest was drained.
    return length > kept ? -kMessageSize : static_cast<int>(length);
}

int netRead(void* handle, uint8_t* buffer, int size, int timeoutMs) {
    auto& link = *static_cast<TcpLink*>(handle);
    timeoutMs = std::clamp(timeoutMs, 0, kMaxReadTimeoutMs);
    return pollingRead(
        link.lock, g_flags, link.closing, link.fd, timeoutMs,
        [&](int64_t deadline) -> std::optional<int> { return receiveMessage(link, buffer, size, deadline); },
        [&] {
            const int err = lastError();
            return isAbortOrReset(err) ? onAbortOrReset(link, err) : -err;
        });
}

int netTerminalRead(void* handle) {
    auto& link = *static_cast<TcpLink*>(handle);
    return stopReading(link.lock, g_flags);
}

const Backend kNetlane{.name = "TCP",
                       .open = netOpen,
                       .close = netClose,
                       .send = netSend,
                       .read = netRead,
                       .terminalRead = netTerminalRead,
                       .interrupt = netInterrupt};

} // namespace

const Backend& backend() { return kNetlane; }

} // namespace velora::transport
