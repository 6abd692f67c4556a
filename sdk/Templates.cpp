// Fingerprint templates, faces and cards: reads of one template, the bulk
// reads into the template view with the index over it, lookups answered
// from the view, writes (converted and fitted, or passed through on
// terminals of fingerprint algorithm 10), the match test, deletes, faces,
// and Mifare cards. Writes and deletes are staged in batch mode.
//
// The caller's template is never changed: writes convert and fit a copy.

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "CallFrame.h"
#include "DataRead.h"
#include "DeviceCodecs.h"
#include "RecordBytes.h"
#include "TemplateCodec.h"
#include "TemplateRecords.h"
#include "UserTable.h"
#include "tarkoemsdk.h"

using namespace tarkoem;

namespace {

constexpr uint32_t kCommandUserTemplates = 6;
constexpr uint32_t kCommandReadTemplate = 9;
constexpr uint32_t kCommandWriteTemplate = 10;
constexpr uint32_t kCommandAppendTemplate = 17;
constexpr uint32_t kCommandDeleteTemplate = 19;
constexpr uint32_t kCommandCardWrite = 76;
constexpr uint32_t kCommandCardEmpty = 78;
constexpr uint32_t kCommandWriteWithFlag = 87;
constexpr uint32_t kCommandReadWithFlag = 88;
constexpr uint32_t kCommandWriteTextTemplate = 132;
constexpr uint32_t kCommandDeleteTextUser = 133;
constexpr uint32_t kCommandDeleteTextTemplate = 134;
constexpr uint32_t kCommandFaceRead = 150;
constexpr uint32_t kCommandFaceWrite = 151;
constexpr uint32_t kCommandFaceDelete = 152;
constexpr uint32_t kCommandMatch = 1011;
constexpr uint32_t kCommandTemplatePieces = 2017;
constexpr uint32_t kCommandTemplatesReady = 2221;

// Face commands have refusal codes of their own, which the face calls turn into -103 before the
// common result mapping sees them.
constexpr uint32_t kReplyFaceRefused = 4981;
constexpr uint32_t kReplyFaceWriteRefused = 4994, kReplyFaceWriteRejected = 4995;

constexpr int kResultRejected = -3;      // template data rejected, face data too long
constexpr int kResultLostAfterWrite = -5; // link status 4 after a write
constexpr int kResultWrongFace = -102;
constexpr int kResultFaceRefused = -103;

// Names the template table both in the request byte of the table read and in the chunked read.
constexpr uint8_t kKindTemplates = 2;
constexpr std::size_t kTemplateBuffer = 80u << 20;
constexpr std::size_t kLargeTemplateBuffer = 70u << 20;
constexpr std::size_t kUserTemplateBuffer = 20480;
// Divides one user's templates from a whole table: a buffer of 20480 bytes lies below this size,
// the 70 and 80 MiB ones above it. Q_ReadUserTempData relies on that gap when it decides whether
// the view may be emptied.
constexpr std::size_t kSmallDataBuffer = 1u << 20;
constexpr int kPieceBudgetMs = 50000000;
constexpr int kBulkReadTimeFactor = 300;

constexpr std::size_t kSetLimit = 1011, kSetWithFlagLimit = 598, kShortestTemplate = 50;
constexpr int kAlgorithm10 = 10, kAlgorithm10Finger = 15;
constexpr std::size_t kAlgorithm10Max = 32768, kAlgorithm10WithFlagMin = 128;
constexpr std::size_t kFaceMax = 131072;
constexpr int kMatchCapacity = 1024, kMatchTimeoutMs = 5000;
constexpr int kCardAckTimeoutMs = 2500, kCardTimeoutMs = 1000;

// Stores an output the caller may leave out by passing null.
template <class T> void put(T* out, T value) {
    if (out)
        *out = value;
}

// Card, template and face writes: 2000 → 1; otherwise by link status: 2 →
// 0, 1 → -4, 4 → -5 (-2 where `lostFails`), anything else -2.
int writeResult(const Reply& r, bool lostFails = false) {
    if (r.ok())
        return kResultOk;
    switch (r.linkStatus) {
    case kLinkOtherReply: return kResultNone;
    case kLinkRefused: return kResultWorkBuffer;
    case kLinkLost: return lostFails ? kResultFailed : kResultLostAfterWrite;
    default: return kResultFailed;
    }
}

// Takes a whole number that fits 32 bits and leaves the value alone on failure. Text without
// digits, text with anything after them and a leading minus are refused. 4294967295 passes and
// 4294967296 does not; a number too long even for strtoull comes back as its largest value and
// fails the same upper limit.
bool parseDecimal(const char* text, uint32_t& value) {
    char* end = nullptr;
    const unsigned long long v = std::strtoull(text, &end, 10);
    if (end == text || *end != '\0' || text[0] == '-' || v > 0xFFFFFFFFull)
        return false;
    value = static_cast<uint32_t>(v);
    return true;
}

// The user of an ID text; for reads of one template an ID not found drops
// the cached table and is looked up once more in a fresh one.
int numberById(const CallFrame& f, const char* id, uint32_t& number, bool again) {
    int r = LookupNumberById(f, id, number);
    // Only the answer that there is no such user is tried again; a failed table read goes straight
    // back to the caller.
    if (r == kResultNone && again) {
        DropUserTable(f.connection());
        r = LookupNumberById(f, id, number);
    }
    return r;
}

// A user given as text: its ID on TFT terminals, else a PIN2 in decimal (4
// when it is none). 1; 0 no such user; -2 / -4 the table read's failure.
struct UserText {
    // Borrowed from the caller, not copied, so it must outlive the lookup.
    const char* text;
    uint32_t pin2 = 0;
};
// Has to run before numberOfUserText, since it fills in the PIN2 used there; on TFT terminals the
// PIN2 stays 0 and is not used. The text must not be null, which is why the callers test the
// pointer first.
bool readUserText(const DeviceConnection& c, UserText& u) {
    return c.tft || parseDecimal(u.text, u.pin2);
}
// The second try applies to IDs alone; a PIN2 is looked up once whatever `again` says.
int numberOfUserText(const CallFrame& f, const UserText& u, uint32_t& number, bool again) {
    if (f.connection().tft)
        return numberById(f, u.text, number, again);
    return LookupNumberByPin2(f, u.pin2, number);
}

bool algorithm10(const DeviceConnection& c) { return c.fingerprintVersion == kAlgorithm10; }

// A template for the compact-layout terminals: converted, fitted to
// `limit` when longer, at least 50 bytes; -3 otherwise.
int compactCopy(const uint8_t* t, std::size_t limit, uint8_t* scratch, std::size_t& n) {
    // The scratch buffer must hold kCompactLayoutMax bytes even when the limit is far smaller,
    // because the conversion runs at full size first and the fitting then shortens the result in
    // place. With a limit of 598, a conversion of 900 bytes is fitted and one of 500 is left as it
    // is.
    n = ConvertTemplate(t, TemplateExtent(t), scratch, kCompactLayoutMax);
    if (n > limit)
        n = FitTemplateLength(scratch, n, kCompactLayoutMax, limit);
    // Also catches a fitting that failed with 0 or left too little. The count may be set although
    // the template was rejected, so callers go by the result and not by the count.
    return n == 0 || n < kShortestTemplate ? kResultRejected : kResultOk;
}

// The compact copy of a template (1011 bytes at the most) and the user of
// a PIN2, the template first (a template refused sends nothing).
int compactForPin2(const CallFrame& f, const uint8_t* t, uint8_t* copy, std::size_t& n, int pin2, uint32_t& number) {
    // Tested before the conversion, which reads the template's own header to learn how far it
    // reaches.
    if (!t)
        return kResultBadArgument;
    const int r = compactCopy(t, kSetLimit, copy, n);
    return r == kResultOk ? LookupNumberByPin2(f, static_cast<uint32_t>(pin2), number) : r;
}

// A template of algorithm 10: not one of the layouts of algorithm 9
// (-100; no container, plain or scrambled, of up to 16384 bytes starts like
// one), its own length in bytes 8-9 within [least, 32768] (-3).
int algorithm10Template(const uint8_t* t, std::size_t least, std::size_t& n) {
    // The layout test goes first, because bytes 8-9 are taken as a length only once the older
    // layouts are ruled out.
    if (KnownLayout(t))
        return kResultNotSupported;
    // High byte first, unlike the little-endian record fields: bytes 01 90 give 400. The template
    // must therefore have at least 10 readable bytes.
    n = std::size_t{t[8]} << 8 | t[9];
    return n < least || n > kAlgorithm10Max ? kResultRejected : kResultOk;
}

// The kind byte of staged writes, numbers and text IDs alike; staged deletes use kStageDelete
// instead.
uint8_t stagedWriteKind(const DeviceConnection& c) { return c.batchOverwrite ? 2 : 1; }

// Hands one encoded record to the batch. Writes also pass the template bytes and the place of the
// offset field in the record; deletes leave the data null and both figures 0. The change only
// points at the record, which lives on the stack of the calling stage function.
int stageTemplate(DeviceConnection& c, const uint8_t* record, std::size_t recordSize, std::size_t offsetAt,
                  const uint8_t* data = nullptr, std::size_t n = 0) {
    StagedUserChange change;
    change.templateRecord = record;
    change.templateSize = recordSize;
    change.templateData = data;
    change.templateDataSize = n;
    change.templateOffsetAt = offsetAt;
    return StageUserChange(c, change);
}

// The finger byte is stored as given, so a caller with a flag packs it in beforehand. The 0 in the
// record is the template offset, whose place is passed on with the bytes.
int stageWrite(DeviceConnection& c, uint32_t number, uint8_t fingerByte, const uint8_t* t, std::size_t n) {
    uint8_t record[kTemplateDeleteSize];
    EncodeStagedTemplate(stagedWriteKind(c), number, fingerByte, 0, record);
    return stageTemplate(c, record, sizeof record, kStagedTemplateOffsetAt, t, n);
}

// The record names the user by ID, so staging needs no user number and no lookup in the user
// table.
int stageTextWrite(DeviceConnection& c, const char* id, int finger, const uint8_t* t, std::size_t n) {
    uint8_t record[kTextTemplateDeleteSize];
    EncodeStagedTextTemplate(stagedWriteKind(c), id, static_cast<uint8_t>(finger), 0, record);
    return stageTemplate(c, record, sizeof record, kStagedTextTemplateOffsetAt, t, n);
}

// A delete has no template bytes; its record carries 0xFFFFFFFF where a staged write puts 0.
int stageDelete(DeviceConnection& c, uint32_t number, int finger) {
    uint8_t record[kTemplateDeleteSize];
    EncodeStagedTemplate(kStageDelete, number, static_cast<uint8_t>(finger), 0xFFFFFFFFu, record);
    return stageTemplate(c, record, sizeof record, 0);
}

int stageTextDelete(DeviceConnection& c, const char* id, int finger) {
    uint8_t record[kTextTemplateDeleteSize];
    EncodeStagedTextTemplate(kStageDelete, id, static_cast<uint8_t>(finger), 0xFFFFFFFFu, record);
    return stageTemplate(c, record, sizeof record, 0);
}

// ------------------------------------------------------------ the view

// The template view's bytes, within the data buffer; null when there is none.
const uint8_t* templateView(const DeviceConnection& c, std::size_t& length) {
    return c.data.viewBytes(View::Template, length);
}

int buildIndex(DeviceConnection& c) {
    // Cleared first and set to 1 only after the table is filled, so a build that stops early
    // leaves the lookups walking the records instead of using a partial index.
    c.data.templateIndexState = 0;
    if (c.va3750)
        return kResultOk; // fixed records: lookups walk them
    auto* index = reinterpret_cast<int32_t*>(c.templateIndex.ensureZeroed(TemplateIndexBytes()));
    if (!index)
        return kResultWorkBuffer;
    std::size_t length = 0;
    const uint8_t* view = templateView(c, length);
    // Without a view the walk ends at once and the index is all zeros, which reads as no
    // templates.
    BuildTemplateIndex(index, view, length);
    c.data.templateIndexState = 1;
    return kResultOk;
}

// Every template of the terminal into the view: the read in pieces when the
// terminal offers it (then the index), else the table read, else the
// chunked read. 1; 0 none; -2 failed; -4 no memory.
int readTemplates(const CallFrame& f) {
    DeviceConnection& c = f.connection();
    // The buffer is claimed before anything is sent, so a lack of memory costs no exchange. Its 80
    // MiB are 83886080 bytes, which still fit the int that the reads take as capacity.
    uint8_t* buffer = c.data.claim(kTemplateBuffer);
    if (!buffer)
        return kResultWorkBuffer;
    const int capacity = static_cast<int>(c.data.capacity());
    // Marks a read under way. The paths below all replace it, with 0 or through buildIndex, and
    // heldRecord accepts 1 alone as a built index.
    c.data.templateIndexState = -1;
    const Reply ready = f.exchange(kCommandTemplatesReady, Request(), 0, Timeout::data());
    if (ready.ok()) {
        const Reply pieces = f.readPieces(kCommandTemplatePieces, buffer, capacity, kPieceBudgetMs);
        if (!pieces.ok()) {
            c.data.templateIndexState = 0;
            return kResultFailed;
        }
        c.data.show(View::Template, 0, pieces.size());
        // The result is dropped on purpose: without memory for the index the state stays 0,
        // lookups walk the view, and the read itself has still succeeded.
        buildIndex(c);
        return kResultOk;
    }
    c.data.templateIndexState = 0;
    // A lost link ends the read here; any other refusal of the read in pieces falls through to the
    // table read.
    if (ready.linkGone())
        return kResultFailed;

    int requestLength = 0;
    // The request lies at the start of the same buffer that receives the reply, so it is gone once
    // the read is done. Firmware below 504 gets an empty request, without the kind byte.
    if (!FirmwareBelow504(c)) {
        buffer[0] = kKindTemplates;
        requestLength = 1;
    }
    const Reply read =
        f.readData(kCommandReadData, buffer, capacity, requestLength, Timeout::dataTimes(kBulkReadTimeFactor));
    if (read.ok() && read.size() >= 4) {
        // The reply starts with a 32-bit length, trusted only as far as bytes arrived: a length of
        // 1000 in a reply of 804 bytes gives a view of 800. The view starts at 4 to leave that
        // length out.
        const std::size_t length = std::min<std::size_t>(GetLe32(buffer), read.size() - 4);
        if (length == 0)
            return kResultNone;
        c.data.show(View::Template, 4, length);
        return kResultOk;
    }
    // Both codes count as a terminal that holds no templates, so the chunked read is not tried
    // after them.
    if (read.code == kReplyFailed || read.code == kReplyNoUser)
        return kResultNone;
    if (read.linkGone())
        return kResultFailed;
    // Reached after any other refusal, and after a good reply too short to hold its length field.
    // The chunked data has no length in front, so its view starts at 0.
    const Reply chunked = f.readChunked(kKindTemplates, buffer, capacity);
    if (!chunked.ok())
        return kResultFailed;
    if (chunked.size() == 0)
        return kResultNone;
    c.data.show(View::Template, 0, chunked.size());
    return kResultOk;
}

// The view, read first when it is empty: 1 with a view, else the read's result.
int ensureTemplates(const CallFrame& f) {
    // Whatever the view holds is used as it is, without asking which read filled it. After a read
    // of one user's templates the lookups see that user's records only.
    if (f.connection().data.view(View::Template).length > 0)
        return kResultOk;
    const int r = readTemplates(f);
    // A read can succeed and still show nothing, as when the pieces add up to 0 bytes; that
    // becomes 0 here, so 1 always means there are records to look at.
    return r == kResultOk && f.connection().data.view(View::Template).length <= 0 ? kResultNone : r;
}

// The record of a user (its number found with result `found`: the lookup
// goes first, as it may read the user table, which drops the templates
// held) and finger among the templates held, read first when none are;
// through the index when asked and built. 1; 0 none; the lookup's or the
// read's failure.
int heldRecord(const CallFrame& f, int found, const uint32_t& number, int finger, TemplateRecord& record,
               bool indexed = false) {
    // The number comes by reference because callers run the lookup that fills it inside the same
    // argument list. C++ does not fix the order in which arguments are evaluated, so a copy by
    // value could be taken before the lookup has stored the number.
    const int r = found == kResultOk ? ensureTemplates(f) : found;
    if (r != kResultOk)
        return r;
    const DeviceConnection& c = f.connection();
    std::size_t viewLength = 0;
    const uint8_t* view = templateView(c, viewLength);
    // The walk serves plain lookups, views without a built index, and VA3750 terminals, whose
    // fixed records are never indexed.
    if (!indexed || c.data.templateIndexState != 1 || c.va3750 || !c.templateIndex.data())
        return FindTemplateRecord(view, viewLength, c.va3750 != 0, number, finger, record) ? kResultOk : kResultNone;
    // Checked before the slot is computed: a finger of 10 would otherwise land in the next user's
    // row, and a number past the last row would read beyond the table.
    if (finger < 0 || finger >= static_cast<int>(kTemplateIndexFingers) || number >= kTemplateIndexUsers)
        return kResultNone;
    const auto* index = reinterpret_cast<const int32_t*>(c.templateIndex.data());
    const int32_t position = index[number * kTemplateIndexFingers + static_cast<uint32_t>(finger)];
    // Positions point at the template, 6 bytes into its record, so 518 means a record at 512 and
    // anything up to 5 is no entry. TemplateRecordAt then checks the record against the view held
    // now, so a position beyond its end gives 0 and not a stray read.
    const bool held = position > 5 &&
                      TemplateRecordAt(view, viewLength, static_cast<std::size_t>(position) - 6, false, record);
    return held ? kResultOk : kResultNone;
}

// A record found in the view: handed out (length, flag, bytes), or, for an
// empty one, 1 and length 0 with nothing copied.
int handOut(const TemplateRecord& r, unsigned char* buffer, int* length, int* flag) {
    // The length is output only here; the caller's buffer has to hold the whole record. The copy
    // is skipped for 0 bytes.
    put(flag, static_cast<int>(r.flag));
    if (r.length)
        std::memcpy(buffer, r.data, r.length);
    *length = static_cast<int>(r.length);
    return kResultOk;
}

// A read of one template: the bytes received into the caller's buffer.
int copyReply(const Reply& r, unsigned char* buffer, int* length) {
    // The terminal's plain refusal means no such template and gives 0; other failures give -2. In
    // both cases the caller's buffer and length stay untouched.
    if (r.code == kReplyFailed)
        return kResultNone;
    if (!r.ok())
        return kResultFailed;
    if (r.size())
        std::memcpy(buffer, r.data(), r.size());
    *length = static_cast<int>(r.size());
    return kResultOk;
}

} // namespace

