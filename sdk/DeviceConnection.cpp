/*
 * Manages a connection's memory and lifetime. A bulk download takes its bytes from
 * DataBuffer::claim(), which empties the views, and publishes them with show(); readers then get
 * pointers through viewBytes() and atCursor(), which check the span against the block again.
 * CreateConnection and DestroyConnection frame the record's life, while ReleaseConnection can also
 * run alone and leave the record behind. Connections share one process-wide count of re-read
 * marks.
 */
#include "DeviceConnection.h"

#include <cstring>
#include <new>

#include "Memory.h"
#include "Protocol.h"

namespace tarkoem {

namespace {

// Equals the number of connections whose userReReadMarked is set; change the two together.
std::atomic<int> g_reReadMarks{0};

} // namespace

// A block that is large enough comes back with its old bytes and its old `length`.
uint8_t* OwnedBlock::reserve(std::size_t size) {
    if (bytes_ && capacity_ >= size)
        return bytes_;
    release(); // the old contents are not wanted, so no copy
    bytes_ = static_cast<uint8_t*>(memoryAllocate(size));
    capacity_ = bytes_ ? size : 0;
    return bytes_;
}

// Zeroes are written at allocation only; a later call returns the block with whatever was stored
// since.
uint8_t* OwnedBlock::ensureZeroed(std::size_t size) {
    if (bytes_ && capacity_ >= size)
        return bytes_;
    release();
    bytes_ = static_cast<uint8_t*>(memoryAllocateZeroed(size));
    capacity_ = bytes_ ? size : 0;
    return bytes_;
}

void OwnedBlock::release() {
    memoryRelease(bytes_);
    // The destructor releases again after ReleaseConnection, so the freed pointer must not stay
    // here.
    bytes_ = nullptr;
    capacity_ = 0;
    length = 0;
}

uint8_t* DataBuffer::claim(std::size_t size) {
    emptyAll();
    return block_.reserve(size);
}

// An existing block is not grown, so the caller has to respect capacity().
uint8_t* DataBuffer::claimAsHeld(std::size_t sizeWhenAbsent) {
    emptyAll();
    return block_.data() ? block_.data() : block_.reserve(sizeWhenAbsent);
}

void DataBuffer::show(View v, std::size_t start, std::size_t length) {
    emptyAll();
    ViewSpan& s = view(v);
    // Subtracting keeps the sum from overflowing: with capacity 1000 and start 900, a length of
    // 200 exceeds the 100 left and all views stay empty.
    if (!block_.data() || start > block_.capacity() || length > block_.capacity() - start)
        return; // nothing outside the buffer is ever shown
    s.start = s.cursor = static_cast<int32_t>(start);
    s.length = static_cast<int32_t>(length);
}

void DataBuffer::empty(View v) {
    view(v) = ViewSpan{};
    if (v == View::Template)
        templateIndexState = 0;
}

void DataBuffer::emptyAll() {
    for (View v : kAllViews)
        empty(v);
}

void DataBuffer::wipeTemplates() {
    std::size_t length = 0;
    if (viewBytes(View::Template, length))
        std::memset(block_.data() + view(View::Template).start, 0, length);
    empty(View::Template);
}

void DataBuffer::release() {
    emptyAll();
    block_.release();
}

const uint8_t* DataBuffer::viewBytes(View v, std::size_t& length) const {
    length = 0;
    const ViewSpan& s = view(v);
    // Negative values must go before the casts below, which would turn them into huge sizes.
    if (!block_.data() || s.length <= 0 || s.start < 0)
        return nullptr;
    const auto start = static_cast<std::size_t>(s.start);
    const auto n = static_cast<std::size_t>(s.length);
    if (start > block_.capacity() || n > block_.capacity() - start)
        return nullptr;
    length = n;
    return block_.data() + start;
}

const uint8_t* DataBuffer::atCursor(View v, std::size_t& left) const {
    left = 0;
    std::size_t length = 0;
    const uint8_t* bytes = viewBytes(v, length);
    const ViewSpan& s = view(v);
    if (!bytes || s.cursor < s.start || static_cast<std::size_t>(s.cursor - s.start) >= length)
        return nullptr;
    // The cursor counts from the start of the buffer, not of the view: start 8, length 40 and
    // cursor 24 give offset 16 with 24 bytes left.
    const auto offset = static_cast<std::size_t>(s.cursor - s.start);
    left = length - offset;
    return bytes + offset;
}

DeviceConnection* CreateConnection() {
    void* p = memoryAllocateZeroed(sizeof(DeviceConnection));
    return p ? new (p) DeviceConnection : nullptr;
}

void ReleaseConnection(DeviceConnection& c) {
    // The exchange takes the link out in one step, so a second release finds null and does not
    // close it again.
    if (void* link = c.link.exchange(nullptr)) {
        protocol().setOperate(link, 0);
        protocol().close(link);
    }
    c.data.release();
    for (OwnedBlock* b : {&c.users, &c.stagedTemplateRecords, &c.stagedUserRecords,
                          &c.stagedTemplateData, &c.batchUsers, &c.userMap, &c.events, &c.templateIndex})
        b->release();
    c.userIndex.clear();
    c.userLength = c.userCapacity = 0;
    c.eventViewLength = c.eventCount = c.eventCursor = 0;
    // The flag lets a connection withdraw its mark once, even when a release after a reboot is
    // followed by DestroyConnection.
    if (c.userReReadMarked) {
        c.userReReadMarked = false;
        g_reReadMarks.fetch_sub(1);
    }
}

void DestroyConnection(DeviceConnection* c) {
    if (!c)
        return;
    ReleaseConnection(*c);
    // The record was built by placement new, so its destructor is called by hand before the memory
    // goes back.
    c->~DeviceConnection();
    memoryRelease(c);
}

// Reads the record itself, so the handle must not belong to a connection already destroyed.
DeviceConnection* LiveConnection(void* handle) {
    auto* c = static_cast<DeviceConnection*>(handle);
    return c && !c->closed ? c : nullptr;
}

void MarkUserReRead(DeviceConnection& c) {
    if (!c.userReReadMarked) {
        c.userReReadMarked = true;
        g_reReadMarks.fetch_add(1);
    }
}

bool UserReReadWanted() { return g_reReadMarks.load() > 0; }

} // namespace tarkoem
