// Serlane: protocol messages over a serial line shared through the agent of
// its port. A link never opens the port: it finds or starts the port's
// Serwarden, registers a listener thread with it, leaves outgoing frames in
// the shared block's send area chunk by chunk, and reads every byte the port
// receives from the block's ring, keeping the frames of its own address.

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include <unistd.h>

#include "common/Backend.h"
#include "common/Frames.h"
#include "common/LockEvent.h"
#include "common/ReadLoop.h"
#include "common/ReaderFlags.h"
#include "common/Shim.h"
#include "serial/AgentIpc.h"
#include "serial/SharedBlock.h"
#include "serlane/AgentFinder.h"
#include "serlane/RingReader.h"
#include "serlane/SendArea.h"
#include "serlane/SerialFrames.h"

namespace velora::transport {
namespace {

using namespace serial;
using serlane::AgentRequest;

ReaderFlags g_flags;
// Idle rounds of all links of the library (see readRound).
std::atomic<int> g_pollCounter{0};
// Orders the send-area copies of this process's links one after another.
std::mutex g_sendAreaMutex;

constexpr int kSendLockMs = 3000;
constexpr int kReadLockMs = 1000;
constexpr int kModemLockMs = 1000;
constexpr int kListenerReadyMs = 4000;
constexpr int kListenerStopOnCloseMs = 1000;
constexpr int kListenerStopOnRestartMs = 2000;
constexpr int kRegisterAnswerMs = 2000;
constexpr int kRoundMs = 100;
constexpr int kRoundSleepMs = 30;
constexpr int kIdleRounds = 15;
constexpr int kChunkWaitMs = 2000;
// A frame's line is held at most through one stalled send area (5 s) and one
// agent replacement (a 2 s query, a 10 s termination, a 20 s start); a
// sender that waits longer goes on without it.
constexpr int kLineWaitMs = 40000;
constexpr int kListenerPollMs = 200;

// A link's listener thread: registers with the agent, signals the link's
// lock once accepted, drops what it is sent until told to quit, then
// unregisters. It shares only this record with the link, so a listener
// that outlives its link touches nothing freed.
struct Listener {
    std::string rundir;
    uint32_t agent = 0;
    uint16_t address = 0;
    std::shared_ptr<LockEvent> lock;

    std::thread thread;
    std::atomic<uint32_t> tid{0};
    std::atomic<bool> stop{false};
    std::mutex mutex;
    std::condition_variable changed;
    bool ready = false, failed = false, done = false;

    void report(bool& flag) {
        {
            std::lock_guard g(mutex);
            flag = true;
        }
        changed.notify_all();
    }
};

void listenerMain(std::shared_ptr<Listener> self) {
    auto queue = ThreadQueue::open(self->rundir, currentThreadId());
    if (!queue) {
        self->report(self->failed);
        self->report(self->done);
        return;
    }
    self->tid.store(queue->thread());
    bool registered = false;
    if (post(self->rundir, self->agent, Datagram{kAgentRegister, queue->thread(), self->address}) == 0) {
        const int64_t deadline = nowMs() + kRegisterAnswerMs;
        while (nowMs() < deadline && !self->stop.load()) {
            if (const auto answer = queue->waitFor(kAgentRegister, 100)) {
                registered = answer->wParam != 0; // (0, 0): refused
                break;
            }
            if (!threadQueueBound(self->rundir, self->agent))
                break; // the agent ended meanwhile
        }
    }
    if (registered) {
        self->lock->set(); // the link is ready and its lock free
        self->report(self->ready);
        while (!self->stop.load()) {
            Datagram d;
            const int r = queue->receive(d, kListenerPollMs);
            if (r < 0 || (r > 0 && d.message == kQuit))
                break;
        }
    } else {
        self->report(self->failed);
    }
    // Also when refused or unanswered: an agent left without clients ends.
    post(self->rundir, self->agent, Datagram{kAgentUnregister, queue->thread(), self->address});
    queue.reset();
    self->report(self->done);
}

struct SerialLink {
    uint16_t address = 0;
    int baud = 0;
    std::string port;
    int portNumber = 0;
    std::string rundir;
    std::shared_ptr<LockEvent> lock = std::make_shared<LockEvent>(false);
    std::unique_ptr<SharedBlock> block;
    int lineFd = -1; // the port's line lock (serlane::LineLock)
    // The link's own senders take turns before the line lock: an flock on
    // the link's one descriptor would let two of its threads in at once, and
    // the first to finish would free the line under the other.
    std::timed_mutex sendTurn;
    std::atomic<uint32_t> agent{0};
    std::atomic<uint32_t> listenerTid{0};
    std::atomic<uint32_t> readIndex{0};
    std::atomic<bool> closing{false};