// ------------------------------------------------------ reads of one template

int Q_GetUserTmp(void* handle, int pin2, int finger, unsigned char* buffer, int* length) {
    return WithDevice(handle, [=](const CallFrame& f) {
        if (!buffer || !length)
            return kResultBadArgument;
        uint32_t number = 0;
        const int found = LookupNumberByPin2(f, static_cast<uint32_t>(pin2), number);
        if (found != kResultOk)
            return found;
        // On entry the caller's length is the room in the buffer and limits the reply; on success
        // it becomes the number of bytes received. It must be set before the call.
        return copyReply(f.exchange(kCommandReadTemplate, TemplateRequest(number, finger), *length, Timeout::data()),
                         buffer, length);
    });
}

int VKR_Q_GetUserTmp(void* handle, const char* id, int finger, unsigned char* buffer, int* length) {
    return WithDevice(handle, [=](const CallFrame& f) {
        if (!id || !buffer || !length)
            return kResultBadArgument;
        uint32_t number = 0;
        const int found = numberById(f, id, number, true);
        if (found != kResultOk)
            return found;
        const Request request = TemplateRequest(number, finger);
        // Terminals of algorithm 10 answer the same command and request through the raw data read,
        // the others in a plain exchange; copyReply treats both replies alike.
        return copyReply(algorithm10(f.connection())
                             ? f.readDataRaw(kCommandReadTemplate, request, *length, Timeout::data())
                             : f.exchange(kCommandReadTemplate, request, *length, Timeout::data()),
                         buffer, length);
    });
}

