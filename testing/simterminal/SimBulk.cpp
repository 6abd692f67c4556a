// The simulated terminal's bulk transfers: clears by data kind, flash
// sectors for backup (51, 7 kind 4, 111) and restore, uploads put into
// effect by 110 (firmware, updates after 1709, named files, blocks of users
// and templates, restores, batch tables), the language command, file reads,
// and image capture.

#include <algorithm>

#include "SimHandlers.h"

namespace velora::simterminal {

namespace {

// Size of a flash sector, also the size of one slot in a restore block and the one length that
// command 111 accepts.
constexpr std::size_t kSector = 0x10000;
// Address of sector 0. Sector i starts i times 0x10000 above it, so sector 2 is at 0xFF8A0000.
constexpr uint32_t kFirstSector = 0xFF880000u;
// Width of the ID text in a 72-byte user record: it starts at offset 48 and fills the record to
// its end.
constexpr std::size_t kIdWidth = 24;


bool backedUp(uint8_t kind) { return kind != 0xFF && kind < 10; }

// The record list and the separate bytes have to go together, or the log would still have content
// after a clear. The operation log below is cleared the same way.
void clearAttendance(RecordState& r) {
    r.attendance.clear();
    r.attendanceBytes.reset();
}

void clearOpLog(RecordState& r) {
    r.opLog.clear();
    r.opLogBytes.reset();
}

void clearEverything(TerminalState& s) {
    RecordState& r = s.records;
    r.users.clear();
    r.templates.clear();
    r.faces.clear();
    clearAttendance(r);
    clearOpLog(r);
    // Sectors are filled with 0xFF but keep their kind and size, so the map answered by 51 does
    // not change.
    for (FlashSector& f : s.bulk.flash)
        std::fill(f.content.begin(), f.content.end(), 0xFF);
}

// The user number of an ID text among 72-byte users; 0 when none.
uint16_t numberOfId(const RecordState& r, const std::string& id) {
    // The length is tested first, since a shorter record has no ID field at offset 48.
    for (const Bytes& u : r.users)
        if (u.size() == 72 && requestText(u, 48, kIdWidth) == id)
            return le16(u.data());
    return 0;
}

// Overwrites the user with the same number where it stands, so a repeated upload adds no second
// record and keeps the order.
void putUserRecord(RecordState& r, const Bytes& record) {
    const uint16_t number = le16(record.data());
    for (Bytes& u : r.users)
        if (le16(u.data()) == number) {
            u = record;
            return;
        }
    r.users.push_back(record);
}

// Takes only the user record away. Templates of that number stay until a template record of kind 0
// or a clear removes them.
void eraseUser(RecordState& r, uint16_t number) {
    r.users.erase(std::remove_if(r.users.begin(), r.users.end(),
                                 [&](const Bytes& u) { return le16(u.data()) == number; }),
                  r.users.end());
}

// A block of staged users and templates: three 32-bit lengths, then the
// user changes (kind byte, record; a text-ID user's deletion carries its
// 32-bit number), template records (8 bytes, or 30 with an ID text) and
// template data (16-bit length, bytes) the records point at by offset.
bool applyUserBlock(TerminalState& s, const Bytes& block) {
    if (block.size() < 12)
        return false;
    const std::size_t nu = le32(block.data()), nt = le32(block.data() + 4), nd = le32(block.data() + 8);
    // The three lengths must account for the block exactly, as the section pointers below are
    // worked out from them.
    if (nu + nt + nd != block.size() - 12)
        return false;
    RecordState& r = s.records;
    const std::size_t userSize = static_cast<std::size_t>(r.userRecordSize);
    const uint8_t* users = block.data() + 12;
    const uint8_t* records = users + nu;
    const uint8_t* data = records + nt;
    for (std::size_t at = 0; at < nu;) {
        const uint8_t kind = users[at];
        // With 72-byte users a deletion takes 1 + 4 bytes and a stored user 1 + 72. With other
        // record sizes both kinds carry a full record.
        const std::size_t size = kind == 0 && userSize == 72 ? 4 : userSize;
        if (at + 1 + size > nu)
            return false;
        const Bytes record(users + at + 1, users + at + 1 + size);
        // Changes take effect one by one and are not rolled back: when a later record is refused,
        // the earlier ones stay.
        if (kind == 2)
            putUserRecord(r, record);
        else if (kind == 0)
            eraseUser(r, le16(record.data()));
        else
            return false;
        at += 1 + size;
    }
    const bool text = userSize == 72;
    // With an ID text: kind 1, ID 24, finger 1 and offset 4 bytes make 30. Without: kind 1, number
    // 2, finger 1 and offset 4 make 8.
    const std::size_t recordSize = text ? 30 : 8;
    if (nt % recordSize)
        return false;
    for (std::size_t at = 0; at < nt; at += recordSize) {
        const uint8_t* t = records + at;
        const uint8_t kind = t[0];
        // The user changes have been applied by now, so a template can name a user who arrives in
        // the same block.
        const uint16_t number = text ? numberOfId(r, requestText(Bytes(t + 1, t + 25))) : le16(t + 1);
        const uint8_t finger = text ? t[25] : t[3];
        const uint32_t offset = le32(t + (text ? 26 : 4));
        if (kind == 0) {
            // Finger 255 removes all templates of the number, another value just that finger. The
            // iterator comes from erase because the erased one is no longer valid.
            for (auto it = r.templates.begin(); it != r.templates.end();)
                it = it->first.first == number && (finger == 255 || it->first.second == finger) ? r.templates.erase(it)
                                                                                              : std::next(it);
            continue;
        }
        if (offset + 2 > nd || offset + 2 + le16(data + offset) > nd)
            return false;
        // The length stands at the offset and the template follows it: offset 90 with length 8
        // takes bytes 92 to 99 of the data section.
        const std::size_t n = le16(data + offset);
        StoredTemplate stored;
        stored.data.assign(data + offset + 2, data + offset + 2 + n);
        auto existing = r.templates.find({number, finger});
        // Kind 2 replaces a stored template; other kinds that get here only fill a free place and
        // leave an existing template as it is.
        if (existing == r.templates.end() || kind == 2)
            r.templates[{number, finger}] = std::move(stored);
    }
    ++s.bulk.batchBlocks;
    return true;
}

// A restore: the slots of the block replace the sectors that a backup
// reads, in order.
bool applyRestore(TerminalState& s, const Bytes& block) {
    std::size_t at = 0;
    for (FlashSector& f : s.bulk.flash) {
        // A skipped sector uses up no slot. With kinds 1, 0xFF and 4 the block has two slots, and
        // the second, at 0x10000, goes to the third sector.
        if (!backedUp(f.kind))
            continue;
        if (at + kSector > block.size())
            return false;
        std::copy(block.begin() + static_cast<std::ptrdiff_t>(at),
                  block.begin() + static_cast<std::ptrdiff_t>(at + kSector), f.content.begin());
        at += kSector;
    }
    ++s.bulk.restores;
    return at == block.size();
}

// Records of a batch table, after the 12-byte header that counts them.
bool applyBatchTable(TerminalState& s, const Bytes& block) {
    // The first word counts bytes, not records: three records of 25 bytes give 75 in a block of
    // 87.
    if (block.size() < 12 || le32(block.data()) != block.size() - 12)
        return false;
    const std::string& table = s.tableData.batchTable;
    // A terminal without the option gets an empty mode and so the shorter record sizes.
    const auto mode = s.options.count("IsBatchCommSDK") ? s.options.at("IsBatchCommSDK") : std::string();
    std::size_t size = 0;
    if (table == "extuser")
        size = mode == "2" ? 25 : 3;
    else if (table == "usertime")
        size = mode == "2" ? 32 : 10;
    // A size of 0 means the table is not one of the two known here; it is refused before the
    // remainder is computed, which would otherwise divide by zero.
    if (!size || (block.size() - 12) % size)
        return false;
    // Records are added to those of earlier blocks for the same table; nothing here empties the
    // list.
    auto& out = s.tableData.batchRecords[table];
    for (std::size_t at = 12; at < block.size(); at += size)
        out.emplace_back(block.begin() + static_cast<std::ptrdiff_t>(at),
                         block.begin() + static_cast<std::ptrdiff_t>(at + size));
    return true;
}

// 110: the staged data take effect by the parameter block.
Reply apply(Context& c) {
    const Bytes& p = c.request.data;
    Bytes data;
    if (!takeStaged(c, data))
        return failed();
    BulkState& b = c.state.bulk;
    // Logged before the refusal below, so a test can also see uploads that were turned down. The
    // log needs its own copy, because the branches below move the data away.
    c.state.applied.push_back({c.request.code, p, data});
    if (b.refuseApply)
        return failed();
    const uint32_t type = wordAt(p, 0);
    // The exact parameter forms are tested first. An 8-byte block is longer than 4 bytes too and
    // would otherwise be taken for a named upload.
    if (p.size() == 8 && type == 2 && wordAt(p, 4) == 0xA0000000u) {
        b.firmwareImage = std::move(data);
        return {};
    }
    if (p.size() == 4 && type == 13) {
        // The image needs a header sent before by 1709 and uses it up, so a second image needs a
        // new 1709.
        if (b.updateHeader.empty())
            return failed();
        b.updateImage = std::move(data);
        b.updateHeader.clear();
        return {};
    }
    if (p.size() == 8 && wordAt(p, 4) == 0x80000) {
        if (type == 12) {
            // A pending table name decides how the block is read. It is cleared on failure too, so
            // the next block of this type is read as users and templates again.
            if (!c.state.tableData.batchTable.empty()) {
                const bool ok = applyBatchTable(c.state, data);
                c.state.tableData.batchTable.clear();
                return ok ? Reply{} : failed();
            }
            return applyUserBlock(c.state, data) ? Reply{} : failed();
        }
        if (type == 7)
            return applyRestore(c.state, data) ? Reply{} : failed();
    }
    if (p.size() > 4) { // a named upload
        // The name follows the 4-byte type. The file can then be read back with 1702, and a second
        // upload under the same name replaces it.
        const std::string name = requestText(p, 4);
        if (name.empty())
            return failed();
        b.files[name] = std::move(data);
        b.fileTypes[name] = type;
        return {};
    }
    return failed();
}

} // namespace

std::vector<FlashSector> makeFlash(const std::vector<uint8_t>& kinds) {
    std::vector<FlashSector> flash;
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        FlashSector f;
        f.kind = kinds[i];
        f.content.resize(kSector);
        // Content that can be recomputed and differs by sector. The shifted term breaks the repeat
        // after 256 bytes: in sector 0, offset 0 holds 0 and offset 512 holds 1. For sector 1,
        // offset 512 gives 3584 + 31 + 1 = 3616, stored as 32.
        for (std::size_t j = 0; j < kSector; ++j)
            f.content[j] = static_cast<uint8_t>((j * 7 + i * 31 + (j >> 9)) & 0xFF);
        // Kind 4 starts with the bytes 4, 0, 0, 0, which command 7 leaves out of its answer.
        if (f.kind == 4)
            f.content[0] = 4, f.content[1] = f.content[2] = f.content[3] = 0;
        flash.push_back(std::move(f));
    }
    return flash;
}

