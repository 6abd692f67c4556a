#pragma once
// Corlane: the terminal protocol over a transport library loaded by name.
// Flat C interface over opaque link handles; no exceptions cross it. The
// contract with the terminal and with the transports is in PROTOCOL.md.
//
// Link status (TARKOEMBPRO_CONNECTSTATUS, and the result of CorlaneExchange
// and CorlaneSendData when the reply is not 2000):
//   0 the terminal answered 2000
//   1 refused: unknown command (65535), no room for the data, request too large
//   2 the terminal answered another code (2001, 4991, ...)
//   4 no answer, or the link was lost
//   8 cancelled (TARKOEMBPRO_SetOperate(link, 1))
// Last error (CorlaneLastError), kept per thread:
//   0 the last call was answered    -4 no answer or lost link
//  -1 null or closed link, bad arg  -5 refused before sending / no room
//  -2 transport missing or bad name -6 communication key refused
//  -3 transport could not open      -7 cancelled
//                                   -8 out of memory
// Every command word holds the command on entry and the terminal's reply
// code on return (0 when none came). Negative results only for a null or
// closed link.

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define CORLANE_API __attribute__((visibility("default")))

// transport: "Netlane.dll" loads libNetlane.so beside libCorlane.so (no path
// allowed). int1, int2: the transport's a and b; int3: communication key (0
// none); int4, int5, last: reserved. Null on failure, with the last error set.
CORLANE_API void* CorlaneOpen(const char* transport, const char* target, int int1, int int2,
                              int int3, int int4, int int5, int last);
// As CorlaneOpen; the modem text is kept with the link.
CORLANE_API void* CorlaneOpenModem(const char* transport, const char* target, int int1,
                                   int int2, int int3, int int4, int int5, const char* modem);
// Ends the session and closes the transport. 1, or -1 for an unknown link.
CORLANE_API int CorlaneClose(void* link);

// Request = the first requestLength bytes of buffer; the reply is written
// over it, at most capacity bytes (a longer reply is cut). Reply bytes on
// 2000, else the link status.
CORLANE_API int CorlaneExchange(void* link, uint32_t* command, void* buffer, int capacity,
                                int requestLength, int timeoutMs);
// Stages a block with the terminal in acknowledged chunks; 1 taken, 0 not.
CORLANE_API int CorlaneSendBlock(void* link, const void* data, int length, int ackTimeoutMs);
// Stages data, then sends the command with the parameter block. 0 on 2000
// (no reply data is kept), else the link status.
CORLANE_API int CorlaneSendData(void* link, uint32_t* command, const void* data, int length,
                                const void* parameters, int parameterLength, int timeoutMs);
// Table read: places the u32 total, then the data; bytes placed (0 on any
// failure: a total that does not fit is not read, status 1).
CORLANE_API int CorlaneReadData(void* link, uint32_t* command, void* buffer, int capacity,
                                int requestLength, int packetSize, int timeoutMs);
// As CorlaneReadData without the length prefix.
CORLANE_API int TARKOEMBPRO_READDATA1(void* link, uint32_t* command, void* buffer, int capacity,
                                      int requestLength, int packetSize, int timeoutMs);
// Piecewise read with an overall budget in ms; *remaining becomes 0 only when
// the whole data came (else the bytes not read, or -1 when no total came).
CORLANE_API int READDATA_PICE_BY_PICE(void* link, uint32_t* command, const void* request,
                                      int requestLength, void* buffer, int capacity, int mode,
                                      int budgetMs, int* remaining);
// Reads data kind 1 (attendance log), 2 (templates) or 5 (users); *word holds
// the capacity on entry and 0 on complete success. Bytes read.
CORLANE_API int CorlaneReadChunked(void* link, int kind, int packetSize, void* buffer, int* word);

CORLANE_API int CorlaneLastError(void);
CORLANE_API int TARKOEMBPRO_CONNECTSTATUS(void* link);
// 1: cancel the transfer under way (any thread); 0: clear. 1, or -1.
CORLANE_API int TARKOEMBPRO_SetOperate(void* link, int flag);
// Largest upload chunk the terminal takes (0: the transport's limit). 1, or -1.
CORLANE_API int SetBuffLen(void* link, int length);
// Stores the link mode (1 for VA3750-class terminals). 1, or -1.
CORLANE_API int CorlaneSetMode(void* link, int a, int b);

#ifdef __cplusplus
}
#endif
