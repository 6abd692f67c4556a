#pragma once
// The per-connection object behind every handle of the library. It owns the
// protocol link and every buffer it points to; large buffers are allocated
// by the first call that needs them. Q_Close frees whatever exists.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <iterator>

#include "UserIndex.h"

namespace tarkoem {

inline constexpr std::size_t kUserBufferSize = 6u << 20;
inline constexpr std::size_t kStagedTemplateRecordsSize = 10u << 20;
inline constexpr std::size_t kStagedUserRecordsSize = 6u << 20;
inline constexpr std::size_t kStagedTemplateDataSize = 70u << 20;
inline constexpr std::size_t kBatchUserCopySize = 6u << 20;
inline constexpr std::size_t kUserMapSize = 64u << 10;
inline constexpr std::size_t kEventBufferSize = 2048;
inline constexpr std::size_t kTemplateIndexUsers = 50003;
inline constexpr std::size_t kTemplateIndexFingers = 10;
inline constexpr std::size_t kFirmwareTextSize = 52;
inline constexpr std::size_t kModemTextSize = 20;

// A block the connection owns, allocated on first use, with the bytes filled.
class OwnedBlock {
public:
    OwnedBlock() = default;
    ~OwnedBlock() { release(); }
    OwnedBlock(const OwnedBlock&) = delete;
    OwnedBlock& operator=(const OwnedBlock&) = delete;

    uint8_t* data() const { return bytes_; }
    std::size_t capacity() const { return capacity_; }
    // At least `size` bytes; what the block held is not kept when it has to
    // grow. Null (and the block empty) when the allocation fails.
    uint8_t* reserve(std::size_t size);
    // `size` zeroed bytes, allocated when absent; null on failure.
    uint8_t* ensureZeroed(std::size_t size);
    void release();

    std::size_t length = 0; // bytes filled, for the buffers that keep a length

private:
    uint8_t* bytes_ = nullptr;
    std::size_t capacity_ = 0;
};

// The views on the data buffer: one per kind of bulk download.
enum class View { Template, Attendance, OpLog, OpWindow, Rules, Departments, Shifts };
inline constexpr View kAllViews[] = {View::Template, View::Attendance, View::OpLog, View::OpWindow,
                                    View::Rules,    View::Departments, View::Shifts};

// A window on the data buffer: the records a download received, from
// `start` on, `length` bytes of them, and the next one to hand out.
struct ViewSpan {
    int32_t start = 0;
    int32_t length = 0;
    int32_t cursor = 0;
};

// The one data buffer of a connection, shared by every bulk download, with
// the views over it. Whatever writes into it (a request, the data received,
// a piece of a chunked read) gets the bytes from claim(), which empties every
// view first; a download then sets its own view with show() once its data is
// whole. So no view outlives the bytes it was set over, whatever the
// download brings: records, nothing, or a failure half way.
class DataBuffer {
public:
    // At least `size` bytes to write into (grown when smaller; the old
    // contents are not kept). Null when the memory cannot be had.
    uint8_t* claim(std::size_t size);
    // The buffer as it stands, whatever its size; `sizeWhenAbsent` bytes
    // when there is none yet. Null when the memory cannot be had.
    uint8_t* claimAsHeld(std::size_t sizeWhenAbsent);
    // The claimed bytes from `start` on, `length` of them, become view `v`.
    void show(View v, std::size_t start, std::size_t length);
    // View `v` goes; the bytes stay.
    void empty(View v);
    // The template view's bytes are cleared and the view goes (the user
    // table's read discards the templates held).
    void wipeTemplates();
    // Frees the bytes; every view goes.
    void release();

    bool held() const { return block_.data() != nullptr; }
    std::size_t capacity() const { return block_.capacity(); }
    ViewSpan& view(View v) { return views_[static_cast<int>(v)]; }
    const ViewSpan& view(View v) const { return views_[static_cast<int>(v)]; }
    // The bytes of view `v` (null and 0 when it is empty), checked against
    // the buffer.
    const uint8_t* viewBytes(View v, std::size_t& length) const;
    // The bytes of view `v` from its cursor to its end; null at the end.
    const uint8_t* atCursor(View v, std::size_t& left) const;

