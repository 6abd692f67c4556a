#pragma once
// The command handlers of users, logs and door access, installed by the
// terminal beside its own (SimCommands.cpp).

#include <map>

#include "SimTerminal.h"

namespace velora::simterminal {

void installUserCommands(std::map<uint16_t, Handler>& h);
void installLogCommands(std::map<uint16_t, Handler>& h);
void installAccessCommands(std::map<uint16_t, Handler>& h);
void installTemplateCommands(std::map<uint16_t, Handler>& h);
void installBulkCommands(std::map<uint16_t, Handler>& h);
void installTableDataCommands(std::map<uint16_t, Handler>& h);
// Data of a chunked read the records provide (1 attendance log, 2
// templates, 5 users); null when there is none.
SharedBytes chunkedRecords(const TerminalState& s, uint32_t kind);

// Shared by the handlers.
// Zone-list reply of commands 23 and 25 (TFT: flag and 16-bit zones; else a
// count, complemented for zones of the user's own, and 32-bit zones).
Reply zoneListOf(const RecordState& r, const ZoneListState& z);
// Request of 24 and 26: number, mode, three zones; the number alone clears.
ZoneListState zoneListFrom(const Bytes& request);
Bytes replyText(const std::string& text); // with its end byte
inline Reply failed() { return Reply{kFailed, {}}; }
// The data of an upload staged before this command, taken from the session;
// false when none was staged.
bool takeStaged(Context& c, Bytes& data);
// Little-endian words of a request; 0 where it is too short.
inline uint32_t wordAt(const Bytes& d, std::size_t at) { return d.size() >= at + 4 ? le32(d.data() + at) : 0; }
inline uint16_t halfAt(const Bytes& d, std::size_t at) { return d.size() >= at + 2 ? le16(d.data() + at) : 0; }
Bytes replyWord(uint32_t v);
std::string requestText(const Bytes& data, std::size_t at = 0, std::size_t width = std::string::npos);

} // namespace velora::simterminal
