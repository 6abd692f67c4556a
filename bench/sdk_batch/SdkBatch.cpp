// Batch mode and table rows through the SDK, against a simulated terminal
// on 127.0.0.1 over TCP.
//
//  - batch: 10,000 users and 20,000 templates staged, then Q_BatchUpdate,
//    beside CorlaneSendBlock of a block of the same size: staging and the
//    block's assembly must cost little beside the transfer;
//  - rows: 100,000 rows written with Q_SetDeviceData and read back with
//    Q_GetDeviceData, beside the bare upload (CorlaneSendBlock) and read
//    (CorlaneReadData) of the same bytes.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "Corlane.h"
#include "DeviceConnection.h"
#include "SimTerminal.h"
#include "TemplateFixtures.h"
#include "tarkoemsdk.h"

namespace sim = velora::simterminal;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kUsers = 10000;
constexpr int kRows = 100000;

double secondsSince(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// A simulated terminal and an SDK handle connected to it. The destructor's body closes the handle
// while the terminal member still exists, since members are destroyed after the body has run.
struct Terminal {
    sim::Terminal terminal;
    void* h = nullptr;
    // Static because the constructor calls it in its initializer list, before the object is
    // complete.
    static sim::Options options() {
        sim::Options o;
        o.profile = sim::Profile::tft();
        o.udp = false;
        return o;
    }
    Terminal() : terminal(options()) {
        h = Q_Connect_NETEX(terminal.address().c_str(), terminal.port(), 0, 0, 0);
        if (!h)
            throw std::runtime_error("cannot connect to the simulated terminal");
        // The handle is really a DeviceConnection pointer, so the field is set on the object
        // directly; link() and BM_Batch rely on the same cast.
        static_cast<tarkoem::DeviceConnection*>(h)->fingerprintVersion = 9;
    }
    ~Terminal() {
        if (h)
            Q_Close(h);
    }
    // The transport handle beneath the SDK connection. The bare transfers go through it, so they
    // use the same open connection as the SDK calls they are compared with.
    void* link() const { return static_cast<tarkoem::DeviceConnection*>(h)->link.load(); }
};

// Times in seconds and sizes in bytes, left by the benchmarks for main to print. A time still at
// zero marks a measurement that was not made.
struct Figures {
    double batch = 0, batchFloor = 0, write = 0, read = 0, upload = 0, download = 0;
    std::size_t blockBytes = 0, rowBytes = 0, replyBytes = 0;
} figures;

// Times staging and update together, then sends a plain block of equal size once over the same
// connection as the floor.
void BM_Batch(benchmark::State& state) {
    Terminal t;
    const auto templ = velora::fixtures::Compact1200();
    for (auto _ : state) {
        const auto t0 = Clock::now();
        if (Q_BeginBatchUpdate(t.h, 1) != 1)
            state.SkipWithError("batch refused");
        // Two templates per user, at indexes 0 and 1, give the 20,000; the same fixture serves for
        // all of them.
        for (int u = 1; u <= kUsers; ++u) {
            Q_SetUserInfo(t.h, 0, "User", 0, 1, nullptr, nullptr, u, 1, nullptr);
            Q_SetUserTmp(t.h, u, 0, templ.data());
            Q_SetUserTmp(t.h, u, 1, templ.data());
        }
        const auto& c = *static_cast<tarkoem::DeviceConnection*>(t.h);
        // Taken after the last record is staged and before Q_BatchUpdate, so the lengths are those
        // of this batch. The sum sizes the floor's block below.
        figures.blockBytes = 12 + c.stagedUserRecords.length + c.stagedTemplateRecords.length + c.stagedTemplateData.length;
        if (Q_BatchUpdate(t.h) != 1)
            state.SkipWithError("batch not applied");
        figures.batch = secondsSince(t0);
    }
    // The fill byte is arbitrary here: the floor is about the transfer of that many bytes, not
    // their content.
    std::vector<uint8_t> block(figures.blockBytes, 0x5A);
    const auto t1 = Clock::now();
    if (CorlaneSendBlock(t.link(), block.data(), static_cast<int>(block.size()), 2500) != 1)
        state.SkipWithError("block refused");
    figures.batchFloor = secondsSince(t1);
    state.counters["block_MB"] = static_cast<double>(figures.blockBytes) / 1e6;
}

void BM_Rows(benchmark::State& state) {
    Terminal t;
    // Declares the table and the three fields that the rows below name, before the SDK is asked to
    // write them.
    t.terminal.withState([](sim::TerminalState& s) {
        sim::putSchema(s, "user=1,PIN=i1,Name=s2,Card=i3\r\n");
        return 0;
    });
    std::string rows;
    // For i = 7 the row is PIN=7, Name=User 7, Card=100007, separated by tabs and ended by CR LF.
    // The text is built before the clock starts, so its cost is not charged to the SDK.
    for (int i = 1; i <= kRows; ++i)
        rows += "PIN=" + std::to_string(i) + "\tName=User " + std::to_string(i) + "\tCard=" +
                std::to_string(100000 + i) + "\r\n";
    // 32 MiB, allocated outside the timed part. The text written takes at most 41 bytes a row,
    // about 4.1 MB in all.
    std::vector<char> buffer(32u << 20);
    for (auto _ : state) {
        const auto t0 = Clock::now();
        if (Q_SetDeviceData(t.h, "user", rows.c_str(), nullptr) != 1)
            state.SkipWithError("rows refused");
        figures.write = secondsSince(t0);
        const auto t1 = Clock::now();
        const int n = Q_GetDeviceData(t.h, buffer.data(), static_cast<int>(buffer.size()), "user", "*", "", nullptr);
        figures.read = secondsSince(t1);
        // The call's result is compared as a row count, so a short read is reported rather than
        // timed as a fast one.
        if (n != kRows)
            state.SkipWithError("rows missing");
    }
    // The same bytes, bare: the row block's size up, the reply's size down.
    figures.rowBytes = 0;
    // The size is computed from the digits of i: 16 bytes for row 7, 21 for row 100,000, and
    // 1,988,895 for all 100,000 rows.
    for (int i = 1; i <= kRows; ++i)
        figures.rowBytes += 4 + 1 + 6 + std::to_string(i).size() + 4;
    figures.replyBytes = figures.rowBytes;
    std::vector<uint8_t> bytes(figures.rowBytes, 0x33);
    const auto t2 = Clock::now();
    CorlaneSendBlock(t.link(), bytes.data(), static_cast<int>(bytes.size()), 2500);
    figures.upload = secondsSince(t2);
    // The simulator must hold the data before the read. The 7 and 99 given here are repeated below
    // as the command and the first byte of the buffer, so the two places have to change together.
    t.terminal.serveData(7, 99, sim::Bytes(figures.replyBytes, 0x44));
    std::vector<uint8_t> reply(figures.replyBytes + 64);
    // The buffer carries the request in and the reply out, so this byte is set before the call.
    reply[0] = 99;
    uint32_t command = 7;
    const auto t3 = Clock::now();
    CorlaneReadData(t.link(), &command, reply.data(), static_cast<int>(reply.size()), 1, 0, 10000);
    figures.download = secondsSince(t3);
}

} // namespace