int Q_GetUserTmpEx(void* handle, const char* user, int finger, int* flag, unsigned char* buffer, int* length) {
    return WithDevice(handle, [=](const CallFrame& f) {
        UserText u{user};
        if (!user || !buffer || !length || !readUserText(f.connection(), u))
            return kResultBadArgument;
        uint32_t number = 0;
        // The lookup may drop the cached user table and read it anew, so a user added at the
        // terminal since the last read can still be found.
        const int found = numberOfUserText(f, u, number, true);
        if (found != kResultOk)
            return found;
        const Reply r = f.exchange(kCommandReadWithFlag, TemplateRequest(number, finger), *length, Timeout::data());
        if (r.code == kReplyFailed)
            return kResultNone;
        // An empty reply is refused here, since taking one byte off its size would wrap around.
        if (!r.ok() || r.size() == 0)
            return kResultFailed;
        // The last byte received is no template byte (on TFT terminals the flag).
        const std::size_t n = r.size() - 1;
        // For a reply of 501 bytes the template is bytes 0-499 and the flag is byte 500. On other
        // terminals the caller's flag keeps its old value, while the last byte is cut off all the
        // same.
        if (f.connection().tft)
            put(flag, static_cast<int>(r.data()[n]));
        if (n)
            std::memcpy(buffer, r.data(), n);
        *length = static_cast<int>(n);
        return kResultOk;
    });
}

