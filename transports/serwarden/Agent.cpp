/*
 * Waits on a message queue and a serial port in one loop and carries bytes both ways between the
 * port and a shared block. handle() serves the clients' requests and answers by message;
 * pollPort() then moves waiting input into the ring and tells the registered clients where it
 * starts. The port is opened first, then the block, then the queue, and they are let go in the
 * same order. A failed write ends the loop and marks the device for a reset.
 */
#include "Agent.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include <poll.h>
#include <unistd.h>

#include "ClientTable.h"
#include "DeviceReset.h"
#include "SerialPort.h"
#include "common/Shim.h"
#include "serial/AgentIpc.h"
#include "serial/SharedBlock.h"

namespace velora::transport::serwarden {

namespace {

using namespace velora::transport::serial;

constexpr int kReadPiece = 10240;
// With the 10 ms pause after each failed try, a post gives up after about one second, and the loop
// stands still meanwhile.
constexpr int kPostAttempts = 100;

// The socket the SIGTERM handler removes before the process ends.
char g_socketPath[128];

// _exit() runs no destructors, so the socket file is removed here by hand. Both calls are allowed
// inside a signal handler.
extern "C" void onTerminate(int) {
    if (g_socketPath[0])
        ::unlink(g_socketPath);
    ::_exit(kExitTerminated);
}

// Gives 0 unless the whole text is a positive number: "9600" gives 9600, "9600x" and "-5" give 0,
// which SerialPort::open() refuses.
int parseBaud(const char* text) {
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    return end != text && *end == '\0' && v > 0 && v <= 0x7FFFFFFF ? static_cast<int>(v) : 0;
}

class Agent {
public:
    // portNumber_ is computed from port_, so port_ must stay declared before it. The lambda keeps
    // this, so an Agent must not be moved, and it uses queue_, so the table may call it only after
    // run() has opened the queue.
    Agent(std::string port, int baud)
        : port_(std::move(port)), baud_(baud), portNumber_(portNumberFromName(port_.c_str())),
          clients_([this](uint32_t thread) { return isThreadAlive(thread); }) {}

    int run();

private:
    void handle(const Datagram& d, bool& leave);
    bool pollPort();
    int postToClient(uint32_t thread, uint32_t message, uint32_t wParam, uint32_t lParam);
    void broadcastReceived(uint32_t position, uint32_t count);
    bool isThreadAlive(uint32_t thread);
    void resetDevice();

