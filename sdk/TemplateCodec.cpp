/*
 * Decodes minutia templates from three byte layouts (legacy, row and compact) into one
 * MinutiaTemplate and writes that back as row or compact; there is no legacy writer. ParseTemplate
 * picks the reader by the leading 16-bit value, and the conversions parse completely before they
 * write. Each reader clears its output first, so a rejected template leaves no old data behind,
 * and 0 is the failure result of readers and writers alike. The compact layout packs the direction
 * grid into run codes, for which EncodeRun finds the shortest form and which DecodeDirectionField
 * undoes.
 */
#include "TemplateCodec.h"

#include <algorithm>
#include <cstring>

#include "RecordBytes.h"

namespace tarkoem {

namespace {

constexpr uint16_t kLegacyMagic = 0x432A;
constexpr uint16_t kRowMagic = 0xCAA0;
constexpr uint16_t kCompactMagic = 0xCAA1;
constexpr std::size_t kLegacyHeader = 10, kRowHeader = 7, kCompactHeader = 5;
constexpr std::size_t kMinutiaSize = 5, kLegacyMinutiaSize = 4, kSingularSize = 4;
// Both limits follow from the byte that holds the two counts in the row layout: six bits for
// minutiae, two for singular points.
constexpr int kRowMinutiaeLimit = 63, kRowSingularLimit = 3;
constexpr int kCompactWriteLimit = 1023, kCompactSingularWriteLimit = 31;

// Direction codes.
constexpr int kEmptyValue = 126;   // a cell without direction, and the value each row starts from
constexpr int kOtherValue = 127;   // written for cells of 121-254
constexpr int kDirections = 120;   // 0-119 are directions
// The top three bits of a code from 0x80 up select its kind and the low five carry a count. Codes
// below 0x80 are cell values in themselves.
constexpr uint8_t kRepeat = 0x80, kSteps = 0xA0, kEmpty = 0xC0, kEmptyRows = 0xE0;
// Five bits store the run length less one, so 31 stands for 32.
constexpr int kMaxCodeRun = 32;

bool isLegacy(uint16_t magic) { return magic == kLegacyMagic; }
// Accepts low bytes 0x00-0x20 and 0x80-0xA0. Since 0xA1-0xBF mask to 0x21-0x3F, no value is both
// row and compact, and the order of the tests in ParseTemplate does not matter.
bool isRow(uint16_t magic) { return (magic >> 8) == 0xCA && (magic & 0x7F) <= 0x20; }
bool isCompact(uint16_t magic) { return magic >= 0xCAA1 && magic <= 0xCABF; }

// Degrees of the legacy layout as steps of 1.5 degrees.
int legacyAngle(int degrees) {
    // The direction of rotation is reversed and the result kept within 0-239. 90 degrees gives 120
    // - 60 = 60; 270 gives 120 - 180 = -60, which wraps to 180.
    const int a = kDirections - degrees * kDirections / 180;
    return a < 0 ? a + 2 * kDirections : a;
}

void readMinutia(const uint8_t* p, MinutiaTemplate& t, int i) {
    // x has nine bits, and y is split: seven bits here and its two lowest at the top of p[2]. For
    // x 100 and y 50 the word is 100 * 128 + 12 = 12812 and p[2] starts with binary 10, so y comes
    // back as 12 * 4 + 2 = 50.
    const uint16_t w = GetLe16(p);
    t.x[i] = w >> 7;
    t.y[i] = (w & 0x7F) << 2 | p[2] >> 6;
    // Stored plus one, so a stored 0 reads as -1 and the range is -1 to 62.
    t.attribute6[i] = (p[2] & 0x3F) - 1;
    t.attribute8[i] = p[3];
    t.angle[i] = p[4];
}

void writeMinutia(const MinutiaTemplate& t, int i, uint8_t* p) {
    // Clamped to the nine bits each coordinate has. The legacy reader adds up y steps without a
    // limit, so y can arrive here above 511.
    const int x = std::clamp(t.x[i], 0, 511), y = std::clamp(t.y[i], 0, 511);
    PutLe16(p, static_cast<uint32_t>(x << 7 | y >> 2));
    // attribute6 is added without a mask, so it must lie within -1 to 62 or it would spill into
    // the two y bits above it.
    p[2] = static_cast<uint8_t>(((y & 3) << 6) + t.attribute6[i] + 1);
    p[3] = static_cast<uint8_t>(t.attribute8[i]);
    p[4] = static_cast<uint8_t>(t.angle[i]);
}

void readSingular(const uint8_t* p, MinutiaTemplate& t, int i, bool legacy) {
    // From the top: 11 bits x, 9 bits y, 3 bits type plus one, 9 bits angle.
    const uint32_t w = GetLe32(p);
    t.singularX[i] = static_cast<int>(w >> 21);
    t.singularY[i] = static_cast<int>(w >> 12 & 0x1FF);
    t.singularType[i] = static_cast<int>(w >> 9 & 7) - 1;
    const int angle = static_cast<int>(w & 0x1FF);
    t.singularAngle[i] = legacy ? legacyAngle(angle) : angle;
}

void writeSingular(const MinutiaTemplate& t, int i, uint8_t* p) {
    // x and y are cut to their width by masking, so a y of 512 becomes 0, while type and angle are
    // clamped to the nearest valid value.
    const auto x = static_cast<uint32_t>(t.singularX[i]) & 0x7FF;
    const auto y = static_cast<uint32_t>(t.singularY[i]) & 0x1FF;
    const auto type = static_cast<uint32_t>(std::clamp(t.singularType[i] + 1, 0, 7));
    const auto angle = static_cast<uint32_t>(std::clamp(t.singularAngle[i], 0, 359));
    PutLe32(p, x << 21 | y << 12 | type << 9 | angle);
}

// Minutiae (5 bytes each) and singular points of the row and compact
// layouts from `at`; where they end, or 0 when they do not fit.
std::size_t readPoints(const uint8_t* t, std::size_t length, std::size_t at, int count, int singular, int quality,
                       MinutiaTemplate& out) {
    // The whole extent is checked before anything is stored, so on failure `out` stays as clear()
    // left it. The callers bound `count`, which this function does not check against the arrays.
    // An end of 0 cannot be a real position, since `at` lies past a header.
    const std::size_t end = at + static_cast<std::size_t>(count) * kMinutiaSize +
                            static_cast<std::size_t>(singular) * kSingularSize;
    if (length < end)
        return 0;
    out.quality = quality;
    out.count = count;
    out.singularCount = singular;
    const uint8_t* p = t + at;
    for (int i = 0; i < count; ++i, p += kMinutiaSize)
        readMinutia(p, out, i);
    for (int i = 0; i < singular; ++i, p += kSingularSize)
        readSingular(p, out, i, false);
    return end;
}

// Grid rows in the order they are stored: from the middle outwards.
template <class Visit> void forRowsFromMiddle(int side, Visit&& visit) {
    // For a side of 5 the order is 1, 2, 0, 3, 4, and for 4 it is 1, 2, 0, 3. A visitor returning
    // false ends the walk. Reader and writer share this function because the stored rows carry no
    // row number.
    const int half = side / 2;
    for (int j = 0; half - 1 - j >= 0 || half + j < side; ++j) {
        if (half - 1 - j >= 0 && !visit(half - 1 - j))
            return;
        if (half + j < side && !visit(half + j))
            return;
    }
}

// Stored rows of the row and legacy layouts from `at`: at most `rows` of a
// grid of `side` cells a side. The position after the last row read whole.
std::size_t readStoredRows(const uint8_t* t, std::size_t length, std::size_t at, int side, int rows,
                           MinutiaTemplate& out) {
    int read = 0;
    forRowsFromMiddle(side, [&](int row) {
        // `at` must not exceed `length` on entry, or the unsigned subtraction would wrap and let
        // the row bytes be read past the end.
        if (read == rows || length - at < 2)
            return false;
        const int first = t[at], last = t[at + 1];
        const auto cells = static_cast<std::size_t>(last - first + 1);
        // A malformed or cut row ends the reading but does not reject the template: the rows
        // before it stay, and the others keep kNoDirection from clear(). `first > last` is tested
        // first because `cells` has no meaning in that case.
        if (first > last || last >= side || length - at - 2 < cells)
            return false;
        std::memcpy(&out.grid[row][first], t + at + 2, cells);
        at += 2 + cells;
        ++read;
        return true;
    });
    return at;
}

// Value of a cell as a single code.
uint8_t literalOf(uint8_t cell) {
    // A cell that happens to hold 126 becomes 127, so it is not read back as an empty one. 120
    // passes unchanged.
    if (cell == kNoDirection)
        return kEmptyValue;
    return cell > kDirections ? kOtherValue : cell;
}

// Step between two directions, within -60..59.
int stepBetween(int from, int to) {
    // Takes the shorter way round the 120 directions: from 115 to 5 the difference of -110 becomes
    // 10, and from 5 to 115 it is -10. Both arguments must be directions, 0 to 119.
    int d = to - from;
    if (d < -60)
        d += kDirections;
    else if (d > 59)
        d -= kDirections;
    return d;
}

bool rowEmpty(const MinutiaTemplate& t, int row) {
    for (int c = 0; c < t.gridWidth; ++c)
        if (t.grid[row][c] != kNoDirection)
            return false;
    return true;
}

// A byte sink that refuses to pass its room.
struct Sink {
    uint8_t* out;
    std::size_t room;
    std::size_t at = 0;
    // Once set it stays set, and result() then gives 0, so callers can go on putting bytes and
    // check only at the end.
    bool full = false;
    void put(uint8_t b) {
        if (at < room)
            out[at++] = b;
        else
            full = true;
    }
    std::size_t result() const { return full ? 0 : at; }
};

} // namespace

void MinutiaTemplate::clear() {
    std::memset(static_cast<void*>(this), 0, sizeof *this);
    // An empty cell is kNoDirection, not 0, because 0 is a valid direction. This has to follow the
    // zero fill, which covers the grid too.
    std::memset(grid, kNoDirection, sizeof grid);
}

// ---------------------------------------------------------------- reading

std::size_t ReadLegacyLayout(const uint8_t* t, std::size_t length, MinutiaTemplate& out) {
    out.clear();
    if (length < kLegacyHeader || !isLegacy(GetLe16(t)))
        return 0;
    // Six bits each for side and minutia count, two for the singular points.
    const int side = t[2] >> 2, count = t[3] >> 2, singular = t[3] & 3;
    const std::size_t body = kLegacyHeader + static_cast<std::size_t>(count) * kLegacyMinutiaSize +
                             static_cast<std::size_t>(singular) * kSingularSize;
    if (length < body)
        return 0;
    out.quality = t[4];
    out.count = count;
    out.singularCount = singular;
    const uint8_t* p = t + kLegacyHeader;
    int y = 0;
    for (int i = 0; i < count; ++i, p += kLegacyMinutiaSize) {
        const uint16_t w0 = GetLe16(p), w1 = GetLe16(p + 2);
        int step = w0 & 0x7F;
        // A y step has seven bits in the record. Up to four minutiae, named by their number from 1
        // in t[5] to t[8], get two higher bits from t[9]. With t[6] = 3 and t[9] = 0x08, the third
        // minutia's step grows by 2 * 128 = 256.
        for (int k = 0; k < 4; ++k)
            if (t[5 + k] == i + 1) {
                step |= (t[9] >> (2 * k) & 3) << 7;
                break;
            }
        // y is stored as the distance from the minutia before, so the records can only be decoded
        // in order; the first one holds y itself.
        y = i == 0 ? step : y + step;
        out.x[i] = w0 >> 7;
        out.y[i] = y;
        out.angle[i] = legacyAngle(w1 >> 7);
        out.attribute8[i] = w1 & 0x7F;
    }
    for (int i = 0; i < singular; ++i, p += kSingularSize)
        readSingular(p, out, i, true);
    out.gridWidth = out.gridHeight = side;
    // The byte after the points counts the stored rows, which begin one byte later. The test for
    // length > body makes that byte readable and keeps the start position within the data.
    if (side != 0 && length > body)
        readStoredRows(t, length, body + 1, side, std::min<int>(t[body], side), out);
    // A success value, not the bytes used as in the other two readers.
    return 1;
}

std::size_t ReadRowLayout(const uint8_t* t, std::size_t length, MinutiaTemplate& out) {
    out.clear();
    if (length < kRowHeader || !isRow(GetLe16(t)))
        return 0;
    // The upper ten bits of this word hold the total length that WriteRowLayout stored. It is not
    // consulted; the bounds come from `length`.
    const int side = t[2] >> 2, rows = GetLe16(t + 3) & 0x3F;
    const std::size_t body = readPoints(t, length, kRowHeader, t[5] >> 2, t[5] & 3, t[6], out);
    if (body == 0)
        return 0;
    out.gridWidth = out.gridHeight = side;
    return readStoredRows(t, length, body, side, std::min(rows, side), out);
}

std::size_t ReadCompactLayout(const uint8_t* t, std::size_t length, MinutiaTemplate& out) {
    out.clear();
    if (length < kCompactHeader || !isCompact(GetLe16(t)))
        return 0;
    // The count's two high bits sit in bits 5 and 6 of t[3]. A count of 300 is stored as 44 with a
    // 1 there: 44 + 256 = 300.
    const int count = t[2] | (t[3] >> 5 & 3) << 8, singular = t[3] & 7;
    const bool field = (t[3] & 0x80) != 0;
    if (count > kCompactMinutiaeLimit)
        return 0;
    const std::size_t body = readPoints(t, length, kCompactHeader, count, singular, t[4], out);
    if (body == 0 || !field)
        return body;
    // A field that cannot be decoded adds 0 and leaves the grid empty, so the template is still
    // accepted with its points alone.
    return body + DecodeDirectionField(t + body, length - body, out);
}

std::size_t ParseTemplate(const uint8_t* t, std::size_t length, MinutiaTemplate& out) {
    if (!t || length < 2) {
        out.clear();
        return 0;
    }
    const uint16_t magic = GetLe16(t);
    if (isLegacy(magic))
        return ReadLegacyLayout(t, length, out);
    if (isRow(magic))
        return ReadRowLayout(t, length, out);
    if (isCompact(magic))
        return ReadCompactLayout(t, length, out);
    out.clear();
    return 0;
}

// Looks at two bytes and has no length to check against, so `t` must point to at least that many.
bool KnownLayout(const uint8_t* t) {
    const uint16_t magic = GetLe16(t);
    return isLegacy(magic) || isRow(magic) || isCompact(magic);
}

// Gives the most bytes a template with this header can take, counting each stored row or field at
// full size; shorter rows or run codes make the real one smaller. With no length passed in, the
// caller must make sure that the header is readable and, for a compact template with a field, the
// two bytes after its points.
std::size_t TemplateExtent(const uint8_t* t) {
    const uint16_t magic = GetLe16(t);
    if (isLegacy(magic)) {
        const std::size_t side = t[2] >> 2;
        // Each row may take `side` cells and two bound bytes, after one byte for the row count. A
        // side of 4 without any points gives 10 + 1 + 4 * 6 = 35.
        return kLegacyHeader + (t[3] >> 2) * kLegacyMinutiaSize + (t[3] & 3u) * kSingularSize +
               (side ? 1 + side * (side + 2) : 0);
    }
    if (isRow(magic)) {
        const std::size_t side = t[2] >> 2, rows = std::min<std::size_t>(GetLe16(t + 3) & 0x3F, side);
        return kRowHeader + (t[5] >> 2) * kMinutiaSize + (t[5] & 3u) * kSingularSize + rows * (side + 2);
    }
    if (isCompact(magic)) {
        const std::size_t count = t[2] | (t[3] >> 5 & 3u) << 8;
        if (count > kCompactMinutiaeLimit)
            return kCompactHeader;
        const std::size_t body = kCompactHeader + count * kMinutiaSize + (t[3] & 7u) * kSingularSize;
        if (!(t[3] & 0x80))
            return body;
        const std::size_t width = t[body] + 1u, height = t[body + 1] + 1u;
        return body + 2 + (width <= kFieldMaxSide && height <= kFieldMaxSide ? width * height : 0);
    }
    return 2;
}

std::size_t TemplateLength(const uint8_t* t, std::size_t length) {
    MinutiaTemplate scratch;
    // For the legacy layout this is the reader's success value 1, not a size.
    return ParseTemplate(t, length, scratch);
}

// -------------------------------------------------------- direction field

std::size_t DecodeDirectionField(const uint8_t* in, std::size_t length, MinutiaTemplate& out) {
    const auto fail = [&out] {
        out.gridWidth = out.gridHeight = 0;
        std::memset(out.grid, kNoDirection, sizeof out.grid);
        return std::size_t{0};
    };
    if (length < 2)
        return fail();
    // Sides are stored less one, so a zero byte means one cell and an empty grid cannot be
    // expressed.
    const int width = in[0] + 1, height = in[1] + 1;
    if (width > kFieldMaxSide || height > kFieldMaxSide)
        return fail();
    out.gridWidth = width;
    out.gridHeight = height;
    std::memset(out.grid, kNoDirection, sizeof out.grid);

    // Codes take at most a byte a cell; a stream longer than that is not a
    // field. Cells a code gives past the row's end are dropped: the row ends
    // there.
    const std::size_t end = std::min(length, 2 + static_cast<std::size_t>(width * height));
    std::size_t at = 2;
    int row = 0, col = 0, previous = kEmptyValue;
    const auto put = [&](int value) {
        if (col < width)
            out.grid[row][col] = value == kEmptyValue ? kNoDirection : static_cast<uint8_t>(value);
        ++col;
    };
    while (row < height) {
        if (at >= end)
            return fail();
        const uint8_t code = in[at++];
        const int a = code & 0x1F;
        if (code < kRepeat) {
            put(code);
            previous = code;
        } else if (code < kSteps) {
            // A run may reach past the row's end, where put() drops the extra cells, but a count
            // above the width is taken as damage.
            if (a > width)
                return fail();
            for (int k = 0; k <= a; ++k)
                put(previous);
        } else if (code < kEmpty) {
            // Makes sure that all a + 1 step bytes are present before the first is read.
            if (a > width || end - at < static_cast<std::size_t>(a + 1))
                return fail();
            for (int k = 0; k <= a; ++k) {
                const uint8_t pair = in[at++];
                // The high nibble comes first, and each holds a step plus 8. After a value of 10,
                // the byte 0x7A gives steps -1 and 2, so the cells are 9 and 11.
                for (int step : {(pair >> 4) - 8, (pair & 0x0F) - 8}) {
                    int value = previous + step;
                    if (value < 0)
                        value += kDirections;
                    else if (value >= kDirections)
                        value -= kDirections;
                    put(value);
                    previous = value;
                }
            }
        } else if (code < kEmptyRows) {
            if (a > width)
                return fail();
            // Count 0 means the rest of the row; otherwise a + 1 cells are skipped. Nothing is
            // written, because the grid was filled with kNoDirection beforehand.
            col = a == 0 ? width : col + a + 1;
            previous = kEmptyValue;
        } else {
            // Count 0 ends the field with all remaining cells empty. Otherwise the current row and
            // `a` more are passed over: 0xE3 covers four rows, the fourth through the row step
            // below.
            if (a == 0)
                return at;
            row += a;
            col = width;
        }
        if (col >= width) {
            ++row;
            col = 0;
            previous = kEmptyValue;
        }
    }
    // Only a code for several empty rows can overshoot the last row, and such a field is rejected
    // as a whole.
    if (row > height)
        return fail();
    return at;
}

std::size_t EncodeRun(int previous, const uint8_t* v, std::size_t n, uint8_t* out, std::size_t room) {
    // Shortest coding of v[i..] for every i, from the end. The value before
    // v[i] is v[i-1] for every i above 0 whichever coding reached it (a run
    // of the previous value ends on that same value), so the position alone
    // is the state.
    enum class Kind : uint8_t { Literal, Repeat, Steps };
    struct Choice {
        std::size_t length;
        Kind kind;
        int k;
    };
    Choice best[kGridCells + 1];
    if (n > kGridCells)
        return 0;
    best[n] = {0, Kind::Literal, 0};
    for (std::size_t i = n; i-- > 0;) {
        const int p = i == 0 ? previous : v[i - 1];
        const std::size_t left = n - i;
        Choice choice{SIZE_MAX, Kind::Literal, 0};
        const auto offer = [&choice](std::size_t length, Kind kind, int k) {
            if (length < choice.length)
                choice = {length, kind, k};
        };
        // Repeat and step codes are considered only after a real direction. At a row's start or
        // after an empty or other cell the previous value is 126 or 127, so a literal comes first.
        if (p < kDirections) {
            std::size_t same = 0;
            while (i + same < n && v[i + same] == p)
                ++same;
            // When all the remaining cells repeat the previous value, one byte covers them and
            // nothing can be shorter, so the search for this position ends.
            if (same == left && left >= 2 && left <= kMaxCodeRun) {
                best[i] = {1, Kind::Repeat, static_cast<int>(left)};
                continue;
            }
            // Starts at 2 because a repeat of one cell costs the same byte as a literal.
            for (std::size_t k = 2; k <= std::min<std::size_t>(same, kMaxCodeRun); ++k)
                offer(1 + best[i + k].length, Kind::Repeat, static_cast<int>(k));
            std::size_t small = 0;
            for (std::size_t j = i; j < n; ++j) {
                const int d = stepBetween(j == i ? p : v[j - 1], v[j]);
                if (d < -8 || d > 7)
                    break;
                ++small;
            }
            // k step bytes cover 2k cells for 1 + k bytes, so gains start at k = 2. After 10, the
            // cells 11 12 13 14 become 0xA1 0x99 0x99, three bytes instead of four.
            for (std::size_t k = 2; k <= std::min<std::size_t>(small / 2, kMaxCodeRun); ++k)
                offer(1 + k + best[i + 2 * k].length, Kind::Steps, static_cast<int>(k));
        }
        // The literal is always possible, so the result never exceeds one byte per cell, which is
        // the limit the decoder sets. Offered last, it loses ties to the codes above.
        offer(1 + best[i + 1].length, Kind::Literal, 1);
        best[i] = choice;
    }

    Sink sink{out, room};
    // Walks forward along the recorded choices. The cost table was filled from the end, so best[i]
    // is already final for each position reached.
    for (std::size_t i = 0; i < n;) {
        const Choice& c = best[i];
        const auto k = static_cast<std::size_t>(c.k);
        switch (c.kind) {
        case Kind::Repeat:
            sink.put(static_cast<uint8_t>(kRepeat + k - 1));
            i += k;
            break;
        case Kind::Steps:
            sink.put(static_cast<uint8_t>(kSteps + k - 1));
            for (std::size_t j = 0; j < k; ++j) {
                const std::size_t at = i + 2 * j;
                const int d0 = stepBetween(at == 0 ? previous : v[at - 1], v[at]);
                const int d1 = stepBetween(v[at], v[at + 1]);
                sink.put(static_cast<uint8_t>((d0 + 8) * 16 + (d1 + 8)));
            }
            i += 2 * k;
            break;
        case Kind::Literal:
            sink.put(v[i]);
            i += 1;
            break;
        }
    }
    return sink.result();
}

std::size_t EncodeDirectionField(const MinutiaTemplate& t, uint8_t* out, std::size_t room) {
    const int width = t.gridWidth, height = t.gridHeight;
    if (width < 1 || width > kFieldMaxSide || height < 1 || height > kFieldMaxSide)
        return 0;
    Sink sink{out, room};
    sink.put(static_cast<uint8_t>(width - 1));
    sink.put(static_cast<uint8_t>(height - 1));
    for (int row = 0; row < height && !sink.full;) {
        const uint8_t* cells = t.grid[row];
        int previous = kEmptyValue, col = 0;
        bool nextRowDone = false;
        while (col < width && !sink.full) {
            int empty = 0;
            while (col + empty < width && cells[col + empty] == kNoDirection)
                ++empty;
            if (col + empty == width) {
                // With the rest of this row empty, the empty rows below can be joined to the same
                // code. If they reach the bottom, a single byte closes the field.
                int following = 0;
                while (row + 1 + following < height && rowEmpty(t, row + 1 + following))
                    ++following;
                if (row + 1 + following == height) {
                    sink.put(kEmptyRows);
                    return sink.result();
                }
                if (following == 0) {
                    sink.put(kEmpty);
                    row += 1;
                } else {
                    // One code reaches 31 further rows. With 40 empty rows following, 0xFF moves
                    // on by 32 and the next pass codes the remaining nine as 0xE8.
                    following = std::min(following, 31);
                    sink.put(static_cast<uint8_t>(kEmptyRows + following));
                    row += 1 + following;
                }
                nextRowDone = true;
                break;
            }
            // A single empty cell is left to the literal path below, since 0xC0, the code its
            // count would give, means the rest of the row.
            if (empty >= 2) {
                const int n = std::min(empty, kMaxCodeRun);
                sink.put(static_cast<uint8_t>(kEmpty + n - 1));
                previous = kEmptyValue;
                col += n;
                continue;
            }
            int run = 0;
            while (col + run < width && cells[col + run] < kDirections)
                ++run;
            if (run == 0) {
                const uint8_t literal = literalOf(cells[col]);
                sink.put(literal);
                previous = literal;
                col += 1;
                continue;
            }
            // `run` is at least 1 here, so a result of 0 means that the room ran out. EncodeRun
            // writes through a sink of its own, which is why `at` is moved on by hand afterwards.
            const std::size_t n = EncodeRun(previous, cells + col, static_cast<std::size_t>(run), out + sink.at,
                                            room - sink.at);
            if (n == 0) {
                sink.full = true;
                break;
            }
            sink.at += n;
            previous = cells[col + run - 1];
            col += run;
        }
        if (!nextRowDone)
            ++row;
    }
    return sink.result();
}

// ---------------------------------------------------------------- writing

std::size_t WriteCompactLayout(bool withField, const MinutiaTemplate& t, uint8_t* out, std::size_t room) {
    const int count = std::clamp(t.count, 0, std::min(kCompactWriteLimit, kMaxMinutiae));
    const int singular = std::clamp(t.singularCount, 0, std::min(kCompactSingularWriteLimit, kMaxSingularPoints));
    const bool field = withField && t.gridWidth >= 1 && t.gridWidth <= kFieldMaxSide && t.gridHeight >= 1 &&
                       t.gridHeight <= kFieldMaxSide;
    const std::size_t body = kCompactHeader + static_cast<std::size_t>(count) * kMinutiaSize +
                             static_cast<std::size_t>(singular) * kSingularSize;
    if (room < body)
        return 0;
    PutLe16(out, kCompactMagic);
    // Low eight bits of the count; the next byte takes the two above them along with the field
    // flag and the singular count.
    out[2] = static_cast<uint8_t>(count % 256);
    out[3] = static_cast<uint8_t>((field ? 128 : 0) + (count / 256 % 4) * 32 + singular);
    out[4] = static_cast<uint8_t>(t.quality);
    uint8_t* p = out + kCompactHeader;
    for (int i = 0; i < count; ++i, p += kMinutiaSize)
        writeMinutia(t, i, p);
    for (int i = 0; i < singular; ++i, p += kSingularSize)
        writeSingular(t, i, p);
    if (!field)
        return body;
    const std::size_t n = EncodeDirectionField(t, out + body, room - body);
    // When the field does not fit, the whole result is 0 although header and points are already in
    // `out`. FitTemplateLength then writes again without the field.
    return n ? body + n : 0;
}

std::size_t WriteRowLayout(int kind, bool withRows, const MinutiaTemplate& t, uint8_t* out, std::size_t room) {
    // The layout knows only square grids, so the larger side counts, up to the 63 that six bits
    // can hold.
    const int side = std::clamp(std::max(t.gridWidth, t.gridHeight), 0, 63);
    const int count = std::clamp(t.count, 0, kMaxMinutiae);
    const int n = std::min(count, kRowMinutiaeLimit);
    const int singular = std::clamp(t.singularCount, 0, kRowSingularLimit);
    const std::size_t limit = std::min(room, kRowLayoutMax);
    const std::size_t body =
        kRowHeader + static_cast<std::size_t>(n) * kMinutiaSize + static_cast<std::size_t>(singular) * kSingularSize;
    if (limit < body)
        return 0;
    PutLe16(out, kRowMagic);
    out[2] = static_cast<uint8_t>(side * 4 + (kind & 3));
    out[5] = static_cast<uint8_t>(n * 4 + singular);
    out[6] = static_cast<uint8_t>(t.quality);
    uint8_t* p = out + kRowHeader;
    // Of more than 63 minutiae the middle stretch is kept: with 100, first is 18 and entries 18 to
    // 80 are written.
    const int first = count > kRowMinutiaeLimit ? (count - kRowMinutiaeLimit) / 2 : 0;
    for (int i = 0; i < n; ++i, p += kMinutiaSize)
        writeMinutia(t, first + i, p);
    for (int i = 0; i < singular; ++i, p += kSingularSize)
        writeSingular(t, i, p);
    std::size_t length = body;
    int rows = 0;
    if (withRows)
        forRowsFromMiddle(side, [&](int row) {
            // A row needs at least its two bounds and one cell.
            if (length + 3 > kRowLayoutMax || length + 3 > limit)
                return false;
            const uint8_t* cells = t.grid[row];
            int lo = 0, hi = -1;
            for (int c = 0; c < side; ++c)
                if (cells[c] != kNoDirection) {
                    if (hi < 0)
                        lo = c;
                    hi = c;
                }
            if (hi < 0)
                hi = 0; // a row without direction: its first cell alone
            // The last row that fits may be cut short. Its stored upper bound is reduced to match,
            // so the reader still sees a whole row.
            const std::size_t fits = std::min<std::size_t>(static_cast<std::size_t>(hi - lo + 1), limit - length - 2);
            out[length] = static_cast<uint8_t>(lo);
            out[length + 1] = static_cast<uint8_t>(lo + static_cast<int>(fits) - 1);
            std::memcpy(out + length + 2, cells + lo, fits);
            length += 2 + fits;
            ++rows;
            return true;
        });
    // Written last because both values are known only now. A length of 200 with 10 rows gives 200
    // * 64 + 10 = 12810, whose low six bits are the row count.
    PutLe16(out + 3, static_cast<uint32_t>(length * 64 + static_cast<std::size_t>(rows)));
    return length;
}

std::size_t ConvertTemplate(const uint8_t* src, std::size_t srcLength, uint8_t* dst, std::size_t room) {
    MinutiaTemplate t;
    if (!ParseTemplate(src, srcLength, t))
        return 0;
    // The source is fully decoded before the first byte is written, so `dst` may overlap `src`.
    return WriteCompactLayout(true, t, dst, room);
}

std::size_t ConvertToRowLayout(const uint8_t* src, std::size_t srcLength, uint8_t* dst, std::size_t room) {
    MinutiaTemplate t;
    if (!ParseTemplate(src, srcLength, t))
        return 0;
    return WriteRowLayout(1, true, t, dst, room);
}

std::size_t FitTemplateLength(uint8_t* t, std::size_t length, std::size_t room, std::size_t target) {
    MinutiaTemplate decoded;
    if (!ParseTemplate(t, length, decoded))
        return 0;
    uint8_t scratch[kCompactLayoutMax];
    std::size_t n = WriteCompactLayout(true, decoded, scratch, sizeof scratch);
    // Gives up as little as possible: first the direction field, then minutiae. `t` is overwritten
    // only after a version has met both limits, so a failure leaves it as it was.
    if (n == 0 || n > target) {
        n = WriteCompactLayout(false, decoded, scratch, sizeof scratch);
        if (n > target) {
            // Bytes over the target divided by the 5 of a minutia, rounded up. With 305 bytes and
            // a target of 290, (15 + 4) / 5 = 3 minutiae go.
            const auto k = static_cast<int>((n - target + 4) / 5);
            if (TrimMinutiae(decoded, k) == 0)
                return 0;
            n = WriteCompactLayout(false, decoded, scratch, sizeof scratch);
        }
    }
    if (n == 0 || n > target || n > room)
        return 0;
    std::memcpy(t, scratch, n);
    return n;
}

// Drops the k minutiae farthest from the centre and returns how many remain. With k of 0 or less
// nothing changes; when k would take them all, the result is 0 and `t` stays untouched, which also
// keeps an empty template away from the divisions below.
int TrimMinutiae(MinutiaTemplate& t, int k) {
    const int count = std::clamp(t.count, 0, kMaxMinutiae);
    if (k <= 0)
        return t.count;
    if (k >= count)
        return 0;
    long long sumX = 0, sumY = 0;
    int minX = t.x[0], maxX = t.x[0], minY = t.y[0], maxY = t.y[0];
    for (int i = 0; i < count; ++i) {
        sumX += t.x[i];
        sumY += t.y[i];
        minX = std::min(minX, t.x[i]);
        maxX = std::max(maxX, t.x[i]);
        minY = std::min(minY, t.y[i]);
        maxY = std::max(maxY, t.y[i]);
    }
    // Halfway between the mean and the middle of the bounding box. For x values 0, 0 and 90 that
    // is (30 + 45) / 2 = 37.
    const long long cx = (sumX / count + (minX + maxX) / 2) / 2;
    const long long cy = (sumY / count + (minY + maxY) / 2) / 2;
    int order[kMaxMinutiae];
    long long distance[kMaxMinutiae];
    for (int i = 0; i < count; ++i) {
        order[i] = i;
        distance[i] = (t.x[i] - cx) * (t.x[i] - cx) + (t.y[i] - cy) * (t.y[i] - cy);
    }
    // Each pass moves the largest remaining distance to the end, so k passes put the k farthest
    // there without sorting the rest. Distances 9, 1, 4 with k = 1 become 1, 4, 9, and the 9 is
    // dropped. Among equal distances the later entry goes first.
    for (int pass = 0; pass < k; ++pass)
        for (int j = 0; j + 1 < count - pass; ++j)
            if (distance[order[j + 1]] < distance[order[j]])
                std::swap(order[j], order[j + 1]);
    const int kept = count - k;
    // Gathered in separate arrays because `order` may point back to a slot that an in-place copy
    // would already have overwritten. The kept minutiae may end up in a different order than
    // before.
    int x[kMaxMinutiae], y[kMaxMinutiae], angle[kMaxMinutiae], a6[kMaxMinutiae], a8[kMaxMinutiae];
    for (int i = 0; i < kept; ++i) {
        const int from = order[i];
        x[i] = t.x[from];
        y[i] = t.y[from];
        angle[i] = t.angle[from];
        a6[i] = t.attribute6[from];
        a8[i] = t.attribute8[from];
    }
    std::copy_n(x, kept, t.x);
    std::copy_n(y, kept, t.y);
    std::copy_n(angle, kept, t.angle);
    std::copy_n(a6, kept, t.attribute6);
    std::copy_n(a8, kept, t.attribute8);
    t.count = kept;
    return kept;
}

} // namespace tarkoem