    std::mutex restartMutex; // the listener and agent change under it
    std::shared_ptr<Listener> listener;

    // Calls under way; close waits for them.
    std::atomic<int> users{0};
    std::mutex usersMutex;
    std::condition_variable usersIdle;

    AgentRequest request() const { return AgentRequest{rundir, port, portNumber, address, baud}; }
    ~SerialLink() {
        if (lineFd >= 0)
            ::close(lineFd);
    }
};

struct InUse {
    SerialLink& link;
    explicit InUse(SerialLink& l) : link(l) { link.users.fetch_add(1); }
    ~InUse() {
        if (link.users.fetch_sub(1) == 1) {
            std::lock_guard g(link.usersMutex);
            link.usersIdle.notify_all();
        }
    }
};

// Starts a listener for `agent` and waits until it is registered. Called
// with restartMutex held, or before the link is handed out.
bool startListener(SerialLink& link, uint32_t agent) {
    auto l = std::make_shared<Listener>();
    l->rundir = link.rundir;
    l->agent = agent;
    l->address = link.address;
    l->lock = link.lock;
    l->thread = std::thread(listenerMain, l);
    link.listener = l;
    std::unique_lock g(l->mutex);
    l->changed.wait_for(g, std::chrono::milliseconds(kListenerReadyMs), [&] { return l->ready || l->failed; });
    if (!l->ready)
        return false;
    link.listenerTid.store(l->tid.load());
    return true;
}

void stopListener(SerialLink& link, int waitMs) {
    std::shared_ptr<Listener> l = std::move(link.listener);
    if (!l)
        return;
    l->stop.store(true);
    if (const uint32_t tid = l->tid.load())
        post(link.rundir, tid, Datagram{kQuit, 0, 0});
    bool done;
    {
        std::unique_lock g(l->mutex);
        done = l->changed.wait_for(g, std::chrono::milliseconds(waitMs), [&] { return l->done; });
    }
    if (done)
        l->thread.join();
    else
        l->thread.detach(); // it ends on its own; it holds its record
}

void skipToWriteIndex(SerialLink& link) { RingReader(*link.block, link.readIndex).skipAll(); }

// Finds or starts the agent again after `lost` went away. 0 when none.
uint32_t restartAgentLink(SerialLink& link, uint32_t lost) {
    std::lock_guard g(link.restartMutex);
    if (link.agent.load() != lost)
        return link.agent.load(); // another call of this link did it
    stopListener(link, kListenerStopOnRestartMs);
    uint32_t agent = serlane::findOrStartAgent(link.request());
    if (agent) {
        link.lock->reset();
        if (!startListener(link, agent)) {
            stopListener(link, kListenerStopOnRestartMs);
            agent = 0;
        }
    }
    link.agent.store(agent);
    if (!agent)
        link.lock->set(); // keep the link usable for the next attempt
    trace("serlane: agent restarted: %u\n", agent);
    return agent;
}

// Asks the agent to poll the port; the bytes this link has not yet read,
// or -1 when the agent is lost and cannot be replaced.
int availableBytes(SerialLink& link) {
    const uint32_t agent = link.agent.load();
    const int r = agent ? post(link.rundir, agent, Datagram{kAgentReceiveData, link.listenerTid.load(), 0})
                        : kThreadGone;
    if (r == kThreadGone) {
        if (!restartAgentLink(link, agent))
            return -1;
        skipToWriteIndex(link);
        return 0;
    }
    return static_cast<int>(RingReader(*link.block, link.readIndex).available());
}

// Hands a whole frame (or raw modem bytes) to the agent chunk by chunk,
// holding the port's line meanwhile; the bytes handed over.
int sendChunked(SerialLink& link, const uint8_t* bytes, int n) {
    std::unique_lock turn(link.sendTurn, std::defer_lock);
    const bool ours = turn.try_lock_for(std::chrono::milliseconds(kLineWaitMs));
    // Without its turn in that time the frame goes chunk by chunk, as without
    // the line.
    const serlane::LineLock line(ours ? link.lineFd : -1, kLineWaitMs, &link.closing);
    const serlane::AgentHooks hooks{
        .agent = [&] { return link.closing.load() ? 0u : link.agent.load(); },
        .postSend =
            [&](uint32_t agent, uint32_t count) {
                return post(link.rundir, agent, Datagram{kAgentSend, link.listenerTid.load(), count});
            },
        .restart = [&](uint32_t lost) { return restartAgentLink(link, lost); },
    };
    int handed = 0;
    while (n > 0) {
        const int chunk = serialChunkLength(n);
        if (serlane::handOverChunk(*link.block, g_sendAreaMutex, link.address, bytes, static_cast<uint32_t>(chunk),
                                   hooks) == serlane::HandOver::Failed)
            break;
        link.lock->wait(kChunkWaitMs); // free unless a read holds it
        bytes += chunk;
        n -= chunk;
        handed += chunk;
    }
    return handed;
}

void* serOpen(const char* port, int a, int baud, int* /*extra*/) {
    if (!port || !*port || std::strlen(port) > kMaxPortName)
        return nullptr;
    const int portNumber = portNumberFromName(port);
    const auto rundir = runtimeDirectory();
    if (portNumber < 0 || !rundir)
        return nullptr;
    AgentRequest request{*rundir, port, portNumber, static_cast<uint16_t>(a), baud};
    // A second round when the agent found ended before the listener
    // registered (its last client had just left).
    for (int attempt = 0; attempt < 2; ++attempt) {
        const uint32_t agent = serlane::findOrStartAgent(request);
        if (!agent)
            return nullptr;
        auto block = SharedBlock::open(*rundir, portNumber);
        const int lineFd = block ? serlane::LineLock::openFor(*rundir, portNumber) : -1;
        if (lineFd < 0) {
            post(*rundir, agent, Datagram{kAgentUnregister, currentThreadId(), request.address});
            return nullptr;
        }
        auto link = std::make_unique<SerialLink>();
        link->address = request.address;
        link->baud = baud;
        link->port = port;
        link->portNumber = portNumber;
        link->rundir = *rundir;
        link->block = std::move(block);
        link->lineFd = lineFd;
        link->agent.store(agent);
        if (startListener(*link, agent)) {
            skipToWriteIndex(*link);
            return link.release();
        }
        stopListener(*link, kListenerStopOnCloseMs);
        if (threadQueueBound(*rundir, agent))
            return nullptr; // the agent is there and did not take us
    }
    return nullptr;
}

// Ahead of close: a read under way stops at its next round.
void serInterrupt(void* handle) {
    auto* link = static_cast<SerialLink*>(handle);
    link->closing.store(true); // a send waiting for the line or the send area gives up
    link->lock->set();
}

void serClose(void* handle) {
    auto* link = static_cast<SerialLink*>(handle);
    link->lock->set(); // a read under way stops
    {
        std::unique_lock g(link->usersMutex);
        link->usersIdle.wait(g, [&] { return link->users.load() == 0; });
    }
    {
        std::lock_guard g(link->restartMutex);
        stopListener(*link, kListenerStopOnCloseMs);
    }
    delete link;
}

int serSend(void* handle, const uint8_t* data, int length) {
    auto& link = *static_cast<SerialLink*>(handle);
    InUse use(link);
    if (static_cast<std::size_t>(length) > kPayloadLimitRs232)
        return 0;
    if (!link.lock->acquire(kSendLockMs))
        return 0;
    g_flags.noteSend();
    uint8_t frame[kFrameHeaderSize + kPayloadLimitRs232];
    const std::size_t n =
        buildSerialFrame(static_cast<uint8_t>(link.address), data, static_cast<uint16_t>(length), frame);
    link.lock->set();
    skipToWriteIndex(link); // older received bytes are dropped
    return sendChunked(link, frame, static_cast<int>(n));
}

// One idle-aware polling round of a read; false when the round does not
// examine the link.
bool examineThisRound() {
    sleepMs(kRoundSleepMs);
    if (g_flags.justSent.load(std::memory_order_relaxed) == 0) {
        if (g_pollCounter.fetch_add(1) + 1 < kIdleRounds)
            return false;
        g_pollCounter.store(0);
    }
    return true;
}

// How waiting for the rest of a frame ended.
enum class Collected { Whole, Stopped, AgentLost, OutOfRounds };

// Waits in rounds for the missing bytes of `payload` (copied into `into`,
// or dropped when it is null) while `used` stays below `budget`; each round
// looks at what came and then waits up to 100 ms for the lock event.
Collected collectPayload(SerialLink& link, RingReader& ring, PayloadAssembly& payload, uint8_t* into, int& used,
                         int budget) {
    for (;;) {
        const int now = availableBytes(link);
        if (now < 0)
            return Collected::AgentLost;
        if (payload.add(ring, into, now))
            return Collected::Whole;
        if (used >= budget)
            return Collected::OutOfRounds;
        ++used;
        if (link.lock->wait(kRoundMs))
            return Collected::Stopped; // EMBUDP_TERMINALREAD
    }
}

int serRead(void* handle, uint8_t* buffer, int size, int timeoutMs) {
    auto& link = *static_cast<SerialLink*>(handle);
    InUse use(link);
    if (!link.lock->acquire(kReadLockMs))
        return 0;
    auto endIdle = [&] {
        link.lock->set();
        g_flags.readEnded();
        return 0;
    };
    auto end = [&](int result) {
        link.lock->set();
        return result;
    };
    const int rounds = std::max(timeoutMs, 0) / kRoundMs;
    // Rounds spent on headers and on the frames of other addresses together.
    int headerRounds = 0;
    bool first = true;
    RingReader ring(*link.block, link.readIndex);
    for (;;) {
        // The first header is looked for only after a round's pauses; one
        // that follows a skipped frame may already be there.
        int available = first ? 0 : static_cast<int>(ring.available());
        first = false;
        for (; available < static_cast<int>(kFrameHeaderSize) && headerRounds < rounds; ++headerRounds) {
            if (link.lock->wait(kRoundMs))
                return end(0); // EMBUDP_TERMINALREAD
            if (g_flags.bothClear())
                break;
            if (!examineThisRound())
                continue;
            available = availableBytes(link);
            if (available < 0)
                return endIdle();
        }
        if (available < static_cast<int>(kFrameHeaderSize)) {
            skipToWriteIndex(link);
            return endIdle();
        }
        uint8_t header[kFrameHeaderSize];
        ring.take(header, sizeof header);
        int length = 0;
        switch (judgeHeader(header, static_cast<uint8_t>(link.address), size, length)) {
        case HeaderVerdict::NotAFrame:
            ring.skipAll();
            return endIdle();
        case HeaderVerdict::Oversize: // never written past the caller's buffer; dropped
            ring.skipAll();
            return end(-1);
        case HeaderVerdict::Foreign: {
            // Another terminal's frame on the line: passed over by its length,
            // so that a frame of this link behind it is not lost.
            PayloadAssembly other(length);
            switch (collectPayload(link, ring, other, nullptr, headerRounds, rounds)) {
            case Collected::Whole:
                continue;
            case Collected::OutOfRounds:
                skipToWriteIndex(link);
                return endIdle();
            case Collected::Stopped:
            case Collected::AgentLost:
                return end(0);
            }
            return end(0);
        }
        case HeaderVerdict::Accepted:
            break;
        }
        PayloadAssembly payload(length);
        int used = 0;
        return end(collectPayload(link, ring, payload, buffer, used, rounds) == Collected::Whole ? length : 0);
    }
}

int serTerminalRead(void* handle) {
    auto& link = *static_cast<SerialLink*>(handle);
    g_flags.stopPolling();
    link.lock->set();
    return 1;
}

int serSendToModem(void* handle, const uint8_t* data, int length) {
    auto& link = *static_cast<SerialLink*>(handle);
    InUse use(link);
    if (!link.lock->acquire(kModemLockMs))
        return 0;
    uint8_t bytes[kModemSendLimit] = {};
    const int n = std::min<int>(length, static_cast<int>(kModemSendLimit));
    if (n > 0)
        std::memcpy(bytes, data, static_cast<std::size_t>(n));
    link.lock->set();
    skipToWriteIndex(link);
    return sendChunked(link, bytes, n);
}

int serReadFromModem(void* handle, uint8_t* buffer, int capacity, int timeoutMs) {
    auto& link = *static_cast<SerialLink*>(handle);
    InUse use(link);
    if (!link.lock->acquire(kModemLockMs))
        return 0;
    const int rounds = std::max(timeoutMs, 0) / kRoundMs;
    int available = 0;
    for (int i = 0; i < rounds; ++i) {
        available = availableBytes(link);
        if (available < 0) {
            link.lock->set();
            return 0;
        }
        if (available >= capacity)
            break;
        if (link.lock->wait(kRoundMs)) {
            link.lock->set();
            return 0;
        }
    }
    int n = 0;
    if (available > 0) {
        n = std::min(available, capacity);
        RingReader ring(*link.block, link.readIndex);
        ring.take(buffer, static_cast<uint32_t>(n));
        ring.skipAll(); // what does not fit is dropped
    }
    link.lock->set();
    return n;
}

const Backend kSerlane{.name = "RS232",
                       .open = serOpen,
                       .close = serClose,
                       .send = serSend,
                       .read = serRead,
                       .terminalRead = serTerminalRead,
                       .interrupt = serInterrupt,
                       .sendToModem = serSendToModem,
                       .readFromModem = serReadFromModem};

} // namespace

const Backend& backend() { return kSerlane; }

} // namespace velora::transport