void installBulkCommands(std::map<uint16_t, Handler>& h) {
    // Clears: no kind byte clears everything; kinds 1-5 one kind (1
    // attendance log, 2 templates, 3 operation log, 4 flash data, 5 users);
    // other kinds as the user commands handle them.
    Handler kinds = h[14];
    h[14] = [kinds](Context& c) -> Reply {
        RecordState& r = c.state.records;
        const Bytes& d = c.request.data;
        if (d.empty()) {
            clearEverything(c.state);
            // 0 in the list of clears stands for a request without a kind byte.
            r.clears.push_back(0);
            return {};
        }
        switch (d[0]) {
        case 1: clearAttendance(r); break;
        case 2: r.templates.clear(); break;
        case 3: clearOpLog(r); break;
        case 4:
            for (FlashSector& f : c.state.bulk.flash)
                if (f.kind == 4)
                    std::fill(f.content.begin(), f.content.end(), 0xFF);
            break;
        case 5:
            r.users.clear();
            r.templates.clear();
            break;
        // Returns at once, so kinds passed on are not added to the list of clears here.
        default: return kinds ? kinds(c) : Reply{kUnknownCommand, {}};
        }
        r.clears.push_back(d[0]);
        return {};
    };
    h[15] = [](Context& c) {
        clearAttendance(c.state.records);
        return Reply{};
    };
    h[33] = [](Context& c) {
        clearOpLog(c.state.records);
        return Reply{};
    };
    h[20] = [](Context& c) {
        ++c.state.bulk.adminClears;
        return Reply{};
    };
    h[1013] = [](Context& c) {
        ++c.state.bulk.refreshes;
        return Reply{};
    };
    h[2222] = [](Context& c) {
        ++c.state.bulk.batchStarts;
        return Reply{};
    };
    h[110] = apply;
    h[1709] = [](Context& c) {
        // A new header replaces one still waiting. It stays until 110 applies an update image.
        c.state.bulk.updateHeader.assign(c.request.data.begin(), c.request.data.end());
        return Reply{};
    };
    h[1701] = [](Context& c) -> Reply {
        if (c.request.data.size() != 260)
            return failed();
        c.state.bulk.languageRequests.push_back(c.request.data);
        return {};
    };
    h[1702] = [](Context& c) -> Reply {
        const auto it = c.state.bulk.files.find(requestText(c.request.data));
        if (it == c.state.bulk.files.end())
            return failed();
        return Reply{kOk, it->second};
    };
    // Backup: the sector map (a reserved byte, the count, a kind per
    // sector), flash data, sectors by address.
    h[51] = [](Context& c) -> Reply {
        // Kinds follow in the order of the sectors, so the position in the map also gives the
        // address to ask for with 111.
        Bytes map{0, static_cast<uint8_t>(c.state.bulk.flash.size())};
        for (const FlashSector& f : c.state.bulk.flash)
            map.push_back(f.kind);
        return Reply{kOk, map};
    };
    Handler reads = h[7];
    h[7] = [reads](Context& c) -> Reply {
        const Bytes& d = c.request.data;
        if (d.size() == 1 && d[0] == 4) {
            for (const FlashSector& f : c.state.bulk.flash)
                if (f.kind == 4)
                    return Reply{kOk, Bytes(f.content.begin() + 4, f.content.end())};
            return failed();
        }
        return reads ? reads(c) : failed();
    };
    h[111] = [](Context& c) -> Reply {
        const Bytes& d = c.request.data;
        // The lower limit is checked before the subtraction below, which is unsigned and would
        // wrap for a smaller address.
        if (d.size() != 8 || wordAt(d, 4) != kSector || wordAt(d, 0) < kFirstSector)
            return failed();
        // For address 0xFF8A0000 the difference is 0x20000, which gives sector 2.
        const std::size_t i = (wordAt(d, 0) - kFirstSector) / kSector;
        if (i >= c.state.bulk.flash.size())
            return failed();
        return Reply{kOk, c.state.bulk.flash[i].content};
    };
    // One handler serves both capture commands; without an image set in the state the capture
    // fails.
    auto capture = [](Context& c) -> Reply {
        if (c.state.bulk.image.empty())
            return failed();
        return Reply{kOk, c.state.bulk.image};
    };
    h[1009] = capture;
    h[1012] = capture;
}

} // namespace velora::simterminal
