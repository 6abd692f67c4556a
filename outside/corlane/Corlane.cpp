// The exported operations: argument checks, the registry of open links, the
// per-thread last error, and dispatch to the link.

#include "Corlane.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "Link.h"
#include "Message.h"

using namespace velora::corlane;

namespace {

// CorlaneReadChunked takes no timeout from its caller, so this one is handed to the link for that
// read.
constexpr int kChunkedTimeoutMs = 10000;

// Per thread: the device manager runs one link per worker thread, and a
// refused key must reach the thread whose open it was.
thread_local int t_lastError = kErrNone;

// Handles are numbers, never reused, so a closed or foreign handle is
// recognised instead of followed.
std::mutex g_registryMutex;
// A lookup hands out its own shared reference, so a link removed by CorlaneClose stays alive until
// calls already using it return. This map and g_nextHandle are touched only under g_registryMutex.
std::unordered_map<uintptr_t, std::shared_ptr<Link>> g_links;
// Starting above zero keeps a null handle from ever matching an entry: the first open gets
// 0x10000, the next 0x10001.
uintptr_t g_nextHandle = 0x10000;

// A miss records kErrBadLink for the calling thread, and a hit leaves the last error alone. The
// registry lock ends here, before any wait on the link's own call lock, so a long transfer on one
// link does not hold up lookups of others.
std::shared_ptr<Link> find(void* handle) {
    std::lock_guard lock(g_registryMutex);
    auto it = g_links.find(reinterpret_cast<uintptr_t>(handle));
    if (it != g_links.end())
        return it->second;
    t_lastError = kErrBadLink;
    return nullptr;
}

void* openLink(const char* transport, const char* target, int int1, int int2, int int3,
               const char* modem) {
    OpenParameters p;
    p.target = target ? target : "";
    p.a = int1;
    p.b = int2;
    p.key = static_cast<uint32_t>(int3);
    p.modem = modem ? modem : "";
    int error = kErrNone;
    // Opened before the registry lock is taken, so a slow connection does not block the other
    // threads' calls.
    std::shared_ptr<Link> link = Link::open(transport, p, error);
    t_lastError = error;
    if (!link)
        return nullptr;
    std::lock_guard lock(g_registryMutex);
    const uintptr_t handle = g_nextHandle++;
    g_links.emplace(handle, std::move(link));
    return reinterpret_cast<void*>(handle);
}

// Records how a call ended on the link and for this thread.
void finish(Link& link, const Outcome& o, uint32_t* command) {
    link.setStatus(o.status);
    t_lastError = o.error;
    if (command)
        *command = o.code;
}

// A refused call for arguments that cannot be served.
int refuseArguments(Link& link) {
    // Null for the command word lets this serve calls whose command pointer was itself the bad
    // argument.
    finish(link, {kStatusRefused, 0, kErrBadLink}, nullptr);
    return kStatusRefused;
}

// A null buffer is accepted only with length 0. Refusing negative lengths matters because the
// callers cast them to size_t, where -1 would become a huge size.
bool validBuffer(const void* buffer, int length) { return length >= 0 && (buffer || length == 0); }

// Reads with the request taken from the front of the buffer (it is kept
// aside, since the reply is written over it).
Outcome readInto(Link& link, uint32_t command, uint8_t* buffer, std::size_t requestLength,
                 uint8_t* out, std::size_t room, bool cut, int timeoutMs, std::size_t& placed,
                 std::size_t pieceSize = 0, int64_t deadline = 0) {
    const std::vector<uint8_t> request(buffer, buffer + requestLength);
    return link.call(static_cast<uint16_t>(command), request.data(), request.size(), out, room, cut,
                     timeoutMs, placed, pieceSize, deadline);
}

// Body of both table reads. Gives -1 for an unknown handle, 0 for refused arguments or any reply
// other than kReplyOk, else the bytes written, prefix included.
int readData(void* handle, uint32_t* command, void* buffer, int capacity, int requestLength,
             int packetSize, int timeoutMs, bool lengthPrefix) {
    auto link = find(handle);
    if (!link)
        return -1;
    std::lock_guard call(link->callMutex());
    const std::size_t prefix = lengthPrefix ? 4 : 0;
    // The buffer has to serve the longer of request and reply. Since max() hides a negative
    // requestLength behind a good capacity, that is tested separately. A capacity below the
    // prefix, say 3 with a prefix of 4, would wrap round in the subtraction below.
    if (!command || !validBuffer(buffer, std::max(capacity, requestLength)) || requestLength < 0 ||
        capacity < static_cast<int>(prefix)) {
        refuseArguments(*link);
        return 0;
    }
    auto* bytes = static_cast<uint8_t*>(buffer);
    std::size_t placed = 0;
    const Outcome o = readInto(*link, *command, bytes, static_cast<std::size_t>(requestLength),
                               bytes + prefix, static_cast<std::size_t>(capacity) - prefix, false,
                               timeoutMs, placed, static_cast<std::size_t>(std::max(packetSize, 0)));
    finish(*link, o, command);
    if (o.code != kReplyOk)
        return 0;
    if (lengthPrefix)
        putLe32(bytes, static_cast<uint32_t>(placed));
    // 100 data bytes give 104 with the prefix and 100 without. An empty reply gives 4 with it, but
    // 0 without, the same as a failure; the command word then tells them apart.
    return static_cast<int>(placed + prefix);
}

} // namespace

