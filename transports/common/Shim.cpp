/*
 * Wraps the clock, file locking, name look-up and polling, and turns errno values into socket
 * numbers. The two waiting functions fix a deadline first, so retries do not start the time again.
 * flockWithin measures it with nowMs, which a hook may replace, and waitFd with the steady clock.
 */
#include "Shim.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <netdb.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>

namespace velora::transport {

namespace {
std::atomic<ClockHook> g_clockHook{nullptr};

int64_t realNowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
} // namespace

int64_t nowMs() {
    // One load serves both the test and the call, so a hook cleared in between by another thread
    // is never called as null.
    if (ClockHook hook = g_clockHook.load(std::memory_order_relaxed))
        return hook();
    return realNowMs();
}

void setClockHook(ClockHook hook) { g_clockHook.store(hook, std::memory_order_relaxed); }

void sleepMs(int ms) {
    if (ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

bool flockWithin(int fd, int waitMs, int stepMs, const std::atomic<bool>* giveUp) {
    const int64_t deadline = nowMs() + waitMs;
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return true;
        // The lock is tried before the deadline is checked, so a waitMs of 0 still gets one
        // attempt. Sleeps are not cut to the deadline: waitMs 50 with stepMs 20 tries at about 0,
        // 20, 40 and 60 ms.
        if ((errno != EWOULDBLOCK && errno != EINTR) || nowMs() >= deadline || (giveUp && giveUp->load()))
            return false;
        sleepMs(stepMs);
    }
}

int socketErrorFromErrno(int err) {
    switch (err) {
    case 0:
        return 0;
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
    // Where both names share one value, as on Linux, a second case label would not compile.
    case EWOULDBLOCK:
#endif
    case EINTR:
        return kWouldBlock;
    case EMSGSIZE:
        return kMessageSize;
    case ECONNABORTED:
        return kConnectionAborted;
    case ECONNRESET:
    case EPIPE: // Linux reports a write to a reset connection as EPIPE
        return kConnectionReset;
    case ETIMEDOUT:
        return kTimedOut;
    default:
        return kSystemCallFailure;
    }
}

bool resolveIPv4(const char* host, uint16_t port, sockaddr_in& out) {
    // Longer than any DNS name: refused without a look-up.
    if (!host || !*host || std::strlen(host) > 253)
        return false;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* found = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &found) != 0 || !found)
        return false;
    std::memset(&out, 0, sizeof out);
    // Only the first address found is used; AF_INET in the hints makes it a sockaddr_in, so this
    // size fits.
    std::memcpy(&out, found->ai_addr, sizeof out);
    out.sin_family = AF_INET;
    out.sin_port = htons(port);
    freeaddrinfo(found);
    return true;
}

int waitFd(int fd, short events, int ms) {
    // Real time here: a substituted clock steers the callers' deadlines only.
    const int64_t deadline = realNowMs() + (ms < 0 ? 0 : ms);
    for (;;) {
        pollfd p{fd, events, 0};
        // Worked out again after each signal: with ms at 20 and an interruption after 15, the next
        // poll gets 5.
        int64_t left = deadline - realNowMs();
        const int rv = ::poll(&p, 1, static_cast<int>(left < 0 ? 0 : left));
        // poll also reports POLLERR and POLLHUP unasked, so a positive result need not contain the
        // requested events.
        if (rv > 0)
            return p.revents ? p.revents : events;
        if (rv == 0)
            return 0;
        if (errno != EINTR)
            return -1;
    }
}

void trace(const char* format, ...) {
    static const bool enabled = std::getenv("VELORA_TRANSPORT_TRACE") != nullptr;
    if (!enabled)
        return;
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
}

} // namespace velora::transport
