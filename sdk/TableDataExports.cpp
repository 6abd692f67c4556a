// The table-data exports: the schema read once per connection, rows written,
// read, counted and deleted as text, the two batch tables uploaded in one
// block, and the platform check of newer firmware. Only
// Q_SetDeviceTableData clears a cancel left by Q_CancelByUser; the others
// keep it, so a cancel made before the call ends its transfer too.

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ByteBuffer.h"
#include "CallFrame.h"
#include "Memory.h"
#include "RecordBytes.h"
#include "TableData.h"
#include "UserRecords.h"
#include "UserTable.h"
#include "tarkoemsdk.h"

using namespace tarkoem;

namespace {

// Command numbers as the terminal receives them, so changing one changes what the device is asked
// to do.
constexpr uint32_t kCommandReadOption = 11;
constexpr uint32_t kCommandApplyStaged = 110;
constexpr uint32_t kCommandRefresh = 1013;
constexpr uint32_t kCommandConfirmBatch = 1502;
constexpr uint32_t kCommandBatchTable = 3002;
constexpr uint32_t kCommandSchema = 10000;
constexpr uint32_t kCommandSetRows = 10001;
constexpr uint32_t kCommandReadRows = 10002;
constexpr uint32_t kCommandDeleteRows = 10003;
constexpr uint32_t kCommandCountRows = 10033;

constexpr std::size_t kBatchBlock = 73400320;
constexpr std::size_t kBatchHeader = 12;
// The allocated block has far more space than this limit needs: 9999 records of the widest form,
// 32 bytes each, plus the header come to 319980 bytes.
constexpr std::size_t kMaxBatchRecords = 9999;
constexpr std::size_t kBatchIdWidth = 24;
constexpr std::size_t kBatchIdLength = 23;

struct BufferDeleter {
    void operator()(ByteBuffer* b) const { ByteBufferFree(b); }
};
using Buffer = std::unique_ptr<ByteBuffer, BufferDeleter>;

// Reads the schema (command 10000) into the connection. 1 or -15100.
int readSchema(const CallFrame& f) {
    TableDataState& t = f.connection().tableData;
    // Cleared before the read, so a failed one leaves the schema marked as not loaded and the next
    // findTable asks the terminal again instead of using stale text.
    t.loaded = 0;
    std::memset(t.schema, 0, sizeof t.schema);
    uint8_t buffer[4 + kSchemaTextSize];
    const Reply r = f.readData(kCommandSchema, buffer, sizeof buffer, 0);
    if (!r.ok() || r.size() < 4)
        return kTableNoSchema;
    // The reply is a 4-byte length followed by the text. The copy stops at the smallest of the
    // announced length, the bytes that arrived and one less than the array, so the zero fill above
    // always leaves a terminator.
    const std::size_t n = std::min({static_cast<std::size_t>(GetLe32(buffer)), r.size() - 4, kSchemaTextSize - 1});
    std::memcpy(t.schema, buffer + 4, n);
    t.loaded = 1;
    return kResultOk;
}

// Fetches the schema on first use. Once a read has succeeded, later lookups on the connection use
// the kept copy until Q_ReadTableStruct forces a new one.
int findTable(const CallFrame& f, const char* name, SchemaTable& table) {
    if (!f.connection().tableData.loaded && readSchema(f) != kResultOk)
        return kTableNoSchema;
    return FindSchemaTable(f.connection().tableData.schema, name, table);
}

// The row block of a write, count or delete into `block`; 0 or a code.
int rowBlock(const CallFrame& f, const char* tableName, const char* rows, Buffer& block) {
    // Allocated before the schema lookup, so a shortage of memory is reported without any exchange
    // with the terminal. If a later step fails, `block` still owns the buffer and frees it in the
    // caller.
    block.reset(ByteBufferCreate(kTableBlockLimit));
    if (!block)
        return kTableNoMemory;
    SchemaTable table;
    const int found = findTable(f, tableName, table);
    if (found != kResultOk)
        return found;
    return BuildRowBlock(table, rows, block.get());
}

// The table exports' frame: -1 for a null handle, the cancel flag kept.
template <class Body> int withTableFrame(void* handle, Body&& body) {
    DeviceConnection* c = LiveConnection(handle);
    if (!c)
        return kResultNoHandle;
    const CallFrame f(*c, CallFrame::KeepCancel{});
    return body(f);
}

// The user number of a batch line's ID in mode 1; false when not found.
bool internalNumber(const CallFrame& f, const std::string& id, uint32_t& number) {
    DeviceConnection& c = f.connection();
    if (c.tft)
        return LookupNumberById(f, id.c_str(), number) == kResultOk;
    // Without `tft` the ID is looked up as a number, so the connection must use numeric IDs.
    // strtoul stops at the first character that is no digit: "12a" looks up 12, and text without
    // leading digits looks up 0.
    if (NumericForm(c) != UserForm::Numeric)
        return false;
    const uint8_t* record = FindUserByPin2(c, static_cast<uint32_t>(std::strtoul(id.c_str(), nullptr, 10)));
    if (!record)
        return false;
    number = UserNumberAt(record);
    return true;
}

} // namespace

