/*
 * Turns the users and log entries a test describes into the byte records the simulated terminal
 * sends, and generates large tables of them. The encoders append fields one after another, so the
 * order and width of the appends are the record layout. The put helpers store logs both encoded
 * and as structs: whole-log reads send the bytes, while time-window reads and the counts use the
 * structs, so the two must be replaced together. Users are kept in encoded form only, and the
 * status counts read them back from those bytes.
 */
#include "SimRecords.h"

#include <algorithm>

#include "SimTerminal.h"

namespace velora::simterminal {

namespace {

// Writes exactly `width` bytes: longer text is cut, shorter text is filled with zeros. "User1" in
// 8 bytes gets three zeros, while text that fills the field has no end byte.
void appendText(Bytes& out, const std::string& text, std::size_t width) {
    for (std::size_t i = 0; i < width; ++i)
        out.push_back(i < text.size() ? static_cast<uint8_t>(text[i]) : 0);
}

void appendZeros(Bytes& out, std::size_t n) { out.insert(out.end(), n, 0); }

} // namespace

// A size other than 16 or 72 gives the 28-byte record. Number, privilege and password start at the
// same offsets in all forms, which countedStatusWords and userRecord depend on.
Bytes encodeUser(const SimUser& u, int recordSize) {
    Bytes r;
    appendLe16(r, u.number);
    r.push_back(u.privilegeByte);
    if (recordSize == 72) {
        appendText(r, u.password, 8);
        appendText(r, u.name, 24);
        appendLe32(r, u.card);
        r.push_back(u.group);
        for (uint16_t z : u.textZones)
            appendLe16(r, z);
        appendText(r, u.id, 24);
        return r;
    }
    appendText(r, u.password, 5);
    // Eight bytes cut long names: "User10000" is stored as "User1000", the same as user 1000, so
    // names from makeUsers are not unique here past 9999.
    appendText(r, u.name, 8);
    if (recordSize == 16)
        return r;
    appendLe32(r, u.card);
    r.push_back(u.cardExtra);
    // Zones 1-3 in 6-bit fields from bit 0 of a packed value; the record
    // takes its bits 0-15 at 22-23 and bits 16-17 in byte 21's bits 4-5,
    // whose bit 7 marks zones of the user's own.
    uint32_t packed = 0;
    uint8_t high = 0;
    if (!u.followsGroup) {
        // Zones 1, 2, 50 pack to 0x32081: byte 21 gets 0xB0 plus the group, and bytes 22-23 get
        // 0x2081. The mask keeps a zone above 63 from spilling into its neighbour.
        for (int k = 0; k < 3 && u.zones[k] != 0; ++k)
            packed |= static_cast<uint32_t>(u.zones[k] & 0x3F) << (6 * k);
        high = static_cast<uint8_t>(0x80 | (packed >> 16 & 0x3) << 4);
    }
    // The group has only the low four bits, as the upper ones carry the zone flag and bits; group
    // 16 would be stored as 0.
    r.push_back(static_cast<uint8_t>(high | (u.group & 0x0F)));
    appendLe16(r, static_cast<uint16_t>(packed));
    appendLe32(r, u.pin2);
    return r;
}

std::vector<SimUser> makeUsers(int n, uint32_t pin2Base) {
    // Keeps the numbers within the 16-bit field; a negative count gives no users.
    n = std::clamp(n, 0, 65534);
    std::vector<SimUser> users;
    users.reserve(static_cast<std::size_t>(n));
    for (int i = 1; i <= n; ++i) {
        SimUser u;
        u.number = static_cast<uint16_t>(i);
        u.name = "User" + std::to_string(i);
        // Stays between 1000 and 9999, so it fits the 5-byte password field uncut. Passwords
        // repeat after 9000 users.
        u.password = std::to_string(1000 + i % 9000);
        u.card = 700000u + static_cast<uint32_t>(i);
        u.pin2 = pin2Base ? pin2Base + static_cast<uint32_t>(i) : static_cast<uint32_t>(i);
        u.id = std::to_string(u.pin2);
        users.push_back(u);
    }
    return users;
}

Bytes encodeAttendance(const std::vector<AttRecord>& records, AttForm form, int fullEvery) {
    Bytes out;
    // Only a size hint. Compact averages 4.5 bytes at the default spacing, one 8-byte record and
    // seven of 4 bytes, and the buffer grows if more are full.
    out.reserve(records.size() * (form == AttForm::Compact ? 5 : form == AttForm::Extended ? 16
                                   : form == AttForm::TextId                              ? 40
                                                                                          : 22));
    uint32_t lastFull = 0;
    // Needed because 0 is a possible time, so `lastFull` alone cannot tell that no full record has
    // been written.
    bool haveFull = false;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const AttRecord& a = records[i];
        switch (form) {
        case AttForm::Compact: {
            appendLe16(out, static_cast<uint16_t>(a.pin));
            // State goes in bits 5-7 and verify in bits 3-4; bit 2 marks a short record, whose
            // bits 0-1 hold the top of the delta. State 1 with verify 2 gives 0x30.
            const uint8_t flags = static_cast<uint8_t>(a.state << 5 | (a.verify & 3) << 3);
            // The delta counts from the last full record, not the previous one. The test for
            // fullEvery above 0 guards the modulo, and with 0 or less each record is full. An
            // earlier time must be written in full, since the unsigned difference would wrap.
            const bool shortForm = haveFull && fullEvery > 0 && i % static_cast<std::size_t>(fullEvery) != 0 &&
                                   a.stamp >= lastFull && a.stamp - lastFull < 1024;
            if (shortForm) {
                const uint32_t delta = a.stamp - lastFull;
                // A delta of 600 (0x258) with flags 0x30 is written as 0x36, 0x58.
                out.push_back(static_cast<uint8_t>(flags | 0x04 | (delta >> 8 & 3)));
                out.push_back(static_cast<uint8_t>(delta));
            } else {
                out.push_back(flags);
                out.push_back(0);
                appendLe32(out, a.stamp);
                lastFull = a.stamp;
                haveFull = true;
            }
            break;
        }
        case AttForm::Extended:
            appendLe32(out, a.pin);
            appendLe32(out, a.stamp);
            out.push_back(a.state);
            out.push_back(a.verify);
            appendLe16(out, a.reserved);
            appendLe32(out, a.workCode);
            break;
        case AttForm::TextId:
        case AttForm::TextIdVa: { // VA3750 terminals: a 10-byte ID and no reserved bytes
            const bool va = form == AttForm::TextIdVa;
            appendLe16(out, static_cast<uint16_t>(a.pin));
            appendText(out, a.id, va ? 10 : 24);
            // Verify comes before the time and state after it, unlike the extended form, where
            // both follow the time.
            out.push_back(a.verify);
            appendLe32(out, a.stamp);
            out.push_back(a.state);
            appendLe32(out, a.workCode);
            if (!va)
                appendZeros(out, 4);
            break;
        }
        }
    }
    return out;
}

