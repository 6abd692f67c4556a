// Messages per second through Corlane over the serial and USB-disk
// transports, beside two references measured in the same run on the same
// medium:
//
// - the floor: the same exchanges, answered by the same simulated terminal,
//   through a minimal agent and link that keep every pause the transports
//   must keep and nothing else, each wait ending at its event. Serial: the
//   frame goes in the agent's chunks, a chunk waiting in rounds of 20 ms
//   while the send area is busy; a read looks for the reply only after a
//   wait of up to 100 ms on the link's lock (which nothing signals during an
//   exchange) and a sleep of 30 ms, and waits up to 100 ms on the lock again
//   while the rest of the reply is missing; the agent moves bytes in and out
//   of the port as soon as there are some. USB disk: the unit is written
//   after the read the terminal expects, followed by a 10 ms wait, and the
//   file is read after each 30 ms sleep until the answer stands there.
//   ratio_floor = floor time / measured time (1: as fast as the floor).
// - the physical limit: a bare frame loop, the same frames written and
//   answered at once, without agent, rounds or pauses.
//
// SERIAL_USB_EXCHANGES sets the number of exchanges (default 1,000).

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <thread>

#include "Corlane.h"
#include "SerialKit.h"
#include "SimSerial.h"
#include "SimTerminal.h"
#include "SimUsbDisk.h"
#include "SimWire.h"
#include "cablane/DiskFile.h"
#include "cablane/DiskUnit.h"
#include "common/Frames.h"
#include "common/LockEvent.h"
#include "serial/SharedBlock.h"
#include "serlane/SerialFrames.h"

namespace sim = velora::simterminal;
namespace kit = velora::serialkit;
namespace tr = velora::transport;
using Clock = std::chrono::steady_clock;

