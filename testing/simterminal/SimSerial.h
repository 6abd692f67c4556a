#pragma once
// The simulated terminal on a serial line: frames in, whole messages to
// Terminal::handleMessage, each reply framed with the request's machine
// address. One line may carry several machine addresses, each answered by
// the same terminal state. Faults of the line itself (the protocol's own
// faults stay with the Terminal) are injected per reply.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "SimTerminal.h"

namespace velora::simterminal {

enum class LineFault {
    OtherAddress,   // the reply carries the next machine address
    WrongMarkers,   // the reply's markers are 0x82 0x7D
    OversizeLength, // the reply's header announces `value` bytes (default 2000), the message follows
    Split,          // the reply goes in three pieces, `value` ms apart (default 60)
    Silence,        // no reply (the request is still carried out)
};

// Applies to the nth reply (1-based), every nth, or (neither) every reply.
struct LineFaultRule {
    LineFault kind;
    int nth = 0;
    int every = 0;
    int value = 0;
};

struct LineOptions {
    std::vector<uint8_t> addresses = {1}; // machine addresses answered
    bool echo = false;  // every frame heard comes back at once (an RS-485 adapter)
    bool modem = false; // first a command line ending in CR, answered "CONNECT 115200"
};

class SerialLine {
public:
    // Serves on an open descriptor (in tests a pty master); not closed here.
    SerialLine(Terminal& terminal, int fd, LineOptions options = {});
    // Opens a tty (raw, 8N1) and serves on it; throws std::runtime_error.
    static std::unique_ptr<SerialLine> open(Terminal& terminal, const std::string& path, LineOptions options = {});
    ~SerialLine();
    SerialLine(const SerialLine&) = delete;
    SerialLine& operator=(const SerialLine&) = delete;

    void addFault(LineFaultRule rule);
    void clearFaults();
    int framesHeard() const { return framesHeard_.load(); }
    int modemCommands() const { return modemCommands_.load(); }

private:
    void run();
    void take(const uint8_t* bytes, std::size_t n);
    void answer(uint8_t address, const Terminal::Outcome& outcome);
    bool writeAll(const uint8_t* p, std::size_t n);
    bool pause(int ms);

    Terminal& terminal_;
    int fd_;
    bool ownsFd_ = false;
    LineOptions options_;
    int wake_[2] = {-1, -1};
    Bytes pending_;
    bool connected_;
    std::mutex mutex_;
    std::vector<LineFaultRule> faults_;
    std::vector<int> faultCounts_;
    std::atomic<int> framesHeard_{0};
    std::atomic<int> modemCommands_{0};
    std::thread thread_;
};

} // namespace velora::simterminal