extern "C" {

void* CorlaneOpen(const char* transport, const char* target, int int1, int int2, int int3,
                  int /*int4*/, int /*int5*/, int /*last*/) {
    return openLink(transport, target, int1, int2, int3, nullptr);
}

void* CorlaneOpenModem(const char* transport, const char* target, int int1, int int2, int int3,
                       int /*int4*/, int /*int5*/, const char* modem) {
    return openLink(transport, target, int1, int2, int3, modem);
}

int CorlaneClose(void* handle) {
    // Declared before the call lock below so that it is destroyed after it: the mutex lives in the
    // link and must be released before the last reference can go.
    std::shared_ptr<Link> link;
    {
        std::lock_guard lock(g_registryMutex);
        auto it = g_links.find(reinterpret_cast<uintptr_t>(handle));
        if (it == g_links.end()) {
            t_lastError = kErrBadLink;
            return -1;
        }
        link = std::move(it->second);
        g_links.erase(it);
    }
    // The handle is already out of the registry, so new calls fail at lookup while this waits for
    // the one under way.
    std::lock_guard call(link->callMutex());
    // Cleared only with the call lock held; sooner, it could undo a cancel that the running call
    // has yet to see.
    link->clearCancel();
    link->disconnect();
    // A close is clean-up: the thread's last error stays the one of the call
    // that failed before it (a connect that gives up after a failed read
    // closes the link and must still report why).
    return 1; // the transport closes with the last reference
}

// A positive result can be a byte count or a link status: 4 may mean four reply bytes or no
// answer. Callers tell them apart by the reply code left in the command word.
int CorlaneExchange(void* handle, uint32_t* command, void* buffer, int capacity, int requestLength,
                    int timeoutMs) {
    auto link = find(handle);
    if (!link)
        return -1;
    std::lock_guard call(link->callMutex());
    if (!command || capacity < 0 || requestLength < 0 ||
        !validBuffer(buffer, std::max(capacity, requestLength)))
        return refuseArguments(*link);
    std::size_t placed = 0;
    auto* bytes = static_cast<uint8_t*>(buffer);
    const Outcome o = readInto(*link, *command, bytes, static_cast<std::size_t>(requestLength), bytes,
                               static_cast<std::size_t>(capacity), true, timeoutMs, placed);
    finish(*link, o, command);
    return o.code == kReplyOk ? static_cast<int>(placed) : o.status;
}

int CorlaneSendBlock(void* handle, const void* data, int length, int ackTimeoutMs) {
    auto link = find(handle);
    if (!link)
        return -1;
    std::lock_guard call(link->callMutex());
    if (!validBuffer(data, length)) {
        refuseArguments(*link);
        return 0;
    }
    const Outcome o = link->upload(static_cast<const uint8_t*>(data), static_cast<std::size_t>(length),
                                   ackTimeoutMs);
    finish(*link, o, nullptr);
    return o.status == kStatusOk ? 1 : 0;
}

// Upload and command run under one hold of the call lock, so no other thread's call on this link
// can come between the staged data and the command that uses it. Each step is given the full
// timeoutMs.
int CorlaneSendData(void* handle, uint32_t* command, const void* data, int length,
                    const void* parameters, int parameterLength, int timeoutMs) {
    auto link = find(handle);
    if (!link)
        return -1;
    std::lock_guard call(link->callMutex());
    if (!command || !validBuffer(data, length) || !validBuffer(parameters, parameterLength))
        return refuseArguments(*link);
    Outcome o = link->upload(static_cast<const uint8_t*>(data), static_cast<std::size_t>(length), timeoutMs);
    if (o.status == kStatusOk) {
        std::size_t placed = 0;
        // With no room for a reply, cutting is allowed so that reply data is dropped instead of
        // failing the call.
        o = link->call(static_cast<uint16_t>(*command), static_cast<const uint8_t*>(parameters),
                       static_cast<std::size_t>(parameterLength), nullptr, 0, true, timeoutMs, placed);
    } else {
        o.code = 0; // the command itself never went
    }
    finish(*link, o, command);
    return o.code == kReplyOk ? 0 : o.status;
}

int CorlaneReadData(void* handle, uint32_t* command, void* buffer, int capacity, int requestLength,
                    int packetSize, int timeoutMs) {
    return readData(handle, command, buffer, capacity, requestLength, packetSize, timeoutMs, true);
}

int TARKOEMBPRO_READDATA1(void* handle, uint32_t* command, void* buffer, int capacity,
                          int requestLength, int packetSize, int timeoutMs) {
    return readData(handle, command, buffer, capacity, requestLength, packetSize, timeoutMs, false);
}

// Request and reply have separate buffers here, so the request needs no copy before the call.
int READDATA_PICE_BY_PICE(void* handle, uint32_t* command, const void* request, int requestLength,
                          void* buffer, int capacity, int /*mode*/, int budgetMs, int* remaining) {
    auto link = find(handle);
    if (!link)
        return -1;
    std::lock_guard call(link->callMutex());
    if (!command || !validBuffer(request, requestLength) || !validBuffer(buffer, capacity)) {
        refuseArguments(*link);
        return 0;
    }
    // Taken after the call lock is held, so time spent waiting for another call does not use up
    // the budget.
    const int64_t start = std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::steady_clock::now().time_since_epoch())
                              .count();
    // A zero or negative budget becomes 1 ms, so the deadline is always later than the start.
    const int budget = budgetMs > 0 ? budgetMs : 1;
    std::size_t placed = 0;
    const Outcome o = link->call(static_cast<uint16_t>(*command), static_cast<const uint8_t*>(request),
                                 static_cast<std::size_t>(requestLength), static_cast<uint8_t*>(buffer),
                                 static_cast<std::size_t>(capacity), false, budget, placed, 0,
                                 start + budget);
    finish(*link, o, command);
    const bool complete = o.code == kReplyOk;
    // With a total of 1000 and 600 bytes placed, this gives 400. It is read under the call lock,
    // before another call can change the link's total. Refused arguments return earlier and leave
    // the caller's value as it was.
    if (remaining)
        *remaining = complete ? 0
                     : link->lastTotal() ? static_cast<int>(link->lastTotal() - placed)
                                         : -1;
    // A partial read returns 0 even though bytes were placed; only the remaining count shows how
    // far it got.
    return complete ? static_cast<int>(placed) : 0;
}

