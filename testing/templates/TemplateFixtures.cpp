#include "TemplateFixtures.h"

namespace velora::fixtures {

namespace {

void append(Bytes& out, std::initializer_list<uint8_t> bytes) { out.insert(out.end(), bytes); }

// Row and compact minutia: little-endian word with x in bits 7-15 and y / 4
// in bits 0-6; then y's low two bits in bits 6-7 plus attribute 6 + 1;
// attribute 8; angle.
void appendMinutia(Bytes& out, const Minutia& m) {
    const int word = m.x << 7 | m.y >> 2;
    append(out, {static_cast<uint8_t>(word & 0xFF), static_cast<uint8_t>(word >> 8),
                 static_cast<uint8_t>(((m.y & 3) << 6) + m.attribute6 + 1), static_cast<uint8_t>(m.attribute8),
                 static_cast<uint8_t>(m.angle)});
}

Bytes containerHeader(int length, int fingers) {
    return {'I', 'C', 'R', 'S', '2', '1', 0, 0, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length),
            static_cast<uint8_t>(fingers), 0, 0, 0, 0, 0, 0xC5, 0, 0xC5, 0, 0x01, 0x02, 0x03, 0x04};
}

// Finger blocks: bytes 0-1 carried, byte 2 the ordinal, bytes 3-4 the
// length in their low 12 bits (the top four bits of byte 3 carried), then
// the finger's data.
Bytes fingerBlock(int finger, int ordinal) {
    switch (finger) {
    case 0: return {0x12, 0x34, static_cast<uint8_t>(ordinal), 0x30, 0x0A, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5};
    case 1: return {0x56, 0x78, static_cast<uint8_t>(ordinal), 0x40, 0x0C, 0xB1, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6, 0xB7};
    default: return {0x9A, 0xBC, static_cast<uint8_t>(ordinal), 0x50, 0x08, 0xC1, 0xC2, 0xC3};
    }
}

} // namespace

// Decodes to: quality 80; minutiae (x, y, angle, attribute 6, attribute 8)
// (100, 40, 60, 0, 5), (200, 306, 180, 0, 7), (50, 406, 120, 0, 0), the
// angles from 90, 270 and 0 degrees; singular point (150, 200) type 1,
// angle 90 (from 45 degrees); field 2 x 2: row 0 = 10, 20; row 1 empty.
Bytes LegacyTemplate() {
    return {
        0x2A, 0x43,             // magic
        0x08,                   // grid size 2
        0x0D,                   // 3 minutiae, 1 singular point
        0x50,                   // quality
        0x02, 0x00, 0x00, 0x00, // minutia 2 has extra y bits ...
        0x02,                   // ... 2, in bits 0-1: its y step is 10 + 256
        0x28, 0x32, 0x05, 0x2D, // x 100, y step 40; 90 degrees, attribute 8 = 5
        0x0A, 0x64, 0x07, 0x87, // x 200, y step 10 (+256); 270 degrees, attribute 8 = 7
        0x64, 0x19, 0x00, 0x00, // x 50, y step 100; 0 degrees
        0x2D, 0x84, 0xCC, 0x12, // singular: x 150, y 200, type 1 (stored 2), 45 degrees
        0x02,                   // 2 stored rows, from the middle: rows 0, 1
        0x00, 0x01, 0x0A, 0x14, // row 0: cells 0-1 = 10, 20
        0x00, 0x00, 0xFF,       // row 1: no direction
    };
}

// The same template in the row layout: magic 0xCAA0, grid 2 kind 1,
// length 33 and 2 rows (33 * 64 + 2), 3 minutiae and 1 singular point.
Bytes LegacyAsRowLayout() {
    return {
        0xA0, 0xCA, 0x09, 0x42, 0x08, 0x0D, 0x50,
        0x0A, 0x32, 0x01, 0x05, 0x3C, // (100, 40), attribute 6 = 0 stored 1, attribute 8 = 5, angle 60
        0x4C, 0x64, 0x81, 0x07, 0xB4, // (200, 306), y low bits 2, angle 180
        0x65, 0x19, 0x81, 0x00, 0x78, // (50, 406), angle 120
        0x5A, 0x84, 0xCC, 0x12,       // singular point, angle 90 as it is
        0x00, 0x01, 0x0A, 0x14,       // row 0
        0x00, 0x00, 0xFF,             // row 1
    };
}

