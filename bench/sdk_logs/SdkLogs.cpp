// The attendance log through the SDK: a terminal (simulated, 127.0.0.1, TCP)
// with users of 28-byte records, PIN width 9 and PIN2 = 100000 + number, and
// 1,000,000 compact records (one in eight a full 8-byte record, the users in
// turn).
//
//  - download: Q_ReadLog, in MB/s beside the plain socket loop moving the
//    same bytes in the same lock-step pattern, bare and with the 10 ms pause
//    the transports make after a send longer than 10 bytes;
//  - iteration: Q_GetLog over every record (each PIN through the user
//    table), in records/s beside the floor of decoding the same bytes in
//    memory (record and time stamp alone);
//  - the iteration again with 100 users: the time per record must not grow
//    with the size of the user table (ratio about 1).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <stdexcept>

#include "DeviceCodecs.h"
#include "LogRecords.h"
#include "SimTerminal.h"
#include "SocketFloor.h"
#include "tarkoemsdk.h"

namespace sim = velora::simterminal;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kRecords = 1000000;
constexpr uint32_t kStart = ((24u * 12 + 2) * 31 + 14) * 86400 + 8 * 3600; // 2024-03-15 08:00

double secondsSince(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// A terminal with `users` users and the log, and a connection to it.
struct Terminal {
    sim::Terminal terminal;
    void* h = nullptr;
    std::size_t logBytes = 0;
    sim::SharedBytes log;

    static sim::Options options() {
        sim::Options o;
        o.profile = sim::Profile::blackAndWhite();
        o.profile.pinWidth = 9;
        o.udp = false;
        return o;
    }
    explicit Terminal(int users) : terminal(options()) {
        terminal.withState([users, this](sim::TerminalState& s) {
            sim::putUsers(s, sim::makeUsers(users, 100000));
            sim::putAttendance(s, sim::makeAttendance(kRecords, users, kStart, 1), sim::AttForm::Compact, 8);
            log = s.records.attendanceBytes;
            return 0;
        });
        logBytes = log->size();
        h = Q_Connect_NETEX(terminal.address().c_str(), terminal.port(), 0, 0, 0);
        int width = 0;
        if (!h || Q_GetPINWidth(h, &width) != 1 || width != 9)
            throw std::runtime_error("cannot connect to the simulated terminal");
    }
    ~Terminal() {
        if (h)
            Q_Close(h);
    }
};

// Seconds for Q_GetLog over the whole log, downloaded (and the user table
// read) beforehand; the records handed out in `count`.
double iterate(Terminal& t, long& count) {
    if (Q_ReadLog(t.h, 0) != 1 || Q_ReadUserInfo(t.h) != 1)
        throw std::runtime_error("download failed");
    int pin, verify, state, y, mo, d, hh, mi, s;
    long sum = 0;
    count = 0;
    const auto t0 = Clock::now();
    while (Q_GetLog(t.h, &pin, &verify, &state, &y, &mo, &d, &hh, &mi, &s) == 1) {
        sum += pin + s;
        ++count;
    }
    const double seconds = secondsSince(t0);
    benchmark::DoNotOptimize(sum);
    return seconds;
}

struct Figures {
    double downloadMBps = 0, floorMBps = 0, pacedMBps = 0;
    double iterateSeconds = 0, floorSeconds = 0, iterateSmallSeconds = 0;
} figures;

void BM_Download(benchmark::State& state) {
    Terminal t(10000);
    double seconds = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        if (Q_ReadLog(t.h, 0) != 1)
            state.SkipWithError("download failed");
        seconds = secondsSince(t0);
    }
    const auto bare = velora::bench::plainLoop(true, false, t.logBytes + 4, 65472, 8, 10, 0);
    const auto paced = velora::bench::plainLoop(true, false, t.logBytes + 4, 65472, 8, 10, 10);
    figures.downloadMBps = static_cast<double>(t.logBytes) / 1e6 / seconds;
    figures.floorMBps = static_cast<double>(t.logBytes) / 1e6 / bare.seconds;
    figures.pacedMBps = static_cast<double>(t.logBytes) / 1e6 / paced.seconds;
    state.counters["MBps"] = figures.downloadMBps;
    state.counters["floor_MBps"] = figures.floorMBps;
    state.counters["floor10ms_MBps"] = figures.pacedMBps;
    state.counters["ratio_floor"] = seconds / bare.seconds;
}

void BM_Iterate(benchmark::State& state) {
    const int users = static_cast<int>(state.range(0));
    Terminal t(users);
    double seconds = 0;
    long count = 0;
    for (auto _ : state)
        seconds = iterate(t, count);
    if (count != kRecords)
        state.SkipWithError("records missing");
    (users == 100 ? figures.iterateSmallSeconds : figures.iterateSeconds) = seconds;
    state.counters["records_per_s"] = static_cast<double>(count) / seconds;
    state.counters["ns_per_record"] = seconds * 1e9 / static_cast<double>(count);
}

// The floor: the same bytes decoded in memory, record and time stamp.
void BM_DecodeFloor(benchmark::State& state) {
    const sim::Bytes log = sim::encodeAttendance(sim::makeAttendance(kRecords, 10000, kStart, 1),
                                                 sim::AttForm::Compact, 8);
    double seconds = 0;
    long count = 0;
    for (auto _ : state) {
        uint32_t last = 0;
        long sum = 0;
        count = 0;
        const auto t0 = Clock::now();
        for (std::size_t at = 0; at < log.size();) {
            tarkoem::AttLogFields a;
            const std::size_t size = tarkoem::DecodeAttLogRecord(log.data() + at, log.size() - at, last, a);
            if (size == 0)
                break;
            const tarkoem::DeviceTime time = tarkoem::DecodeDeviceTime(a.stamp);
            sum += a.pin + time.second + time.day;
            at += size;
            ++count;
        }
        seconds = secondsSince(t0);
        benchmark::DoNotOptimize(sum);
    }
    figures.floorSeconds = seconds;
    state.counters["records_per_s"] = static_cast<double>(count) / seconds;
    state.counters["ns_per_record"] = seconds * 1e9 / static_cast<double>(count);
}

} // namespace

BENCHMARK(BM_Download)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeFloor)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Iterate)->Arg(10000)->Arg(100)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (figures.downloadMBps > 0)
        std::printf("download: %.1f MB/s; plain socket loop %.1f MB/s (ratio %.2f), with the 10 ms pause %.1f MB/s "
                    "(ratio %.2f)\n",
                    figures.downloadMBps, figures.floorMBps, figures.floorMBps / figures.downloadMBps,
                    figures.pacedMBps, figures.pacedMBps / figures.downloadMBps);
    if (figures.iterateSeconds > 0 && figures.floorSeconds > 0)
        std::printf("iteration, 10,000 users: %.1f ns/record, floor %.1f ns/record (ratio %.2f)\n",
                    figures.iterateSeconds * 1e9 / kRecords, figures.floorSeconds * 1e9 / kRecords,
                    figures.iterateSeconds / figures.floorSeconds);
    if (figures.iterateSeconds > 0 && figures.iterateSmallSeconds > 0)
        std::printf("iteration, 100 users versus 10,000: ratio %.2f\n",
                    figures.iterateSmallSeconds / figures.iterateSeconds);
    return 0;
}
