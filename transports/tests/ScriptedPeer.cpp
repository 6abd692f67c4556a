/*
 * Loopback TCP and UDP peers that a test drives step by step in place of a terminal. Each peer
 * binds to port 0, lets the kernel pick a free port and keeps that number for the test to open a
 * link to. Descriptors are owned by Fd and closed with it. Receiving goes through a poll with a
 * time-out first, so a silent link yields what has come so far instead of hanging the test.
 */
#include "ScriptedPeer.h"

#include <cstring>
#include <stdexcept>

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace velora::transport::testing {

namespace {
sockaddr_in loopback(uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

uint16_t boundPort(int fd) {
    sockaddr_in a{};
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    return ntohs(a.sin_port);
}

// True also when the other side has closed or failed, as poll reports that too; the recv that
// follows then gives 0 or less. A time-out or a poll error gives false.
bool readable(int fd, int ms) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, ms) > 0;
}
} // namespace

Bytes tcpFrame(const Bytes& payload) {
    Bytes f{'P', 'P', 0x82, 0x7D};
    // Length in four bytes, lowest first: a payload of 3 gives 03 00 00 00 and a frame of 11
    // bytes.
    for (int i = 0; i < 4; ++i)
        f.push_back(static_cast<uint8_t>(payload.size() >> (8 * i)));
    f.insert(f.end(), payload.begin(), payload.end());
    return f;
}

Bytes bytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

Fd& Fd::operator=(Fd&& other) noexcept {
    // Without this check a self-move would close the descriptor it is meant to keep.
    if (this != &other) {
        reset();
        fd_ = other.release();
    }
    return *this;
}
Fd::~Fd() { reset(); }
void Fd::reset() {
    if (fd_ >= 0)
        ::close(fd_);
    // Marks it empty, so a second reset or the destructor does not close a number that may since
    // belong to another file.
    fd_ = -1;
}

TcpPeer::TcpPeer(int receiveBuffer) : listener_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    // Set on the listener before it listens, since accepted sockets take their buffer size from
    // it.
    if (receiveBuffer > 0)
        ::setsockopt(listener_.get(), SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    sockaddr_in a = loopback(0);
    if (::bind(listener_.get(), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::listen(listener_.get(), 8) != 0)
        throw std::runtime_error("cannot listen on loopback");
    port_ = boundPort(listener_.get());
}

Fd TcpPeer::accept(int timeoutMs) {
    // A stopped listener and a time-out both give an empty Fd, which tests as false.
    if (!listener_ || !readable(listener_.get(), timeoutMs))
        return Fd();
    return Fd(::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC));
}

bool TcpPeer::sendAll(const Fd& c, const Bytes& data) {
    std::size_t sent = 0;
    while (sent < data.size()) {
        // May take only part of the data, hence the loop. MSG_NOSIGNAL turns a broken connection
        // into a false result instead of a SIGPIPE that ends the test program.
        ssize_t n = ::send(c.get(), data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

Bytes TcpPeer::receive(const Fd& c, std::size_t n, int timeoutMs) {
    Bytes out(n);
    std::size_t got = 0;
    // The time-out applies to each wait, not to the whole call; data that keeps coming extends it.
    while (got < n && readable(c.get(), timeoutMs)) {
        ssize_t r = ::recv(c.get(), out.data() + got, n - got, 0);
        if (r <= 0)
            break;
        got += static_cast<std::size_t>(r);
    }
    out.resize(got);
    return out;
}

Bytes TcpPeer::receiveToEnd(const Fd& c, int timeoutMs) {
    Bytes out;
    uint8_t chunk[65536];
    while (readable(c.get(), timeoutMs)) {
        ssize_t r = ::recv(c.get(), chunk, sizeof chunk, 0);
        if (r <= 0)
            break;
        out.insert(out.end(), chunk, chunk + r);
    }
    return out;
}

UdpPeer::UdpPeer() : fd_(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in a = loopback(0);
    if (::bind(fd_.get(), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
        throw std::runtime_error("cannot bind on loopback");
    port_ = boundPort(fd_.get());
}

bool UdpPeer::sendTo(uint16_t port, const Bytes& data) const {
    sockaddr_in a = loopback(port);
    return ::sendto(fd_.get(), data.data(), data.size(), 0, reinterpret_cast<sockaddr*>(&a),
                    sizeof a) == static_cast<ssize_t>(data.size());
}

Bytes UdpPeer::receive(uint16_t* fromPort, int timeoutMs) const {
    if (!readable(fd_.get(), timeoutMs))
        return {};
    // Larger than any UDP datagram over IPv4, so nothing is cut off.
    Bytes out(70000);
    sockaddr_in from{};
    socklen_t len = sizeof from;
    ssize_t n = ::recvfrom(fd_.get(), out.data(), out.size(), 0, reinterpret_cast<sockaddr*>(&from), &len);
    out.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    if (fromPort)
        *fromPort = ntohs(from.sin_port);
    return out;
}

} // namespace velora::transport::testing