std::vector<AttRecord> makeAttendance(int count, int users, uint32_t start, int step) {
    count = std::max(count, 0);
    std::vector<AttRecord> records(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        AttRecord& a = records[static_cast<std::size_t>(i)];
        // At least one user is assumed, so the modulo never divides by 0. State, verify and work
        // code cycle with periods 6, 4 and 3, which mixes their combinations.
        a.pin = static_cast<uint32_t>(i % std::max(users, 1) + 1);
        // Widened to 64 bits before multiplying, so a long log with a large step does not overflow
        // int.
        a.stamp = addCalendarSeconds(start, static_cast<int64_t>(i) * step);
        a.state = static_cast<uint8_t>(i % 6);
        a.verify = static_cast<uint8_t>(i % 4);
        a.workCode = static_cast<uint32_t>(i % 3);
        a.id = std::to_string(a.pin);
    }
    return records;
}

Bytes encodeOpLog(const std::vector<OpRecord>& records, OpForm form) {
    Bytes out;
    for (const OpRecord& o : records) {
        switch (form) {
        case OpForm::Short:
            // The short form cuts the administrator and the parameters to 16 bits: 70000 is sent
            // as 4464.
            appendLe16(out, static_cast<uint16_t>(o.admin));
            out.push_back(o.operation);
            out.push_back(0);
            appendLe32(out, o.stamp);
            for (uint32_t p : o.params)
                appendLe16(out, static_cast<uint16_t>(p));
            break;
        case OpForm::Long:
            appendLe32(out, o.admin);
            out.push_back(o.operation);
            out.push_back(0);
            appendLe32(out, o.stamp);
            // Only the first parameter keeps its 32 bits in this form; the other three are cut to
            // 16.
            appendLe32(out, o.params[0]);
            for (int k = 1; k < 4; ++k)
                appendLe16(out, static_cast<uint16_t>(o.params[k]));
            break;
        case OpForm::TextId:
            appendText(out, o.adminId, 24);
            out.push_back(o.operation);
            appendLe32(out, o.stamp);
            // The fourth parameter has no place in the text form and is dropped.
            for (int k = 0; k < 3; ++k)
                appendLe16(out, static_cast<uint16_t>(o.params[k]));
            appendText(out, o.objectId, 24);
            out.push_back(0);
            break;
        }
    }
    return out;
}