// ----------------------------------------------------------------- bulk reads

int Q_ReadTempData(void* handle) { return WithDevice(handle, readTemplates); }

// Goes straight to the read in pieces, without the ready command before it and without the table
// or chunked read to fall back on, so a terminal that refuses the pieces gives -2. It builds no
// index itself; InitQuickUserTempEx does that over the view.
int Q_ReadLargeTmp(void* handle) {
    return WithDevice(handle, [](const CallFrame& f) {
        DeviceConnection& c = f.connection();
        uint8_t* buffer = c.data.claim(kLargeTemplateBuffer);
        if (!buffer)
            return kResultWorkBuffer;
        const Reply pieces =
            f.readPieces(kCommandTemplatePieces, buffer, static_cast<int>(c.data.capacity()), kPieceBudgetMs);
        if (!pieces.ok())
            return kResultFailed;
        c.data.show(View::Template, 0, pieces.size());
        return kResultOk;
    });
}

int Q_ReadUserTempData(void* handle, const char* user) {
    return WithDevice(handle, [=](const CallFrame& f) {
        DeviceConnection& c = f.connection();
        UserText u{user};
        if (!user || !readUserText(c, u))
            return kResultBadArgument;
        // A small buffer holds an earlier user's templates; a large one may
        // hold the whole table, which stays until read past.
        if (c.data.capacity() < kSmallDataBuffer)
            c.data.empty(View::Template);
        // With a large buffer still showing templates the call gives -4 and sends nothing, so a
        // table read earlier is not overwritten by one user's records.
        if (c.data.view(View::Template).length > 0)
            return kResultWorkBuffer;
        uint32_t number = 0;
        // Every failure of the lookup comes out as 0 here, a failed read of the user table
        // included.
        if (numberOfUserText(f, u, number, false) != kResultOk)
            return kResultNone;
        // The lookup goes before the claim, as it may read the user table and use the data buffer
        // for it.
        uint8_t* buffer = c.data.claimAsHeld(kUserTemplateBuffer);
        if (!buffer)
            return kResultWorkBuffer;
        int requestLength = 0;
        // The user number is written where the reply will land and is overwritten by it. Firmware
        // below 504 gets an empty request.
        if (!FirmwareBelow504(c)) {
            PutLe16(buffer, number);
            requestLength = 2;
        }
        const Reply r = f.readData(kCommandUserTemplates, buffer, static_cast<int>(c.data.capacity()), requestLength);
        if (r.code == kReplyFailed)
            return kResultNone;
        if (!r.ok() || r.size() < 4)
            return kResultFailed;
        // Limited to the bytes that arrived, as in readTemplates, with the 4-byte length in front
        // left out of the view.
        const std::size_t length = std::min<std::size_t>(GetLe32(buffer), r.size() - 4);
        if (length > 0) {
            c.data.show(View::Template, 4, length);
            return kResultOk;
        }
        // No templates: one empty record, and a view of one byte that hands
        // nothing out but keeps the lookups from reading again.
        std::memset(buffer + 4, 0, 8);
        // The record says 8 bytes, its header and two zeros, but the view shows 1. That is less
        // than a header, so TemplateRecordAt refuses it and lookups end with 0, while a length
        // above 0 makes ensureTemplates skip the read.
        PutLe16(buffer + 4, 8);
        c.data.show(View::Template, 4, 1);
        return kResultOk;
    });
}

