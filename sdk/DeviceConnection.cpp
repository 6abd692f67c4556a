#include "DeviceConnection.h"

#include <cstring>
#include <new>

#include "Memory.h"
#include "Protocol.h"

namespace tarkoem {

namespace {

std::atomic<int> g_reReadMarks{0};

} // namespace

uint8_t* OwnedBlock::reserve(std::size_t size) {
    if (bytes_ && capacity_ >= size)
        return bytes_;
    release(); // the old contents are not wanted, so no copy
    bytes_ = static_cast<uint8_t*>(memoryAllocate(size));
    capacity_ = bytes_ ? size : 0;
    return bytes_;
}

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
    bytes_ = nullptr;
    capacity_ = 0;
    length = 0;
}

DeviceConnection* CreateConnection() {
    void* p = memoryAllocateZeroed(sizeof(DeviceConnection));
    return p ? new (p) DeviceConnection : nullptr;
}

void ReleaseConnection(DeviceConnection& c) {
    if (void* link = c.link.exchange(nullptr)) {
        protocol().setOperate(link, 0);
        protocol().close(link);
    }
    for (OwnedBlock* b : {&c.data, &c.users, &c.stagedTemplateRecords, &c.stagedUserRecords,
                          &c.stagedTemplateData, &c.batchUsers, &c.userMap, &c.events, &c.templateIndex})
        b->release();
    c.userIndex.clear();
    c.userLength = c.userCapacity = 0;
    c.templateViewLength = c.attendanceViewLength = c.opLogViewLength = c.opLogWindowLength = 0;
    c.eventViewLength = c.eventCount = c.eventCursor = 0;
    if (c.userReReadMarked) {
        c.userReReadMarked = false;
        g_reReadMarks.fetch_sub(1);
    }
}

void DestroyConnection(DeviceConnection* c) {
    if (!c)
        return;
    ReleaseConnection(*c);
    c->~DeviceConnection();
    memoryRelease(c);
}

DeviceConnection* LiveConnection(void* handle) {
    auto* c = static_cast<DeviceConnection*>(handle);
    return c && !c->closed ? c : nullptr;
}

uint8_t* EnsureDataBuffer(DeviceConnection& c, std::size_t size) {
    if (c.data.data() && c.data.capacity() >= size)
        return c.data.data();
    // Growing drops the old contents, so the views on them go too.
    c.templateViewLength = c.attendanceViewLength = c.opLogViewLength = c.opLogWindowLength = 0;
    c.templateViewStart = c.attendanceViewStart = c.opLogViewStart = c.opLogWindowStart = 0;
    c.templateCursor = c.attendanceCursor = c.opLogCursor = c.opLogWindowCursor = 0;
    return c.data.reserve(size);
}

void MarkUserReRead(DeviceConnection& c) {
    if (!c.userReReadMarked) {
        c.userReReadMarked = true;
        g_reReadMarks.fetch_add(1);
    }
}

bool UserReReadWanted() { return g_reReadMarks.load() > 0; }

} // namespace tarkoem
