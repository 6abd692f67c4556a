// Throughput of Corlane against plain socket copies on loopback.
//
// Floors, all measured in the same run: a plain TCP stream of the same bytes
// in one direction (the fastest any link could move them, which no
// request/response protocol reaches; a read pays no pause, since its pulls
// are 10-byte messages); the same bytes in the same lock-step pattern (a
// small pull, one piece back; or one chunk, one acknowledgement) with bare
// sockets, a read's pieces sent from the terminal's data and received
// straight into the caller's buffer (beside it, for comparison, the pattern
// moving one small buffer and keeping nothing, which does less than the
// read); and for uploads that pattern with the 10 ms pause the transports
// make after every message longer than 10 bytes.
// Apart from those, the simulated terminal's own cost: the same messages
// sent to it from a bare socket client (sim_MBps, ratio_sim: its time over
// the bare floor's). Counters: MB/s of each, Corlane's share of the stream's
// speed (stream_share), the ratios of time to the lock-step floors (goal for
// reads: ratio_floor at most 1.5), and the messages each sent.

#include <benchmark/benchmark.h>

#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <stdexcept>
#include <thread>
#include <vector>

#include "Corlane.h"
#include "SimTerminal.h"
#include "SocketFloor.h"

namespace sim = velora::simterminal;
using Clock = std::chrono::steady_clock;
using velora::bench::FloorResult;
using velora::bench::placingReadLoop;
using velora::bench::plainLoop;
using velora::bench::streamCopy;

