#include "Backend.h"
#include "Embudp.h"

using velora::transport::backend;

extern "C" {

void* EMBUDP_INITEX(const char* target, int a, int b, int* extra) {
    return backend().open(target, a, b, extra);
}

void* EMBUDP_INIT(const char* target, int a, int b) {
    int extra = 0;
    return EMBUDP_INITEX(target, a, b, &extra);
}

int EMBUDP_CLOSE(void* handle) {
    if (handle)
        backend().close(handle);
    return 1;
}

int EMBUDP_SEND(void* handle, const void* data, int length) {
    if (!handle || length < 0 || (length > 0 && !data))
        return 0;
    return backend().send(handle, static_cast<const uint8_t*>(data), length);
}

int EMBUDP_READ(void* handle, void* buffer, int size, int timeoutMs) {
    if (!handle)
        return 0;
    if (!buffer || size < 0)
        size = 0;
    return backend().read(handle, buffer ? static_cast<uint8_t*>(buffer) : nullptr, size,
                          timeoutMs);
}

int EMBUDP_PREREAD(void* handle) {
    if (!handle)
        return 0;
    return backend().read(handle, nullptr, 0, 0);
}

int EMBUDP_TERMINALREAD(void* handle) {
    if (!handle)
        return 0;
    return backend().terminalRead(handle);
}

const char* EMBUDP_NAME(void) { return backend().name; }

int EMBUDP_ERROR(void) { return 0; }

int EMBUDP_SENDTOMODEM(void* handle, const void* data, int length) {
    if (!handle || !backend().sendToModem || length < 0 || (length > 0 && !data))
        return 0;
    return backend().sendToModem(handle, static_cast<const uint8_t*>(data), length);
}

int EMBUDP_READFROMMODEM(void* handle, void* buffer, int capacity, int timeoutMs) {
    if (!handle || !backend().readFromModem || !buffer || capacity <= 0)
        return 0;
    return backend().readFromModem(handle, static_cast<uint8_t*>(buffer), capacity, timeoutMs);
}

int EMBUDP_FLUSH(void) { return 0; }

} // extern "C"
