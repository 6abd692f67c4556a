#pragma once
// One table of operations per transport. The exported EMBUDP_ entry points
// (Exports.cpp, compiled into every library) check their arguments and
// dispatch through the table of the library they are linked into; they hold
// the link for the call (LinkRegistry), so close never frees a link in use.

#include <cstdint>

namespace velora::transport {

struct Backend {
    const char* name;
    void* (*open)(const char* target, int a, int b, int* extra);
    void (*close)(void* link);
    // data is never null when length > 0; length >= 0.
    int (*send)(void* link, const uint8_t* data, int length);
    // buffer null means: receive and drop (size is then 0).
    int (*read)(void* link, uint8_t* buffer, int size, int timeoutMs);
    int (*terminalRead)(void* link);
    // Makes the calls running on the link return soon, and refuses what they
    // would start next (a reconnect, another wait), ahead of close. Called
    // once, from the closing thread, while other threads may be in a call.
    // Null: the close waits for the running calls to end by themselves.
    void (*interrupt)(void* link) = nullptr;
    // Raw bytes to and from a modem on the line; null where the link has none.
    int (*sendToModem)(void* link, const uint8_t* data, int length) = nullptr;
    int (*readFromModem)(void* link, uint8_t* buffer, int capacity, int timeoutMs) = nullptr;
};

// Defined once by each transport library.
const Backend& backend();

// Return value of Netlane when the connection was re-established.
inline constexpr int kReconnected = -309;

} // namespace velora::transport
