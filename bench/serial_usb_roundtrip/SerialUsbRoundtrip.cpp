// Messages per second through Corlane over the serial and USB-disk
// transports, beside a bare frame loop on the same medium: the same frames
// written and answered at once, without agent, rounds or polling pauses.
//
// SERIAL_USB_EXCHANGES sets the number of exchanges (default 1,000).

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "Corlane.h"
#include "SerialKit.h"
#include "SimSerial.h"
#include "SimTerminal.h"
#include "SimUsbDisk.h"

namespace sim = velora::simterminal;
namespace kit = velora::serialkit;
using Clock = std::chrono::steady_clock;

namespace {

constexpr uint16_t kEchoCommand = 1504;
constexpr std::size_t kMessage = 1100;          // header included
constexpr std::size_t kData = kMessage - 8;

int exchanges() {
    const char* n = std::getenv("SERIAL_USB_EXCHANGES");
    return n && std::atoi(n) > 0 ? std::atoi(n) : 1000;
}

double seconds(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// A terminal off the network whose echo command answers the request's data.
struct EchoTerminal : sim::Terminal {
    EchoTerminal() : sim::Terminal(offline()) {
        setHandler(kEchoCommand, [](sim::Context& c) { return sim::Reply{sim::kOk, c.request.data}; });
    }
    static sim::Options offline() {
        sim::Options o;
        o.udp = o.tcp = false;
        return o;
    }
};

// n exchanges through Corlane; seconds taken.
double corlaneLoop(void* link, int n, benchmark::State& state) {
    std::vector<uint8_t> buffer(kData);
    const auto t0 = Clock::now();
    for (int i = 0; i < n; ++i) {
        for (std::size_t k = 0; k < kData; ++k)
            buffer[k] = static_cast<uint8_t>(i + k);
        uint32_t command = kEchoCommand;
        const int r = CorlaneExchange(link, &command, buffer.data(), static_cast<int>(kData), static_cast<int>(kData), 5000);
        if (r != static_cast<int>(kData) || buffer[kData - 1] != static_cast<uint8_t>(i + kData - 1)) {
            state.SkipWithError("exchange failed");
            break;
        }
    }
    return seconds(t0);
}

void readAll(int fd, uint8_t* p, std::size_t n) {
    while (n) {
        pollfd w{fd, POLLIN, 0};
        ::poll(&w, 1, 1000);
        const ssize_t r = ::read(fd, p, n);
        if (r > 0) {
            p += r;
            n -= static_cast<std::size_t>(r);
        }
    }
}

void writeAll(int fd, const uint8_t* p, std::size_t n) {
    while (n) {
        const ssize_t w = ::write(fd, p, n);
        if (w > 0) {
            p += w;
            n -= static_cast<std::size_t>(w);
        }
    }
}

// The floor on a pty: a frame out, the same frame back.
double bareSerialLoop(int n) {
    kit::Pty pty;
    const int slave = ::open(pty.slave().c_str(), O_RDWR | O_NOCTTY);
    const std::size_t frame = kMessage + 8;
    std::thread peer([&] {
        std::vector<uint8_t> in(frame);
        for (int i = 0; i < n; ++i) {
            readAll(pty.master(), in.data(), frame);
            writeAll(pty.master(), in.data(), frame);
        }
    });
    std::vector<uint8_t> out(frame, 0x5A), in(frame);
    const auto t0 = Clock::now();
    for (int i = 0; i < n; ++i) {
        writeAll(slave, out.data(), frame);
        readAll(slave, in.data(), frame);
    }
    const double s = seconds(t0);
    peer.join();
    ::close(slave);
    return s;
}

// The floor on a file: a unit written at offset 0, the answer unit polled
// for without pauses.
double bareFileLoop(const std::string& path, int n) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_DSYNC, 0644);
    constexpr std::size_t kUnit = 1536;
    std::atomic<bool> stop{false};
    std::thread peer([&] {
        std::vector<uint8_t> unit(kUnit);
        int answered = 0;
        while (answered < n && !stop) {
            ::pread(fd, unit.data(), kUnit, 0);
            if (unit[0] == 1) { // a request
                unit[0] = 2;
                ::pwrite(fd, unit.data(), kUnit, 0);
                ++answered;
            }
        }
    });
    std::vector<uint8_t> unit(kUnit, 0x5A), in(kUnit);
    const auto t0 = Clock::now();
    for (int i = 0; i < n; ++i) {
        unit[0] = 1;
        ::pwrite(fd, unit.data(), kUnit, 0);
        do
            ::pread(fd, in.data(), kUnit, 0);
        while (in[0] != 2);
    }
    const double s = seconds(t0);
    stop = true;
    peer.join();
    ::close(fd);
    return s;
}

// Measures n exchanges over an open link, closes it, and reports them
// beside the floor.
void measure(benchmark::State& state, void* link, int n, double floorSeconds) {
    if (!link) {
        state.SkipWithError("cannot open the link");
        return;
    }
    double measured = 0;
    for (auto _ : state)
        measured = corlaneLoop(link, n, state);
    CorlaneClose(link);
    state.counters["msgs_per_s"] = n / measured;
    state.counters["floor_msgs_per_s"] = n / floorSeconds;
    state.counters["ratio_floor"] = measured / floorSeconds;
}

void BM_Serial(benchmark::State& state) {
    const int n = exchanges();
    kit::AgentEnvironment env;
    kit::Pty pty;
    const std::string port = pty.linkAs(env.folder("COM7"));
    EchoTerminal terminal;
    sim::SerialLine line(terminal, pty.master());
    measure(state, CorlaneOpen("Serlane.dll", port.c_str(), 1, 115200, 0, 0, 0, 0), n, bareSerialLoop(n));
}

void BM_UsbDisk(benchmark::State& state) {
    const int n = exchanges();
    kit::TempDir dir("/dev/shm");
    EchoTerminal terminal;
    sim::UsbDisk disk(terminal, dir.path(), sim::DiskOptions{0, 1}); // answers at once
    ::setenv("CABLANE_ROOTS", dir.path().c_str(), 1);
    measure(state, CorlaneOpen("Cablane.dll", "", 1, 0, 0, 0, 0, 0), n, bareFileLoop(dir / "floor", n));
}

} // namespace

BENCHMARK(BM_Serial)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_UsbDisk)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

BENCHMARK_MAIN();
