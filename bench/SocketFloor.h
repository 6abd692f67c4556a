#pragma once
// The floor of the benchmarks that move bytes to or from a terminal: the same
// bytes in the same lock-step pattern (a small pull, one piece back; or one
// chunk, one acknowledgement) over bare loopback sockets, optionally with a
// pause after every send longer than 10 bytes.

#include <arpa/inet.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

namespace velora::bench {

inline sockaddr_in loopback(uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

inline uint16_t portOf(int fd) {
    sockaddr_in a{};
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    return ntohs(a.sin_port);
}

inline bool recvAll(int fd, uint8_t* p, std::size_t n) {
    while (n) {
        const ssize_t r = recv(fd, p, n, 0);
        if (r <= 0)
            return false;
        p += r;
        n -= static_cast<std::size_t>(r);
    }
    return true;
}

inline bool sendAll(int fd, const uint8_t* p, std::size_t n) {
    while (n) {
        const ssize_t r = send(fd, p, n, MSG_NOSIGNAL);
        if (r <= 0)
            return false;
        p += r;
        n -= static_cast<std::size_t>(r);
    }
    return true;
}

// The floor: `total` bytes in lock-step. Reading: a `request`-byte pull, an
// answer of `piece` bytes and `overhead`. Uploading: a chunk of `piece` bytes
// and `overhead`, a `request`-byte acknowledgement. UDP datagrams, or TCP
// frames of an 8-byte header and the payload.
struct FloorResult {
    double seconds;
    long messages;
};

// The two ends of a floor on loopback, TCP_NODELAY on TCP ones: the peer's
// socket (for TCP the connection it accepts) and the client's.
class LoopbackPair {
public:
    explicit LoopbackPair(bool tcp) : tcp_(tcp), server_(socket(AF_INET, tcp ? SOCK_STREAM : SOCK_DGRAM, 0)) {
        sockaddr_in any = loopback(0);
        bind(server_, reinterpret_cast<sockaddr*>(&any), sizeof any);
        if (tcp)
            listen(server_, 1);
        to_ = loopback(portOf(server_));
    }
    ~LoopbackPair() {
        if (client_ >= 0)
            close(client_);
        close(server_);
    }
    LoopbackPair(const LoopbackPair&) = delete;
    LoopbackPair& operator=(const LoopbackPair&) = delete;

    // On the peer's thread: the socket it answers on; closePeer after.
    int peer() const {
        if (!tcp_)
            return server_;
        const int fd = accept(server_, nullptr, nullptr);
        noDelay(fd);
        return fd;
    }
    void closePeer(int fd) const {
        if (tcp_)
            close(fd);
    }
    // On the client's thread: its socket, connected for TCP.
    int client() {
        client_ = socket(AF_INET, tcp_ ? SOCK_STREAM : SOCK_DGRAM, 0);
        if (tcp_) {
            connect(client_, reinterpret_cast<const sockaddr*>(&to_), sizeof to_);
            noDelay(client_);
        }
        return client_;
    }
    const sockaddr_in& to() const { return to_; }

private:
    static void noDelay(int fd) {
        const int one = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    }
    bool tcp_;
    int server_;
    int client_ = -1;
    sockaddr_in to_{};
};

inline FloorResult plainLoop(bool tcp, bool upload, std::size_t total, std::size_t piece, std::size_t overhead,
                             std::size_t request, int pauseMs) {
    LoopbackPair ends(tcp);
    const std::size_t frame = tcp ? 8 : 0;
    const std::size_t big = piece + overhead + frame, small = request + frame;
    const long rounds = static_cast<long>((total + piece - 1) / piece);

    std::thread peer([&] {
        const int fd = ends.peer();
        std::vector<uint8_t> in(big), out(upload ? small : big, 0x5A);
        sockaddr_in from{};
        socklen_t len = sizeof from;
        for (long i = 0; i < rounds; ++i) {
            const std::size_t want = upload ? big : small;
            if (tcp) {
                if (!recvAll(fd, in.data(), want) || !sendAll(fd, out.data(), out.size()))
                    break;
            } else {
                len = sizeof from;
                recvfrom(fd, in.data(), in.size(), 0, reinterpret_cast<sockaddr*>(&from), &len);
                sendto(fd, out.data(), out.size(), 0, reinterpret_cast<sockaddr*>(&from), len);
            }
        }
        ends.closePeer(fd);
    });

    const int client = ends.client();
    std::vector<uint8_t> out(upload ? big : small, 0xA5), in(upload ? small : big);
    const auto t0 = std::chrono::steady_clock::now();
    for (long i = 0; i < rounds; ++i) {
        if (tcp) {
            sendAll(client, out.data(), out.size());
        } else {
            sendto(client, out.data(), out.size(), 0, reinterpret_cast<const sockaddr*>(&ends.to()),
                   sizeof ends.to());
        }
        if (pauseMs && out.size() - frame > 10) // the message's own size, not its frame's
            std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
        if (tcp)
            recvAll(client, in.data(), in.size());
        else
            recv(client, in.data(), in.size(), 0);
    }
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    peer.join();
    return {s, rounds};
}

// The floor of a read that hands its bytes over: the same lock-step pattern
// as plainLoop's reading (a `request`-byte pull, then a piece and
// `overhead`), with the peer sending each piece from `source` and the client
// receiving it straight into its place in `destination`, so the floor moves
// the job's bytes between the job's buffers.
inline FloorResult placingReadLoop(bool tcp, const uint8_t* source, uint8_t* destination, std::size_t total,
                                   std::size_t piece, std::size_t overhead, std::size_t request) {
    LoopbackPair ends(tcp);
    const std::size_t frame = tcp ? 8 : 0;
    const long rounds = static_cast<long>((total + piece - 1) / piece);
    auto pieceAt = [&](long i) { return std::min(piece, total - static_cast<std::size_t>(i) * piece); };

    std::thread peer([&] {
        const int fd = ends.peer();
        std::vector<uint8_t> in(request + frame), head(frame + overhead, 0x5A);
        sockaddr_in from{};
        for (long i = 0; i < rounds; ++i) {
            const std::size_t n = pieceAt(i);
            if (tcp) {
                const uint32_t length = static_cast<uint32_t>(overhead + n);
                std::memcpy(head.data() + 4, &length, 4);
            }
            iovec parts[2] = {{head.data(), head.size()},
                              {const_cast<uint8_t*>(source) + static_cast<std::size_t>(i) * piece, n}};
            msghdr m{};
            m.msg_iov = parts;
            m.msg_iovlen = 2;
            if (tcp) {
                if (!recvAll(fd, in.data(), in.size()))
                    break;
            } else {
                socklen_t len = sizeof from;
                recvfrom(fd, in.data(), in.size(), 0, reinterpret_cast<sockaddr*>(&from), &len);
                m.msg_name = &from;
                m.msg_namelen = len;
            }
            // Loopback takes a frame of this size whole.
            if (sendmsg(fd, &m, MSG_NOSIGNAL) < 0)
                break;
        }
        ends.closePeer(fd);
    });

    const int client = ends.client();
    std::vector<uint8_t> out(request + frame, 0xA5), head(frame + overhead);
    const auto t0 = std::chrono::steady_clock::now();
    for (long i = 0; i < rounds; ++i) {
        uint8_t* place = destination + static_cast<std::size_t>(i) * piece;
        const std::size_t n = pieceAt(i);
        if (tcp) {
            sendAll(client, out.data(), out.size());
            recvAll(client, head.data(), head.size());
            recvAll(client, place, n);
        } else {
            sendto(client, out.data(), out.size(), 0, reinterpret_cast<const sockaddr*>(&ends.to()),
                   sizeof ends.to());
            iovec parts[2] = {{head.data(), head.size()}, {place, n}};
            msghdr m{};
            m.msg_iov = parts;
            m.msg_iovlen = 2;
            recvmsg(client, &m, 0);
        }
    }
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    peer.join();
    return {s, rounds};
}

// The same bytes as one plain TCP stream in one direction: the fastest any
// link could move them. Seconds until the peer has received all.
inline double streamCopy(const std::vector<uint8_t>& data) {
    const int server = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in any = loopback(0);
    bind(server, reinterpret_cast<sockaddr*>(&any), sizeof any);
    listen(server, 1);
    const uint16_t port = portOf(server);
    std::thread peer([&] {
        const int fd = accept(server, nullptr, nullptr);
        std::vector<uint8_t> in(1 << 16);
        for (std::size_t got = 0; got < data.size();) {
            const ssize_t r = recv(fd, in.data(), in.size(), 0);
            if (r <= 0)
                break;
            got += static_cast<std::size_t>(r);
        }
        close(fd);
    });
    const int client = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to = loopback(port);
    connect(client, reinterpret_cast<sockaddr*>(&to), sizeof to);
    const auto t0 = std::chrono::steady_clock::now();
    for (std::size_t at = 0; at < data.size(); at += 1 << 16)
        sendAll(client, data.data() + at, std::min<std::size_t>(1 << 16, data.size() - at));
    peer.join();
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    close(client);
    close(server);
    return s;
}

} // namespace velora::bench
