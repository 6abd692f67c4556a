#pragma once
// The simulated terminal as a USB disk: it watches the first 1,536 bytes of
// "<folder>/dummy", takes each new request unit written there, and after a
// delay writes its answer unit at offset 0. The delay (100 ms by default)
// lets the computer read its own request back first, as it does from a real
// disk. Faults spoil the answer units.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "SimTerminal.h"

namespace velora::simterminal {

enum class DiskFault {
    NoEndByte,     // the byte after the message is 0, not 0xFF
    ZeroFirstWord, // the message's first word is 0
    Length1528,    // the header announces 1,528 bytes
};

// Applies to the nth answer (1-based), every nth, or (neither) every answer.
struct DiskFaultRule {
    DiskFault kind;
    int nth = 0;
    int every = 0;
};

struct DiskOptions {
    int answerDelayMs = 100;
    int pollMs = 5;
};

class UsbDisk {
public:
    // Serves through "<folder>/dummy", creating an empty one when missing;
    // throws std::runtime_error when the file cannot be opened.
    UsbDisk(Terminal& terminal, const std::string& folder, DiskOptions options = {});
    ~UsbDisk();
    UsbDisk(const UsbDisk&) = delete;
    UsbDisk& operator=(const UsbDisk&) = delete;

    void addFault(DiskFaultRule rule);
    void clearFaults();
    const std::string& path() const { return path_; }
    int requestsTaken() const { return requestsTaken_.load(); }

private:
    void run();
    Bytes readStart();
    bool pause(int ms);

    Terminal& terminal_;
    std::string path_;
    DiskOptions options_;
    int fd_ = -1;
    int wake_[2] = {-1, -1};
    Bytes lastSeen_;
    std::mutex mutex_;
    std::vector<DiskFaultRule> faults_;
    std::vector<int> faultCounts_;
    std::atomic<int> requestsTaken_{0};
    std::thread thread_;
};

} // namespace velora::simterminal