int Q_ReadTableStruct(void* handle) {
    return withTableFrame(handle, [](const CallFrame& f) { return readSchema(f); });
}

int Q_SetDeviceData(void* handle, const char* table, const char* rows, const char*) {
    return withTableFrame(handle, [=](const CallFrame& f) {
        Buffer block;
        if (const int r = rowBlock(f, table, rows, block))
            return r;
        // `block` keeps ownership until the lambda returns, so the pointer stays valid for the
        // whole transfer.
        const Reply reply = f.sendData(kCommandSetRows, block->start, static_cast<int>(ByteBufferLength(block.get())),
                                       Request(), Timeout::dataTimes(4));
        return ReplyResult(reply);
    });
}

int Q_GetDeviceDataCount(void* handle, const char* table, const char* rows, const char*) {
    return withTableFrame(handle, [=](const CallFrame& f) {
        Buffer block;
        if (const int r = rowBlock(f, table, rows, block))
            return r;
        const Reply reply = f.exchange(kCommandCountRows,
                                       Request().bytes(block->start, ByteBufferLength(block.get())), 16);
        // The count is the first 32-bit value of the reply. If it cannot be taken, the result is
        // kResultFailed and not 0, so 0 means that the terminal itself counted no rows.
        uint32_t count = 0;
        if (!reply.ok() || !reply.u32(0, count))
            return kResultFailed;
        return static_cast<int>(count);
    });
}

int Q_DeleteDeviceData(void* handle, const char* table, const char* rows, const char*) {
    return withTableFrame(handle, [=](const CallFrame& f) {
        Buffer block;
        if (const int r = rowBlock(f, table, rows, block))
            return r;
        // A bad table name or row text has already returned above, so nothing is deleted unless
        // the whole block could be built.
        const Reply reply = f.exchange(kCommandDeleteRows,
                                       Request().bytes(block->start, ByteBufferLength(block.get())), 16,
                                       Timeout::data());
        return ReplyResult(reply);
    });
}