// One iteration each: the figures come from a single pass, and each benchmark starts with a
// Terminal of its own.
BENCHMARK(BM_Batch)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Rows)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Both times are required, so a benchmark left out by a filter prints no line and never
    // divides by zero. A ratio of 1.20 means the SDK took 20% longer than the bare transfer.
    if (figures.batch > 0 && figures.batchFloor > 0)
        std::printf("batch of %d users and %d templates (%zu bytes): %.3f s; CorlaneSendBlock of the same: %.3f s "
                    "(ratio %.2f)\n",
                    kUsers, 2 * kUsers, figures.blockBytes, figures.batch, figures.batchFloor,
                    figures.batch / figures.batchFloor);
    if (figures.write > 0 && figures.upload > 0)
        std::printf("Q_SetDeviceData of %d rows: %.3f s; bare upload of %zu bytes: %.3f s (ratio %.2f)\n", kRows,
                    figures.write, figures.rowBytes, figures.upload, figures.write / figures.upload);
    if (figures.read > 0 && figures.download > 0)
        std::printf("Q_GetDeviceData of %d rows: %.3f s; bare read of %zu bytes: %.3f s (ratio %.2f)\n", kRows,
                    figures.read, figures.replyBytes, figures.download, figures.read / figures.download);
    return 0;
}
