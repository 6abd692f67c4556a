/*
 * Holds the SDK's current table of protocol library entry points behind one atomic pointer, which
 * starts at the library's own table.
 */
#include "Protocol.h"

#include <atomic>

#include "Corlane.h"

namespace tarkoem {

namespace {

// The initialisers are positional, so their order must follow the members of ProtocolApi.
const ProtocolApi kCorlane = {
    CorlaneOpen,     CorlaneOpenModem,          CorlaneClose,           CorlaneExchange,
    CorlaneReadData, CorlaneLastError,          TARKOEMBPRO_CONNECTSTATUS, TARKOEMBPRO_SetOperate,
    SetBuffLen,      CorlaneSetMode,            CorlaneReadChunked,     CorlaneSendBlock,
    CorlaneSendData, TARKOEMBPRO_READDATA1,     READDATA_PICE_BY_PICE,
};

std::atomic<const ProtocolApi*> g_protocol{&kCorlane};

} // namespace

const ProtocolApi& protocol() { return *g_protocol.load(); }

const ProtocolApi& corlaneProtocol() { return kCorlane; }

void setProtocol(const ProtocolApi* api) { g_protocol.store(api ? api : &kCorlane); }

} // namespace tarkoem
