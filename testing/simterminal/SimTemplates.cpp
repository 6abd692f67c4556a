// The simulated terminal's fingerprint templates, faces and cards: a store
// of templates per user and finger with their flags, read one at a time,
// per user or all at once (in pieces after 2221, by the table read, or
// chunked), written inline or from a staged upload, matched and deleted;
// faces per ID text and index; the card commands.

#include <algorithm>

#include "SimHandlers.h"

namespace velora::simterminal {

namespace {

constexpr std::size_t kIdWidth = 24;
constexpr std::size_t kFixedRecord = 1670, kRecordHeader = 6;
constexpr uint8_t kAllFingers = 255;

Reply noUser() { return Reply{4991, {}}; }


// A write's template: inline after `header` bytes whose last two give its
// length, or, when the request is the header alone with length 0, the
// staged upload.
bool templateOf(Context& c, std::size_t header, Bytes& data) {
    const Bytes& d = c.request.data;
    if (d.size() < header)
        return false;
    const std::size_t n = le16(d.data() + header - 2);
    if (d.size() == header && n == 0)
        return takeStaged(c, data);
    if (d.size() != header + n)
        return false;
    data.assign(d.begin() + static_cast<std::ptrdiff_t>(header), d.end());
    return true;
}

// The user number of an ID text in the table of 72-byte users.
bool numberOfId(const RecordState& r, const std::string& id, uint16_t& number) {
    for (const Bytes& u : r.users)
        if (u.size() == 72 && requestText(u, 48, kIdWidth) == id) {
            number = le16(u.data());
            return true;
        }
    return false;
}

// Deletes one finger, or every finger (255); whether anything went.
bool eraseTemplates(RecordState& r, uint16_t number, uint8_t finger) {
    if (finger != kAllFingers)
        return r.templates.erase({number, finger}) != 0;
    bool erased = false;
    for (auto it = r.templates.begin(); it != r.templates.end();)
        if (it->first.first == number) {
            it = r.templates.erase(it);
            erased = true;
        } else {
            ++it;
        }
    return erased;
}

Reply allTemplates(const TerminalState& s) {
    if (s.records.templates.empty())
        return failed();
    return Reply{kOk, {}, std::make_shared<const Bytes>(encodeTemplateRecords(s.records.templates, s.va3750Class()))};
}

std::pair<std::string, uint8_t> faceKey(const Bytes& d) { return {requestText(d, 0, kIdWidth), d[kIdWidth + 1]}; }

} // namespace

Bytes encodeTemplateRecords(const TemplateStore& store, bool fixed, int user) {
    Bytes out;
    for (const auto& [key, t] : store) {
        if (user >= 0 && key.first != user)
            continue;
        const std::size_t n = fixed ? std::min(t.data.size(), kFixedRecord - kRecordHeader) : t.data.size();
        appendLe16(out, static_cast<uint16_t>(fixed ? n : n + kRecordHeader));
        appendLe16(out, key.first);
        out.push_back(key.second);
        out.push_back(t.flag);
        out.insert(out.end(), t.data.begin(), t.data.begin() + static_cast<std::ptrdiff_t>(n));
        if (fixed)
            out.resize(out.size() + (kFixedRecord - kRecordHeader - n), 0);
    }
    return out;
}

Bytes makeTemplate(uint16_t user, uint8_t finger, std::size_t size, uint32_t salt) {
    Bytes t(size);
    uint32_t x = (uint32_t{user} << 8 | finger) * 2654435761u + salt * 40503u + 1;
    for (uint8_t& b : t) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b = static_cast<uint8_t>(x);
    }
    return t;
}

