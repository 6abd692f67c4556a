#pragma once
// Fingerprint templates and multi-finger containers as terminals and files
// hold them, written byte by byte from the layouts (see the comments in
// TemplateFixtures.cpp for what each decodes to). Independent of the SDK, so
// a misreading of a layout cannot pass both sides.

#include <cstdint>
#include <vector>

namespace velora::fixtures {

using Bytes = std::vector<uint8_t>;

// Legacy layout, 34 bytes: 3 minutiae (the second with two extra high bits
// in its y step), one singular point, a 2 x 2 direction field.
Bytes LegacyTemplate();
// The legacy template as the row-layout writer gives it (33 bytes).
Bytes LegacyAsRowLayout();
// Row layout, 19 bytes: one minutia, a 4 x 4 field of which 2 rows are
// stored, one of them cut to its cells 1-2.
Bytes RowTemplate();
// Compact layout of 40 bytes: 7 minutiae, nothing else.
Bytes Compact40();
// Compact layout of 1,200 bytes: 237 minutiae, one singular point and a
// 2 x 2 direction field of 6 bytes.
Bytes Compact1200();
// Minutia i of Compact1200 (and of Compact40 for i < 7).
struct Minutia {
    int x, y, angle, attribute6, attribute8;
};
Minutia CompactMinutia(int i);

// Plain (unscrambled) containers: one finger (34 bytes), and fingers 0, 1
// and 2 each alone and merged into one container of 54 bytes. All carry
// parameters A = 0x0102, B = 0x0304.
Bytes OneFingerContainer();
Bytes FingerContainer(int finger); // 0, 1, 2: 34, 36 and 32 bytes
Bytes ThreeFingerContainer();
// OneFingerContainer scrambled with the modulus the SDK uses.
Bytes OneFingerScrambled();

} // namespace velora::fixtures
