// Cablane: protocol messages through a terminal that presents itself as a
// USB removable disk. Requests and answers pass through the first bytes of
// the file "dummy" in the disk's root: the link writes its request unit at
// offset 0 and reads the start of the file until the terminal's answer unit
// stands there.

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "cablane/DiskFile.h"
#include "cablane/DiskUnit.h"
#include "cablane/Drives.h"
#include "common/Backend.h"
#include "common/Frames.h"
#include "common/LockEvent.h"
#include "common/ReaderFlags.h"
#include "common/Shim.h"

namespace velora::transport {
namespace {

ReaderFlags g_flags;
std::atomic<int> g_pollCounter{0};

constexpr int kSendLockMs = 3000;
constexpr int kReadLockMs = 2000;
constexpr int kRoundSleepMs = 30;
constexpr int kIdleRounds = 15;

struct UsbDiskLink {
    std::unique_ptr<DiskFile> file;
    std::string path;
    AlignedBuffer sendUnit{kDiskUnitMax};
    AlignedBuffer receive{kDiskUnitMax};
    // The unit this link wrote last: found again at the start of the file it
    // is not the terminal's answer.
    uint8_t lastUnit[kDiskUnitMax] = {};
    std::size_t lastUnitSize = 0;
    uint16_t address = 0;
    LockEvent lock{true};

    std::atomic<int> users{0};
    std::mutex usersMutex;
    std::condition_variable usersIdle;
};

struct InUse {
    UsbDiskLink& link;
    explicit InUse(UsbDiskLink& l) : link(l) { link.users.fetch_add(1); }
    ~InUse() {
        if (link.users.fetch_sub(1) == 1) {
            std::lock_guard g(link.usersMutex);
            link.usersIdle.notify_all();
        }
    }
};

void* diskOpen(const char* /*target*/, int a, int /*b*/, int* /*extra*/) {
    const std::string path = findDummyFile(candidateRoots());
    if (path.empty())
        return nullptr;
    auto link = std::make_unique<UsbDiskLink>();
    if (!link->sendUnit.data() || !link->receive.data())
        return nullptr;
    link->file = DiskFile::open(path);
    if (!link->file)
        return nullptr;
    link->path = path;
    link->address = static_cast<uint16_t>(a);
    trace("cablane: %s (%s)\n", path.c_str(), link->file->direct() ? "direct" : "synchronous");
    return link.release();
}

// Ahead of close: a read under way stops at its next round.
void diskInterrupt(void* handle) { static_cast<UsbDiskLink*>(handle)->lock.set(); }

void diskClose(void* handle) {
    auto* link = static_cast<UsbDiskLink*>(handle);
    link->lock.set(); // a read under way stops at its next round
    {
        std::unique_lock g(link->usersMutex);
        link->usersIdle.wait(g, [&] { return link->users.load() == 0; });
    }
    delete link;
}

int diskSend(void* handle, const uint8_t* data, int length) {
    auto& link = *static_cast<UsbDiskLink*>(handle);
    InUse use(link);
    if (!link.lock.acquire(kSendLockMs))
        return 0;
    g_flags.noteSend();
    const std::size_t frameLength = kFrameHeaderSize + static_cast<std::size_t>(length);
    const std::size_t unitSize = diskUnitSize(frameLength);
    uint8_t* unit = link.sendUnit.data();
    if (unitSize) {
        std::memset(unit, 0, kDiskUnitMax);
        buildSerialFrame(static_cast<uint8_t>(link.address), data, static_cast<uint16_t>(length), unit);
        unit[frameLength] = 0xFF;
    }
    // Read before writing, as the terminal expects; the bytes are not used.
    link.file->readStart(link.receive.data(), kDiskUnitMax);
    const bool written = unitSize && link.file->writeStart(unit, unitSize);
    if (written) {
        std::memcpy(link.lastUnit, unit, unitSize);
        link.lastUnitSize = unitSize;
        if (length > 10)
            sleepMs(10);
    }
    link.lock.set();
    return written ? 1 : 0;
}

int diskRead(void* handle, uint8_t* buffer, int size, int timeoutMs) {
    auto& link = *static_cast<UsbDiskLink*>(handle);
    InUse use(link);
    if (!link.lock.acquire(kReadLockMs))
        return 0;
    const int64_t start = nowMs();
    int result = 0;
    uint8_t* unit = link.receive.data();
    while (nowMs() - start <= timeoutMs) {
        if (link.lock.isSignalled() || g_flags.bothClear())
            break;
        sleepMs(kRoundSleepMs);
        // Between sends the file is read only every 15th round.
        if (g_flags.justSent.load(std::memory_order_relaxed) == 0) {
            if (g_pollCounter.fetch_add(1) + 1 < kIdleRounds)
                continue;
            g_pollCounter.store(0);
        }
        std::memset(unit, 0, kDiskUnitMax);
        if (!link.file->readStart(unit, kDiskUnitMax))
            continue;
        const int n = takeDiskAnswer(unit, link.lastUnit, link.lastUnitSize, buffer, size);
        if (n == kNoDiskAnswer)
            continue; // nothing yet, or still our own request
        result = n;  // -1: longer than the buffer, which stays untouched
        break;
    }
    link.lock.set();
    g_flags.readEnded();
    return result;
}

int diskTerminalRead(void* handle) {
    auto& link = *static_cast<UsbDiskLink*>(handle);
    g_flags.stopPolling();
    link.lock.set();
    return 1;
}

const Backend kCablane{.name = "USBDisk",
                       .open = diskOpen,
                       .close = diskClose,
                       .send = diskSend,
                       .read = diskRead,
                       .terminalRead = diskTerminalRead,
                       .interrupt = diskInterrupt};

} // namespace

const Backend& backend() { return kCablane; }

} // namespace velora::transport