// Works on memory alone and sends nothing to the terminal, so it takes the connection directly and
// not a call frame. The index covers the view as it is at this moment, so it belongs after a bulk
// read.
int InitQuickUserTempEx(void* handle) {
    DeviceConnection* c = LiveConnection(handle);
    return c ? buildIndex(*c) : kResultNoHandle;
}

// ------------------------------------------------------------ cached lookups

int Q_QueryUserTemp(void* handle, int pin2, int finger, unsigned char* buffer, int* length) {
    return WithDevice(handle, [=](const CallFrame& f) {
        if (!buffer || !length)
            return kResultBadArgument;
        uint32_t number = 0;
        TemplateRecord record;
        // The lookup runs as an argument, ahead of the check for held templates, because reading
        // the user table can drop them; heldRecord then reads them again.
        const int r = heldRecord(f, LookupNumberByPin2(f, static_cast<uint32_t>(pin2), number), number, finger, record);
        if (r != kResultOk)
            return r;
        // Cuts the record down to the length the template itself gives, leaving out bytes that
        // follow it. When no length can be found this is 0, and the caller gets 1 with nothing
        // copied.
        record.length = TemplateLength(record.data, record.length);
        return handOut(record, buffer, length, nullptr);
    });
}

int VKR_Q_QueryUserTemp(void* handle, const char* id, int finger, unsigned char* buffer, int* length) {
    return WithDevice(handle, [=](const CallFrame& f) {
        if (!id || !buffer || !length)
            return kResultBadArgument;
        uint32_t number = 0;
        TemplateRecord record;
        // Unlike the PIN2 lookup, this hands out all the template bytes of the record without
        // measuring the template itself.
        const int r = heldRecord(f, LookupNumberById(f, id, number), number, finger, record);
        return r == kResultOk ? handOut(record, buffer, length, nullptr) : r;
    });
}

