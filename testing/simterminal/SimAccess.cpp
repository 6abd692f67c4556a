// The simulated terminal's door access: weekly time zones, groups and their
// zone lists, unlock combinations and groups, holidays and holiday zones,
// the lock, customised states and voices, and function keys.

#include "SimHandlers.h"

namespace velora::simterminal {

namespace {

// Returns the record exactly as it was stored, key byte included; a key without a record is a
// failure, not an empty answer.
Reply recordOf(const std::map<uint8_t, Bytes>& records, uint8_t key) {
    const auto it = records.find(key);
    return it == records.end() ? failed() : Reply{kOk, it->second};
}

} // namespace

// Fills the command table. The handlers keep nothing themselves: what a write command stores in
// the state is what its read command answers later.
void installAccessCommands(std::map<uint16_t, Handler>& h) {
    h[27] = [](Context& c) -> Reply {
        RecordState& r = c.state.records;
        const uint32_t number = wordAt(c.request.data, 0);
        const auto it = r.timeZones.find(number);
        // A zone that was never written reads as 28 zero bytes instead of failing. With the TFT
        // prefix the answer is 30 bytes long.
        const Bytes fields = it == r.timeZones.end() ? Bytes(28, 0) : it->second;
        Bytes reply;
        if (r.tft) // TFT terminals put the zone's number first
            appendLe16(reply, static_cast<uint16_t>(number));
        reply.insert(reply.end(), fields.begin(), fields.end());
        return Reply{kOk, reply};
    };
    h[28] = [](Context& c) -> Reply {
        const Bytes& d = c.request.data;
        if (d.size() != 32)
            return failed();
        // The 32 bytes are a 4-byte zone number and 28 bytes of fields. Only the fields are kept,
        // since the number is the key.
        c.state.records.timeZones[le32(d.data())] = Bytes(d.begin() + 4, d.end());
        return {};
    };
    // 25/26: the 8-byte group record, or a group's zone list (4 or 20 bytes).
    h[25] = [](Context& c) -> Reply {
        RecordState& r = c.state.records;
        const Bytes& d = c.request.data;
        if (d.size() == 8)
            return recordOf(r.groups, d[0]);
        if (d.size() != 4)
            return failed();
        // The index operator adds a default entry for a group without a list, so reading an
        // unknown group is no error.
        return zoneListOf(r, r.groupZones[wordAt(d, 0)]);
    };
    h[26] = [](Context& c) -> Reply {
        RecordState& r = c.state.records;
        const Bytes& d = c.request.data;
        // The length alone tells the two forms apart. The record is keyed by its first byte and
        // kept whole, the zone list by the 32-bit group number at its start.
        if (d.size() == 8)
            r.groups[d[0]] = d;
        else if (d.size() == 4 || d.size() == 20)
            r.groupZones[wordAt(d, 0)] = zoneListFrom(d);
        else
            return failed();
        return {};
    };
    // 29/30: the 8-byte unlock combination (number 0..10 first), or the
    // unlock-group text.
    h[29] = [](Context& c) -> Reply {
        RecordState& r = c.state.records;
        const Bytes& d = c.request.data;
        if (d.size() == 8)
            return recordOf(r.lockCombinations, d[0]);
        if (!d.empty())
            return failed();
        return Reply{kOk, replyText(r.unlockGroups)};
    };
    h[30] = [](Context& c) -> Reply {
        RecordState& r = c.state.records;
        const Bytes& d = c.request.data;
        // An unlock-group text can also be 8 bytes long. Its first character is then printable,
        // 0x20 or above: a combination starts with a number such as 3, while a text starting with
        // "3" has 0x33 and is stored as text.
        if (d.size() == 8 && d[0] < 0x20)
            r.lockCombinations[d[0]] = d;
        else
            r.unlockGroups = requestText(d);
        return {};
    };
    h[300] = [](Context& c) -> Reply {
        if (c.request.data.size() != 4 || wordAt(c.request.data, 0) != 103)
            return failed();
        return Reply{kOk, c.state.records.holidays};
    };
    h[301] = [](Context& c) -> Reply {
        const Bytes& d = c.request.data;
        // The 4-byte word in front is checked and dropped, leaving 96 bytes. Command 300 returns
        // them without that word.
        if (d.size() != 100 || wordAt(d, 0) != 103)
            return failed();
        c.state.records.holidays.assign(d.begin() + 4, d.end());
        return {};
    };
    h[91] = [](Context& c) -> Reply {
        const Bytes& d = c.request.data;
        const auto& zones = c.state.records.holidayZones;
        // A request of the wrong length gets the end iterator and so shares the failure answer
        // with an unknown zone. The key is the first two bytes.
        const auto it = d.size() == 8 ? zones.find(le16(d.data())) : zones.end();
        return it == zones.end() ? failed() : Reply{kOk, it->second};
    };
    h[92] = [](Context& c) -> Reply {
        const Bytes& d = c.request.data;
        if (d.size() != 8)
            return failed();
        c.state.records.holidayZones[le16(d.data())] = d;
        return {};
    };
    h[31] = [](Context& c) {
        c.state.records.unlockDelay = wordAt(c.request.data, 0);
        return Reply{};
    };
    h[75] = [](Context& c) { return Reply{kOk, Bytes{c.state.records.doorState}}; };
    // The command number is captured by value, because each handler outlives the loop variable. A
    // later request with the same number replaces the one kept.
    for (uint16_t command = 1703; command <= 1708; ++command)
        h[command] = [command](Context& c) {
            c.state.records.customRequests[command] = c.request.data;
            return Reply{};
        };
    // Function keys: a 4-byte count, then the records.
    h[86] = [](Context& c) {
        const auto& keys = c.state.records.keys;
        Bytes table = replyWord(static_cast<uint32_t>(keys.size()));
        for (const Bytes& k : keys)
            table.insert(table.end(), k.begin(), k.end());
        return Reply{kOk, table};
    };
    h[85] = [](Context& c) -> Reply {
        RecordState& r = c.state.records;
        const Bytes& d = c.request.data;
        if (d.size() != (r.wideKeys ? 44u : 32u))
            return failed();
        // The first byte identifies the key. A known key is overwritten in place, so the table
        // read by 86 keeps its order and count; a new one goes to the end.
        for (Bytes& k : r.keys)
            if (k[0] == d[0]) {
                k = d;
                return {};
            }
        r.keys.push_back(d);
        return {};
    };
}

} // namespace velora::simterminal