void installTemplateCommands(std::map<uint16_t, Handler>& h) {
    // Command 9 reads the user table (no request, or the data kind 5) or,
    // with a 3-byte request (number, finger), one template.
    const Handler readUsers = h[9];
    h[9] = [readUsers](Context& c) -> Reply {
        const Bytes& d = c.request.data;
        if (d.size() != 3)
            return readUsers(c);
        const auto it = c.state.records.templates.find({le16(d.data()), d[2]});
        if (it == c.state.records.templates.end())
            return failed();
        return Reply{kOk, it->second.data};
    };
    // 88: the same with the flag after the template on TFT terminals.
    h[88] = [](Context& c) -> Reply {
        const Bytes& d = c.request.data;
        const RecordState& r = c.state.records;
        const auto it = d.size() == 3 ? r.templates.find({le16(d.data()), d[2]}) : r.templates.end();
        if (it == r.templates.end())
            return failed();
        Bytes reply = it->second.data;
        if (r.tft)
            reply.push_back(it->second.flag);
        return Reply{kOk, reply};
    };
    // 10: number, finger, length, template (flag 1). 87: number, finger,
    // flag, length, template. Algorithm 10: the header alone with length 0
    // after an upload of the template.
    h[10] = [](Context& c) -> Reply {
        Bytes data;
        if (!templateOf(c, 5, data))
            return failed();
        const Bytes& d = c.request.data;
        c.state.records.templates[{le16(d.data()), d[2]}] = {1, std::move(data)};
        return {};
    };
    h[87] = [](Context& c) -> Reply {
        Bytes data;
        if (!templateOf(c, 6, data))
            return failed();
        const Bytes& d = c.request.data;
        c.state.records.templates[{le16(d.data()), d[2]}] = {d[3], std::move(data)};
        return {};
    };
    // 17: number, 255, 8 zero bytes, length, template: the first free finger.
    h[17] = [](Context& c) -> Reply {
        Bytes data;
        if (!templateOf(c, 13, data))
            return failed();
        RecordState& r = c.state.records;
        const uint16_t number = le16(c.request.data.data());
        for (uint8_t finger = 0; finger < 10; ++finger)
            if (!r.templates.count({number, finger})) {
                r.templates[{number, finger}] = {1, std::move(data)};
                return {};
            }
        return failed();
    };
    // 132: ID text, flag, finger, length, template.
    h[132] = [](Context& c) -> Reply {
        Bytes data;
        if (!templateOf(c, kIdWidth + 4, data))
            return failed();
        RecordState& r = c.state.records;
        const Bytes& d = c.request.data;
        uint16_t number = 0;
        if (!numberOfId(r, requestText(d, 0, kIdWidth), number))
            return noUser();
        r.templates[{number, d[kIdWidth + 1]}] = {d[kIdWidth], std::move(data)};
        return {};
    };
    h[19] = [](Context& c) -> Reply {
        const Bytes& d = c.request.data;
        if (d.size() != 3 || !eraseTemplates(c.state.records, le16(d.data()), d[2]))
            return noUser();
        return {};
    };
    // 133: the user of an ID text and all its templates; 134: its templates.
    h[133] = [](Context& c) -> Reply {
        RecordState& r = c.state.records;
        uint16_t number = 0;
        if (c.request.data.size() != kIdWidth || !numberOfId(r, requestText(c.request.data, 0, kIdWidth), number))
            return noUser();
        eraseTemplates(r, number, kAllFingers);
        std::erase_if(r.users, [number](const Bytes& u) { return le16(u.data()) == number; });
        return {};
    };
    h[134] = [](Context& c) -> Reply {
        RecordState& r = c.state.records;
        const Bytes& d = c.request.data;
        uint16_t number = 0;
        if (d.size() != kIdWidth + 1 || !numberOfId(r, requestText(d, 0, kIdWidth), number) ||
            !eraseTemplates(r, number, d[kIdWidth]))
            return noUser();
        return {};
    };
    // 6: the templates of one user (2-byte number; none: every template).
    h[6] = [](Context& c) -> Reply {
        const Bytes& d = c.request.data;
        if (d.empty())
            return allTemplates(c.state);
        if (d.size() != 2)
            return failed();
        return Reply{kOk, encodeTemplateRecords(c.state.records.templates, c.state.va3750Class(), le16(d.data()))};
    };
    h[7] = [](Context& c) -> Reply {
        const Bytes& d = c.request.data;
        if (d.size() == 1 && d[0] == 2)
            return allTemplates(c.state);
        return failed();
    };
    h[2017] = [](Context& c) { return allTemplates(c.state); };
    // 1011: the user whose template equals the one sent, as a 32-bit word;
    // 0 when none does.
    h[1011] = [](Context& c) -> Reply {
        for (const auto& [key, t] : c.state.records.templates)
            if (t.data == c.request.data)
                return Reply{kOk, replyWord(key.first)};
        return Reply{kOk, replyWord(0)};
    };
    // Faces: ID text, 0, index, and for 151 the length; 151 takes the
    // staged upload.
    h[150] = [](Context& c) -> Reply {
        const Bytes& d = c.request.data;
        if (d.size() != 28)
            return failed();
        const auto it = c.state.records.faces.find(faceKey(d));
        return it == c.state.records.faces.end() ? failed() : Reply{kOk, it->second};
    };
    h[151] = [](Context& c) -> Reply {
        Bytes data;
        if (c.request.data.size() != 28 || !takeStaged(c, data))
            return failed();
        c.state.records.faces[faceKey(c.request.data)] = std::move(data);
        return {};
    };
    h[152] = [](Context& c) -> Reply {
        const Bytes& d = c.request.data;
        if (d.size() != 28 || !c.state.records.faces.erase(faceKey(d)))
            return noUser();
        return {};
    };
    h[78] = [](Context& c) {
        ++c.state.records.cardEmpties;
        return Reply{};
    };
}

} // namespace velora::simterminal
