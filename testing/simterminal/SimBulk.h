#pragma once
// What the simulated terminal keeps for bulk transfers and the table-data
// interface: its flash sectors, files, applied uploads, a captured image,
// and a schema with rows keyed by table and field numbers.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "SimWire.h"

namespace velora::simterminal {

// One 64 KiB flash sector and its kind in the sector map (0xFF or 10 and
// above: not backed up; 4: read as flash data through command 7).
struct FlashSector {
    uint8_t kind = 0;
    Bytes content; // 64 KiB
};

struct BulkState {
    std::vector<FlashSector> flash; // the sector map in order
    std::map<std::string, Bytes> files; // by base name: uploads, and what 1702 serves
    std::map<std::string, uint32_t> fileTypes;
    Bytes firmwareImage;  // last firmware applied (110 with 2, 0xA0000000)
    Bytes updateImage;    // last update applied (110 with 13 after 1709)
    std::string updateHeader; // text of the last 1709
    std::vector<Bytes> languageRequests; // 1701
    Bytes image; // what 1009 and 1012 send (the capture requests are logged)
    int refreshes = 0;     // 1013
    int batchStarts = 0;   // 2222
    int batchBlocks = 0;   // blocks of users and templates applied
    int restores = 0;
    int adminClears = 0;   // 20
    bool refuseApply = false; // 110 answers 2001
};

// A table of the schema and its rows: values by field number as the write
// encoded them (a field not written reads back empty).
struct SimTable {
    std::string name;
    int number = 0;
    std::vector<std::pair<std::string, std::string>> fields; // name, type letter + number
    std::vector<std::map<int, Bytes>> rows;
};

struct TableDataState {
    std::string schema; // command 10000; empty answers 2001
    std::map<int, SimTable> tables; // by number, parsed from the schema
    std::string batchTable; // name of the last 3002
    std::map<std::string, std::vector<Bytes>> batchRecords; // records applied per table
    int batchConfirms = 0; // 1502
    int refuseBatchConfirm = 0; // so many 1502 answer 2001
};

// A flash image of `kinds.size()` sectors with contents that differ by
// sector; a kind-4 sector starts with the bytes 4, 0, 0, 0.
std::vector<FlashSector> makeFlash(const std::vector<uint8_t>& kinds);

// The schema text, parsed into tables (a test calls it inside withState).
struct TerminalState;
void putSchema(TerminalState& s, const std::string& schema);

} // namespace velora::simterminal
