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
using velora::bench::plainLoop;
using velora::bench::streamCopy;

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

void report(benchmark::State& state, std::size_t bytes, double corlaneSeconds, long corlaneMessages,
            FloorResult bare, FloorResult paced) {
    const double mb = static_cast<double>(bytes) / 1e6;
    const double stream = streamCopy(blob(bytes));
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