int Q_QueryUserTempEx(void* handle, const char* user, int finger, int* flag, unsigned char* buffer, int* length) {
    return WithDevice(handle, [=](const CallFrame& f) {
        UserText u{user};
        if (!user || !buffer || !length || !readUserText(f.connection(), u))
            return kResultBadArgument;
        uint32_t number = 0;
        TemplateRecord record;
        // The one lookup that asks for the index. Without one it walks the view and finds the
        // first record of that user and finger, the same one the index would keep.
        const int r = heldRecord(f, numberOfUserText(f, u, number, false), number, finger, record, true);
        return r == kResultOk ? handOut(record, buffer, length, flag) : r;
    });
}

// -------------------------------------------------------------------- writes

int Q_SetUserTmp(void* handle, int pin2, int finger, const unsigned char* templ) {
    return WithDevice(handle, [=](const CallFrame& f) {
        DeviceConnection& c = f.connection();
        uint8_t copy[kCompactLayoutMax];
        std::size_t n = 0;
        uint32_t number = 0;
        const int r = compactForPin2(f, templ, copy, n, pin2, number);
        if (r != kResultOk)
            return r;
        // Template and user are settled by now, so a staged write has passed the same checks as
        // one sent at once.
        if (c.batch)
            return stageWrite(c, number, static_cast<uint8_t>(finger), copy, n);
        return writeResult(f.exchange(kCommandWriteTemplate, TemplateWrite(number, finger, copy, n), 0,
                                      Timeout::command(1000)));
    });
}

int VKR_Q_SetUserTmp(void* handle, const char* id, int finger, const unsigned char* templ) {
    return WithDevice(handle, [=](const CallFrame& f) {
        DeviceConnection& c = f.connection();
        if (!id || !templ)
            return kResultBadArgument;
        uint8_t copy[kCompactLayoutMax];
        const uint8_t* bytes = copy;
        std::size_t n = 0;
        int r = kResultOk;
        // Algorithm 10 templates go out as the caller gave them, under finger 15 alone, and the
        // length they state may be as low as 0. All others are converted and cut to 1011 bytes in
        // the copy.
        if (algorithm10(c)) {
            if (finger != kAlgorithm10Finger)
                return kResultNotSupported;
            r = algorithm10Template(templ, 0, n);
            bytes = templ;
        } else {
            r = compactCopy(templ, kSetLimit, copy, n);
        }
        if (r != kResultOk)
            return r;
        // Staged before any lookup, since the record carries the ID; an ID unknown to the user
        // table is therefore not noticed here.
        if (c.batch)
            return stageTextWrite(c, id, finger, bytes, n);
        uint32_t number = 0;
        const int found = LookupNumberById(f, id, number);
        if (found != kResultOk)
            return found;
        // The template travels as separate data, which may be up to 32768 bytes, and the length
        // field in the request stays 0. The compact form fits into the request itself, with its
        // length in front.
        if (algorithm10(c))
            return writeResult(f.sendData(kCommandWriteTemplate, bytes, static_cast<int>(n),
                                          TemplateRequest(number, finger).u16(0), Timeout::data()));
        return writeResult(f.exchange(kCommandWriteTemplate, TemplateWrite(number, finger, bytes, n), 0,
                                      Timeout::command(1000)));
    });
}

int Q_SetUserTmpEx(void* handle, const char* user, int finger, int flag, const unsigned char* templ) {
    return WithDevice(handle, [=](const CallFrame& f) {
        DeviceConnection& c = f.connection();
        UserText u{user};
        if (!user || !templ || !readUserText(c, u))
            return kResultBadArgument;
        uint8_t copy[kCompactLayoutMax];
        const uint8_t* bytes = copy;
        std::size_t n = 0;
        int r = kResultOk;
        if (algorithm10(c)) {
            // With a flag any finger is accepted, but the template has to state at least 128
            // bytes.
            r = algorithm10Template(templ, kAlgorithm10WithFlagMin, n);
            bytes = templ;
        } else {
            r = compactCopy(templ, kSetWithFlagLimit, copy, n);
        }
        uint32_t number = 0;
        // The user is looked up only once the template is accepted, so a rejected one causes no
        // traffic.
        if (r == kResultOk)
            r = numberOfUserText(f, u, number, false);
        if (r != kResultOk)
            return r;
        // Flag and finger share one byte, the finger in the low four bits: flag 1 and finger 3
        // give 0x13. Only the low four bits of each survive.
        if (c.batch)
            return stageWrite(c, number, static_cast<uint8_t>(flag << 4 | (finger & 0x0F)), bytes, n);
        if (algorithm10(c))
            return writeResult(f.sendData(kCommandWriteWithFlag, bytes, static_cast<int>(n),
                                          TemplateRequest(number, finger).u8(static_cast<uint32_t>(flag)).u16(0),
                                          Timeout::data()));
        return writeResult(
            f.exchange(kCommandWriteWithFlag, TemplateWriteWithFlag(number, finger, flag, bytes, n), 0));
    });
}