    // 1 once the template index was built over the template view, -1 while a
    // template download is under way, 0 otherwise. It goes with that view.
    int32_t templateIndexState = 0;

private:
    void emptyAll();

    OwnedBlock block_;
    ViewSpan views_[std::size(kAllViews)] = {};
};

// What the table-data interface keeps per connection: the terminal's schema
// text, read once and kept until read again.
inline constexpr std::size_t kSchemaTextSize = 4096;
struct TableDataState {
    char schema[kSchemaTextSize] = {};
    int32_t loaded = 0; // 1 once a schema read succeeded
};

struct DeviceConnection {
    std::atomic<void*> link{nullptr}; // read by Q_CancelByUser from any thread

    // One data buffer shared by every bulk download (attendance and
    // operation logs, templates, the self-service tables), with its views.
    DataBuffer data;
    int32_t userLength = 0; // bytes of user records in the user buffer
    int32_t userCapacity = 0;
    OwnedBlock users; // cached user table: a 32-bit length, then the records
    UserIndex userIndex; // lookups over the cached table (UserTable.h)
    int32_t userCursor = 0;
    int32_t commandTimeout = 0; // ms, exchanges
    int32_t dataTimeout = 0;    // ms, data reads
    uint32_t lastFullStamp = 0; // base of the 4-byte attendance records
    int32_t pinWidth = 0;       // 0 until Q_GetPINWidth; above 5: long user numbers
    char firmware[kFirmwareTextSize] = {};
    int32_t hasOs = 0;
    int32_t batch = 0;
    int32_t batchOverwrite = 0;
    OwnedBlock stagedTemplateRecords; // kStagedTemplateRecordsSize
    OwnedBlock stagedUserRecords;     // kStagedUserRecordsSize
    OwnedBlock stagedTemplateData;    // kStagedTemplateDataSize
    OwnedBlock batchUsers;            // kBatchUserCopySize, in user-table form
    int32_t extendedLogFormat = 0;
    int32_t packetSize = 0;
    int32_t eventCounter = 0;
    int32_t tft = 0;
    int32_t modem = 0;
    char modemText[kModemTextSize] = {};
    int32_t newerFirmware = 0;
    int32_t lastAllocatedUser = 0;
    OwnedBlock userMap; // kUserMapSize
    int32_t logWindowParameter = 0;
    int32_t eventViewStart = 0;  // first event record in the event buffer
    int32_t eventViewLength = 0; // bytes of event records from there
    int32_t eventCursor = 0;     // next event record
    OwnedBlock events; // kEventBufferSize
    int32_t eventCount = 0;
    int32_t extendedOpLog = 0;
    int32_t fingerprintVersion = 0;
    OwnedBlock templateIndex; // users × fingers of 32-bit positions; valid while data.templateIndexState is 1
    int32_t va3750 = 0;
    int32_t vuvu3750 = 0;
    int32_t rawPrivileges = 0;
    TableDataState tableData;
    int32_t faceVersion = 0;

    // The link was closed by a reboot: the record only marks a closed
    // connection; every export but Q_Close answers -1.
    std::atomic<bool> closed{false};
    // This connection asked lookups to re-read the user table.
    bool userReReadMarked = false;
};

// A zero-filled connection; null when it cannot be allocated.
DeviceConnection* CreateConnection();
// Clears the cancel flag, closes the link, frees every buffer and withdraws
// the connection's re-read mark; the record stays.
void ReleaseConnection(DeviceConnection& c);
// Releases and frees the record.
void DestroyConnection(DeviceConnection* c);

// The probe of a network connect, run again: firmware version, platform and
// capabilities. 1, or 0 when the firmware version cannot be read.
int ProbeDeviceProfile(void* handle);

// The connection behind a handle that is open; null for a null handle or a
// connection closed by a reboot.
DeviceConnection* LiveConnection(void* handle);

// The process-wide request to re-read the user table before each user-number
// lookup: a connection marks it (once), Q_Close withdraws its own mark, and
// lookups see it while any open connection holds one.
void MarkUserReRead(DeviceConnection& c);
bool UserReReadWanted();

} // namespace tarkoem
