// Datlane: protocol messages as UDP datagrams, one socket per link, no header
// of the transport's own. Only the terminal's own datagrams (its address and
// port) are delivered.

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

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

constexpr int kReceiveBufferBytes = 0x40000;

struct UdpLink {
    int fd = -1;
    std::atomic<bool> closing{false};
    sockaddr_in peer{};
    LockEvent lock{true};
};

bool samePeer(const sockaddr_in& a, const sockaddr_in& b) {
    return a.sin_family == b.sin_family && a.sin_port == b.sin_port &&
           a.sin_addr.s_addr == b.sin_addr.s_addr;
}

void* udpOpen(const char* host, int port, int /*b*/, int* extra) {
    if (extra)
        *extra = 0;
    sockaddr_in peer{};
    if (!host || !resolveIPv4(host, static_cast<uint16_t>(port), peer))
        return nullptr;
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return nullptr;
    // Any local address, port 0: no look-up of the machine's own name.
    sockaddr_in local{};
    local.sin_family = AF_INET;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
        ::close(fd);
        return nullptr;
    }
    const int rcv = kReceiveBufferBytes;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &rcv, sizeof rcv);
    auto* link = new UdpLink;
    link->fd = fd;
    link->peer = peer;
    return link;
}

// Ahead of close: the shutdown wakes a read waiting on the socket (even an
// unconnected one), and the read sees the flag at once.
void udpInterrupt(void* handle) {
    auto& link = *static_cast<UdpLink*>(handle);
    link.closing.store(true);
    ::shutdown(link.fd, SHUT_RDWR);
}

// No call holds the link any more (the exports see to it).
void udpClose(void* handle) {
    auto* link = static_cast<UdpLink*>(handle);
    ::close(link->fd);
    delete link;
}

int udpSend(void* handle, const uint8_t* data, int length) {
    auto& link = *static_cast<UdpLink*>(handle);
    if (!link.lock.acquire(kLinkLockTimeoutMs))
        return 0;
    if (link.closing.load()) {
        link.lock.set();
        return 0;
    }
    g_flags.noteSend();
    ssize_t sent;
    do {
        sent = ::sendto(link.fd, data, static_cast<std::size_t>(length), MSG_NOSIGNAL,
                        reinterpret_cast<const sockaddr*>(&link.peer), sizeof link.peer);
    } while (sent < 0 && errno == EINTR);
    const int result = sent < 0 ? -1 : static_cast<int>(sent);
    if (result > 10)
        sleepMs(10);
    link.lock.set();
    return result;
}

int udpRead(void* handle, uint8_t* buffer, int size, int timeoutMs) {
    auto& link = *static_cast<UdpLink*>(handle);
    return pollingRead(
        link.lock, g_flags, link.closing, link.fd, std::max(timeoutMs, 0),
        [&](int64_t) -> std::optional<int> {
            sockaddr_in from{};
            socklen_t fromLength = sizeof from;
            uint8_t none;
            // MSG_TRUNC: the datagram's real length, so one longer than the
            // buffer is reported rather than cut.
            const ssize_t n = ::recvfrom(link.fd, buffer ? buffer : &none, buffer ? size : 0,
                                         MSG_TRUNC, reinterpret_cast<sockaddr*>(&from), &fromLength);
            if (link.closing.load())
                return 0;
            if (n < 0)
                return (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
                           ? std::nullopt
                           : std::optional<int>(-1);
            if (!samePeer(from, link.peer) || !buffer)
                return std::nullopt; // someone else's datagram, or a drop on purpose
            return n > size ? -1 : static_cast<int>(n);
        },
        [] { return -1; });
}

int udpTerminalRead(void* handle) {
    auto& link = *static_cast<UdpLink*>(handle);
    return stopReading(link.lock, g_flags);
}

const Backend kDatlane{.name = "UDP",
                       .open = udpOpen,
                       .close = udpClose,
                       .send = udpSend,
                       .read = udpRead,
                       .terminalRead = udpTerminalRead,
                       .interrupt = udpInterrupt};

} // namespace

const Backend& backend() { return kDatlane; }

} // namespace velora::transport