int Q_AppendUserTmp(void* handle, int pin2, const unsigned char* templ) {
    return WithDevice(handle, [=](const CallFrame& f) {
        uint8_t copy[kCompactLayoutMax];
        std::size_t n = 0;
        uint32_t number = 0;
        const int r = compactForPin2(f, templ, copy, n, pin2, number);
        if (r != kResultOk)
            return r;
        // There is no batch branch: an append is sent at once even while other writes are being
        // staged.
        const Reply reply = f.exchange(kCommandAppendTemplate, TemplateAppend(number, copy, n), 0);
        // The cached user table is dropped after a successful append, so the next lookup reads it
        // from the terminal.
        if (reply.ok())
            DropUserTable(f.connection());
        // A link lost during an append counts as a plain failure, -2, where the other writes
        // report -5.
        return writeResult(reply, true);
    });
}

int VKR_Q_SetUserTmpExt(void* handle, int flag, const char* id, int finger, const unsigned char* templ) {
    return WithDevice(handle, [=](const CallFrame& f) {
        DeviceConnection& c = f.connection();
        if (!id || !templ)
            return kResultBadArgument;
        uint8_t copy[kCompactLayoutMax];
        std::size_t n = 0;
        const int r = compactCopy(templ, kSetLimit, copy, n);
        if (r != kResultOk)
            return r;
        if (c.batch)
            return stageTextWrite(c, id, finger, copy, n);
        // This command names the user by ID in its first 24 bytes, so no user number is looked up
        // and the terminal decides whether the ID exists.
        return writeResult(f.exchange(kCommandWriteTextTemplate, TextTemplateWrite(id, flag, finger, copy, n), 0,
                                      Timeout::command(1000)));
    });
}

// ---------------------------------------------------------- match, deletes

int Q_TestUserTmp(void* handle, int* user, const unsigned char* templ) {
    return WithDevice(handle, [=](const CallFrame& f) {
        if (!user || !templ)
            return kResultBadArgument;
        uint8_t copy[kCompactLayoutMax];
        // Converted but not fitted to the 1011 bytes that stored templates are held to; the match
        // gets the full conversion.
        const std::size_t n = ConvertTemplate(templ, TemplateExtent(templ), copy, sizeof copy);
        if (n == 0)
            return kResultRejected;
        const Reply r =
            f.exchange(kCommandMatch, Request().bytes(copy, n), kMatchCapacity, Timeout::fixed(kMatchTimeoutMs));
        uint32_t word = 0;
        if (!r.ok() || !r.u32(0, word))
            return kResultFailed;
        if ((word & 0xFF) == 0)
            return kResultNone;
        // With long user numbers the terminal answers with the user number, which the user table
        // turns into a PIN2; otherwise the word is handed out as it came. If that lookup fails,
        // the caller's user stays unset.
        if (LongUserNumbers(f.connection())) {
            uint32_t pin2 = 0;
            const int found = LookupPin2ByNumber(f, word, pin2);
            if (found != kResultOk)
                return found;
            word = pin2;
        }
        *user = static_cast<int>(word);
        return kResultOk;
    });
}

int Q_DelUserTmp(void* handle, int pin2, int finger) {
    return WithDevice(handle, [=](const CallFrame& f) {
        uint32_t number = 0;
        // Needed in batch mode too, because the staged record names the user by number.
        const int found = LookupNumberByPin2(f, static_cast<uint32_t>(pin2), number);
        if (found != kResultOk)
            return found;
        if (f.connection().batch)
            return stageDelete(f.connection(), number, finger);
        return DeletionResult(
            f.exchange(kCommandDeleteTemplate, TemplateRequest(number, finger), 0, Timeout::command(4000)));
    });
}

int VKR_Q_DelUserTmp(void* handle, const char* id, int finger) {
    return WithDevice(handle, [=](const CallFrame& f) {
        if (!id)
            return kResultBadArgument;
        // Staged by ID without a lookup; the direct command further down needs the number and so
        // has to look it up.
        if (f.connection().batch)
            return stageTextDelete(f.connection(), id, finger);
        uint32_t number = 0;
        const int found = LookupNumberById(f, id, number);
        if (found != kResultOk)
            return found;
        return DeletionResult(
            f.exchange(kCommandDeleteTemplate, TemplateRequest(number, finger), 0, Timeout::command(4000)));
    });
}

