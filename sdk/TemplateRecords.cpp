/*
 * Builds request payloads by appending fields in wire order, and reads template records in place
 * from a view. TemplateRecordAt holds the bounds checks; FindTemplateRecord and BuildTemplateIndex
 * step forward by the size it returns and stop at its first false. A record found points into the
 * caller's view, so it is good only while that buffer stays unchanged.
 */
#include "TemplateRecords.h"

#include <algorithm>
#include <cstring>

#include "RecordBytes.h"

namespace tarkoem {

namespace {

Request& idField(Request& r, const char* id) {
    uint8_t field[kTemplateIdWidth];
    PutFieldText(field, sizeof field, id);
    return r.bytes(field, sizeof field);
}

} // namespace

Request TemplateRequest(uint32_t number, int finger) {
    return Request().u16(number).u8(static_cast<uint32_t>(finger));
}

Request TemplateWrite(uint32_t number, int finger, const uint8_t* t, std::size_t n) {
    return TemplateRequest(number, finger).u16(static_cast<uint32_t>(n)).bytes(t, n);
}

Request TemplateWriteWithFlag(uint32_t number, int finger, int flag, const uint8_t* t, std::size_t n) {
    return TemplateRequest(number, finger).u8(static_cast<uint32_t>(flag)).u16(static_cast<uint32_t>(n)).bytes(t, n);
}

// Finger 255 and eight zero bytes stand between the number and the length, so the template starts
// at byte 2 + 1 + 8 + 2 = 13.
Request TemplateAppend(uint32_t number, const uint8_t* t, std::size_t n) {
    const uint8_t zeros[8] = {};
    return Request().u16(number).u8(255).bytes(zeros, sizeof zeros).u16(static_cast<uint32_t>(n)).bytes(t, n);
}

Request TextTemplateWrite(const char* id, int flag, int finger, const uint8_t* t, std::size_t n) {
    Request r;
    return idField(r, id)
        .u8(static_cast<uint32_t>(flag))
        .u8(static_cast<uint32_t>(finger))
        .u16(static_cast<uint32_t>(n))
        .bytes(t, n);
}

Request TextIdRequest(const char* id) {
    Request r;
    return idField(r, id);
}

Request TextTemplateRequest(const char* id, int finger) { return TextIdRequest(id).u8(static_cast<uint32_t>(finger)); }

Request FaceRequest(const char* id, int index, std::size_t length) {
    return TextIdRequest(id).u8(0).u8(static_cast<uint32_t>(index)).u16(static_cast<uint32_t>(length));
}

// Each directory entry takes 3 bytes and only its first two, the length, are read here; the third
// is just copied along. With lengths 100, 0, 50 and 0 and a long number, the block is 4 + 12 + 150
// = 166 bytes. On false the block is left as it was.
bool CardBlock(uint32_t number, bool longNumbers, const uint8_t* directory, const uint8_t* data,
               std::vector<uint8_t>& block) {
    std::size_t total = 0;
    for (std::size_t k = 0; k < kCardDirectorySize; k += 3)
        total += GetLe16(directory + k);
    if (total > kCardDataSize)
        return false;
    const std::size_t numberSize = longNumbers ? 4 : 2;
    block.assign(numberSize + kCardDirectorySize + total, 0);
    if (longNumbers)
        PutLe32(block.data(), number);
    else
        PutLe16(block.data(), number);
    std::memcpy(block.data() + numberSize, directory, kCardDirectorySize);
    if (total)
        std::memcpy(block.data() + numberSize + kCardDirectorySize, data, total);
    return true;
}

bool TemplateRecordAt(const uint8_t* view, std::size_t length, std::size_t at, bool fixed, TemplateRecord& out) {
    // The offset is compared before the subtraction, which would wrap for an offset past the end.
    if (!view || at >= length || length - at < kTemplateRecordHeader)
        return false;
    const uint8_t* r = view + at;
    const std::size_t field = GetLe16(r);
    const std::size_t size = fixed ? kFixedTemplateRecordSize : field;
    // A size of at least 6 also means that the walks always move forward.
    if (size < kTemplateRecordHeader || size > length - at)
        return false;
    out.number = GetLe16(r + 2);
    out.finger = r[4];
    out.flag = r[5];
    out.data = r + kTemplateRecordHeader;
    // In a fixed record the length field is capped at 1670 - 6 = 1664; in the other kind a field
    // of 506 means 500 template bytes.
    out.length = fixed ? std::min(field, size - kTemplateRecordHeader) : size - kTemplateRecordHeader;
    out.size = size;
    return true;
}

bool FindTemplateRecord(const uint8_t* view, std::size_t length, bool fixed, uint32_t number, int finger,
                        TemplateRecord& out) {
    TemplateRecord r;
    for (std::size_t at = 0; TemplateRecordAt(view, length, at, fixed, r); at += r.size)
        if (r.number == number && r.finger == finger) {
            out = r;
            return true;
        }
    return false;
}

std::size_t TemplateIndexBytes() { return kTemplateIndexUsers * kTemplateIndexFingers * sizeof(int32_t); }

void BuildTemplateIndex(int32_t* index, const uint8_t* view, std::size_t length) {
    std::memset(index, 0, TemplateIndexBytes());
    TemplateRecord r;
    // The user number is checked before it is used as a row, so the slot stays inside the table.
    for (std::size_t at = 0; TemplateRecordAt(view, length, at, false, r) && r.number <= kIndexWalkLimit;
         at += r.size) {
        if (r.finger >= kTemplateIndexFingers)
            continue;
        int32_t& slot = index[r.number * kTemplateIndexFingers + r.finger];
        // The first record wins. A record at offset 0 gives position 6, so 0 is free to mean
        // absent.
        if (slot == 0)
            slot = static_cast<int32_t>(at + kTemplateRecordHeader);
    }
}

} // namespace tarkoem
