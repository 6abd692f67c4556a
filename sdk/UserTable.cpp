/*
 * Keeps one connection's user table in memory, answers lookups on it and stages user changes for a
 * batch. The cached buffer starts with a 4-byte length word, and the records follow it; index
 * offsets count from the first record. Lookups taking a call frame first make sure the table is
 * loaded, then use the finders, which search an index built on demand or scan when its memory
 * cannot be had. Every write to the cached records goes through a read, a store or a drop, each of
 * which updates or clears the indexes. Staged changes go to separate buffers and leave the cached
 * table alone.
 */
#include "UserTable.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "DeviceCodecs.h"
#include "RecordBytes.h"

namespace tarkoem {

namespace {

// One slot for each value of a record's 16-bit number, so a number read from a record is a valid
// index without a check.
constexpr std::size_t kNumberSlots = 65536;

// The view points into the record itself, so it is good only while those bytes stay in place and
// unchanged.
std::string_view idOf(const uint8_t* record) { return {UserIdAt(record), UserIdLength(record)}; }

// With the PIN2 in the high half, plain integer order sorts by PIN2 and then by offset, which puts
// the first of several records sharing a PIN2 in front. The offset also makes each key unique.
uint64_t pin2Key(const uint8_t* record, int32_t offset) {
    return uint64_t{UserPin2At(record)} << 32 | static_cast<uint32_t>(offset);
}

// ---------------------------------------------------------------- indexes

// Orders offsets of 72-byte records by ID text, then offset.
struct IdOrder {
    // Start of the records; the offsets being compared are relative to it.
    const uint8_t* base;
    bool operator()(int32_t a, int32_t b) const {
        const auto ia = idOf(base + a), ib = idOf(base + b);
        return ia != ib ? ia < ib : a < b;
    }
};

// The indexes for records of `size` bytes, built when they describe another
// form or none; false when their memory cannot be had (callers scan).
bool indexFor(DeviceConnection& c, std::size_t size) {
    UserIndex& ix = c.userIndex;
    if (ix.recordSize == size)
        return true;
    ix.clear();
    const uint8_t* base = UserRecords(c);
    // The division drops an incomplete record at the end of the table.
    const std::size_t count = UserRecordBytes(c) / size;
    try {
        ix.byNumber.assign(kNumberSlots, -1);
        if (size == RecordSize(UserForm::Numeric))
            ix.byPin2.reserve(count);
        if (size == RecordSize(UserForm::TextId))
            ix.byId.reserve(count);
        for (std::size_t i = 0; i < count; ++i) {
            const auto offset = static_cast<int32_t>(i * size);
            const uint8_t* r = base + offset;
            int32_t& slot = ix.byNumber[UserNumberAt(r)];
            // Records are visited in ascending offset, so keeping a filled slot lets the first
            // holder of a number win.
            if (slot < 0)
                slot = offset;
            if (size == RecordSize(UserForm::Numeric))
                ix.byPin2.push_back(pin2Key(r, offset));
            if (size == RecordSize(UserForm::TextId))
                ix.byId.push_back(offset);
        }
        std::sort(ix.byPin2.begin(), ix.byPin2.end());
        std::sort(ix.byId.begin(), ix.byId.end(), IdOrder{base});
    } catch (const std::bad_alloc&) {
        ix.clear();
        return false;
    }
    // Set last, so a build that was cut short is not taken for a finished index.
    ix.recordSize = size;
    return true;
}

// The first record other than `skip` with that number, by a scan.
int32_t firstWithNumber(const DeviceConnection& c, std::size_t size, uint32_t number, int32_t skip) {
    const uint8_t* base = UserRecords(c);
    const std::size_t bytes = UserRecordBytes(c) / size * size;
    for (std::size_t at = 0; at < bytes; at += size)
        if (static_cast<int32_t>(at) != skip && UserNumberAt(base + at) == number)
            return static_cast<int32_t>(at);
    return -1;
}

// Keeps the indexes in step after the record at `offset` changed from
// `before` (null: it was appended). On a failed allocation they are dropped.
void reindex(DeviceConnection& c, std::size_t size, int32_t offset, const uint8_t* before) {
    UserIndex& ix = c.userIndex;
    if (ix.recordSize != size) {
        ix.clear(); // built for another form: rebuilt on the next lookup
        return;
    }
    const uint8_t* base = UserRecords(c);
    const uint8_t* now = base + offset;
    try {
        const uint32_t number = UserNumberAt(now);
        // The slot changes only if it pointed at this record. With number 5 at offsets 28 and 56,
        // renumbering the record at 28 moves slot 5 to 56; renumbering the one at 56 leaves it.
        if (before && UserNumberAt(before) != number && ix.byNumber[UserNumberAt(before)] == offset)
            ix.byNumber[UserNumberAt(before)] = firstWithNumber(c, size, UserNumberAt(before), offset);
        int32_t& slot = ix.byNumber[number];
        // A changed record may lie ahead of the number's present holder and then takes over the
        // slot, as a scan would meet it first.
        if (slot < 0 || slot > offset)
            slot = offset;
        if (size == RecordSize(UserForm::Numeric)) {
            if (before)
                std::erase(ix.byPin2, pin2Key(before, offset));
            const uint64_t key = pin2Key(now, offset);
            ix.byPin2.insert(std::lower_bound(ix.byPin2.begin(), ix.byPin2.end(), key), key);
        }
        if (size == RecordSize(UserForm::TextId)) {
            // Removed by offset value, not by binary search: the record already holds its new ID,
            // so the list may be out of order at this entry. Once it is gone, the order holds
            // again for the insertion below.
            if (before)
                std::erase(ix.byId, offset);
            const IdOrder order{base};
            ix.byId.insert(std::lower_bound(ix.byId.begin(), ix.byId.end(), offset, order), offset);
        }
    } catch (const std::bad_alloc&) {
        // A partly updated index would give wrong answers, so all of it goes and the next lookup
        // builds it afresh.
        ix.clear();
    }
}

// Fallback for the indexes and the direct way for keys without one. It returns the first match in
// table order, over whole records only.
const uint8_t* scanFor(const DeviceConnection& c, std::size_t size, auto&& matches) {
    const uint8_t* base = UserRecords(c);
    const std::size_t bytes = UserRecordBytes(c) / size * size;
    for (std::size_t at = 0; at < bytes; at += size)
        if (matches(base + at))
            return base + at;
    return nullptr;
}

// The length is held twice, in the connection and in the buffer's first four bytes, and both have
// to agree. The buffer must exist when this is called.
void setUserLength(DeviceConnection& c, std::size_t bytes) {
    c.userLength = static_cast<int32_t>(bytes);
    PutLe32(c.users.data(), static_cast<uint32_t>(bytes));
}

} // namespace

bool FirmwareBelow504(const DeviceConnection& c) { return FirmwareBelow(c.firmware, "Ver 5.04"); }

// Decides whether the cached table of a numeric terminal is walked in steps of 16 or 28 bytes.
UserForm NumericForm(const DeviceConnection& c) { return FirmwareBelow504(c) ? UserForm::Old : UserForm::Numeric; }

// Replaces the cached table. An empty result keeps its buffer, so EnsureUserTable treats it as
// loaded; a failed read drops the buffer, so the next need tries again.
int ReadUserTable(const CallFrame& f) {
    DeviceConnection& c = f.connection();
    // The buffer is about to be overwritten, which would leave the offsets and keys describing old
    // records.
    c.userIndex.clear();
    uint8_t* buffer = c.users.reserve(kUserBufferSize);
    if (!buffer) {
        DropUserTable(c);
        return kResultWorkBuffer;
    }
    c.userCapacity = static_cast<int32_t>(kUserBufferSize);
    setUserLength(c, 0);
    // The first record starts behind the 4-byte length word.
    c.userCursor = 4;
    c.data.wipeTemplates();

    int requestLength = 0;
    if (!FirmwareBelow504(c)) {
        // The request is built in the reply buffer and overwrites the first byte of the length
        // word, so each path below sets the length again or drops the table.
        buffer[0] = kDataKindUsers;
        requestLength = 1;
    }
    const Reply read = f.readData(kCommandReadUsers, buffer, static_cast<int>(kUserBufferSize), requestLength);
    if (read.ok() && read.size() >= 4) {
        // The stated length is capped by what arrived: a word of 56 in a reply of 32 bytes gives
        // 28.
        setUserLength(c, std::min<std::size_t>(GetLe32(buffer), read.size() - 4));
        return c.userLength > 0 ? kResultOk : kResultNone;
    }
    setUserLength(c, 0);
    if (read.code == kReplyFailed)
        return kResultNone;
    // Another command is worth sending only while the link is up.
    if (!read.linkGone()) {
        // The chunked read places the records alone; they go after the
        // length word like those of the table read.
        const Reply chunked = f.readChunked(kDataKindUsers, buffer + 4, static_cast<int>(kUserBufferSize - 4));
        if (chunked.ok()) {
            setUserLength(c, chunked.size());
            return chunked.size() > 0 ? kResultOk : kResultNone;
        }
    }
    DropUserTable(c);
    return kResultFailed;
}

// The buffer's presence alone marks the table as loaded, whatever its length.
int EnsureUserTable(const CallFrame& f) {
    if (f.connection().users.data())
        return kResultOk;
    // Whatever stopped the read (the link, no memory for the buffer), the
    // lookups built on it say the same: the table could not be read.
    return ReadUserTable(f) < 0 ? kResultFailed : kResultOk;
}

// Pointers returned by the finders point into this buffer and end with it.
void DropUserTable(DeviceConnection& c) {
    c.users.release();
    c.userIndex.clear();
    c.userLength = 0;
    c.userCapacity = 0;
    c.userCursor = 0;
}

// A number of 65536 or more cannot be in a 16-bit field and would index past the slots, so it is
// turned away first.
const uint8_t* FindUserByNumber(DeviceConnection& c, UserForm form, uint32_t number) {
    const std::size_t size = RecordSize(form);
    if (!UserRecordBytes(c) || number >= kNumberSlots)
        return nullptr;
    if (indexFor(c, size)) {
        const int32_t at = c.userIndex.byNumber[number];
        return at < 0 ? nullptr : UserRecords(c) + at;
    }
    return scanFor(c, size, [number](const uint8_t* r) { return UserNumberAt(r) == number; });
}

const uint8_t* FindUserByPin2(DeviceConnection& c, uint32_t pin2) {
    const std::size_t size = RecordSize(UserForm::Numeric);
    if (!UserRecordBytes(c))
        return nullptr;
    if (indexFor(c, size)) {
        const auto& keys = c.userIndex.byPin2;
        // Searching for the PIN2 with offset 0 lands on its first record: among keys (7, 28) and
        // (7, 56), a search for 7 finds offset 28. If the PIN2 is absent it lands on the next
        // larger key or the end, hence the check below.
        const auto it = std::lower_bound(keys.begin(), keys.end(), uint64_t{pin2} << 32);
        return it != keys.end() && (*it >> 32) == pin2 ? UserRecords(c) + static_cast<uint32_t>(*it) : nullptr;
    }
    return scanFor(c, size, [pin2](const uint8_t* r) { return UserPin2At(r) == pin2; });
}

const uint8_t* FindUserById(DeviceConnection& c, const char* id) {
    const std::size_t size = RecordSize(UserForm::TextId);
    if (!UserRecordBytes(c) || !id)
        return nullptr;
    // Looking one byte past the field width tells a 24-character ID from a longer one, which is
    // refused rather than matched by its first 24 characters.
    const std::string_view wanted(id, strnlen(id, kUserIdWidth + 1));
    if (wanted.size() > kUserIdWidth)
        return nullptr; // no record holds a longer ID
    if (indexFor(c, size)) {
        const uint8_t* base = UserRecords(c);
        const auto& ids = c.userIndex.byId;
        const auto it = std::lower_bound(ids.begin(), ids.end(), wanted,
                                         [base](int32_t at, std::string_view v) { return idOf(base + at) < v; });
        return it != ids.end() && idOf(base + *it) == wanted ? base + *it : nullptr;
    }
    return scanFor(c, size, [wanted](const uint8_t* r) { return idOf(r) == wanted; });
}

// Cards have no index, so each call scans. All five card bytes must match, not just the 32-bit
// number.
const uint8_t* FindUserByCard(DeviceConnection& c, const uint8_t* card) {
    return scanFor(c, RecordSize(UserForm::Numeric),
                   [card](const uint8_t* r) { return std::memcmp(r + 16, card, kCardBytes) == 0; });
}

// `existing`, when given, must point at a record inside the cached table; null appends.
void StoreUserRecord(DeviceConnection& c, UserForm form, const uint8_t* record, const uint8_t* existing) {
    const std::size_t size = RecordSize(form);
    uint8_t* base = UserRecords(c);
    if (!base)
        return; // nothing cached: the next need reads the table
    if (existing) {
        const auto offset = static_cast<int32_t>(existing - base);
        // Sized for the largest form. The copy is taken before the overwrite because reindex needs
        // the old number and key to remove them.
        uint8_t before[RecordSize(UserForm::TextId)];
        std::memcpy(before, existing, size);
        std::memcpy(base + offset, record, size);
        reindex(c, size, offset, before);
        return;
    }
    const std::size_t used = UserRecordBytes(c);
    // With no room left the whole table is dropped, as a cache lacking this record would answer
    // wrongly; the next need reads it again.
    if (4 + used + size > c.users.capacity()) {
        DropUserTable(c);
        return;
    }
    std::memcpy(base + used, record, size);
    setUserLength(c, used + size);
    reindex(c, size, static_cast<int32_t>(used), nullptr);
}

uint32_t CachedPin2ByNumber(DeviceConnection& c, uint32_t number) {
    if (FirmwareBelow504(c))
        return number;
    const uint8_t* record = FindUserByNumber(c, UserForm::Numeric, number);
    // A PIN2 of 0 counts as not set, and the number stands in for it, as it does when no record is
    // found.
    return record && UserPin2At(record) != 0 ? UserPin2At(record) : number;
}

// `pin2` is set to the number before anything can fail, so it has a value even when an error is
// returned.
int LookupPin2ByNumber(const CallFrame& f, uint32_t number, uint32_t& pin2) {
    pin2 = number;
    if (Pin2LookupNeedsTable(f.connection())) {
        const int r = EnsureUserTable(f);
        if (r != kResultOk)
            return r;
    }
    pin2 = CachedPin2ByNumber(f.connection(), number);
    return kResultOk;
}

int LookupNumberByPin2(const CallFrame& f, uint32_t pin2, uint32_t& number) {
    DeviceConnection& c = f.connection();
    // In these cases the PIN2 is itself the number, and the table is neither read nor searched.
    if (FirmwareBelow504(c) || (!LongUserNumbers(c) && pin2 < kNoFreeNumber)) {
        number = pin2;
        return kResultOk;
    }
    if ((UserReReadWanted() ? ReadUserTable(f) : EnsureUserTable(f)) < 0)
        return kResultFailed;
    const uint8_t* record = FindUserByPin2(c, pin2);
    // A user added during a batch may be only among the batch copies, so those are searched after
    // the table.
    if (!record && LongUserNumbers(c) && c.batch)
        record = FindBatchUserByPin2(c, pin2);
    if (!record)
        return kResultNone;
    number = UserNumberAt(record);
    return kResultOk;
}

int LookupNumberById(const CallFrame& f, const char* id, uint32_t& number) {
    DeviceConnection& c = f.connection();
    const int r = EnsureUserTable(f);
    if (r != kResultOk)
        return r;
    if (const uint8_t* record = FindUserById(c, id)) {
        number = UserNumberAt(record);
        return kResultOk;
    }
    // The last number handed out is taken for this ID as long as no cached record carries it,
    // which covers a user who has a number but is not stored yet. A value of 0 means there is
    // none.
    const auto last = static_cast<uint32_t>(c.lastAllocatedUser);
    if (last != 0 && !FindUserByNumber(c, UserForm::TextId, last)) {
        number = last;
        return kResultOk;
    }
    return kResultNone;
}

// Picks the lowest unmarked number from 1 up: with 1, 2 and 4 marked it gives 3. When none is left
// it still returns kResultOk with kNoFreeNumber, so callers have to check the number as well as
// the result.
int AllocateUserNumber(const CallFrame& f, uint32_t& number) {
    DeviceConnection& c = f.connection();
    const int r = EnsureUserTable(f);
    if (r != kResultOk)
        return r;
    if (UserRecordBytes(c) == 0) {
        // With no records to consult, numbers simply count on from the last one given.
        number = static_cast<uint32_t>(++c.lastAllocatedUser);
        return kResultOk;
    }
    uint8_t* used = c.userMap.ensureZeroed(kUserMapSize);
    if (!used)
        return kResultWorkBuffer;
    const std::size_t size = RecordSize(UserForm::TextId);
    const uint8_t* base = UserRecords(c);
    for (std::size_t at = 0; at + size <= UserRecordBytes(c); at += size)
        used[UserNumberAt(base + at)] = 1;
    for (uint32_t n = 1; n <= kMaxUserNumber; ++n)
        if (!used[n]) {
            used[n] = 1;
            c.lastAllocatedUser = static_cast<int32_t>(n);
            number = n;
            return kResultOk;
        }
    number = kNoFreeNumber;
    return kResultOk;
}

// The capacity less the 4-byte length word caps the recorded length, so a walk over the copies
// stays inside the buffer.
std::size_t BatchUserBytes(const DeviceConnection& c) {
    return c.batchUsers.data() ? std::min(c.batchUsers.length, c.batchUsers.capacity() - 4) : 0;
}

// Copies lie back to back behind the length word, the second at 4 + 28 = 32. The pointer is
// writable, so the copy can be updated in place.
uint8_t* FindBatchUserByPin2(DeviceConnection& c, uint32_t pin2) {
    const std::size_t size = RecordSize(UserForm::Numeric);
    const std::size_t bytes = BatchUserBytes(c);
    for (std::size_t at = 0; at + size <= bytes; at += size)
        if (UserPin2At(c.batchUsers.data() + 4 + at) == pin2)
            return c.batchUsers.data() + 4 + at;
    return nullptr;
}

// Checks the room in every buffer before writing to any, so kResultWorkBuffer means nothing was
// staged. When batchCopyExisting is set, batchCopy must be set too.
int StageUserChange(DeviceConnection& c, const StagedUserChange& change) {
    const auto fits = [](const OwnedBlock& b, std::size_t reserved, std::size_t n) {
        // Comparing the capacity with the reserved part first keeps the subtraction from wrapping
        // on a small buffer.
        return b.data() && b.capacity() >= reserved && b.capacity() - reserved - b.length >= n;
    };
    const std::size_t userSize = RecordSize(UserForm::Numeric);
    // Overwriting an existing copy needs no room; only an appended one does.
    const bool copy = change.batchCopy && !change.batchCopyExisting;
    // Template data is limited to 0xFFFF bytes by its 2-byte length prefix. Its offset must stay
    // below 0xFFFFFFFF, the value that delete entries carry.
    if ((change.record && !fits(c.stagedUserRecords, 0, 1 + change.recordSize)) ||
        (copy && !fits(c.batchUsers, 4, userSize)) ||
        (change.templateRecord && !fits(c.stagedTemplateRecords, 0, change.templateSize)) ||
        (change.templateData &&
         (change.templateDataSize > 0xFFFF || c.stagedTemplateData.length > 0xFFFFFFFEu ||
          !fits(c.stagedTemplateData, 0, 2 + change.templateDataSize))))
        return kResultWorkBuffer;

    // The entry is one kind byte followed by the record as given.
    if (change.record) {
        uint8_t* staged = c.stagedUserRecords.data() + c.stagedUserRecords.length;
        staged[0] = change.kind;
        std::memcpy(staged + 1, change.record, change.recordSize);
        c.stagedUserRecords.length += 1 + change.recordSize;
    }
    if (change.batchCopyExisting) {
        std::memcpy(change.batchCopyExisting, change.batchCopy, userSize);
    } else if (copy) {
        std::memcpy(c.batchUsers.data() + 4 + c.batchUsers.length, change.batchCopy, userSize);
        c.batchUsers.length += userSize;
        PutLe32(c.batchUsers.data(), static_cast<uint32_t>(c.batchUsers.length));
    }
    if (change.templateRecord) {
        uint8_t* staged = c.stagedTemplateRecords.data() + c.stagedTemplateRecords.length;
        std::memcpy(staged, change.templateRecord, change.templateSize);
        c.stagedTemplateRecords.length += change.templateSize;
        // Template data is staged only along with a template record, because that record holds the
        // offset leading to it.
        if (change.templateData) {
            const std::size_t at = c.stagedTemplateData.length;
            uint8_t* data = c.stagedTemplateData.data() + at;
            PutLe16(data, static_cast<uint32_t>(change.templateDataSize));
            std::memcpy(data + 2, change.templateData, change.templateDataSize);
            c.stagedTemplateData.length += 2 + change.templateDataSize;
            // Replaces the offset the caller encoded with the real one. With 100 bytes already
            // staged and 500 new ones, 100 is written here, the data starts at 102 and the next
            // entry goes to 602.
            PutLe32(staged + change.templateOffsetAt, static_cast<uint32_t>(at));
        }
    }
    return kResultOk;
}

// The offset passed in is provisional when data is staged too, since StageUserChange then writes
// over it.
void EncodeStagedTemplate(uint8_t kind, uint32_t number, uint8_t finger, uint32_t offset, uint8_t* out) {
    out[0] = kind;
    PutLe16(out + 1, number);
    out[3] = finger;
    PutLe32(out + kStagedTemplateOffsetAt, offset);
}

// Same entry with the 24-byte ID in place of the number, which moves the finger to byte 25.
void EncodeStagedTextTemplate(uint8_t kind, const char* id, uint8_t finger, uint32_t offset, uint8_t* out) {
    out[0] = kind;
    PutFieldText(out + 1, kUserIdWidth, id);
    out[25] = finger;
    PutLe32(out + kStagedTextTemplateOffsetAt, offset);
}

// The offset 0xFFFFFFFF refers to no data; StageUserChange does not give it to staged data.
void EncodeTemplateDelete(uint32_t number, uint8_t* out) {
    EncodeStagedTemplate(kStageDelete, number, 255, 0xFFFFFFFFu, out);
}

void EncodeTextTemplateDelete(const char* id, uint8_t* out) {
    EncodeStagedTextTemplate(kStageDelete, id, 255, 0xFFFFFFFFu, out);
}

// Sends the user entry and the template entry in one change, so either both are staged or neither
// is. No template data goes along, so the offset encoded in `templates` stays as it is.
int StageUserDelete(DeviceConnection& c, const uint8_t* record, std::size_t recordSize, const uint8_t* templates,
                    std::size_t templatesSize) {
    StagedUserChange change;
    change.kind = kStageDelete;
    change.record = record;
    change.recordSize = recordSize;
    change.templateRecord = templates;
    change.templateSize = templatesSize;
    return StageUserChange(c, change);
}

// The user entry carries the number as four bytes, and the template entry carries the ID. Both are
// local arrays, which is enough because staging copies them.
int StageTextUserDelete(DeviceConnection& c, const char* id, uint32_t number) {
    uint8_t field[4];
    PutLe32(field, number);
    uint8_t templates[kTextTemplateDeleteSize];
    EncodeTextTemplateDelete(id, templates);
    return StageUserDelete(c, field, sizeof field, templates, sizeof templates);
}

// Separates a user who was not there from a deletion that failed: a plain failure reply counts as
// "none" only with link status kLinkOtherReply.
int DeletionResult(const Reply& reply) {
    if (reply.ok())
        return kResultOk;
    if (reply.code == kReplyNoUser || (reply.code == kReplyFailed && reply.linkStatus == kLinkOtherReply))
        return kResultNone;
    return kResultFailed;
}

} // namespace tarkoem