int Q_GetDeviceData(void* handle, char* buffer, int size, const char* tableName, const char* fields,
                    const char* filter, const char* option) {
    return withTableFrame(handle, [=](const CallFrame& f) {
        if (!buffer || size <= 0)
            return kTableNoMemory;
        // From here on a failure leaves the caller an empty string, because each later error path
        // either has not touched the buffer or clears it again.
        std::memset(buffer, 0, static_cast<std::size_t>(size));
        SchemaTable table;
        const int found = findTable(f, tableName, table);
        if (found != kResultOk)
            return found;
        Buffer request(ByteBufferCreate(kTableBlockLimit));
        if (!request)
            return kTableNoMemory;
        if (const int r = BuildReadRequest(table, fields, filter, option, request.get()))
            return r;
        const std::size_t length = ByteBufferLength(request.get());
        if (length > static_cast<std::size_t>(size))
            return kTableNoMemory;
        // The caller's buffer serves both directions: it carries the request out and receives the
        // raw reply over it. `size` must therefore hold the request, the reply and the final text
        // with its terminator, each on its own.
        std::memcpy(buffer, request->start, length);
        const Reply r = f.readData(kCommandReadRows, buffer, size, static_cast<int>(length), Timeout::dataTimes(30));
        if (!r.ok() || r.size() < 4) {
            // Neither the request nor part of a reply is left as a result.
            std::memset(buffer, 0, static_cast<std::size_t>(size));
            if (r.ok())
                return kResultNone; // 2000 without the total
            if (r.code != 0)
                return kResultFailed; // the terminal answered another code
            // No reply: the link failed, or the reply had no room in the
            // caller's buffer (the protocol library's status 1).
            return r.linkStatus == kLinkRefused ? kTableNoMemory : kResultNone;
        }
        const auto* data = reinterpret_cast<const uint8_t*>(buffer);
        const std::size_t n = std::min<std::size_t>(GetLe32(data), r.size() - 4);
        std::string text;
        int rows = 0;
        // Running out of memory while decoding becomes a result code here, so the raw reply is
        // still cleared below.
        try {
            rows = DecodeTableRow(f.connection().tableData.schema, data + 4, n, text);
        } catch (const std::bad_alloc&) {
            rows = kTableNoMemory;
        }
        // The decoder reads from this same buffer, so the clear must come after it and the copy of
        // `text` after the clear.
        std::memset(buffer, 0, static_cast<std::size_t>(size));
        if (rows < 0)
            return rows;
        if (text.size() + 1 > static_cast<std::size_t>(size))
            return kTableNoMemory;
        std::memcpy(buffer, text.c_str(), text.size() + 1);
        return rows;
    });
}