namespace {

constexpr uint16_t kEchoCommand = 1504;
constexpr std::size_t kMessage = 1100;          // header included
constexpr std::size_t kData = kMessage - 8;
constexpr uint8_t kAddress = 1;
// What Corlane gives a read of a 5 s exchange: its resend interval.
constexpr int kReadTimeoutMs = 500;

int exchanges() {
    const char* n = std::getenv("SERIAL_USB_EXCHANGES");
    return n && std::atoi(n) > 0 ? std::atoi(n) : 1000;
}

double seconds(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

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

void fillData(uint8_t* data, int i) {
    for (std::size_t k = 0; k < kData; ++k)
        data[k] = static_cast<uint8_t>(i + k);
}

// n exchanges through Corlane; seconds taken.
double corlaneLoop(void* link, int n, benchmark::State& state) {
    std::vector<uint8_t> buffer(kData);
    const auto t0 = Clock::now();
    for (int i = 0; i < n; ++i) {
        fillData(buffer.data(), i);
        uint32_t command = kEchoCommand;
        const int r = CorlaneExchange(link, &command, buffer.data(), static_cast<int>(kData), static_cast<int>(kData), 5000);
        if (r != static_cast<int>(kData) || buffer[kData - 1] != static_cast<uint8_t>(i + kData - 1)) {
            state.SkipWithError("exchange failed");
            break;
        }
    }
    return seconds(t0);
}

// The floor's side of the protocol: a connect, then echo requests whose
// replies must be the request's data. `exchange` sends one message and
// gives the reply message, or nothing.
template <class Exchange> double protocolLoop(int n, benchmark::State& state, Exchange exchange) {
    uint16_t sequence = 1;
    sim::Bytes connect;
    sim::appendLe32(connect, 0);
    sim::appendLe32(connect, 1124);
    sim::appendLe32(connect, 0x1234567);
    const auto hello = exchange(sim::encodeMessage(sim::kConnect, 0, sequence, connect));
    const auto helloHeader = hello ? sim::decodeHeader(hello->data(), hello->size()) : std::nullopt;
    if (!helloHeader || helloHeader->code != sim::kOk) {
        state.SkipWithError("floor: no connect");
        return 1;
    }
    const uint16_t session = helloHeader->session;
    sim::Bytes data(kData);
    const auto t0 = Clock::now();
    for (int i = 0; i < n; ++i) {
        fillData(data.data(), i);
        const auto reply = exchange(sim::encodeMessage(kEchoCommand, session, ++sequence, data));
        const auto h = reply ? sim::decodeHeader(reply->data(), reply->size()) : std::nullopt;
        if (!h || h->code != sim::kOk || h->sequence != sequence ||
            !std::equal(data.begin(), data.end(), reply->begin() + sim::kHeaderSize, reply->end())) {
            state.SkipWithError("floor: exchange failed");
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
        } else if (w < 0 && errno == EAGAIN) {
            pollfd p2{fd, POLLOUT, 0};
            ::poll(&p2, 1, 1000);
        }
    }
}

int openRaw(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios t{};
    if (fd >= 0 && ::tcgetattr(fd, &t) == 0) {
        ::cfmakeraw(&t);
        ::tcsetattr(fd, TCSANOW, &t);
    }
    return fd;
}

// The physical limit on a pty: a frame out, the same frame back.
double bareSerialLoop(int n) {
    kit::Pty pty;
    const int slave = openRaw(pty.slave());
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

// The floor's agent: a thread that owns the port, writes each chunk left in
// the send area as soon as it is told, and appends what the port receives
// to the ring as soon as it arrives.
class FloorAgent {
public:
    explicit FloorAgent(const std::string& port)
        : memory_(tr::serial::kBlockSize / 4 + 1), block_(tr::serial::SharedBlock::over(
                                                         reinterpret_cast<uint8_t*>(memory_.data()))),
          port_(openRaw(port)), told_(::eventfd(0, EFD_CLOEXEC)), stop_(::eventfd(0, EFD_CLOEXEC)) {
        thread_ = std::thread([this] { run(); });
    }
    ~FloorAgent() {
        const uint64_t one = 1;
        [[maybe_unused]] ssize_t w = ::write(stop_, &one, sizeof one);
        thread_.join();
        ::close(port_);
        ::close(told_);
        ::close(stop_);
    }
    tr::serial::SharedBlock& block() { return *block_; }
    void tell(uint32_t count) {
        count_.store(count);
        const uint64_t one = 1;
        [[maybe_unused]] ssize_t w = ::write(told_, &one, sizeof one);
    }

private:
    void run() {
        uint8_t buffer[10240];
        for (;;) {
            pollfd fds[3] = {{stop_, POLLIN, 0}, {told_, POLLIN, 0}, {port_, POLLIN, 0}};
            if (::poll(fds, 3, -1) < 0)
                continue;
            if (fds[0].revents)
                return;
            if (fds[1].revents) {
                uint64_t v;
                [[maybe_unused]] ssize_t r = ::read(told_, &v, sizeof v);
                writeAll(port_, block_->sendArea(), count_.load());
                block_->sendOwner().store(0, std::memory_order_release);
            }
            if (fds[2].revents & POLLIN) {
                const ssize_t r = ::read(port_, buffer, sizeof buffer);
                if (r > 0)
                    block_->writeRing(buffer, static_cast<uint32_t>(r));
            }
        }
    }

    std::vector<uint32_t> memory_;
    std::unique_ptr<tr::serial::SharedBlock> block_;
    int port_, told_, stop_;
    std::atomic<uint32_t> count_{0};
    std::thread thread_;
};

// The floor's link: one message out in the agent's chunks, one reply back
// from the ring, with the pauses a serial link keeps.
class FloorLink {
public:
    explicit FloorLink(FloorAgent& agent) : agent_(agent) {}

    std::optional<sim::Bytes> exchange(const sim::Bytes& message) {
        send(message);
        return read(kReadTimeoutMs);
    }

private:
    void send(const sim::Bytes& message) {
        std::vector<uint8_t> frame(tr::kFrameHeaderSize + message.size());
        tr::buildSerialFrame(kAddress, message.data(), static_cast<uint16_t>(message.size()), frame.data());
        readIndex_ = agent_.block().writeIndex(); // older bytes are dropped
        tr::serial::SharedBlock& block = agent_.block();
        for (std::size_t at = 0; at < frame.size();) {
            const int chunk = tr::serialChunkLength(static_cast<int>(frame.size() - at));
            uint32_t free = 0;
            while (!block.sendOwner().compare_exchange_strong(free, kAddress, std::memory_order_acq_rel)) {
                free = 0;
                sleepMs(20);
            }
            std::memcpy(block.sendArea(), frame.data() + at, static_cast<std::size_t>(chunk));
            agent_.tell(static_cast<uint32_t>(chunk));
            at += static_cast<std::size_t>(chunk);
        }
    }

    uint32_t available() const { return tr::serial::ringDistance(readIndex_, agent_.block().writeIndex()); }

    void take(uint8_t* into, uint32_t n) {
        agent_.block().readRing(readIndex_, into, n);
        readIndex_ = (readIndex_ + n) % tr::serial::kRingSize;
    }

    std::optional<sim::Bytes> read(int timeoutMs) {
        const int rounds = timeoutMs / 100;
        int i = 0;
        for (; i < rounds; ++i) {
            if (lock_.wait(100))
                return std::nullopt;
            sleepMs(30);
            if (available() >= tr::kFrameHeaderSize)
                break;
        }
        if (i == rounds)
            return std::nullopt;
        uint8_t header[tr::kFrameHeaderSize];
        take(header, sizeof header);
        if (!tr::serialHeaderAccepted(header, kAddress))
            return std::nullopt;
        sim::Bytes payload(static_cast<std::size_t>(tr::serialPayloadLength(header)));
        for (i = 0; i < rounds; ++i) {
            if (available() >= payload.size()) {
                take(payload.data(), static_cast<uint32_t>(payload.size()));
                return payload;
            }
            if (lock_.wait(100))
                return std::nullopt;
        }
        return std::nullopt;
    }

    FloorAgent& agent_;
    tr::LockEvent lock_{false}; // held by the link during its read: never signalled here
    uint32_t readIndex_ = 0;
};

double floorSerialLoop(int n, benchmark::State& state) {
    kit::Pty pty;
    EchoTerminal terminal;
    sim::SerialLine line(terminal, pty.master());
    FloorAgent agent(pty.slave());
    FloorLink link(agent);
    return protocolLoop(n, state, [&](const sim::Bytes& m) { return link.exchange(m); });
}

// The physical limit on a file: a unit written at offset 0, the answer unit
// polled for without pauses.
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

// The floor on the USB disk: the same file access as the transport (the
// unbuffered "dummy" of a simulated disk), the read before each write, 10 ms
// after it, and a look at the file after every 30 ms.
double floorUsbLoop(int n, benchmark::State& state) {
    kit::TempDir dir("/dev/shm");
    EchoTerminal terminal;
    sim::UsbDisk disk(terminal, dir.path(), sim::DiskOptions{0, 1});
    const auto file = tr::DiskFile::open(disk.path());
    if (!file) {
        state.SkipWithError("floor: no file");
        return 1;
    }
    tr::AlignedBuffer out(tr::kDiskUnitMax), in(tr::kDiskUnitMax);
    return protocolLoop(n, state, [&](const sim::Bytes& m) -> std::optional<sim::Bytes> {
        const std::size_t frame = tr::kFrameHeaderSize + m.size();
        const std::size_t unit = tr::diskUnitSize(frame);
        std::memset(out.data(), 0, tr::kDiskUnitMax);
        tr::buildSerialFrame(kAddress, m.data(), static_cast<uint16_t>(m.size()), out.data());
        out.data()[frame] = 0xFF;
        file->readStart(in.data(), tr::kDiskUnitMax);
        if (!file->writeStart(out.data(), unit))
            return std::nullopt;
        sleepMs(10);
        sim::Bytes reply(tr::kPayloadLimitUsbDisk);
        for (int waited = 0; waited <= kReadTimeoutMs; waited += 30) {
            sleepMs(30);
            file->readStart(in.data(), tr::kDiskUnitMax);
            const int r = tr::takeDiskAnswer(in.data(), out.data(), unit, reply.data(), static_cast<int>(reply.size()));
            if (r >= 0) {
                reply.resize(static_cast<std::size_t>(r));
                return reply;
            }
        }
        return std::nullopt;
    });
}

// Measures n exchanges over an open link, closes it, and reports them
// beside the floor and the physical limit.
void measure(benchmark::State& state, void* link, int n, double floorSeconds, double physicalSeconds) {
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
    state.counters["ratio_floor"] = floorSeconds / measured;
    state.counters["physical_msgs_per_s"] = n / physicalSeconds;
}

void BM_Serial(benchmark::State& state) {
    const int n = exchanges();
    kit::AgentEnvironment env;
    kit::Pty pty;
    const std::string port = pty.linkAs(env.folder("COM7"));
    EchoTerminal terminal;
    sim::SerialLine line(terminal, pty.master());
    const double floorSeconds = floorSerialLoop(n, state);
    measure(state, CorlaneOpen("Serlane.dll", port.c_str(), kAddress, 115200, 0, 0, 0, 0), n, floorSeconds,
            bareSerialLoop(n));
}

void BM_UsbDisk(benchmark::State& state) {
    const int n = exchanges();
    kit::TempDir dir("/dev/shm");
    EchoTerminal terminal;
    sim::UsbDisk disk(terminal, dir.path(), sim::DiskOptions{0, 1}); // answers at once
    ::setenv("CABLANE_ROOTS", dir.path().c_str(), 1);
    const double floorSeconds = floorUsbLoop(n, state);
    measure(state, CorlaneOpen("Cablane.dll", "", kAddress, 0, 0, 0, 0, 0), n, floorSeconds,
            bareFileLoop(dir / "floor", n));
}

} // namespace

BENCHMARK(BM_Serial)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_UsbDisk)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

BENCHMARK_MAIN();
