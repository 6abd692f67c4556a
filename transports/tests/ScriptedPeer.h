#pragma once
// Scripted loopback peers for the transport tests: a TCP listener and a UDP
// socket on 127.0.0.1 with a free port, each call bounded in time.

#include <cstdint>
#include <string>
#include <vector>

#include <netinet/in.h>

namespace velora::transport::testing {

using Bytes = std::vector<uint8_t>;

Bytes tcpFrame(const Bytes& payload);
Bytes bytesOf(const std::string& text);

class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    Fd(Fd&& other) noexcept : fd_(other.release()) {}
    Fd& operator=(Fd&& other) noexcept;
    ~Fd();
    int get() const { return fd_; }
    int release() { int fd = fd_; fd_ = -1; return fd; }
    void reset();
    explicit operator bool() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

class TcpPeer {
public:
    // receiveBuffer > 0 shrinks the receive buffer of accepted connections.
    explicit TcpPeer(int receiveBuffer = 0);
    uint16_t port() const { return port_; }
    // Next connection, or an invalid Fd after timeoutMs.
    Fd accept(int timeoutMs = 3000);
    void stopListening() { listener_.reset(); }

    static bool sendAll(const Fd& c, const Bytes& data);
    // Exactly n bytes, or fewer when the connection ends or timeoutMs passes.
    static Bytes receive(const Fd& c, std::size_t n, int timeoutMs = 3000);
    // Everything until the peer closes (bounded by timeoutMs).
    static Bytes receiveToEnd(const Fd& c, int timeoutMs = 5000);

private:
    Fd listener_;
    uint16_t port_ = 0;
};

class UdpPeer {
public:
    UdpPeer();
    uint16_t port() const { return port_; }
    bool sendTo(uint16_t port, const Bytes& data) const;
    // One datagram and its sender's port; empty after timeoutMs.
    Bytes receive(uint16_t* fromPort = nullptr, int timeoutMs = 3000) const;

private:
    Fd fd_;
    uint16_t port_ = 0;
};

} // namespace velora::transport::testing
