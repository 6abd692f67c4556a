#pragma once
// The protocol library's entry points the SDK calls, as one table. The SDK
// calls them only through protocol(), so a test can put a recording or
// redirecting table in place (setProtocol) and see what a connect hands to
// the open, the modes it sets and the buffer lengths it asks for.

#include <cstdint>

namespace tarkoem {

struct ProtocolApi {
    void* (*open)(const char* transport, const char* target, int int1, int int2, int int3, int int4,
                  int int5, int last);
    void* (*openModem)(const char* transport, const char* target, int int1, int int2, int int3,
                       int int4, int int5, const char* modem);
    int (*close)(void* link);
    int (*exchange)(void* link, uint32_t* command, void* buffer, int capacity, int requestLength,
                    int timeoutMs);
    int (*readData)(void* link, uint32_t* command, void* buffer, int capacity, int requestLength,
                    int packetSize, int timeoutMs);
    int (*lastError)();
    int (*connectStatus)(void* link);
    int (*setOperate)(void* link, int flag);
    int (*setBufferLength)(void* link, int length);
    int (*setMode)(void* link, int a, int b);
    int (*readChunked)(void* link, int kind, int packetSize, void* buffer, int* word);
    int (*sendBlock)(void* link, const void* data, int length, int ackTimeoutMs);
    int (*sendData)(void* link, uint32_t* command, const void* data, int length, const void* parameters,
                    int parameterLength, int timeoutMs);
    int (*readDataRaw)(void* link, uint32_t* command, void* buffer, int capacity, int requestLength,
                       int packetSize, int timeoutMs);
    int (*readPieces)(void* link, uint32_t* command, const void* request, int requestLength, void* buffer,
                      int capacity, int mode, int budgetMs, int* remaining);
};

// The table in use: the protocol library's own unless a test replaced it.
const ProtocolApi& protocol();
// The protocol library's own table.
const ProtocolApi& corlaneProtocol();
// Test seam: replaces the table (null restores the protocol library's own).
void setProtocol(const ProtocolApi* api);

} // namespace tarkoem