int Q_SetDeviceTableData(void* handle, const char* tableName, const char* rows, const char*, int* count) {
    // Names are compared exactly, case included, unlike the schema lookup of the other exports. A
    // null name is refused here, which the strlen calls further down depend on.
    const bool ext = tableName && std::strcmp(tableName, "extuser") == 0;
    if (!ext && !(tableName && std::strcmp(tableName, "usertime") == 0))
        return kResultNotSupported;
    return WithDevice(handle, [&](const CallFrame& f) {
        const Reply option = f.exchange(kCommandReadOption, Request().text("IsBatchCommSDK"), 100);
        if (!option.ok())
            return kResultFailed;
        std::string answer;
        option.text(0, answer);
        // The terminal's answer decides how a record names its user: mode 1 by a 2-byte user
        // number, mode 2 by the 24-byte ID text. With any other answer no records are built, and
        // the call ends with kResultNone once the table name has been accepted.
        const int mode = answer == "IsBatchCommSDK=1" ? 1 : answer == "IsBatchCommSDK=2" ? 2 : 0;
        // internalNumber searches the user table, so the table has to be there before the first
        // line is resolved.
        if (mode == 1 && EnsureUserTable(f) != kResultOk)
            return kResultFailed;

        std::vector<BatchLine> lines;
        if (!ParseBatchLines(ext ? BatchTable::ExtUser : BatchTable::UserTime, rows, lines))
            return kResultNotSupported;
        // Numbers plus user: extuser takes 1 + 24 = 25 or 1 + 2 = 3 bytes, usertime 8 + 24 = 32 or
        // 8 + 2 = 10. These sizes must match what the loop writes, because the length sent is
        // computed from them and not from `at`.
        const std::size_t recordSize = ext ? (mode == 2 ? 25 : 3) : (mode == 2 ? 32 : 10);
        const std::size_t numbers = ext ? 1 : 4;
        std::unique_ptr<uint8_t, void (*)(void*)> block(static_cast<uint8_t*>(memoryAllocate(kBatchBlock)),
                                                         &memoryRelease);
        if (!block)
            return kResultNoMemory;
        std::size_t records = 0;
        uint8_t* at = block.get() + kBatchHeader;
        if (mode != 0) {
            for (const BatchLine& line : lines) {
                if (mode == 2 && line.id.size() > kBatchIdLength)
                    return kResultNotSupported;
                uint32_t number = 0;
                // A line whose user is not found is skipped and the rest still go out, whereas an
                // overlong ID in mode 2 ends the whole call.
                if (mode == 1 && !internalNumber(f, line.id, number))
                    continue;
                // Tested after the skip, so only lines that yield a record count towards the
                // limit. A 10000th record fails the call before the table name is sent.
                if (records == kMaxBatchRecords)
                    return kResultNoMemory;
                for (std::size_t i = 0; i < numbers; ++i) {
                    // Keeps the low 8 bits: 300 is stored as 44.
                    if (ext)
                        *at++ = static_cast<uint8_t>(line.numbers[i]);
                    else
                        PutLe16(at, line.numbers[i]), at += 2;
                }
                if (mode == 1) {
                    PutLe16(at, number);
                    at += 2;
                } else {
                    PutFieldText(at, kBatchIdWidth, line.id.c_str());
                    at += kBatchIdWidth;
                }
                ++records;
            }
        }
        const std::size_t length = records * recordSize;
        // The length excludes the 12-byte header, so ten usertime records in mode 2 give 320. The
        // other eight header bytes are zero.
        PutLe32(block.get(), static_cast<uint32_t>(length));
        std::memset(block.get() + 4, 0, 8);

        uint8_t name[100] = {};
        std::memcpy(name, tableName, std::strlen(tableName));
        if (!f.exchange(kCommandBatchTable, Request().bytes(name, sizeof name), static_cast<int>(std::strlen(tableName)),
                        Timeout::command(2000))
                 .ok())
            return kResultFailed;
        // Failures before this point leave *count as the caller had it. It is 0 until the apply
        // command has been tried and then gives the records sent, whether or not the terminal
        // applied them.
        if (count)
            *count = 0;
        if (records == 0)
            return kResultNone;
        if (!f.sendBlock(block.get(), static_cast<int>(kBatchHeader + length), 2500))
            return kResultFailed;
        // The upload is finished, so the front of the block is reused for the 8-byte request of
        // the apply command.
        PutLe32(block.get(), 12);
        PutLe32(block.get() + 4, 0x80000);
        const Reply applied = f.exchange(kCommandApplyStaged, Request().bytes(block.get(), 8), 0,
                                         Timeout::fixed(360000000));
        // The confirmation gets a second try, but neither its outcome nor that of the refresh
        // changes the result: the reply to the apply command alone decides it.
        if (applied.ok()) {
            if (!f.exchange(kCommandConfirmBatch, Request(), 0, Timeout::fixed(3000)).ok())
                f.exchange(kCommandConfirmBatch, Request(), 0, Timeout::fixed(3000));
            f.exchange(kCommandRefresh, Request(), 0, Timeout::fixed(1000));
        }
        if (count)
            *count = static_cast<int>(records);
        return applied.ok() ? kResultOk : kResultFailed;
    });
}

int Q_IsNewFirmwareMachine(void* handle, int* flag) {
    if (flag)
        *flag = 0;
    if (!LiveConnection(handle))
        return kResultNoHandle;
    char text[Q_SYS_OPTION_SIZE] = {};
    // A failed option read also ends in kResultOk with the flag at 0, so 0 means that the platform
    // was not recognised, not that it was read and found older.
    if (Q_GetSysOption(handle, "~Platform", text) == kResultOk && std::strstr(text, "TARKOMM") && flag)
        *flag = 1;
    return kResultOk;
}
