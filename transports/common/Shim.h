#pragma once
// The thin layer between the transports and the system: a monotonic clock
// with a test hook, sleeping, IPv4 name look-up, waiting on a socket, the
// table that turns errno into the Windows socket numbers the transports
// report, and the optional trace on stderr.

#include <atomic>
#include <cstdint>

#include <netinet/in.h>

namespace velora::transport {

// Milliseconds of a monotonic clock. Tests may substitute the clock.
int64_t nowMs();
using ClockHook = int64_t (*)();
void setClockHook(ClockHook hook); // nullptr restores the real clock
void sleepMs(int ms);
// An exclusive flock on fd, tried every stepMs for at most waitMs, and no
// longer once *giveUp is set; false when it was not obtained.
bool flockWithin(int fd, int waitMs, int stepMs, const std::atomic<bool>* giveUp = nullptr);

// Windows socket numbers the transports return (negated) to their callers.
enum SocketError : int {
    kWouldBlock = 10035,
    kMessageSize = 10040,
    kConnectionAborted = 10053,
    kConnectionReset = 10054,
    kTimedOut = 10060,
    kSystemCallFailure = 10107, // every other errno
};

// Maps an errno value onto the socket numbers above (0 stays 0).
int socketErrorFromErrno(int err);
inline bool isAbortOrReset(int socketError) {
    return socketError == kConnectionAborted || socketError == kConnectionReset;
}

// IPv4 address of a host name or dotted address, port in host order.
bool resolveIPv4(const char* host, uint16_t port, sockaddr_in& out);

// Waits for `events` on fd at most ms: >0 revents, 0 time-out, -1 error
// (errno set; EINTR is retried within the time).
int waitFd(int fd, short events, int ms);

// Debug lines, written only when VELORA_TRANSPORT_TRACE is set in the
// environment. Never pass message data or keys.
void trace(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace velora::transport
