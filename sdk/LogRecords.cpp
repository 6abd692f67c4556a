/*
 * Decodes the terminal's log and event records from raw bytes at fixed offsets. The log decoders
 * check the length, fill a local struct and copy it to `out` in one go, so a refused record leaves
 * the caller's fields alone. Compact attendance records must be decoded in log order with the same
 * `lastFullStamp`, because short ones depend on the last long one.
 */
#include "LogRecords.h"

#include <cstring>

#include "RecordBytes.h"

namespace tarkoem {

std::size_t DecodeAttLogRecord(const uint8_t* p, std::size_t length, uint32_t& lastFullStamp, AttLogFields& out) {
    if (length < 4)
        return 0;
    const uint8_t flags = p[2];
    const bool shortForm = flags & 0x04;
    // Four bytes are enough to read the flags, and only those tell whether eight are needed.
    if (!shortForm && length < 8)
        return 0;
    AttLogFields a;
    a.pin = GetLe16(p);
    a.state = flags >> 5;
    a.verify = flags >> 3 & 3;
    if (shortForm) {
        // Flags 2D and low byte 10 (hex) mean state 1, verify 1 and delta 110 hex, or 272.
        // `lastFullStamp` is not moved, so the next short record counts from the same base.
        a.stamp = lastFullStamp + ((uint32_t{flags} & 3) << 8 | p[3]);
    } else {
        a.stamp = GetLe32(p + 4);
        lastFullStamp = a.stamp;
    }
    out = a;
    return shortForm ? 4 : 8;
}

bool DecodeExtendedAttRecord(const uint8_t* p, std::size_t length, AttLogFields& out) {
    if (length < kExtendedAttSize)
        return false;
    AttLogFields a;
    a.pin = GetLe32(p);
    a.stamp = GetLe32(p + 4);
    a.state = p[8];
    a.verify = p[9];
    a.reserved = GetLe16(p + 10);
    a.workCode = GetLe32(p + 12);
    out = a;
    return true;
}

bool DecodeTextAttRecord(const uint8_t* p, std::size_t length, bool va3750, AttLogFields& out) {
    if (length < TextAttSize(va3750))
        return false;
    const std::size_t idWidth = va3750 ? 10 : 24;
    // With the 24-byte ID this is 26 and the fields end at 36, leaving the last 4 bytes unread;
    // with the 10-byte ID it is 12 and they end at 22, the whole record.
    const std::size_t after = 2 + idWidth; // verify, stamp, state, work code follow the ID
    AttLogFields a;
    a.pin = GetLe16(p);
    GetFieldText(p + 2, idWidth, a.id, sizeof a.id);
    a.verify = p[after];
    a.stamp = GetLe32(p + after + 1);
    a.state = p[after + 5];
    a.workCode = GetLe32(p + after + 6);
    out = a;
    return true;
}

bool DecodeOpLogRecord(const uint8_t* p, std::size_t length, bool extended, OpLogFields& out) {
    if (length < OpLogSize(extended))
        return false;
    OpLogFields o;
    // The wider administrator number and first parameter shift the other offsets; byte 5 here, and
    // byte 3 in the short form, are skipped.
    if (extended) {
        o.admin = GetLe32(p);
        o.operation = p[4];
        o.stamp = GetLe32(p + 6);
        o.params[0] = GetLe32(p + 10);
        for (int k = 1; k < 4; ++k)
            o.params[k] = GetLe16(p + 14 + 2 * (k - 1));
    } else {
        o.admin = GetLe16(p);
        o.operation = p[2];
        o.stamp = GetLe32(p + 4);
        for (int k = 0; k < 4; ++k)
            o.params[k] = GetLe16(p + 8 + 2 * k);
    }
    out = o;
    return true;
}

bool DecodeTextOpLogRecord(const uint8_t* p, std::size_t length, OpLogFields& out) {
    if (length < kTextOpLogSize)
        return false;
    OpLogFields o;
    GetFieldText(p, 24, o.adminId, sizeof o.adminId);
    o.operation = p[24];
    o.stamp = GetLe32(p + 25);
    // Three parameters are present, so params[3] stays 0.
    for (int k = 0; k < 3; ++k)
        o.params[k] = GetLe16(p + 29 + 2 * k);
    GetFieldText(p + 35, 24, o.objectId, sizeof o.objectId);
    out = o;
    return true;
}

bool DecodeOpWindowRecord(const uint8_t* p, std::size_t length, OpLogFields& out) {
    // The 16-byte record, then the text.
    OpLogFields o;
    // The length is tested for 40 first, because DecodeOpLogRecord is content with 16.
    if (length < kOpWindowSize || !DecodeOpLogRecord(p, length, false, o))
        return false;
    GetFieldText(p + 16, 24, o.text, sizeof o.text);
    out = o;
    return true;
}

std::size_t DecodeRtEvent(const uint8_t* p, std::size_t length, bool tft, bool newerFirmware, int& code,
                          uint8_t* data) {
    // `data` must have room for up to 36 bytes.
    const std::size_t size = RtEventSize(tft, newerFirmware);
    if (length < size)
        return 0;
    code = GetLe16(p);
    std::memcpy(data, p + 2, size - 2);
    if (!tft && newerFirmware) {
        data[size - 2] = data[size - 1] = 0; // the fifth value, 16 bits of 0
        return size;
    }
    // This counts data bytes, not the record: 36 for a TFT record of 38. Advance through a buffer
    // by RtEventSize instead.
    return size - 2;
}

} // namespace tarkoem
