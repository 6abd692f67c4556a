// The simulated terminal's user table and what hangs on users: reads and
// writes of users, deletion, groups, personal zones, extended information,
// short messages, user data, work codes, the clears of command 14,
// enrolment and verification.

#include <algorithm>

#include "SimHandlers.h"

namespace velora::simterminal {

namespace {

Reply noUser() { return Reply{4991, {}}; }

// Returns the first record whose leading 16-bit number matches, or nullptr. The pointer leads into
// r.users, so it must not be kept across an insertion or erasure there. The comparison is made in
// 32 bits: a number above 65535 matches nobody instead of being cut to a smaller one.
Bytes* findUser(RecordState& r, uint32_t number) {
    for (Bytes& u : r.users)
        if (u.size() >= 2 && le16(u.data()) == number)
            return &u;
    return nullptr;
}

// The user an enrolment request names: 3 or 5 bytes (number, finger), 4 or
// 6 (number, finger, flag), 26 (24 bytes of ID text, finger, flag). The
// number of an ID is that of the record holding it (72-byte records) or of
// the PIN2 it spells.
struct EnrolTarget {
    uint32_t number = 0;
    std::string id;
    uint8_t finger = 0;
};
// The number stays 0 when no record matches a 26-byte request's ID text, and the last match wins
// when several do.
EnrolTarget enrolTarget(const RecordState& r, const Bytes& d) {
    EnrolTarget t;
    if (d.size() == 26) {
        t.id = requestText(d, 0, 24);
        t.finger = d[24];
        for (const Bytes& u : r.users) {
            if (u.size() == 72 && requestText(u, 48, 24) == t.id)
                t.number = le16(u.data());
            else if (u.size() == 28 && std::to_string(le32(u.data() + 24)) == t.id)
                t.number = le16(u.data());
        }
        return t;
    }
    // The length alone tells the forms apart: 5 or 6 bytes have the finger at offset 4 after a
    // wide number, the shorter ones at offset 2. The request 07 00 06 01 is thus user 7, finger 6,
    // with the ID text "7".
    const bool wide = d.size() == 5 || d.size() == 6;
    t.number = wide ? wordAt(d, 0) : halfAt(d, 0);
    t.finger = d.size() > (wide ? 4u : 2u) ? d[wide ? 4 : 2] : 0;
    t.id = std::to_string(t.number);
    return t;
}

void queueEvent(RecordState& r, uint16_t code, Bytes data) { r.events.push_back({code, std::move(data)}); }

// Plays one scripted enrolment: an event for each score in order, then the result event, and on
// success the template goes into the table. The result event holds the result, the template length
// and the finger in 5 bytes, followed by 24 bytes of ID text (TFT) or a 32-bit number, so 29 or 9
// bytes in all.
void runEnrolScript(RecordState& r, const Bytes& request, const EnrolScript& script) {
    const EnrolTarget t = enrolTarget(r, request);
    for (uint16_t score : script.scores) {
        Bytes d;
        appendLe16(d, score);
        queueEvent(r, kEventFingerFeature, std::move(d));
    }
    Bytes d;
    appendLe16(d, script.result);
    // A failed enrolment announces length 0 even if the script carries a template, in step with
    // the store below, which then keeps nothing.
    appendLe16(d, static_cast<uint16_t>(script.result == 0 ? script.templ.size() : 0));
    d.push_back(t.finger);
    if (r.tft) {
        // Zero-filled first, so a short ID is padded to the fixed width and a longer one is cut at
        // 24.
        Bytes id(24, 0);
        std::copy_n(t.id.begin(), std::min<std::size_t>(t.id.size(), 24), id.begin());
        d.insert(d.end(), id.begin(), id.end());
    } else {
        appendLe32(d, t.number);
    }
    queueEvent(r, kEventEnrollFinger, std::move(d));
    if (script.result == 0 && !script.templ.empty())
        r.templates[{static_cast<uint16_t>(t.number), t.finger}] = {1, script.templ};
}

// Offset of the group within a user record. In the 72-byte form the group has the whole byte;
// otherwise it shares the byte, and commands 21 and 22 touch the low four bits only.
std::size_t groupByte(const RecordState& r) { return r.userRecordSize == 72 ? 39 : 21; }

// Command 8: 17 bytes from old firmware (number, name, password, privilege
// byte, enabled), else a whole record of the terminal's form.
Reply writeUser(Context& c) {
    RecordState& r = c.state.records;
    const Bytes& d = c.request.data;
    Bytes record;
    if (d.size() == 17) {
        // The record orders the fields differently from the request: number, privilege byte
        // (offset 15), password (10 to 14), name (2 to 9), which makes 16 bytes.
        record.assign(d.begin(), d.begin() + 2);
        record.push_back(d[15]);
        record.insert(record.end(), d.begin() + 10, d.begin() + 15); // password
        record.insert(record.end(), d.begin() + 2, d.begin() + 10);  // name
    } else if (d.size() == static_cast<std::size_t>(r.userRecordSize)) {
        record = d;
    } else {
        return failed();
    }
    // A known number is overwritten in place, which keeps the table's order and avoids a second
    // record for the same user.
    if (Bytes* existing = findUser(r, le16(record.data())))
        *existing = record;
    else
        r.users.push_back(record);
    return {};
}

// Records follow one another in table order with no count or separator, so a reader needs the
// record size to split them.
Bytes userTable(const RecordState& r) {
    Bytes all;
    for (const Bytes& u : r.users)
        all.insert(all.end(), u.begin(), u.end());
    return all;
}

// TFT terminals get a 16-bit flag (0 for the user's own zones, 1 otherwise) and then the zone
// slots, unused ones included. Others get a 32-bit count, complemented for own zones, and only the
// zones counted. Own zones 2, 5, 0 become 0, 2, 5, 0 in the first form and 0xFFFFFFFD, 2, 5 in the
// second.
Bytes zoneListReply(const RecordState& r, const ZoneListState& z) {
    Bytes out;
    uint32_t count = 0;
    // The first 0 ends the list, so zones 2, 0, 5 count as one.
    while (count < 3 && z.zones[count] != 0)
        ++count;
    if (r.tft) {
        appendLe16(out, z.own ? 0 : 1);
        for (uint32_t zone : z.zones)
            appendLe16(out, static_cast<uint16_t>(zone));
    } else {
        appendLe32(out, z.own ? ~count : count);
        for (uint32_t k = 0; k < count; ++k)
            appendLe32(out, z.zones[k]);
    }
    return out;
}

} // namespace

// The zones are the 32-bit words at offsets 8, 12 and 16, which is why 20 bytes are needed. A
// shorter request yields the default list, and a first zone of 0 means the user has no zones of
// their own.
ZoneListState zoneListFrom(const Bytes& d) {
    ZoneListState z;
    if (d.size() >= 20) {
        for (int k = 0; k < 3; ++k)
            z.zones[k] = wordAt(d, 8 + 4 * static_cast<std::size_t>(k));
        z.own = z.zones[0] != 0;
    }
    return z;
}

Reply zoneListOf(const RecordState& r, const ZoneListState& z) { return Reply{kOk, zoneListReply(r, z)}; }

// Returns nullptr when there is nothing to serve for the kind. Without templates kind 2 gives
// nullptr, whereas kind 5 without users gives an empty buffer. Kinds 5 and 2 are encoded afresh on
// each call; kind 1 returns what the records already hold.
SharedBytes chunkedRecords(const TerminalState& s, uint32_t kind) {
    if (kind == 5)
        return std::make_shared<const Bytes>(userTable(s.records));
    if (kind == 1)
        return s.records.attendanceBytes;
    if (kind == 2 && !s.records.templates.empty())
        return std::make_shared<const Bytes>(encodeTemplateRecords(s.records.templates, s.va3750Class()));
    return nullptr;
}

// Enters one handler per command number, replacing an entry already there. The handlers keep
// nothing themselves: they work on c.state.records, so what one command writes the next one sees.
void installUserCommands(std::map<uint16_t, Handler>& h) {
    h[9] = [](Context& c) -> Reply {
        const Bytes& d = c.request.data;
        // An empty request and the single byte 5 both ask for the whole table. An empty table is
        // answered as a failure, not as zero bytes.
        if (!(d.empty() || (d.size() == 1 && d[0] == 5)))
            return failed();
        if (c.state.records.users.empty())
            return failed();
        return Reply{kOk, {}, std::make_shared<const Bytes>(userTable(c.state.records))};
    };
    h[8] = writeUser;
    h[18] = [](Context& c) -> Reply {
        auto& users = c.state.records.users;
        const uint16_t number = halfAt(c.request.data, 0);
        const auto it = std::find_if(users.begin(), users.end(), [number](const Bytes& u) { return le16(u.data()) == number; });
        if (c.request.data.size() < 2 || it == users.end())
            return noUser();
        // Only the user record goes; templates, zones and other data kept under the number stay.
        users.erase(it);
        return {};
    };
    h[21] = [](Context& c) -> Reply {
        RecordState& r = c.state.records;
        const Bytes* u = findUser(r, wordAt(c.request.data, 0));
        if (!u)
            return noUser();
        // Outside the 72-byte form the upper four bits are not part of the group: a byte of 0x23
        // reads as group 3.
        return Reply{kOk, replyWord((*u)[groupByte(r)] & (r.userRecordSize == 72 ? 0xFF : 0x0F))};
    };
    h[22] = [](Context& c) -> Reply {
        RecordState& r = c.state.records;
        const Bytes& d = c.request.data;
        Bytes* u = d.size() >= 5 ? findUser(r, wordAt(d, 0)) : nullptr;
        if (!u)
            return noUser();
        uint8_t& g = (*u)[groupByte(r)];
        // The upper four bits must survive in the shared byte: group 5 written over 0x23 gives
        // 0x25.
        g = r.userRecordSize == 72 ? d[4] : static_cast<uint8_t>((g & 0xF0) | (d[4] & 0x0F));
        return {};
    };
    h[23] = [](Context& c) -> Reply {
        RecordState& r = c.state.records;
        const uint32_t number = wordAt(c.request.data, 0);
        if (!findUser(r, number))
            return noUser();
        // The lookup by [] creates a default list for a known user who has none yet, so reading
        // zones can add an entry.
        return zoneListOf(r, r.userZones[number]);
    };
    h[24] = [](Context& c) -> Reply {
        RecordState& r = c.state.records;
        const uint32_t number = wordAt(c.request.data, 0);
        if (!findUser(r, number))
            return noUser();
        r.userZones[number] = zoneListFrom(c.request.data);
        return {};
    };
    h[79] = [](Context& c) -> Reply {
        const Bytes& d = c.request.data;
        if (d.size() != 24)
            return failed();
        // Of the 24 bytes only the number (0 and 1) and the value at offset 2 are kept.
        c.state.records.userInfoEx[le16(d.data())] = d[2];
        return {};
    };
    h[80] = [](Context& c) -> Reply {
        auto& info = c.state.records.userInfoEx;
        const auto it = info.find(halfAt(c.request.data, 0));
        if (it == info.end())
            return failed();
        // The reply is two bytes longer than the request of command 79: number with the low byte
        // first, value, then zeros.
        Bytes reply(26, 0);
        reply[0] = static_cast<uint8_t>(it->first);
        reply[1] = static_cast<uint8_t>(it->first >> 8);
        reply[2] = it->second;
        return Reply{kOk, reply};
    };
    h[81] = [](Context& c) -> Reply {
        return c.state.records.userInfoEx.erase(halfAt(c.request.data, 0)) ? Reply{} : noUser();
    };
    h[70] = [](Context& c) -> Reply {
        RecordState& r = c.state.records;
        const Bytes& d = c.request.data;
        if (d.size() != (r.tft ? 332u : 72u))
            return failed();
        // The message's number sits at offset 1, not 0. The whole request is stored, so command 71
        // returns it byte for byte.
        r.sms[le16(d.data() + 1)] = d;
        return {};
    };
    h[71] = [](Context& c) -> Reply {
        auto& sms = c.state.records.sms;
        const auto it = sms.find(halfAt(c.request.data, 0));
        return it == sms.end() ? failed() : Reply{kOk, it->second};
    };
    h[72] = [](Context& c) -> Reply { return c.state.records.sms.erase(halfAt(c.request.data, 0)) ? Reply{} : failed(); };
    h[73] = [](Context& c) -> Reply {
        const Bytes& d = c.request.data;
        // The length is tested first, so le16 never reads beyond a short request.
        if (d.size() != 4 || !findUser(c.state.records, le16(d.data())))
            return noUser();
        c.state.records.userData.insert({le16(d.data()), le16(d.data() + 2)});
        return {};
    };
    h[74] = [](Context& c) -> Reply {
        const Bytes& d = c.request.data;
        if (d.size() != 4)
            return failed();
        return c.state.records.userData.erase({le16(d.data()), le16(d.data() + 2)}) ? Reply{} : failed();
    };
    // Work codes: 8-byte records by number, or 36-byte text-ID records by
    // the code's text, told apart by the request's length.
    h[82] = [](Context& c) -> Reply {
        RecordState& r = c.state.records;
        const Bytes& d = c.request.data;
        if (d.size() == 8)
            r.workCodes[le16(d.data())] = le32(d.data() + 2);
        else if (d.size() == 36)
            r.textWorkCodes[requestText(d, 2, 9)] = d;
        else
            return failed();
        return {};
    };
    h[83] = [](Context& c) -> Reply {
        RecordState& r = c.state.records;
        const Bytes& d = c.request.data;
        if (d.size() == 2) {
            const auto it = r.workCodes.find(le16(d.data()));
            if (it == r.workCodes.end())
                return failed();
            Bytes reply(d);
            appendLe32(reply, it->second);
            // Number and value fill 6 bytes; the rest up to 12 is zero.
            reply.resize(12, 0);
            return Reply{kOk, reply};
        }
        // The code's text lies at offset 2 when written (82), 1 when read here and 0 when deleted
        // (84), but it is the same key in the map.
        const auto it = r.textWorkCodes.find(requestText(d, 1, 9));
        if (d.size() != 10 || it == r.textWorkCodes.end())
            return failed();
        Bytes reply = it->second;
        reply.resize(40, 0);
        return Reply{kOk, reply};
    };
    h[84] = [](Context& c) -> Reply {
        RecordState& r = c.state.records;
        const Bytes& d = c.request.data;
        const bool erased = d.size() == 2 ? r.workCodes.erase(le16(d.data())) != 0
                                          : r.textWorkCodes.erase(requestText(d, 0, 9)) != 0;
        return erased ? Reply{} : failed();
    };
    // Clears by data kind (others as a test serves them).
    h[14] = [](Context& c) -> Reply {
        RecordState& r = c.state.records;
        // An empty request becomes -1, which no case matches, so it is answered like an unknown
        // kind.
        const int kind = c.request.data.empty() ? -1 : c.request.data[0];
        switch (kind) {
        case 6: r.sms.clear(); break;
        case 7: r.userData.clear(); break;
        case 9: r.workCodes.clear(); break;
        case 17: r.textWorkCodes.clear(); break;
        default: return Reply{kUnknownCommand, {}};
        }
        // Reached only after a clear was carried out, so the list holds the served kinds in order.
        r.clears.push_back(static_cast<uint8_t>(kind));
        return {};
    };
    h[60] = [](Context& c) {
        c.state.records.verifyRequests.push_back(c.request.data);
        return Reply{};
    };
    h[61] = [](Context& c) {
        RecordState& r = c.state.records;
        r.enrolRequests.push_back(c.request.data);
        // Each request uses up one script, the oldest first. With none queued the request is still
        // recorded and answered alike, but no events follow.
        if (!r.enrolScripts.empty()) {
            runEnrolScript(r, c.request.data, r.enrolScripts.front());
            r.enrolScripts.pop_front();
        }
        return Reply{};
    };
    h[62] = [](Context&) { return Reply{}; };
    h[64] = [](Context& c) { return Reply{kOk, Bytes(static_cast<std::size_t>(c.state.records.stateCount), 0)}; };
}

} // namespace velora::simterminal
