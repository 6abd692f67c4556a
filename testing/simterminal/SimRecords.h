#pragma once
// What the simulated terminal keeps of users, logs and door access, the
// records it sends and takes for them, and generators of large tables.
// Written from the record tables of the terminal protocol alone, without the
// client's code, so one misreading cannot pass both sides.

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "SimWire.h"

namespace velora::simterminal {

struct TerminalState;
using SharedBytes = std::shared_ptr<const Bytes>;

// ------------------------------------------------------------------ users

// A user as a test describes it. zones: up to three, ending at the first 0;
// `followsGroup` leaves the zone field empty.
struct SimUser {
    uint16_t number = 0;
    uint8_t privilegeByte = 0; // bit 0 set = disabled
    std::string password, name;
    uint32_t card = 0;
    uint8_t cardExtra = 0; // fifth card byte (28-byte records)
    uint8_t group = 1;
    std::array<int, 3> zones = {0, 0, 0};
    bool followsGroup = true;
    uint32_t pin2 = 0;
    std::string id; // 72-byte records
    std::array<uint16_t, 4> textZones = {0, 0, 0, 0}; // 72-byte records: flag, zones 1-3
};

// A user record of 16, 28 or 72 bytes.
Bytes encodeUser(const SimUser& u, int recordSize);
// `n` users numbered 1..n; PIN2 = pin2Base + number (the number when the
// base is 0); ID text = the PIN2 in decimal; group 1; names "User<number>".
std::vector<SimUser> makeUsers(int n, uint32_t pin2Base = 0);

// -------------------------------------------------------------------- logs

struct AttRecord {
    uint32_t pin = 0; // user number (compact and text-ID forms), PIN (extended)
    uint32_t stamp = 0;
    uint8_t state = 0, verify = 0;
    uint32_t workCode = 0;
    uint16_t reserved = 0;
    std::string id; // text-ID forms
};
enum class AttForm {
    Compact,    // 8-byte records, 4-byte ones while the delta fits 10 bits
    Extended,   // 16 bytes
    TextId,     // 40 bytes
    TextIdVa,   // 22 bytes (VA3750)
};
// Compact: record i is a full 8-byte record when i is a multiple of
// `fullEvery` or its time does not follow the last full one within 1023 s.
Bytes encodeAttendance(const std::vector<AttRecord>& records, AttForm form, int fullEvery = 8);
// `count` records of users 1..users taken in turn, from `start`, seconds
// apart by `step` on the real calendar (see addCalendarSeconds); ID text =
// the user number in decimal.
std::vector<AttRecord> makeAttendance(int count, int users, uint32_t start, int step = 7);

struct OpRecord {
    uint32_t admin = 0;
    uint8_t operation = 0;
    uint32_t stamp = 0;
    std::array<uint32_t, 4> params = {0, 0, 0, 0};
    std::string adminId, objectId, text;
};
enum class OpForm {
    Short,  // 16 bytes
    Long,   // 20 bytes ("ExtendOPLog")
    TextId, // 60 bytes
};
Bytes encodeOpLog(const std::vector<OpRecord>& records, OpForm form);
// The time-window form of command 2012: 40 bytes a record.
Bytes encodeOpWindow(const std::vector<OpRecord>& records);

struct RtEvent {
    uint16_t code = 0;
    Bytes data; // padded or cut to the terminal's record
};

// The events the desktop's terminal object understands (EVENTS.md beside
// it): a finger sample's score; an enrolment's result (16-bit result, 0 =
// enrolled, 16-bit template length, finger, then the user: 24 bytes of ID
// text on TFT terminals, else a 32-bit number); a card held to the reader
// (32-bit number).
inline constexpr uint16_t kEventFingerFeature = 0x0101;
inline constexpr uint16_t kEventEnrollFinger = 0x0102;
inline constexpr uint16_t kEventHIDNum = 0x0103;

// What the terminal pushes once the next enrolment starts: a finger-feature
// event per score, then the result; result 0 also stores `templ` for the
// user and finger asked.
struct EnrolScript {
    std::vector<uint16_t> scores = {100, 100, 100};
    uint16_t result = 0;
    Bytes templ;
};

struct Photo {
    std::string name;
    uint32_t kind = 0;
    uint32_t stamp = 0;
    Bytes data;
};

// -------------------------------------------------- templates and faces

struct StoredTemplate {
    uint8_t flag = 1;
    Bytes data;
};
using TemplateKey = std::pair<uint16_t, uint8_t>; // user number, finger
using TemplateStore = std::map<TemplateKey, StoredTemplate>;

// The template records of a bulk read, in (user, finger) order: a 16-bit
// record length counting the 6-byte header, the user number (16-bit),
// finger, flag, the template; or (`fixed`, VA3750-class terminals) records
// of 1670 bytes: the template's length (16-bit), number, finger, flag, the
// template cut or padded to 1664 bytes. `user` >= 0: that user's alone.
Bytes encodeTemplateRecords(const TemplateStore& store, bool fixed, int user = -1);
// Template bytes of a given size, different for each (user, finger, salt).
Bytes makeTemplate(uint16_t user, uint8_t finger, std::size_t size, uint32_t salt = 0);

// --------------------------------------------------------- what it keeps

struct ZoneListState {
    bool own = false;
    std::array<uint32_t, 3> zones = {0, 0, 0};
};

struct RecordState {
    // From the profile.
    int userRecordSize = 28;
    bool tft = false;
    bool newerFirmware = false;
    bool wideKeys = true; // 44-byte function keys (firmware from "Ver 6.60")