// The first 16 bytes match the short log form, followed by 24 bytes of text; this layout does not
// depend on the terminal's `opForm`.
Bytes encodeOpWindow(const std::vector<OpRecord>& records) {
    Bytes out;
    for (const OpRecord& o : records) {
        appendLe16(out, static_cast<uint16_t>(o.admin));
        out.push_back(o.operation);
        out.push_back(0);
        appendLe32(out, o.stamp);
        for (uint32_t p : o.params)
            appendLe16(out, static_cast<uint16_t>(p));
        appendText(out, o.text, 24);
    }
    return out;
}

// Replaces the whole table using the record size set at this moment. Changing the size later does
// not convert the records already stored.
void putUsers(TerminalState& s, const std::vector<SimUser>& users) {
    s.records.users.clear();
    for (const SimUser& u : users)
        s.records.users.push_back(encodeUser(u, s.records.userRecordSize));
}

void putAttendance(TerminalState& s, std::vector<AttRecord> records, AttForm form, int fullEvery) {
    RecordState& r = s.records;
    // Encoding must come before the move below, which takes the entries. A new buffer is made each
    // time, so a reply still sharing the old one keeps its bytes.
    r.attendanceBytes = std::make_shared<const Bytes>(encodeAttendance(records, form, fullEvery));
    r.attendance = std::move(records);
    // Form and spacing are kept because command 13 with a start time encodes the chosen records
    // again.
    r.attendanceForm = form;
    r.fullEvery = fullEvery;
}

void putOpLog(TerminalState& s, std::vector<OpRecord> records, OpForm form) {
    RecordState& r = s.records;
    r.opLogBytes = std::make_shared<const Bytes>(encodeOpLog(records, form));
    r.opLog = std::move(records);
    r.opForm = form;
}

std::vector<uint32_t> countedStatusWords(const TerminalState& s) {
    std::vector<uint32_t> w = s.statusWords;
    // Starts from the words a test set, so capacities survive, and grows to at least 21 so that
    // each index used below exists.
    w.resize(std::max<std::size_t>(w.size(), kWordFaces + 1), 0);
    const RecordState& r = s.records;
    uint32_t admins = 0, passwords = 0;
    for (const Bytes& u : r.users) {
        // Byte 2: bit 0 disabled, bits 1-7 the privilege; the password from byte 3 on.
        if (u.size() > 2 && (u[2] >> 1) != 0)
            ++admins;
        if (u.size() > 3 && u[3] != 0)
            ++passwords;
    }
    // Faces are counted per owner: one ID with several face indexes counts once.
    std::set<std::string> faceOwners;
    for (const auto& [key, face] : r.faces)
        faceOwners.insert(key.first);
    const auto count = [](std::size_t n) { return static_cast<uint32_t>(n); };
    // Stops at 0 when more is held than the capacity, where an unsigned subtraction would wrap.
    // Capacity 100 with 3 used leaves 97; an unset capacity leaves 0.
    const auto left = [](uint32_t capacity, uint32_t used) { return capacity > used ? capacity - used : 0; };
    w[kWordUsers] = count(r.users.size());
    w[kWordFingerprints] = count(r.templates.size());
    w[kWordAttendance] = count(r.attendance.size());
    w[kWordOperations] = count(r.opLog.size());
    w[kWordAdministrators] = admins;
    w[kWordPasswords] = passwords;
    w[kWordFaces] = count(faceOwners.size());
    // The words left over read the counts just written to `w`, so they must come after them.
    w[kWordFingerprintsLeft] = left(w[kWordFingerprintCapacity], w[kWordFingerprints]);
    w[kWordUsersLeft] = left(w[kWordUserCapacity], w[kWordUsers]);
    w[kWordAttendanceLeft] = left(w[kWordAttendanceCapacity], w[kWordAttendance]);
    return w;
}

// Returns a copy of the first match, so changing it does not alter the table, and a later
// duplicate of the number is not seen.
Bytes userRecord(const TerminalState& s, uint16_t number) {
    for (const Bytes& u : s.records.users)
        if (u.size() >= 2 && le16(u.data()) == number)
            return u;
    return {};
}

// Queues four bytes; command 90 pads them to the terminal's event size and empties the queue once
// sent.
void pushCard(TerminalState& s, uint32_t card) {
    Bytes d;
    appendLe32(d, card);
    s.records.events.push_back({kEventHIDNum, std::move(d)});
}

} // namespace velora::simterminal
