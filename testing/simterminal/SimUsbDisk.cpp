/*
 * Serves a simulated terminal through an ordinary file that stands for a USB disk. The constructor
 * opens the file and a wake pipe, takes the present contents as already seen and starts one
 * thread. That thread polls the start of the file, hands each changed unit that decodes to the
 * terminal and writes the answers over it at offset 0. The mutex guards the fault rules and their
 * counters, while lastSeen_ belongs to the thread once it runs. The destructor must wake and join
 * the thread before it closes the descriptors.
 */
#include "SimUsbDisk.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace velora::simterminal {

UsbDisk::UsbDisk(Terminal& terminal, const std::string& folder, DiskOptions options)
    : terminal_(terminal), path_(folder + "/dummy"), options_(options) {
    fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0)
        throw std::runtime_error("cannot open " + path_ + ": " + std::strerror(errno));
    if (::pipe2(wake_, O_CLOEXEC) != 0) {
        ::close(fd_);
        throw std::runtime_error("pipe");
    }
    // Taken before the thread starts, so a unit left in the file earlier is not served as a new
    // request.
    lastSeen_ = readStart();
    thread_ = std::thread([this] { run(); });
}

UsbDisk::~UsbDisk() {
    const char stop = 's';
    // Nothing reads this byte, so the pipe stays readable and later calls of pause() return false
    // at once too.
    [[maybe_unused]] ssize_t w = ::write(wake_[1], &stop, 1);
    thread_.join();
    ::close(wake_[0]);
    ::close(wake_[1]);
    ::close(fd_);
}

void UsbDisk::addFault(DiskFaultRule rule) {
    std::lock_guard g(mutex_);
    faults_.push_back(rule);
    faultCounts_.push_back(0);
}

void UsbDisk::clearFaults() {
    std::lock_guard g(mutex_);
    faults_.clear();
    faultCounts_.clear();
}

Bytes UsbDisk::readStart() {
    Bytes unit(kUsbUnitMax, 0);
    const ssize_t n = ::pread(fd_, unit.data(), unit.size(), 0);
    if (n < 0)
        unit.assign(kUsbUnitMax, 0);
    return unit;
}

// True when the time ran out undisturbed; false tells run() to end. A negative time would make
// poll wait without limit, hence the clamp to 0.
bool UsbDisk::pause(int ms) {
    pollfd w{wake_[0], POLLIN, 0};
    return ::poll(&w, 1, ms > 0 ? ms : 0) == 0;
}

void UsbDisk::run() {
    while (pause(options_.pollMs)) {
        const Bytes unit = readStart();
        if (unit == lastSeen_)
            continue;
        lastSeen_ = unit;
        const auto request = decodeUsbUnit(unit.data());
        if (!request)
            continue;
        ++requestsTaken_;
        const auto [address, message] = *request;
        const Terminal::Outcome outcome = terminal_.handleMessage(Carrier::UsbDisk, message.data(), message.size());
        bool first = true;
        for (const Terminal::Send& send : outcome.sends) {
            if (!pause(send.sleepBeforeMs + (first ? options_.answerDelayMs : 0)))
                return;
            first = false;
            Bytes answer = usbUnit(address, send.bytes());
            if (answer.empty())
                continue;
            {
                std::lock_guard g(mutex_);
                for (std::size_t i = 0; i < faults_.size(); ++i) {
                    const DiskFaultRule& f = faults_[i];
                    const int c = ++faultCounts_[i];
                    // nth goes before every. With every = 3 the rule hits answers 3, 6 and 9,
                    // counted since it was added.
                    if (!(f.nth ? c == f.nth : f.every ? c % f.every == 0 : true))
                        continue;
                    switch (f.kind) {
                    case DiskFault::NoEndByte:
                        answer[kHeaderSize + send.bytes().size()] = 0;
                        break;
                    case DiskFault::ZeroFirstWord:
                        answer[kHeaderSize] = answer[kHeaderSize + 1] = 0;
                        break;
                    case DiskFault::Length1528:
                        answer[4] = static_cast<uint8_t>(1528 & 0xFF);
                        answer[5] = static_cast<uint8_t>(1528 >> 8);
                        break;
                    }
                }
            }
            // What the file now holds, computed rather than read back: the
            // computer may write its next request at any moment.
            if (::pwrite(fd_, answer.data(), answer.size(), 0) == static_cast<ssize_t>(answer.size()))
                std::copy(answer.begin(), answer.end(), lastSeen_.begin());
        }
    }
}

} // namespace velora::simterminal
