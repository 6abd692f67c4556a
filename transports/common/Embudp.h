#pragma once
// The flat interface every transport library exports (names unchanged, C
// linkage). One SEND moves one protocol message, one READ receives one.
//
// Results, common to all transports:
//   EMBUDP_INITEX/INIT  a new handle, or null when the link cannot be opened
//   EMBUDP_CLOSE        1 (also for a null handle); the handle is gone
//   EMBUDP_SEND         > 0 bytes sent; 0 link busy or null handle; < 0 error
//   EMBUDP_READ         > 0 payload length; 0 nothing in time, stopped, busy
//                       or null handle; < 0 error (per transport)
//   EMBUDP_PREREAD      re-arms the reader flags; a message arriving meanwhile
//                       is dropped
//   EMBUDP_TERMINALREAD stops a running read on this link (and idle reads of
//                       other links of the library); non-zero on success
//   EMBUDP_NAME         constant name of the transport
//   EMBUDP_ERROR        always 0
// Serlane alone exports the raw modem calls:
//   EMBUDP_SENDTOMODEM  bytes handed to the line (at most 100, no frame); 0
//   EMBUDP_READFROMMODEM raw bytes received, at most `capacity`; 0 nothing
//   EMBUDP_FLUSH        always 0
// Each library's version script picks its names from these.
// Negative socket results keep the Windows socket numbers (see Shim.h), and
// -309 from Netlane means the connection was re-established: send again.

#define EMBUDP_API __attribute__((visibility("default")))

extern "C" {
EMBUDP_API void* EMBUDP_INIT(const char* target, int a, int b);
EMBUDP_API void* EMBUDP_INITEX(const char* target, int a, int b, int* extra);
EMBUDP_API int EMBUDP_CLOSE(void* handle);
EMBUDP_API int EMBUDP_SEND(void* handle, const void* data, int length);
EMBUDP_API int EMBUDP_READ(void* handle, void* buffer, int size, int timeoutMs);
EMBUDP_API int EMBUDP_PREREAD(void* handle);
EMBUDP_API int EMBUDP_TERMINALREAD(void* handle);
EMBUDP_API const char* EMBUDP_NAME(void);
EMBUDP_API int EMBUDP_ERROR(void);
EMBUDP_API int EMBUDP_SENDTOMODEM(void* handle, const void* data, int length);
EMBUDP_API int EMBUDP_READFROMMODEM(void* handle, void* buffer, int capacity, int timeoutMs);
EMBUDP_API int EMBUDP_FLUSH(void);
}
