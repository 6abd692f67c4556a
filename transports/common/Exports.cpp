/*
 * Forwards the exported C calls to the transport linked into this library and guards the lifetime
 * of its links. Opening registers a link, and each call that uses one holds it until the backend
 * returns. Closing waits for those holds to end before the link is freed.
 */
#include "Backend.h"
#include "Embudp.h"
#include "LinkRegistry.h"

using velora::transport::backend;
using velora::transport::LinkHold;
using velora::transport::LinkRegistry;

namespace {
// The links of this library (each library compiles its own copy), made on
// first use: libraries loaded by several threads at once initialise it once.
LinkRegistry& links() {
    static LinkRegistry registry;
    return registry;
}
} // namespace

extern "C" {

void* EMBUDP_INITEX(const char* target, int a, int b, int* extra) {
    // A failed open is not registered; the caller just gets null.
    void* link = backend().open(target, a, b, extra);
    if (link)
        links().add(link);
    return link;
}

void* EMBUDP_INIT(const char* target, int a, int b) {
    int extra = 0;
    return EMBUDP_INITEX(target, a, b, &extra);
}

int EMBUDP_CLOSE(void* handle) {
    // Only a call for which beginClose returns true goes on to free the link; a null handle or a
    // refused close still returns 1.
    if (handle && links().beginClose(handle)) {
        // The order matters: interrupting first shortens the wait for running calls, and the
        // backend may free the link only after that wait.
        if (backend().interrupt)
            backend().interrupt(handle);
        links().waitIdleAndRemove(handle);
        backend().close(handle);
    }
    return 1;
}

int EMBUDP_SEND(void* handle, const void* data, int length) {
    LinkHold held(links(), handle);
    if (!held || length < 0 || (length > 0 && !data))
        return 0;
    return backend().send(handle, static_cast<const uint8_t*>(data), length);
}

int EMBUDP_READ(void* handle, void* buffer, int size, int timeoutMs) {
    LinkHold held(links(), handle);
    if (!held)
        return 0;
    // A null buffer asks the backend to receive and drop, which its contract pairs with size 0. A
    // negative size is also brought to 0.
    if (!buffer || size < 0)
        size = 0;
    return backend().read(handle, buffer ? static_cast<uint8_t*>(buffer) : nullptr, size,
                          timeoutMs);
}

int EMBUDP_PREREAD(void* handle) {
    LinkHold held(links(), handle);
    if (!held)
        return 0;
    // Uses an ordinary read with no buffer and no waiting time, so the transport's own end-of-read
    // handling does the re-arming.
    return backend().read(handle, nullptr, 0, 0);
}

int EMBUDP_TERMINALREAD(void* handle) {
    LinkHold held(links(), handle);
    if (!held)
        return 0;
    return backend().terminalRead(handle);
}

const char* EMBUDP_NAME(void) { return backend().name; }

int EMBUDP_ERROR(void) { return 0; }

int EMBUDP_SENDTOMODEM(void* handle, const void* data, int length) {
    LinkHold held(links(), handle);
    // Transports without a modem leave this entry null in their table, and the call then reports 0
    // bytes.
    if (!held || !backend().sendToModem || length < 0 || (length > 0 && !data))
        return 0;
    return backend().sendToModem(handle, static_cast<const uint8_t*>(data), length);
}

int EMBUDP_READFROMMODEM(void* handle, void* buffer, int capacity, int timeoutMs) {
    LinkHold held(links(), handle);
    if (!held || !backend().readFromModem || !buffer || capacity <= 0)
        return 0;
    return backend().readFromModem(handle, static_cast<uint8_t*>(buffer), capacity, timeoutMs);
}

int EMBUDP_FLUSH(void) { return 0; }

} // extern "C"