    // Users and what hangs on them.
    std::vector<Bytes> users; // records in the terminal's form, in table order
    std::map<uint32_t, ZoneListState> userZones;
    std::map<uint32_t, uint8_t> userInfoEx;
    std::map<uint16_t, Bytes> sms; // records by message number
    std::set<std::pair<uint16_t, uint16_t>> userData; // (user, message)
    std::map<uint16_t, uint32_t> workCodes;
    std::map<std::string, Bytes> textWorkCodes; // 36-byte records by code text
    std::vector<Bytes> enrolRequests, verifyRequests;
    std::deque<EnrolScript> enrolScripts; // taken one per enrolment
    int stateCount = 4; // bytes of the reply to 64
    std::vector<uint8_t> clears; // data kinds of command 14, in order

    // Logs.
    std::vector<AttRecord> attendance;
    AttForm attendanceForm = AttForm::Compact;
    int fullEvery = 8;
    SharedBytes attendanceBytes;
    std::vector<OpRecord> opLog;
    OpForm opForm = OpForm::Short;
    SharedBytes opLogBytes;
    std::vector<RtEvent> events;
    int releases = 0; // command 121
    std::vector<Photo> photos;

    // Door access.
    std::map<uint32_t, Bytes> timeZones; // 28 bytes each
    std::map<uint32_t, ZoneListState> groupZones;
    std::map<uint8_t, Bytes> groups;           // 8-byte records
    std::map<uint8_t, Bytes> lockCombinations; // 8-byte records
    std::string unlockGroups;
    Bytes holidays = Bytes(96, 0);
    std::map<uint16_t, Bytes> holidayZones; // 8-byte records
    uint32_t unlockDelay = 0;
    uint8_t doorState = 0;
    std::map<uint16_t, Bytes> customRequests; // 1703-1708: the last request of each
    std::vector<Bytes> keys;                  // function-key records

    // Templates, faces and cards.
    TemplateStore templates;
    bool templatesInPieces = true; // 2221 answers 2000, then 2017 sends the store
    std::map<std::pair<std::string, uint8_t>, Bytes> faces; // by ID text and face index
    int cardEmpties = 0; // command 78
};

// Reply words of command 50 that count what a terminal holds, and the
// capacities the words left over are figured from.
enum StatusWord : std::size_t {
    kWordUsers = 4,
    kWordFingerprints = 6,
    kWordAttendance = 8,
    kWordOperations = 10,
    kWordAdministrators = 12,
    kWordPasswords = 13,
    kWordFingerprintCapacity = 14,
    kWordUserCapacity = 15,
    kWordAttendanceCapacity = 16,
    kWordFingerprintsLeft = 17,
    kWordUsersLeft = 18,
    kWordAttendanceLeft = 19,
    kWordFaces = 20,
};
// The status words with the counts of what `s` holds now.
std::vector<uint32_t> countedStatusWords(const TerminalState& s);

// Helpers for tests, to be called inside Terminal::withState.
void putUsers(TerminalState& s, const std::vector<SimUser>& users);
void putAttendance(TerminalState& s, std::vector<AttRecord> records, AttForm form, int fullEvery = 8);
void putOpLog(TerminalState& s, std::vector<OpRecord> records, OpForm form);
// The record of a user number in the terminal's table; empty when none.
Bytes userRecord(const TerminalState& s, uint16_t number);
// A card held to the reader: queued as a real-time event.
void pushCard(TerminalState& s, uint32_t card);

} // namespace velora::simterminal
