// Throughput of Corlane against plain socket copies on loopback.
//
// Floors, all measured in the same run: a plain TCP stream of the same bytes
// in one direction (the fastest any link could move them; a read pays no
// pause, since its pulls are 10-byte messages); the same bytes in the same
// lock-step pattern (a small pull, one piece back; or one chunk, one
// acknowledgement) with bare sockets; and that pattern with the 10 ms pause
// the transports make after every message longer than 10 bytes (upload
// chunks). Counters: MB/s of each, Corlane's share of the stream's speed
// (stream_share, goal 0.5 for reads), the ratios of time to the lock-step
// floors, and the messages each sent.

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <stdexcept>
#include <thread>
#include <vector>

#include "Corlane.h"
#include "SimTerminal.h"

namespace sim = velora::simterminal;
using Clock = std::chrono::steady_clock;

namespace {

constexpr std::size_t kReadBytes = 40u << 20;
constexpr std::size_t kUploadBytes = 70u << 20;

double seconds(Clock::time_point t0) {
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

sim::Bytes blob(std::size_t n) {
    sim::Bytes b(n);
    for (std::size_t i = 0; i < n; ++i)
        b[i] = static_cast<uint8_t>(i * 31 + (i >> 11));
    return b;
}

sockaddr_in loopback(uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

uint16_t portOf(int fd) {
    sockaddr_in a{};
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    return ntohs(a.sin_port);
}

bool recvAll(int fd, uint8_t* p, std::size_t n) {
    while (n) {
        const ssize_t r = recv(fd, p, n, 0);
        if (r <= 0)
            return false;
        p += r;
        n -= static_cast<std::size_t>(r);
    }
    return true;
}

bool sendAll(int fd, const uint8_t* p, std::size_t n) {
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
// and `overhead`, a `request`-byte acknowledgement. UDP datagrams or TCP frames of 8-byte header and payload.
struct FloorResult {
    double seconds;
    long messages;
};

FloorResult plainLoop(bool tcp, bool upload, std::size_t total, std::size_t piece, std::size_t overhead,
                      std::size_t request, int pauseMs) {
    const int type = tcp ? SOCK_STREAM : SOCK_DGRAM;
    const int server = socket(AF_INET, type, 0);
    sockaddr_in any = loopback(0);
    bind(server, reinterpret_cast<sockaddr*>(&any), sizeof any);
    if (tcp)
        listen(server, 1);
    const uint16_t port = portOf(server);
    const std::size_t frame = tcp ? 8 : 0;
    const std::size_t big = piece + overhead + frame, small = request + frame;
    const long rounds = static_cast<long>((total + piece - 1) / piece);

    std::thread peer([&] {
        int fd = server;
        if (tcp) {
            fd = accept(server, nullptr, nullptr);
            const int one = 1;
            setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        }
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
        if (tcp)
            close(fd);
    });

    const int client = socket(AF_INET, type, 0);
    sockaddr_in to = loopback(port);
    if (tcp) {
        connect(client, reinterpret_cast<sockaddr*>(&to), sizeof to);
        const int one = 1;
        setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    }
    std::vector<uint8_t> out(upload ? big : small, 0xA5), in(upload ? small : big);
    const auto t0 = Clock::now();
    for (long i = 0; i < rounds; ++i) {
        if (tcp) {
            sendAll(client, out.data(), out.size());
        } else {
            sendto(client, out.data(), out.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
        }
        if (pauseMs && out.size() - frame > 10) // the message's own size, not its frame's
            std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
        if (tcp)
            recvAll(client, in.data(), in.size());
        else
            recv(client, in.data(), in.size(), 0);
    }
    const double s = seconds(t0);
    peer.join();
    close(client);
    close(server);
    return {s, rounds};
}

// The same bytes as one TCP stream: the client writes, the peer reads all.
double streamCopy(std::size_t total) {
    const int server = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in any = loopback(0);
    bind(server, reinterpret_cast<sockaddr*>(&any), sizeof any);
    listen(server, 1);
    const uint16_t port = portOf(server);
    std::thread peer([&] {
        const int fd = accept(server, nullptr, nullptr);
        std::vector<uint8_t> in(1 << 16);
        for (std::size_t got = 0; got < total;) {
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
    const sim::Bytes data = blob(total);
    const auto t0 = Clock::now();
    for (std::size_t at = 0; at < total; at += 1 << 16)
        sendAll(client, data.data() + at, std::min<std::size_t>(1 << 16, total - at));
    peer.join();
    const double s = seconds(t0);
    close(client);
    close(server);
    return s;
}

void report(benchmark::State& state, std::size_t bytes, double corlaneSeconds, long corlaneMessages,
            FloorResult bare, FloorResult paced) {
    const double mb = static_cast<double>(bytes) / 1e6;
    const double stream = streamCopy(bytes);
    state.counters["Corlane_MBps"] = mb / corlaneSeconds;
    state.counters["stream_MBps"] = mb / stream;
    state.counters["stream_share"] = stream / corlaneSeconds;
    state.counters["floor_MBps"] = mb / bare.seconds;
    state.counters["floor10ms_MBps"] = mb / paced.seconds;
    state.counters["ratio_floor"] = corlaneSeconds / bare.seconds;
    state.counters["ratio_floor10ms"] = corlaneSeconds / paced.seconds;
    state.counters["Corlane_msgs"] = static_cast<double>(corlaneMessages);
    state.counters["floor_msgs"] = static_cast<double>(bare.messages);
}

void BM_Read(benchmark::State& state, bool tcp, int packetSize) {
    sim::Terminal terminal;
    const sim::Bytes data = blob(kReadBytes);
    terminal.serveData(13, -1, data);
    void* link = CorlaneOpen(tcp ? "Netlane.dll" : "Datlane.dll", "127.0.0.1", terminal.port(), 0, 0, 0, 0, 0);
    if (!link)
        throw std::runtime_error("cannot open a link to the simulated terminal");
    std::vector<uint8_t> buffer(kReadBytes + 4);
    double corlaneSeconds = 0;
    long messages = 0;
    for (auto _ : state) {
        const std::size_t mark = terminal.mark();
        uint32_t command = 13;
        const auto t0 = Clock::now();
        const int n = CorlaneReadData(link, &command, buffer.data(), static_cast<int>(buffer.size()), 0,
                                      packetSize, 4000);
        corlaneSeconds = seconds(t0);
        if (n != static_cast<int>(kReadBytes + 4) || std::memcmp(buffer.data() + 4, data.data(), kReadBytes))
            state.SkipWithError("read incomplete");
        messages = terminal.count(sim::LogEntry::Request, mark);
    }
    CorlaneClose(link);
    const std::size_t piece = static_cast<std::size_t>(std::min(packetSize, tcp ? 65535 : 65499));
    report(state, kReadBytes, corlaneSeconds, messages, plainLoop(tcp, false, kReadBytes, piece, 8, 10, 0),
           plainLoop(tcp, false, kReadBytes, piece, 8, 10, 10));
}

void BM_Upload(benchmark::State& state, bool tcp) {
    sim::Terminal terminal;
    const sim::Bytes data = blob(kUploadBytes);
    void* link = CorlaneOpen(tcp ? "Netlane.dll" : "Datlane.dll", "127.0.0.1", terminal.port(), 0, 0, 0, 0, 0);
    if (!link)
        throw std::runtime_error("cannot open a link to the simulated terminal");
    double corlaneSeconds = 0;
    long messages = 0;
    for (auto _ : state) {
        const std::size_t mark = terminal.mark();
        const auto t0 = Clock::now();
        if (CorlaneSendBlock(link, data.data(), static_cast<int>(data.size()), 2500) != 1)
            state.SkipWithError("block refused");
        corlaneSeconds = seconds(t0);
        messages = terminal.count(sim::LogEntry::Request, mark);
    }
    CorlaneClose(link);
    const std::size_t chunk = (tcp ? 66552 : 65507) - 12; // data after header and offset
    report(state, kUploadBytes, corlaneSeconds, messages, plainLoop(tcp, true, kUploadBytes, chunk, 12, 8, 0),
           plainLoop(tcp, true, kUploadBytes, chunk, 12, 8, 10));
}

} // namespace

BENCHMARK_CAPTURE(BM_Read, udp_40MiB_16384, false, 16384)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Read, tcp_40MiB_65472, true, 65472)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Upload, udp_70MiB, false)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Upload, tcp_70MiB, true)->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