int VKR_Q_DelUserExt(void* handle, const char* id) {
    return WithDevice(handle, [=](const CallFrame& f) {
        if (!id)
            return kResultBadArgument;
        // The staged delete of a user takes both ID and number, so batch mode needs the lookup and
        // fails for an unknown ID. The direct command sends the ID alone.
        if (f.connection().batch) {
            uint32_t number = 0;
            const int found = LookupNumberById(f, id, number);
            return found == kResultOk ? StageTextUserDelete(f.connection(), id, number) : found;
        }
        return DeletionResult(f.exchange(kCommandDeleteTextUser, TextIdRequest(id), 0, Timeout::command(2000)));
    });
}

int VKR_Q_DelUserTmpExt(void* handle, const char* id, int finger) {
    return WithDevice(handle, [=](const CallFrame& f) {
        if (!id)
            return kResultBadArgument;
        // Both ways work from the ID, so this delete never reads the user table, unlike
        // VKR_Q_DelUserTmp outside batch mode.
        if (f.connection().batch)
            return stageTextDelete(f.connection(), id, finger);
        return DeletionResult(
            f.exchange(kCommandDeleteTextTemplate, TextTemplateRequest(id, finger), 0, Timeout::command(4000)));
    });
}

// --------------------------------------------------------------------- faces

int Q_GetUserFace(void* handle, const char* id, int index, unsigned char* buffer, int* length) {
    return WithDevice(handle, [=](const CallFrame& f) {
        // Tested before the arguments, so a terminal without faces answers not supported even when
        // pointers are null.
        if (f.connection().faceVersion == 0)
            return kResultNotSupported;
        if (!id || !buffer || !length)
            return kResultBadArgument;
        const Reply r = f.readDataRaw(kCommandFaceRead, FaceRequest(id, index, 0), *length, Timeout::data());
        // Picked out first, because copyReply would turn this code into a general -2.
        if (r.code == kReplyFaceRefused)
            return kResultFaceRefused;
        return copyReply(r, buffer, length);
    });
}

int Q_SetUserFace(void* handle, const char* id, int index, const unsigned char* data, int length) {
    return WithDevice(handle, [=](const CallFrame& f) {
        const int version = f.connection().faceVersion;
        if (version == 0)
            return kResultNotSupported;
        if (!id || !data || length < 0)
            return kResultBadArgument;
        // Byte 6 holds 8 in faces of version 8 alone.
        const bool eight = length > 6 && data[6] == 8;
        // Works both ways: a version 8 face is refused on other terminals, and any other face on
        // those of version 8. Data of 6 bytes or fewer counts as not version 8.
        if (eight != (version == 8))
            return kResultWrongFace;
        if (static_cast<std::size_t>(length) > kFaceMax)
            return kResultRejected;
        const Reply r = f.sendData(kCommandFaceWrite, data, length,
                                   FaceRequest(id, index, static_cast<std::size_t>(length)), Timeout::data());
        // Two different refusals by the terminal end in the same -103; all other outcomes follow
        // the common write mapping.
        if (r.code == kReplyFaceWriteRefused || r.code == kReplyFaceWriteRejected)
            return kResultFaceRefused;
        return writeResult(r);
    });
}

int Q_DelUserFace(void* handle, const char* id, int index) {
    return WithDevice(handle, [=](const CallFrame& f) {
        if (f.connection().faceVersion == 0)
            return kResultNotSupported;
        if (!id)
            return kResultBadArgument;
        // The request has the same 28 bytes as a face read, with the length 0. It is sent at once,
        // in batch mode as well.
        return DeletionResult(
            f.exchange(kCommandFaceDelete, FaceRequest(id, index, 0), 0, Timeout::command(4000)));
    });
}

// --------------------------------------------------------------------- cards

int Q_MFWrite(void* handle, int number, const unsigned char* directory, const unsigned char* data) {
    return WithDevice(handle, [=](const CallFrame& f) {
        const bool longNumbers = LongUserNumbers(f.connection());
        if (!directory || !data || number < 0)
            return kResultBadArgument;
        // Short-number terminals get the number in 16 bits, so one above the limit is refused here
        // instead of being cut off by CardBlock.
        if (!longNumbers && static_cast<uint32_t>(number) > kMaxUserNumber)
            return kResultNumberTooLarge;
        std::vector<uint8_t> block;
        // Fails when the lengths in the directory add up to more than 4096 bytes, which counts as
        // a bad argument. The caller's data must hold as many bytes as those lengths promise.
        if (!CardBlock(static_cast<uint32_t>(number), longNumbers, directory, data, block))
            return kResultBadArgument;
        // The block goes first and must be taken by the terminal; the write command after it has
        // no payload of its own and refers to what was just sent. If the block fails, the command
        // is not sent.
        if (!f.sendBlock(block.data(), static_cast<int>(block.size()), kCardAckTimeoutMs))
            return kResultFailed;
        return writeResult(f.exchange(kCommandCardWrite, Request(), 0, Timeout::fixed(kCardTimeoutMs)));
    });
}

int Q_MFEmpty(void* handle) {
    // Takes no user or card details and reports like a write, so a lost link gives -5 here too.
    return WithDevice(handle, [](const CallFrame& f) { return writeResult(f.exchange(kCommandCardEmpty, Request(), 0)); });
}
