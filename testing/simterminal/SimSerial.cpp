/*
 * Runs one background thread per line that polls the descriptor, collects bytes in a buffer, cuts
 * frames out of them and writes the terminal's replies back, altered by whichever fault rules are
 * due. The constructor starts the thread and the destructor stops it with a byte in a wake pipe.
 * Each wait in the thread also watches that pipe, so shutdown cuts short a sleep or a blocked
 * write. The mutex guards just the fault rules and their counters, which callers may change while
 * the thread answers.
 */
#include "SimSerial.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace velora::simterminal {

namespace {

constexpr int kDefaultSplitPauseMs = 60;
constexpr std::size_t kDefaultOversize = 2000;
const char kConnectReply[] = "\r\nCONNECT 115200\r\n";

void makeNonBlocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }

} // namespace

// The thread uses the terminal by reference, so the terminal must outlive the line. Without the
// modem option the line counts as connected from the start.
SerialLine::SerialLine(Terminal& terminal, int fd, LineOptions options)
    : terminal_(terminal), fd_(fd), options_(std::move(options)), connected_(!options_.modem) {
    if (::pipe2(wake_, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe");
    makeNonBlocking(fd_);
    // Started last, since run() uses the wake pipe and the non-blocking descriptor at once.
    thread_ = std::thread([this] { run(); });
}

std::unique_ptr<SerialLine> SerialLine::open(Terminal& terminal, const std::string& path, LineOptions options) {
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        throw std::runtime_error("cannot open " + path + ": " + std::strerror(errno));
    termios t{};
    if (::tcgetattr(fd, &t) == 0) {
        ::cfmakeraw(&t);
        // CLOCAL ignores the modem control lines, so a cable without carrier detect still works;
        // the speed stays as it was.
        t.c_cflag |= CLOCAL | CREAD;
        ::tcsetattr(fd, TCSANOW, &t);
    }
    auto line = std::make_unique<SerialLine>(terminal, fd, std::move(options));
    line->ownsFd_ = true;
    return line;
}

SerialLine::~SerialLine() {
    const char stop = 's';
    // The byte is never read back, so the pipe stays readable and every later poll in the thread
    // ends at once too.
    [[maybe_unused]] ssize_t w = ::write(wake_[1], &stop, 1);
    thread_.join();
    ::close(wake_[0]);
    ::close(wake_[1]);
    if (ownsFd_)
        ::close(fd_);
}

void SerialLine::addFault(LineFaultRule rule) {
    std::lock_guard g(mutex_);
    faults_.push_back(rule);
    faultCounts_.push_back(0);
}

void SerialLine::clearFaults() {
    std::lock_guard g(mutex_);
    faults_.clear();
    faultCounts_.clear();
}

void SerialLine::run() {
    uint8_t buf[4096];
    for (;;) {
        pollfd fds[2] = {{wake_[0], POLLIN, 0}, {fd_, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0 && errno != EINTR)
            return;
        if (fds[0].revents)
            return;
        if (!(fds[1].revents & (POLLIN | POLLHUP | POLLERR)))
            continue;
        const ssize_t n = ::read(fd_, buf, sizeof buf);
        if (n > 0) {
            take(buf, static_cast<std::size_t>(n));
        } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
            // No one on the other end (a pty whose slave is closed): wait.
            pollfd w{wake_[0], POLLIN, 0};
            // After a hang-up poll reports the descriptor ready at once, so this 20 ms wait keeps
            // the loop from spinning.
            if (::poll(&w, 1, 20) > 0)
                return;
        }
    }
}

void SerialLine::take(const uint8_t* bytes, std::size_t n) {
    pending_.insert(pending_.end(), bytes, bytes + n);
    if (!connected_) {
        const auto cr = std::find(pending_.begin(), pending_.end(), '\r');
        if (cr == pending_.end())
            return;
        pending_.erase(pending_.begin(), cr + 1);
        ++modemCommands_;
        connected_ = true;
        writeAll(reinterpret_cast<const uint8_t*>(kConnectReply), sizeof kConnectReply - 1);
    }
    for (;;) {
        const SerialScan s = scanSerial(pending_.data(), pending_.size());
        if (s.kind == SerialScan::NeedMore)
            return;
        if (s.kind == SerialScan::Frame) {
            // Echoed before the erase below, which drops these bytes; frames for other addresses
            // are echoed and counted too.
            if (options_.echo)
                writeAll(pending_.data(), s.consumed);
            ++framesHeard_;
        }
        pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(s.consumed));
        if (s.kind != SerialScan::Frame ||
            std::find(options_.addresses.begin(), options_.addresses.end(), s.address) == options_.addresses.end())
            continue; // junk, or another terminal's frame
        answer(s.address, terminal_.handleMessage(Carrier::Serial, s.message.data(), s.message.size()));
    }
}

void SerialLine::answer(uint8_t address, const Terminal::Outcome& outcome) {
    for (const Terminal::Send& send : outcome.sends) {
        if (!pause(send.sleepBeforeMs))
            return;
        // Copied out so that the lock is not held during the writes and pauses below.
        std::vector<LineFaultRule> apply;
        {
            std::lock_guard g(mutex_);
            for (std::size_t i = 0; i < faults_.size(); ++i) {
                const LineFaultRule& f = faults_[i];
                // Counts replies since the rule was added, silenced ones included. nth wins over
                // every: with nth 0 and every 3, replies 3, 6 and 9 are hit.
                const int c = ++faultCounts_[i];
                if (f.nth ? c == f.nth : f.every ? c % f.every == 0 : true)
                    apply.push_back(f);
            }
        }
        Bytes frame = serialFrame(address, send.bytes());
        bool silent = false;
        int splitPause = 0;
        for (const LineFaultRule& f : apply) {
            switch (f.kind) {
            case LineFault::OtherAddress:
                frame[0] = frame[1] = static_cast<uint8_t>(address + 1);
                break;
            case LineFault::WrongMarkers:
                frame[2] = 0x82;
                frame[3] = 0x7D;
                break;
            case LineFault::OversizeLength: {
                const std::size_t announced = f.value > 0 ? static_cast<std::size_t>(f.value) : kDefaultOversize;
                // Low byte first: the default 2000 is 0x07D0, sent as D0 07. The rest of the frame
                // keeps its real size.
                frame[4] = static_cast<uint8_t>(announced);
                frame[5] = static_cast<uint8_t>(announced >> 8);
                break;
            }
            case LineFault::Split:
                splitPause = f.value > 0 ? f.value : kDefaultSplitPauseMs;
                break;
            case LineFault::Silence:
                silent = true;
                break;
            }
        }
        if (silent)
            continue;
        if (!splitPause) {
            writeAll(frame.data(), frame.size());
            continue;
        }
        // A 20-byte frame goes as bytes 0-2, 3-9 and 10-19, so the first break falls inside the
        // header. The max keeps the cuts in order for frames under 6 bytes, whose middle piece is
        // empty.
        const std::size_t cuts[] = {0, 3, std::max<std::size_t>(3, frame.size() / 2), frame.size()};
        for (int i = 0; i < 3; ++i) {
            if (i && !pause(splitPause))
                return;
            writeAll(frame.data() + cuts[i], cuts[i + 1] - cuts[i]);
        }
    }
}

// Sleeps, or false when the line is being shut down.
bool SerialLine::pause(int ms) {
    if (ms <= 0)
        return true;
    pollfd w{wake_[0], POLLIN, 0};
    return ::poll(&w, 1, ms) == 0;
}

bool SerialLine::writeAll(const uint8_t* p, std::size_t n) {
    while (n) {
        const ssize_t w = ::write(fd_, p, n);
        if (w > 0) {
            p += w;
            n -= static_cast<std::size_t>(w);
            continue;
        }
        if (w < 0 && errno != EAGAIN && errno != EINTR)
            return false;
        // A full output buffer gets up to a second per wait to drain before the rest is given up.
        pollfd fds[2] = {{wake_[0], POLLIN, 0}, {fd_, POLLOUT, 0}};
        if (::poll(fds, 2, 1000) <= 0 || fds[0].revents)
            return false;
    }
    return true;
}

} // namespace velora::simterminal