int CorlaneReadChunked(void* handle, int kind, int packetSize, void* buffer, int* word) {
    auto link = find(handle);
    if (!link)
        return -1;
    std::lock_guard call(link->callMutex());
    if (!word || !validBuffer(buffer, *word)) {
        refuseArguments(*link);
        return 0;
    }
    uint8_t request[4];
    putLe32(request, static_cast<uint32_t>(kind));
    std::size_t placed = 0;
    const Outcome o = link->call(kStartChunked, request, sizeof request, static_cast<uint8_t*>(buffer),
                                 static_cast<std::size_t>(*word), false, kChunkedTimeoutMs, placed,
                                 static_cast<std::size_t>(std::max(packetSize, 0)));
    // No command word is passed, because the caller's word carries the capacity and not a command.
    finish(*link, o, nullptr);
    // An empty result is treated like a failure: 0 is returned and the word keeps the capacity.
    // The last error still tells an answered call from a failed one.
    if (o.code != kReplyOk || placed == 0)
        return 0;
    *word = 0;
    return static_cast<int>(placed);
}

// Must be asked from the thread that made the call, before its next call overwrites the value.
int CorlaneLastError(void) { return t_lastError; }

// Does not take the call lock, so it can be polled while another thread's transfer runs.
int TARKOEMBPRO_CONNECTSTATUS(void* handle) {
    auto link = find(handle);
    return link ? link->status() : -1;
}

// Skips the call lock on purpose: the running transfer holds it to the end, so a cancel that
// waited for it would arrive too late. The flag stays with the link until cleared by 0 or by a
// close.
int TARKOEMBPRO_SetOperate(void* handle, int flag) {
    auto link = find(handle);
    if (!link)
        return -1;
    if (flag)
        link->cancel();
    else
        link->clearCancel();
    return 1;
}

int SetBuffLen(void* handle, int length) {
    auto link = find(handle);
    if (!link)
        return -1;
    // The length is passed on as given, without a range check here and without waiting for a
    // running call.
    link->setBufferLength(length);
    return 1;
}

int CorlaneSetMode(void* handle, int a, int b) {
    auto link = find(handle);
    if (!link)
        return -1;
    link->setMode(a, b);
    return 1;
}

} // extern "C"
