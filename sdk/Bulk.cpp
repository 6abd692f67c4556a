// Bulk transfers and files: the clears and their effect on what the
// connection caches, raw data reads, firmware and update files, file
// uploads and downloads, batch mode's one-block upload, backup and restore
// through the Plexa library, and fingerprint image capture.

#include <dlfcn.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "BulkFiles.h"
#include "CallFrame.h"
#include "DeviceCodecs.h"
#include "Memory.h"
#include "RecordBytes.h"
#include "UserTable.h"
#include "tarkoemsdk.h"

using namespace tarkoem;

namespace {

constexpr uint32_t kCommandReadData = 7;
constexpr uint32_t kCommandClearAll = 14;
constexpr uint32_t kCommandClearLog = 15;
constexpr uint32_t kCommandClearAdministrators = 20;
constexpr uint32_t kCommandClearOpLog = 33;
constexpr uint32_t kCommandSectorMap = 51;
constexpr uint32_t kCommandApplyStaged = 110;
constexpr uint32_t kCommandReadSector = 111;
constexpr uint32_t kCommandEnable = 1002;
constexpr uint32_t kCommandDisable = 1003;
constexpr uint32_t kCommandCapture = 1009;
constexpr uint32_t kCommandCaptureFull = 1012;
constexpr uint32_t kCommandRefresh = 1013;
constexpr uint32_t kCommandLanguage = 1701;
constexpr uint32_t kCommandReadFile = 1702;
constexpr uint32_t kCommandUpdateHeader = 1709;
constexpr uint32_t kCommandBatchBegin = 2222;

// Serves as the size of the large work buffers and as the upper limit for uploaded files. It also
// fits an int, which the casts of lengths below rely on.
constexpr std::size_t kLargeBlock = 70u << 20;
// Has two uses: the smallest buffer sendFile allocates, and the size limit for the logo and mtd
// uploads.
constexpr std::size_t kSmallUpload = 3u << 20;
constexpr std::size_t kSectorSize = 0x10000;
constexpr uint32_t kFirstSector = 0xFF880000u;
// One 64 KiB sector and 20 bytes more, which leaves room for the 4-byte total in front of the
// data.
constexpr std::size_t kFlashReadBuffer = 65556;
constexpr int kBlockAckMs = 2500;
// A 4-byte language number and a 256-byte name field.
constexpr int kLanguageRequest = 260;
// The 307200 pixels of a 640 × 480 image and 20 bytes more, enough for the 4-byte total and the
// 12-byte image header.
constexpr std::size_t kImageBuffer = 307220;
constexpr std::size_t kPlainImage = 640 * 480;

// Upload types of the parameter block.
constexpr uint32_t kUploadFirmware = 2;
constexpr uint32_t kFirmwareAddress = 0xA0000000u;
constexpr uint32_t kUploadUpdate = 13;
constexpr uint32_t kUploadFile = 1700;
constexpr uint32_t kUploadLogo = 7;
constexpr uint32_t kUploadMtd = 2;
constexpr uint32_t kBatchApply = 12, kRestoreApply = 7, kStagedAddress = 0x80000;

// A block of the library's allocator, freed on every way out.
struct Block {
    // Null when the allocation failed, so each user checks it before touching the memory.
    uint8_t* data = nullptr;
    explicit Block(std::size_t size) : data(static_cast<uint8_t*>(memoryAllocate(size))) {}
    ~Block() { memoryRelease(data); }
    // A copy would make two destructors release the same memory.
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;
};

// ------------------------------------------------------------- cached state

void dropDataBuffer(DeviceConnection& c) {
    c.data.release();
    c.templateIndex.release();
}

void dropUserNumbers(DeviceConnection& c) {
    c.userMap.release();
    // Reset together with the map, so that no last number outlives the map it belongs to.
    c.lastAllocatedUser = 0;
}

// Whatever a clear of all data leaves stale.
void forgetAllData(DeviceConnection& c) {
    dropDataBuffer(c);
    DropUserTable(c);
    dropUserNumbers(c);
}

// Shared path of the simple clears: sends a command without data, then runs `effect` on the
// connection whatever the reply was. A failed reply does not prove that the terminal kept its
// data, so cached copies must go in that case too. A null `effect` leaves the cache alone, and
// only lambdas without captures convert to this pointer type.
int clearCommand(void* handle, uint32_t command, int marginMs, void (*effect)(DeviceConnection&)) {
    return WithDevice(handle, [&](const CallFrame& f) {
        const int r = ReplyResult(f.exchange(command, Request(), 0, Timeout::command(marginMs)));
        if (effect)
            effect(f.connection());
        return r;
    });
}

// ------------------------------------------------------------------ uploads

// The upload parameter block: the type, then the base name with its end
// byte, zero-filled to the length of the full path plus 5.
Request uploadParameters(uint32_t type, const char* path) {
    // Both separators count, so a path in Windows style is also reduced to its last part.
    const char* base = path;
    for (const char* p = path; *p; ++p)
        if (*p == '\\' || *p == '/')
            base = p + 1;
    // The block has the length of the full path, not of the name: "/mnt/a/logo.bmp" is 15
    // characters, so the block is 16 bytes, "logo.bmp" and 8 zeros. With the type in front the
    // parameters take 20 bytes.
    std::string block(std::strlen(path) + 1, '\0');
    std::memcpy(block.data(), base, std::strlen(base));
    return Request().u32(type).bytes(block.data(), block.size());
}

// Disables the terminal, uploads, enables it again.
int uploadWithTerminalDisabled(const CallFrame& f, const uint8_t* data, std::size_t length, const Request& parameters) {
    // The replies to the disable and enable commands are not looked at; the result is that of the
    // upload alone. Enable is sent after a failed upload too, so that the terminal does not stay
    // disabled because of it.
    f.exchange(kCommandDisable, Request().u32(3), 4);
    const Reply r = f.sendData(kCommandApplyStaged, data, static_cast<int>(length), parameters, Timeout::commandTimes(4));
    f.exchange(kCommandEnable, Request(), 0);
    return ReplyResult(r);
}

// `limit` 0: any size (the buffer is at least 3 MiB); otherwise files up to
// the limit.
int sendFile(void* handle, const char* path, uint32_t type, std::size_t limit) {
    if (!path)
        return kResultBadArgument;
    return WithDevice(handle, [&](const CallFrame& f) {
        std::FILE* in = std::fopen(path, "rb");
        if (!in)
            return kResultFailed;
        // Closes the file on each of the returns below.
        std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(in, &std::fclose);
        if (std::fseek(in, 0, SEEK_END) != 0)
            return kResultFailed;
        // The size comes from the end position, and the file must be rewound before the read.
        const long size = std::ftell(in);
        if (size < 0 || std::fseek(in, 0, SEEK_SET) != 0)
            return kResultFailed;
        const std::size_t n = static_cast<std::size_t>(size);
        // The 70 MiB cap holds even when `limit` is 0. Both checks come before the allocation and
        // before anything is sent.
        if ((limit && n > limit) || n > kLargeBlock)
            return kResultBadArgument;
        Block buffer(std::max(n, kSmallUpload));
        if (!buffer.data)
            return kResultWorkBuffer;
        // An empty file skips the read and is uploaded with length 0. A short read is a failure,
        // so a partly read file is not sent.
        if (n && std::fread(buffer.data, 1, n, in) != n)
            return kResultFailed;
        return uploadWithTerminalDisabled(f, buffer.data, n, uploadParameters(type, path));
    });
}

// -------------------------------------------------------------------- Plexa

std::string& plexaName() {
    // One name for the whole process, created on first use. SetPlexaLibraryName changes it for the
    // backups and restores that start afterwards.
    static std::string name = "libPlexa.so";
    return name;
}

std::string ownFolder() {
    Dl_info info{};
    // dladdr maps the address of this function back to the file it was loaded from, which gives
    // the library's folder whatever the working directory is.
    if (!dladdr(reinterpret_cast<void*>(&ownFolder), &info) || !info.dli_fname)
        return {};
    const std::string path = info.dli_fname;
    const auto slash = path.rfind('/');
    // The slash is kept because the caller appends the file name directly: "/opt/sdk/a.so" gives
    // "/opt/sdk/".
    return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

// The library loaded from this library's own folder by absolute path for
// one backup or restore, unloaded after it.
class Plexa {
public:
    using Compress = int (*)(const void*, const char*, int*);
    using Expand = int (*)(const char*, void*, int*);

    // RTLD_NOW resolves the library's symbols at load, so a missing dependency shows up here and
    // not in the middle of a call. RTLD_LOCAL keeps its symbols out of the lookup for other
    // libraries.
    Plexa() : library_(dlopen((ownFolder() + plexaName()).c_str(), RTLD_NOW | RTLD_LOCAL)) {}
    ~Plexa() {
        if (library_)
            dlclose(library_);
    }
    Plexa(const Plexa&) = delete;
    Plexa& operator=(const Plexa&) = delete;

    // Null stands both for a library that did not load and for a missing symbol, so callers need
    // one check. The pointer is valid only while this object lives.
    template <class F> F find(const char* name) const {
        return library_ ? reinterpret_cast<F>(dlsym(library_, name)) : nullptr;
    }

private:
    void* library_;
};

} // namespace

namespace tarkoem {

// Test seam: the file name the backup and restore load (beside this library).
void SetPlexaLibraryName(const char* name) { plexaName() = name ? name : "libPlexa.so"; }

} // namespace tarkoem

// ------------------------------------------------------------------- clears

int Q_ClearData(void* handle) {
    return WithDevice(handle, [](const CallFrame& f) {
        const int r = ReplyResult(f.exchange(kCommandClearAll, Request(), 0, Timeout::fixed(100000)));
        // Runs before the result is returned and does not depend on it, as in clearCommand.
        forgetAllData(f.connection());
        return r;
    });
}

int Q_ClearDataEx(void* handle, int kind) {
    if (kind < 1 || kind > 5)
        return kResultBadArgument;
    return WithDevice(handle, [=](const CallFrame& f) {
        const int r = ReplyResult(f.exchange(kCommandClearAll, Request().u8(static_cast<uint32_t>(kind)), 0,
                                             Timeout::command(3000)));
        DeviceConnection& c = f.connection();
        dropDataBuffer(c);
        // Kinds 1 to 4 drop only the data buffer and the template index; kind 5 also drops the
        // user table and the user numbers.
        if (kind == 5) {
            DropUserTable(c);
            dropUserNumbers(c);
        }
        return r;
    });
}

int Q_ClearAdministrators(void* handle) {
    // Only the user table is dropped; the data buffer and the user numbers stay cached.
    return clearCommand(handle, kCommandClearAdministrators, 2000, [](DeviceConnection& c) { DropUserTable(c); });
}

int Q_ClearLogData(void* handle) { return clearCommand(handle, kCommandClearLog, 2000, nullptr); }

int Q_ClearOpLogData(void* handle) { return clearCommand(handle, kCommandClearOpLog, 2000, nullptr); }

// Not a clear, but it has the same form: one command without data and nothing cached to drop.
int Q_RefreshData(void* handle) { return clearCommand(handle, kCommandRefresh, 1000, nullptr); }

// -------------------------------------------------------------- data files

int Q_GetData(void* handle, int kind, const char* fileName) {
    return WithDevice(handle, [=](const CallFrame& f) {
        if (!fileName)
            return kResultBadArgument;
        Block buffer(kLargeBlock);
        if (!buffer.data)
            return kResultWorkBuffer;
        // The buffer carries the request out and the reply back. Only this first byte is sent, as
        // the request length of 1 below says.
        buffer.data[0] = static_cast<uint8_t>(kind);
        const Reply r = f.readData(kCommandReadData, buffer.data, static_cast<int>(kLargeBlock), 1, Timeout::fixed(2000));
        if (!r.ok())
            return kResultFailed;
        // Four bytes or fewer hold no more than the total, so there is no data and no file is
        // written.
        if (r.size() <= 4)
            return kResultNone;
        // The announced total is capped by what arrived: a total of 100 in a reply of 84 bytes
        // writes 80.
        const std::size_t n = std::min<std::size_t>(GetLe32(buffer.data), r.size() - 4);
        PauseMs(1000);
        // A failed write counts here as a bad argument, while Q_ReadFile reports it as a plain
        // failure.
        return WriteWholeFile(fileName, buffer.data + 4, n) ? kResultOk : kResultBadArgument;
    });
}

int Q_ReadFile(void* handle, const char* fileName, const char* folder) {
    return WithDevice(handle, [=](const CallFrame& f) {
        if (!fileName || !folder)
            return kResultBadArgument;
        // The end byte is part of the request, so the name goes out terminated.
        const std::size_t nameLength = std::strlen(fileName) + 1;
        Block buffer(kLargeBlock);
        if (!buffer.data)
            return kResultWorkBuffer;
        if (nameLength > kLargeBlock)
            return kResultBadArgument;
        std::memcpy(buffer.data, fileName, nameLength);
        const Reply r = f.readData(kCommandReadFile, buffer.data, static_cast<int>(kLargeBlock),
                                   static_cast<int>(nameLength), Timeout::data(2000));
        // Unlike in Q_GetData, a reply with just the total is accepted and gives an empty file.
        if (!r.ok() || r.size() < 4)
            return kResultFailed;
        const std::size_t n = std::min<std::size_t>(GetLe32(buffer.data), r.size() - 4);
        // The two strings are joined without a separator, so `folder` must end with one: "/tmp/"
        // and "a.dat" give "/tmp/a.dat".
        return WriteWholeFile(std::string(folder) + fileName, buffer.data + 4, n) ? kResultOk : kResultFailed;
    });
}

// ---------------------------------------------------------------- firmware

int Q_UpdateFirmware(void* handle, const char* fileName) {
    return WithDevice(handle, [=](const CallFrame& f) {
        const DeviceConnection& c = f.connection();
        // The reader gets the connected terminal's OS flag and firmware version along with the
        // file name. An image that is not ok ends the call before anything is sent.
        const FirmwareImage image = ReadFirmwareFile(fileName, FirmwareTarget{c.hasOs, c.firmware});
        if (!image.ok())
            return kResultBadArgument;
        return ReplyResult(f.sendData(kCommandApplyStaged, image.data(), static_cast<int>(image.length()),
                                      Request().u32(kUploadFirmware).u32(kFirmwareAddress), Timeout::commandTimes(4)));
    });
}

int Q_UpdateFile(void* handle, const char* fileName) {
    return WithDevice(handle, [=](const CallFrame& f) {
        const FirmwareImage image = ReadUpdateFile(fileName);
        if (!image.ok())
            return kResultBadArgument;
        // The header goes first on its own, and the file's data follows only when the terminal
        // accepts it.
        const Reply header = f.exchange(kCommandUpdateHeader, Request().text(image.header, false), 0,
                                        Timeout::commandTimes(4));
        // A refusal means the update is not supported. A reply of another kind is reported as a
        // work buffer error, and the remaining link errors as a plain failure.
        if (!header.ok())
            return header.linkStatus == kLinkRefused    ? kResultNotSupported
                   : header.linkStatus == kLinkOtherReply ? kResultWorkBuffer
                                                          : kResultFailed;
        return ReplyResult(f.sendData(kCommandApplyStaged, image.data(), static_cast<int>(image.length()),
                                      Request().u32(kUploadUpdate), Timeout::commandTimes(4)));
    });
}

int Q_SendFile(void* handle, const char* path) { return sendFile(handle, path, kUploadFile, 0); }

int Q_SendFileByType(void* handle, const char* path, int type) {
    // The type goes to the terminal as given, without a check, and the only size limit is the
    // general 70 MiB.
    return sendFile(handle, path, static_cast<uint32_t>(type), 0);
}

int Q_SendLogoFile(void* handle, const char* path) { return sendFile(handle, path, kUploadLogo, kSmallUpload); }

// The type number equals that of the firmware upload, but here the base name follows it and not an
// address.
int Q_SendFile_mtd(void* handle, const char* path) { return sendFile(handle, path, kUploadMtd, kSmallUpload); }

int Q_UpdateLanguageByID(void* handle, int language, const char* fileName) {
    return WithDevice(handle, [=](const CallFrame& f) {
        if (language < 0 || !fileName)
            return kResultBadArgument;
        // Zero-filled, so a name shorter than its field is padded with zeros. The request is
        // always sent at the full 260 bytes.
        uint8_t request[kLanguageRequest] = {};
        PutLe32(request, static_cast<uint32_t>(language));
        std::memcpy(request + 4, fileName, std::min(std::strlen(fileName), sizeof request - 4));
        // The same bracket as in uploadWithTerminalDisabled: enable is sent whatever the language
        // command returned, and only that command's result counts.
        f.exchange(kCommandDisable, Request().u32(3), 4);
        const Reply r = f.exchange(kCommandLanguage, Request().bytes(request, sizeof request), kLanguageRequest);
        f.exchange(kCommandEnable, Request(), 0);
        return ReplyResult(r);
    });
}

// ------------------------------------------------------------------- batch

int Q_BeginBatchUpdate(void* handle, int overwrite) {
    return WithDevice(handle, [=](const CallFrame& f) {
        DeviceConnection& c = f.connection();
        // Batch mode needs firmware 5.11, or 6.60 on TFT terminals with fingerprint version 10.
        // The flag is cleared on refusal, so an earlier batch does not count as open any more.
        if (FirmwareBelow(c.firmware, "Ver 5.11") ||
            (c.tft && c.fingerprintVersion == 10 && FirmwareBelow(c.firmware, "Ver 6.60"))) {
            c.batch = 0;
            return kResultNotSupported;
        }
        // These go before the buffers are reserved, so they are gone even when the reservation
        // fails.
        DropUserTable(c);
        dropUserNumbers(c);
        // The chain stops at the first reservation that fails, so some blocks may hold memory and
        // others not. The failure branch below therefore releases all four.
        const bool ready = c.stagedTemplateRecords.reserve(kStagedTemplateRecordsSize) &&
                           c.stagedUserRecords.reserve(kStagedUserRecordsSize) &&
                           c.stagedTemplateData.reserve(kStagedTemplateDataSize) &&
                           c.batchUsers.reserve(kBatchUserCopySize);
        // Setting the lengths to 0 discards what an earlier batch had staged, since Q_BatchUpdate
        // copies by length. A second begin thus starts over.
        for (OwnedBlock* b : {&c.stagedTemplateRecords, &c.stagedUserRecords, &c.stagedTemplateData, &c.batchUsers})
            b->length = 0;
        if (!ready) {
            for (OwnedBlock* b : {&c.stagedTemplateRecords, &c.stagedUserRecords, &c.stagedTemplateData, &c.batchUsers})
                b->release();
            c.batch = 0;
            return kResultWorkBuffer;
        }
        PutLe32(c.batchUsers.data(), 0);
        c.batch = 1;
        // Only the value 1 asks for overwriting; other non-zero values count as no.
        c.batchOverwrite = overwrite == 1;
        return kResultOk;
    });
}

namespace {

// Closes a batch for both the cancel and the update. The cancel does not check whether a batch is
// open, so this must also work with nothing staged.
void endBatch(DeviceConnection& c) {
    c.batch = 0;
    for (OwnedBlock* b : {&c.stagedTemplateRecords, &c.stagedUserRecords, &c.stagedTemplateData, &c.batchUsers})
        b->release();
    DropUserTable(c);
}

// Stages `block` with the terminal and puts it into effect with command 110
// and the two words given.
Reply applyBlock(const CallFrame& f, uint8_t* block, std::size_t length, uint32_t kind, Timeout timeout,
                 bool& refused) {
    // `refused` tells a block that was not taken from a failed command. Callers test it before the
    // reply, which is only a default one in that case.
    refused = !f.sendBlock(block, static_cast<int>(length), kBlockAckMs);
    if (refused)
        return Reply();
    // The block is reused for the 8-byte request once its contents have been sent. It must
    // therefore be at least 8 bytes long, and its start is lost to the caller.
    PutLe32(block, kind);
    PutLe32(block + 4, kStagedAddress);
    return f.exchange(kCommandApplyStaged, Request().bytes(block, 8), 0, timeout);
}

} // namespace

int Q_CancelBatchUpdate(void* handle) {
    return WithDevice(handle, [](const CallFrame& f) {
        endBatch(f.connection());
        return kResultOk;
    });
}

int Q_BatchUpdate(void* handle) {
    return WithDevice(handle, [](const CallFrame& f) {
        DeviceConnection& c = f.connection();
        if (!c.batch)
            return kResultNotSupported;
        // Ends the batch on every return below, failures included. What was staged is then gone,
        // and a caller who wants to try again must begin and stage anew.
        struct End {
            DeviceConnection& c;
            ~End() { endBatch(c); }
        } end{c};
        const std::size_t users = c.stagedUserRecords.length, records = c.stagedTemplateRecords.length,
                          templates = c.stagedTemplateData.length;
        // Sized from what was staged, so nothing is ever written past it.
        const std::size_t length = 12 + users + records + templates;
        Block block(length);
        if (!block.data)
            return kResultNotSupported;
        // Three lengths head the block, in the same order as the parts that follow. With 72, 16
        // and 100 bytes staged the block is 200 bytes, and the last part starts at 12 + 72 + 16 =
        // 100.
        PutLe32(block.data, static_cast<uint32_t>(users));
        PutLe32(block.data + 4, static_cast<uint32_t>(records));
        PutLe32(block.data + 8, static_cast<uint32_t>(templates));
        uint8_t* at = block.data + 12;
        for (const OwnedBlock* b : {&c.stagedUserRecords, &c.stagedTemplateRecords, &c.stagedTemplateData}) {
            // An empty part is skipped because memcpy must not be given a null pointer, even for 0
            // bytes.
            if (b->length)
                std::memcpy(at, b->data(), b->length);
            at += b->length;
        }
        // This reply is ignored, but the disable command after it must succeed before the block is
        // sent.
        f.exchange(kCommandBatchBegin, Request(), 0, Timeout::fixed(1000));
        if (!f.exchange(kCommandDisable, Request(), 0, Timeout::fixed(1000)).ok())
            return kResultNone;
        bool refused = false;
        const Reply r = applyBlock(f, block.data, length, kBatchApply, Timeout::fixed(360000000), refused);
        if (refused || !r.ok())
            return kResultFailed;
        // Sent only after the block was applied; a failure above returns without a refresh.
        f.exchange(kCommandRefresh, Request(), 0, Timeout::fixed(1000));
        return kResultOk;
    });
}

// ------------------------------------------------------- backup and restore

int Q_BackupData(void* handle, const char* fileName) {
    return WithDevice(handle, [=](const CallFrame& f) {
        if (!fileName)
            return kResultBadArgument;
        // The library and its function are looked up before the first exchange, so a missing
        // library ends the call without involving the terminal. The object must stay alive until
        // `compress` has returned.
        const Plexa plexa;
        const auto compress = plexa.find<Plexa::Compress>("CompressItToFile");
        if (!compress)
            return kResultNotSupported;
        const Reply map = f.exchange(kCommandSectorMap, Request(), 1024, Timeout::fixed(2000));
        if (!map.ok() || map.size() == 0)
            return kResultFailed;
        uint8_t countByte = 0;
        map.u8(1, countByte);
        // The count is a signed byte, so 0x80 and above turn negative. With no positive count the
        // loop does not run and the result is kResultNone.
        const int sectors = static_cast<int8_t>(countByte);
        // The map holds two leading bytes and then one kind byte for each sector, all of which
        // must have arrived.
        if (sectors > 0 && map.size() < 2 + static_cast<std::size_t>(sectors))
            return kResultFailed;
        // At least one sector is allocated, so the size is never 0. The count is at most 127,
        // which keeps the total near 8 MiB and within an int.
        Block block(std::max(sectors, 1) * kSectorSize);
        Block work(kFlashReadBuffer);
        if (!block.data || !work.data)
            return kResultWorkBuffer;
        std::size_t filled = 0;
        int done = 0;
        for (; done < sectors; ++done) {
            const uint8_t kind = map.data()[2 + done];
            // Skipped sectors take no room, because `filled` moves on only after a read. With
            // kinds 1, 0xFF, 1 the third sector lands in the second slot.
            if (kind == 0xFF || kind >= 10)
                continue;
            uint8_t* slot = block.data + filled;
            // A read that returns less than a sector leaves 0xFF in the rest of the slot.
            std::memset(slot, 0xFF, kSectorSize);
            Reply r;
            // Kind 4 is fetched with the data command and its kind byte, the other kinds by
            // address and length.
            if (kind == 4) {
                work.data[0] = 4;
                r = f.readData(kCommandReadData, work.data, static_cast<int>(kFlashReadBuffer), 1, Timeout::fixed(2000));
                if (!r.ok())
                    break;
                // The flash data after the bytes 4, 0, 0, 0, within the slot.
                PutLe32(slot, 4);
                // The 4 bytes at the head of the slot leave room for 65532 bytes of data, and
                // anything beyond that is cut.
                const std::size_t n = std::min(r.size() < 4 ? 0 : r.size() - 4, kSectorSize - 4);
                std::memcpy(slot + 4, work.data + 4, n);
            } else {
                // The address follows the sector's place in the map, skipped ones included: index
                // 2 reads at 0xFF880000 + 0x20000 = 0xFF8A0000.
                PutLe32(work.data, kFirstSector + static_cast<uint32_t>(done) * kSectorSize);
                PutLe32(work.data + 4, kSectorSize);
                r = f.readData(kCommandReadSector, work.data, static_cast<int>(kFlashReadBuffer), 8, Timeout::fixed(2000));
                if (!r.ok())
                    break;
                const std::size_t n = std::min(r.size() < 4 ? 0 : r.size() - 4, kSectorSize);
                std::memcpy(slot, work.data + 4, n);
            }
            filled += kSectorSize;
            PauseMs(200);
        }
        // The loop ends early only when a read fails, and then no file is written from the sectors
        // already read.
        if (done < sectors)
            return kResultFailed;
        if (filled == 0)
            return kResultNone;
        // The library takes the length through a pointer, hence the local variable. A non-zero
        // return is its success.
        int length = static_cast<int>(filled);
        return compress(block.data, fileName, &length) ? kResultOk : kResultBadArgument;
    });
}

int Q_RestoreData(void* handle, const char* fileName) {
    return WithDevice(handle, [=](const CallFrame& f) {
        if (!fileName)
            return kResultBadArgument;
        // The expanded size is not known beforehand, so the largest block is taken and its
        // capacity passed on to `expand`.
        Block block(kLargeBlock);
        if (!block.data)
            return kResultWorkBuffer;
        std::size_t length = 0;
        {
            // The inner scope unloads the library as soon as the data is expanded, before the
            // terminal is contacted.
            const Plexa plexa;
            const auto expand = plexa.find<Plexa::Expand>("ExpandItFromFile");
            if (!expand)
                return kResultNotSupported;
            int capacity = static_cast<int>(kLargeBlock);
            const int n = expand(fileName, block.data, &capacity);
            // applyBlock writes its 8-byte request over the start of the block, so anything
            // shorter is rejected here.
            if (n <= 0 || n < 8)
                return kResultBadArgument;
            length = static_cast<std::size_t>(n);
        }
        // The file has been expanded by now, so one that cannot be read leaves the terminal's data
        // alone.
        f.exchange(kCommandDisable, Request(), 0, Timeout::fixed(1000));
        const Reply clear = f.exchange(kCommandClearAll, Request(), 0, Timeout::fixed(1000));
        // The caches go before the reply is tested, as in Q_ClearData.
        forgetAllData(f.connection());
        if (!clear.ok())
            return kResultNone;
        bool refused = false;
        // The terminal has already confirmed the clear, so a failure from here on leaves it
        // without its old data.
        const Reply r = applyBlock(f, block.data, length, kRestoreApply, Timeout::fixed(20000), refused);
        if (refused || !r.ok())
            return kResultFailed;
        f.exchange(kCommandRefresh, Request(), 0, Timeout::fixed(1000));
        return kResultOk;
    });
}

// ------------------------------------------------------------------ images

int Q_CaptureImage(void* handle, int full, int* width, int* height, unsigned char* image, const char* fileName) {
    return WithDevice(handle, [=](const CallFrame& f) {
        Block buffer(kImageBuffer);
        if (!buffer.data)
            return kResultWorkBuffer;
        // The request grows with the arguments: a partial capture with *width = 256 sends 500 and
        // 256 in 8 bytes, and a full one with no width sends nothing. The first word is sent only
        // for a partial capture, so the width's place depends on it.
        int requestLength = 0;
        if (!full) {
            PutLe32(buffer.data, 500);
            requestLength = 4;
        }
        if (width && *width) {
            PutLe32(buffer.data + requestLength, static_cast<uint32_t>(*width));
            requestLength += 4;
        }
        const Reply r = f.readData(full ? kCommandCaptureFull : kCommandCapture, buffer.data,
                                   static_cast<int>(kImageBuffer), requestLength, Timeout::commandTimes(2));
        if (!r.ok() || r.size() < 4)
            return kResultFailed;
        // The bytes after the read's 32-bit total.
        const uint8_t* data = buffer.data + 4;
        const std::size_t count = std::min<std::size_t>(GetLe32(buffer.data), r.size() - 4);
        // Exactly 307200 bytes are taken as a bare 640 × 480 image, and every other count must
        // carry a header.
        uint64_t w = 640, h = 480;
        const uint8_t* pixels = data;
        if (count != kPlainImage) {
            if (count < 12)
                return kResultFailed;
            // Width and height are the second and third words of the 12-byte header. They are read
            // as signed, so values with the top bit set are rejected along with zero.
            const int32_t sw = static_cast<int32_t>(GetLe32(data + 4)), sh = static_cast<int32_t>(GetLe32(data + 8));
            if (sw <= 0 || sh <= 0)
                return kResultFailed;
            w = static_cast<uint64_t>(sw);
            h = static_cast<uint64_t>(sh);
            // The product is taken in 64 bits, where two positive 32-bit values cannot overflow.
            // The exact match ties the size to the bytes received: 256 × 288 needs a count of
            // 73740.
            if (w * h + 12 != count)
                return kResultFailed;
            pixels = data + 12;
        }
        // The file comes first, so a failed write leaves the caller's width, height and image
        // unchanged.
        if (fileName && !WriteGrayBitmap(fileName, pixels, static_cast<uint32_t>(w), static_cast<uint32_t>(h)))
            return kResultFailed;
        if (width)
            *width = static_cast<int>(w);
        if (height)
            *height = static_cast<int>(h);
        // The caller's buffer must hold w × h bytes, which is 307200 for the bare image. The
        // header is not copied.
        if (image)
            std::memcpy(image, pixels, w * h);
        return kResultOk;
    });
}