namespace {

constexpr std::size_t kReadBytes = 40u << 20;
constexpr std::size_t kUploadBytes = 70u << 20;
// The machine is shared: each side of a read is measured kRounds times, the
// sides interleaved, and each keeps its best; so does the streaming copy.
constexpr int kRounds = 5;

double seconds(Clock::time_point t0) {
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

sim::Bytes blob(std::size_t n) {
    sim::Bytes b(n);
    for (std::size_t i = 0; i < n; ++i)
        b[i] = static_cast<uint8_t>(i * 31 + (i >> 11));
    return b;
}

void report(benchmark::State& state, std::size_t bytes, double corlaneSeconds, long corlaneMessages,
            FloorResult bare, FloorResult paced) {
    const double mb = static_cast<double>(bytes) / 1e6;
    const sim::Bytes streamed = blob(bytes);
    double stream = 1e9;
    for (int round = 0; round < kRounds; ++round)
        stream = std::min(stream, streamCopy(streamed));
    state.counters["Corlane_MBps"] = mb / corlaneSeconds;
    state.counters["stream_MBps"] = mb / stream;
    state.counters["stream_share"] = stream / corlaneSeconds;
    state.counters["floor_MBps"] = mb / bare.seconds;
    state.counters["ratio_floor"] = corlaneSeconds / bare.seconds;
    if (paced.seconds > 0) {
        state.counters["floor10ms_MBps"] = mb / paced.seconds;
        state.counters["ratio_floor10ms"] = corlaneSeconds / paced.seconds;
    }
    state.counters["Corlane_msgs"] = static_cast<double>(corlaneMessages);
    state.counters["floor_msgs"] = static_cast<double>(bare.messages);
}

// A bare socket client speaking Corlane's messages of a read to the
// simulated terminal (connect, the read, the pulls, the free), placing the
// pieces in `out`: the terminal's own cost beside the bare floor's. Seconds
// from the read's request to the free's reply; 0 when the terminal did not
// answer as expected.
double simulatedTerminalRead(bool tcp, uint16_t port, std::size_t piece, uint8_t* out, std::size_t total) {
    const int fd = socket(AF_INET, tcp ? SOCK_STREAM : SOCK_DGRAM, 0);
    sockaddr_in to = velora::bench::loopback(port);
    if (connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        close(fd);
        return 0;
    }
    if (tcp) {
        const int one = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    }
    uint16_t session = 0, sequence = 0;
    uint8_t frame[8], header[sim::kHeaderSize];
    // One request; the reply's header into `header`, its data into `data`.
    auto ask = [&](uint16_t code, const sim::Bytes& request, uint8_t* data, std::size_t room) -> std::size_t {
        const sim::Bytes m = sim::encodeMessage(code, session, ++sequence, request);
        const sim::Bytes sent = tcp ? sim::tcpFrame(m) : m;
        if (!velora::bench::sendAll(fd, sent.data(), sent.size()))
            return 0;
        if (tcp) {
            if (!velora::bench::recvAll(fd, frame, sizeof frame) || !velora::bench::recvAll(fd, header, sizeof header))
                return 0;
            const std::size_t n = sim::le32(frame + 4) - sizeof header;
            return n <= room && velora::bench::recvAll(fd, data, n) ? n : 0;
        }
        iovec parts[2] = {{header, sizeof header}, {data, room}};
        msghdr mh{};
        mh.msg_iov = parts;
        mh.msg_iovlen = 2;
        const ssize_t r = recvmsg(fd, &mh, 0);
        return r >= static_cast<ssize_t>(sizeof header) ? static_cast<std::size_t>(r) - sizeof header : 0;
    };
    uint8_t small[64];
    sim::Bytes connectRequest;
    sim::appendLe32(connectRequest, 0);
    sim::appendLe32(connectRequest, tcp ? 66552 : 65507);
    sim::appendLe32(connectRequest, 7);
    ask(sim::kConnect, connectRequest, small, sizeof small);
    session = sim::le16(header + 4);
    const auto t0 = Clock::now();
    bool whole = ask(13, {}, small, sizeof small) >= 4 && sim::le16(header) == sim::kDataFollows &&
                 sim::le32(small) == total;
    sim::Bytes pull;
    sim::appendLe16(pull, static_cast<uint16_t>(piece));
    for (std::size_t at = 0; whole && at < total;) {
        const std::size_t n = ask(sim::kNextPiece, pull, out + at, total - at);
        whole = n > 0 && sim::le16(header) == sim::kOk;
        at += n;
    }
    whole = whole && ask(sim::kFree, {}, small, sizeof small) == 0 && sim::le16(header) == sim::kOk;
    const double s = seconds(t0);
    ask(sim::kDisconnect, {}, small, sizeof small);
    close(fd);
    return whole ? s : 0;
}

void BM_Read(benchmark::State& state, bool tcp, int packetSize) {
    sim::Terminal terminal;
    const sim::Bytes data = blob(kReadBytes);
    terminal.serveData(13, -1, data);
    void* link = CorlaneOpen(tcp ? "Netlane.dll" : "Datlane.dll", "127.0.0.1", terminal.port(), 0, 0, 0, 0, 0);
    if (!link)
        throw std::runtime_error("cannot open a link to the simulated terminal");
    std::vector<uint8_t> buffer(kReadBytes + 4);
    // The piece Corlane pulls: the size asked, within the link's largest message.
    const std::size_t piece = std::min<std::size_t>(packetSize, (tcp ? 66552 : 65507) - 8);
    double corlaneSeconds = 1e9, simSeconds = 1e9, unplaced = 1e9;
    FloorResult bare{1e9, 0};
    long messages = 0;
    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round) {
            const std::size_t mark = terminal.mark();
            uint32_t command = 13;
            const auto t0 = Clock::now();
            const int n = CorlaneReadData(link, &command, buffer.data(), static_cast<int>(buffer.size()), 0,
                                          packetSize, 4000);
            corlaneSeconds = std::min(corlaneSeconds, seconds(t0));
            if (n != static_cast<int>(kReadBytes + 4) || std::memcmp(buffer.data() + 4, data.data(), kReadBytes))
                state.SkipWithError("read incomplete");
            messages = terminal.count(sim::LogEntry::Request, mark);

            std::memset(buffer.data(), 0, buffer.size());
            const double s = simulatedTerminalRead(tcp, terminal.port(), piece, buffer.data() + 4, kReadBytes);
            if (s <= 0 || std::memcmp(buffer.data() + 4, data.data(), kReadBytes))
                state.SkipWithError("the bare client's read of the simulated terminal failed");
            simSeconds = std::min(simSeconds, s);

            std::memset(buffer.data(), 0, buffer.size());
            const FloorResult f = placingReadLoop(tcp, data.data(), buffer.data() + 4, kReadBytes, piece, 8, 10);
            if (std::memcmp(buffer.data() + 4, data.data(), kReadBytes))
                state.SkipWithError("the floor did not place the bytes");
            if (f.seconds < bare.seconds)
                bare = f;
            unplaced = std::min(unplaced, plainLoop(tcp, false, kReadBytes, piece, 8, 10, 0).seconds);
        }
    }
    CorlaneClose(link);
    report(state, kReadBytes, corlaneSeconds, messages, bare, FloorResult{0, 0});
    const double mb = static_cast<double>(kReadBytes) / 1e6;
    state.counters["sim_MBps"] = mb / simSeconds;
    state.counters["ratio_sim"] = simSeconds / bare.seconds;
    // The same pattern moving one small buffer over and over and keeping
    // nothing: below what the read must do, shown for comparison.
    state.counters["floor_unplaced_MBps"] = mb / unplaced;
    state.counters["ratio_floor_unplaced"] = corlaneSeconds / unplaced;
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