    std::string port_;
    int baud_;
    int portNumber_;
    std::string rundir_;
    SerialPort serial_;
    std::unique_ptr<SharedBlock> block_;
    std::unique_ptr<ThreadQueue> queue_;
    ClientTable clients_;
    bool resetMarked_ = false;
};

int Agent::run() {
    std::printf("comport=%s, BaudRate=%d", port_.c_str(), baud_);
    std::string error;
    if (!serial_.open(port_, baud_, error)) {
        if (!error.empty())
            std::printf("Handle Exception, Message:%s\n", error.c_str());
        return kExitPortFailed;
    }
    std::printf("hCom->Open success\n");

    const auto rundir = runtimeDirectory();
    if (!rundir || portNumber_ < 0)
        return kBlockCreateFailed;
    rundir_ = *rundir;
    int failure = 0;
    block_ = SharedBlock::create(rundir_, portNumber_, failure);
    if (!block_)
        return failure;

    std::printf("Open ComPort=%s,BaudRate=%d ... ...\r\n", port_.c_str(), baud_);
    queue_ = ThreadQueue::open(rundir_, static_cast<uint32_t>(::getpid()));
    if (!queue_)
        return kBlockCreateFailed;
    // A path that does not fit with its terminating zero is not stored, and the handler then
    // removes nothing.
    if (queue_->path().size() < sizeof g_socketPath)
        std::memcpy(g_socketPath, queue_->path().c_str(), queue_->path().size() + 1);

    // The port is read after every message, and also as soon as bytes wait
    // in it: a reply then stands in the ring when its link next looks,
    // instead of a round later, after that look's own poll request.
    bool watchPort = true;
    bool leave = false;
    while (!leave) {
        // poll() ignores a negative descriptor, so -1 takes the port out of the wait while
        // messages still arrive.
        pollfd fds[2] = {{queue_->fd(), POLLIN, 0}, {watchPort ? serial_.fd() : -1, POLLIN, 0}};
        bool pollNow = false;
        if (::poll(fds, 2, -1) < 0) {
            if (errno != EINTR) {
                std::printf("Error of GetMessage\r\n");
                sleepMs(10);
                pollNow = true;
            }
        } else {
            if (fds[0].revents) {
                Datagram d;
                const int r = queue_->receive(d, 0);
                if (r < 0) {
                    std::printf("Error of GetMessage\r\n");
                    sleepMs(10);
                }
                if (r > 0)
                    handle(d, leave);
                pollNow = true;
            }
            // A port that hung up is no longer watched: its next write fails
            // and ends the agent with the device reset.
            if (fds[1].revents & (POLLHUP | POLLERR | POLLNVAL))
                watchPort = false;
            else if (fds[1].revents & POLLIN)
                pollNow = true;
        }
        if (!leave && pollNow && !pollPort())
            leave = true;
    }

    std::printf("Exit!");
    serial_.close();
    // The reset waits for the close above, so the agent no longer holds the port when its device
    // is switched off.
    if (resetMarked_)
        resetDevice();
    // The block's lock goes before the socket, so a link that no longer finds
    // this agent can start the next one at once.
    block_.reset();
    g_socketPath[0] = '\0';
    queue_.reset();
    return 0;
}

// In client requests wParam is the thread to answer; lParam carries the address in its low byte
// or, for a send, the byte count.
void Agent::handle(const Datagram& d, bool& leave) {
    const uint32_t w = d.wParam, l = d.lParam;
    const auto address = static_cast<uint8_t>(l & 0xFF);
    switch (d.message) {
    case kQuit:
        leave = true;
        break;
    case kAgentQuery: {
        std::printf("QUERY: CLIENT=%X,%X\n", w, l);
        // The look-up also drops ended clients of this address. A live holder adds 0x10000 to the
        // answer, so port 3 comes back as 0x10003.
        const bool held = clients_.findLiveByAddress(address).has_value();
        postToClient(w, kAgentQuery, static_cast<uint32_t>(portNumber_) + (held ? 0x10000u : 0u),
                     static_cast<uint32_t>(baud_));
        break;
    }
    case kAgentRegister: {
        std::printf("Register: CLIENT=%X,%X\n", w, l);
        const bool accepted = clients_.add(w, address);
        // A refusal answers with zeros. The baud rate tells the two apart, since the port never
        // opens with a rate of 0.
        postToClient(w, kAgentRegister, accepted ? static_cast<uint32_t>(portNumber_) : 0,
                     accepted ? static_cast<uint32_t>(baud_) : 0);
        break;
    }
    case kAgentUnregister:
        std::printf("UnRegister: CLIENT=%X,%X\n", w, l);
        clients_.remove(w);
        postToClient(w, kAgentUnregister, static_cast<uint32_t>(portNumber_), static_cast<uint32_t>(baud_));
        if (clients_.empty()) {
            std::printf("NO CLIENT!\n");
            leave = true;
        }
        break;
    case kAgentSend:
        std::printf("Send: CLIENT=%X,%X\n", w, l);
        // A count beyond the send area is never written.
        if (clients_.hasThread(w) && l <= kSendAreaSize) {
            if (serial_.write(block_->sendArea(), static_cast<int>(l)) < 0) {
                clients_.remove(w);
                postToClient(w, kAgentSend, l, l);
                resetMarked_ = true;
                leave = true;
                return; // the send owner stays as it is
            }
            postToClient(w, kAgentSend, l, l);
        }
        // Cleared only after the write has finished with the send area; the release order keeps
        // those reads before the store. A request refused above also gets here, without an answer.
        block_->sendOwner().store(0, std::memory_order_release);
        break;
    case kAgentReceiveData:
    case kAgentReserved:
        break;
    case kAgentQuit:
        std::printf("Quit: CLIENT=%X,%X\n", w, l);
        leave = true;
        break;
    case kAliveProbe:
        std::printf("_\n");
        break;
    default:
        std::printf("Message=%d, wParam=%d, lParam=%d\n", static_cast<int>(d.message), static_cast<int>(w),
                    static_cast<int>(l));
        break;
    }
}

// Moves what the port received into the ring; false when the port failed.
bool Agent::pollPort() {
    // Counted once, so read() asks only for bytes that already wait. Later arrivals are left for
    // the next turn.
    const int count = serial_.inputQueueCount();
    if (count < 0)
        return false;
    if (count == 0)
        return true;
    // Taken before the ring is written, because clients are told where the new bytes begin.
    const uint32_t start = block_->writeIndex();
    unsigned char buffer[kReadPiece];
    int total = 0;
    while (total < count) {
        // A count of 25000 is moved as 10240, 10240 and 4520 bytes.
        const int piece = std::min(kReadPiece, count - total);
        if (!serial_.read(buffer, piece))
            return false;
        block_->writeRing(buffer, static_cast<uint32_t>(piece));
        total += piece;
    }
    std::printf("Read: %d Bytes(at %d)\n", total, static_cast<int>(block_->writeIndex()));
    broadcastReceived(start, static_cast<uint32_t>(total));
    return true;
}

// Returns 1 once posted, 0 when the thread is gone or the tries run out. A gone thread is not
// removed from the table here.
int Agent::postToClient(uint32_t thread, uint32_t message, uint32_t wParam, uint32_t lParam) {
    const Datagram d{message, wParam, lParam};
    for (int attempt = 0; attempt < kPostAttempts; ++attempt) {
        const int r = postOnce(rundir_, thread, d, queue_->fd());
        if (r == 0)
            return 1;
        if (r == kThreadGone)
            return 0;
        std::printf("PostThreadMessage Error=%d", r);
        sleepMs(10);
    }
    return 0;
}

void Agent::broadcastReceived(uint32_t position, uint32_t count) {
    // A copy: a client may not change the table, but keep the walk simple.
    const std::vector<Client> clients = clients_.entries();
    for (const Client& c : clients)
        postToClient(c.thread, kAgentReceiveData, position, count);
}

bool Agent::isThreadAlive(uint32_t thread) {
    // A single try without a pause: EAGAIN still counts as alive, while other errors count as
    // ended and free the address for another thread.
    const int r = postOnce(rundir_, thread, Datagram{kAliveProbe, 0, 0}, queue_->fd());
    return r == 0 || r == EAGAIN;
}

void Agent::resetDevice() {
    const char* setting = std::getenv("SERWARDEN_RESET_DEVICE");
    if (!setting || !*setting)
        return;
    const auto id = parseHardwareId(setting);
    if (!id) {
        std::printf("Reset: invalid device id %s\n", setting);
        return;
    }
    const char* sys = std::getenv("SERWARDEN_SYSFS");
    const auto device = findUsbDevice(sys && *sys ? sys : "/sys", *id);
    if (!device) {
        std::printf("Reset: no device %s\n", setting);
        return;
    }
    std::string error;
    // A failure here is only printed, and the enabling below is tried in either case.
    if (!setDeviceEnabled(*device, false, error))
        std::printf("Reset: %s\n", error.c_str());
    sleepMs(10);
    if (!setDeviceEnabled(*device, true, error))
        std::printf("Reset: %s\n", error.c_str());
}

} // namespace

int runAgent(int argc, char** argv) {
    // _exit() in the SIGTERM handler flushes no stdio buffers, so buffered output would be lost.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    struct sigaction sa {};
    sa.sa_handler = onTerminate;
    sigemptyset(&sa.sa_mask);
    ::sigaction(SIGTERM, &sa, nullptr);
    const std::string port = argc > 1 ? argv[1] : "COM1";
    const int baud = argc > 2 ? parseBaud(argv[2]) : 115200;
    if (port.size() > kMaxPortName)
        return kExitPortFailed;
    Agent agent(port, baud);
    return agent.run();
}

} // namespace velora::transport::serwarden