// Decodes to: quality 60; one minutia (300, 301), angle 33, attribute 6 =
// 4, attribute 8 = 9; field 4 x 4 with row 1 = FF, 30, 31, FF and row 2 =
// 45, FF, FF, FF (rows 0 and 3 not stored: all FF).
Bytes RowTemplate() {
    return {
        0xA0, 0xCA,             // magic
        0x11,                   // grid size 4, kind 1
        0xC2, 0x04,             // length 19 * 64 + 2 stored rows
        0x04,                   // 1 minutia, no singular point
        0x3C,                   // quality
        0x4B, 0x96, 0x45, 0x09, 0x21, // x 300, y 301 (75 * 4 + 1), attribute 6 = 4, attribute 8 = 9, angle 33
        0x01, 0x02, 0x1E, 0x1F, // row 1 (first from the middle of 4): cells 1-2 = 30, 31
        0x00, 0x00, 0x2D,       // row 2: cell 0 = 45
    };
}

Minutia CompactMinutia(int i) {
    return {(i * 37 + 11) % 512, (i * 53 + 7) % 512, (i * 7) % 240, i % 63 - 1, (i * 13) % 256};
}

// Decodes to: quality 0x42, minutiae CompactMinutia(0..6), no singular
// point, no direction field.
Bytes Compact40() {
    Bytes t = {0xA1, 0xCA, 0x07, 0x00, 0x42};
    for (int i = 0; i < 7; ++i)
        appendMinutia(t, CompactMinutia(i));
    return t;
}

// Decodes to: quality 0x37, minutiae CompactMinutia(0..236), singular point
// (150, 200) type 1 angle 90, field 2 x 2: row 0 = 10, 20; row 1 = FF, 7.
Bytes Compact1200() {
    Bytes t = {0xA1, 0xCA,
               0xED,  // 237 minutiae, low 8 bits
               0x81,  // field follows; count bits 8-9 = 0; 1 singular point
               0x37}; // quality
    for (int i = 0; i < 237; ++i)
        appendMinutia(t, CompactMinutia(i));
    append(t, {0x5A, 0x84, 0xCC, 0x12}); // x 150, y 200, type 1 (stored 2), angle 90
    append(t, {0x01, 0x01,               // width 2, height 2
               0x0A, 0x14,               // row 0: literals 10, 20 (the row ends at its width)
               0x7E, 0x07});             // row 1: 126 = no direction, literal 7
    return t;
}

Bytes OneFingerContainer() { return FingerContainer(0); }

Bytes FingerContainer(int finger) {
    const Bytes block = fingerBlock(finger, 0);
    Bytes c = containerHeader(24 + static_cast<int>(block.size()), 1);
    c.insert(c.end(), block.begin(), block.end());
    return c;
}

Bytes ThreeFingerContainer() {
    Bytes c = containerHeader(24 + 10 + 12 + 8, 3);
    for (int finger = 0; finger < 3; ++finger) {
        const Bytes block = fingerBlock(finger, finger);
        c.insert(c.end(), block.begin(), block.end());
    }
    return c;
}

// Each byte XORed with the key (bytes 8-17 of the plain container:
// 00 22 01 00 00 00 00 00 C5 00) at its position modulo 10, then bytes
// 8-17 replaced by the key mixed with modulus 13.
Bytes OneFingerScrambled() {
    return {0x49, 0x61, 0x53, 0x53, 0x32, 0x31, 0x00, 0x00, 0x00, 0x22, 0x27, 0x04, 0x08, 0x0A, 0x0C, 0x0E, 0xD5,
            0xD5, 0x00, 0x00, 0x01, 0x20, 0x02, 0x04, 0x12, 0x34, 0x00, 0x30, 0xCF, 0xA1, 0xA2, 0x81, 0xA5, 0xA5};
}

} // namespace velora::fixtures
