// The template codec and the multi-finger container, without a terminal:
// the layouts against templates written byte by byte, the direction field
// against a plain recursive search, fitting, and containers.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "TemplateCodec.h"
#include "TemplateContainer.h"
#include "TemplateFixtures.h"
#include "tarkoemsdk.h"

using namespace tarkoem;
namespace fx = velora::fixtures;
using fx::Bytes;

namespace {

// Decodes templates to a MinutiaTemplate and encodes them back, then merges and splits containers,
// comparing with bytes from the fixtures or with a second, simpler calculation. decode and blank
// supply the templates; writeCompact and encodeField turn them into bytes; expectedCells and
// cellsOf flatten the grid row by row for comparison. decode does not fail on refused input, so a
// test that cares must look at the number of bytes consumed, which is 0 then and 1 for the legacy
// layout. Containers are built plain and scrambled before they reach the exports, which are
// expected to leave their inputs scrambled.
std::unique_ptr<MinutiaTemplate> decode(const Bytes& t, std::size_t* consumed = nullptr) {
    auto d = std::make_unique<MinutiaTemplate>();
    const std::size_t n = ParseTemplate(t.data(), t.size(), *d);
    if (consumed)
        *consumed = n;
    return d;
}

// Cleared explicitly, so a test only sets the counts, sizes and cells it is about.
std::unique_ptr<MinutiaTemplate> blank() {
    auto d = std::make_unique<MinutiaTemplate>();
    d->clear();
    return d;
}

// Gives the writer the largest compact size and cuts the result to the length returned; a refusal
// (0) thus becomes an empty vector.
Bytes writeCompact(const MinutiaTemplate& t, bool field) {
    Bytes out(kCompactLayoutMax);
    out.resize(WriteCompactLayout(field, t, out.data(), out.size()));
    return out;
}

// The grid as decoding an encoding must give it back: 121-254 become 127.
std::vector<uint8_t> expectedCells(const MinutiaTemplate& t) {
    std::vector<uint8_t> cells;
    for (int r = 0; r < t.gridHeight; ++r)
        for (int c = 0; c < t.gridWidth; ++c) {
            // 120 and 255 stay as they are: 120 has its own code and 255 is an empty cell. So 120,
            // 200, 255 come back as 120, 127, 255.
            const uint8_t v = t.grid[r][c];
            cells.push_back(v > 120 && v < 255 ? 127 : v);
        }
    return cells;
}

std::vector<uint8_t> cellsOf(const MinutiaTemplate& t) {
    std::vector<uint8_t> cells;
    for (int r = 0; r < t.gridHeight; ++r)
        for (int c = 0; c < t.gridWidth; ++c)
            cells.push_back(t.grid[r][c]);
    return cells;
}

Bytes encodeField(const MinutiaTemplate& t) {
    // The worst case is two size bytes and one byte for each cell of a 32 x 32 grid, 1,026 in all.
    Bytes out(2 + 32 * 32);
    out.resize(EncodeDirectionField(t, out.data(), out.size()));
    return out;
}

// The search as the coding is defined: every candidate in its order, one
// replacing the best so far only when strictly shorter.
Bytes searchRun(int p, std::vector<int> v) {
    if (v.empty())
        return {};
    const std::size_t n = v.size();
    std::optional<Bytes> best;
    const auto offer = [&best](Bytes cand) {
        // With equal lengths the earlier offer stays, so the order of the blocks below (repeats,
        // steps, single value) decides ties. The encoder has to make the same choices.
        if (!best || cand.size() < best->size())
            best = std::move(cand);
    };
    const auto rest = [](int prev, const std::vector<int>& values, std::size_t from) {
        return searchRun(prev, std::vector<int>(values.begin() + static_cast<std::ptrdiff_t>(from), values.end()));
    };
    // Repeats and steps start from a direction. After a p of 120, 126 or 127 only the single value
    // at the end is offered.
    if (p < 120) {
        std::size_t same = 0;
        while (same < n && v[same] == p)
            ++same;
        // If all that is left repeats p, one byte covers it and nothing can be shorter: ten equal
        // values give 0x80 + 9 = 0x89. A lone value is left to the plain code, which is one byte
        // as well.
        if (same == n && n >= 2 && n <= 32)
            return {static_cast<uint8_t>(0x80 + n - 1)};
        // Shorter repeats are tried too, since stopping a repeat early may let the steps that
        // follow pair up better.
        for (std::size_t k = 2; k <= std::min<std::size_t>(same, 32); ++k) {
            Bytes cand{static_cast<uint8_t>(0x80 + k - 1)};
            const Bytes tail = rest(p, v, k);
            cand.insert(cand.end(), tail.begin(), tail.end());
            offer(cand);
        }
        std::vector<int> d(n);
        std::size_t small = 0;
        for (std::size_t i = 0; i < n; ++i) {
            int step = v[i] - (i ? v[i - 1] : p);
            // Directions wrap at 120, so each step is brought into -60 to 59: from 119 to 1 is
            // -118, which becomes +2.
            step += step < -60 ? 120 : step > 59 ? -120 : 0;
            d[i] = step;
            // small counts only the unbroken run of small steps at the start; the first step
            // outside -8 to 7 ends it for good.
            if (small == i && step >= -8 && step <= 7)
                ++small;
        }
        // k pairs cost 1 + k bytes and cover 2k values. One pair would take two bytes for two
        // values and gain nothing, so the loop starts at 2. Each byte holds two steps with 8
        // added: +1 and -2 become 9 and 6, or 0x96.
        for (std::size_t k = 2; k <= std::min<std::size_t>(small / 2, 32); ++k) {
            Bytes cand{static_cast<uint8_t>(0xA0 + k - 1)};
            for (std::size_t j = 0; j < k; ++j)
                cand.push_back(static_cast<uint8_t>((d[2 * j] + 8) * 16 + d[2 * j + 1] + 8));
            // The rest continues from the last value covered, v[2k - 1], because its repeats and
            // steps are measured from there.
            const Bytes tail = rest(v[2 * k - 1], v, 2 * k);
            cand.insert(cand.end(), tail.begin(), tail.end());
            offer(cand);
        }
    }
    // A single value as one byte is offered in every case, so best is set when it is read below.
    Bytes cand{static_cast<uint8_t>(v[0])};
    const Bytes tail = rest(v[0], v, 1);
    cand.insert(cand.end(), tail.begin(), tail.end());
    offer(cand);
    return *best;
}

void expectMinutia(const MinutiaTemplate& d, int i, const fx::Minutia& m) {
    EXPECT_EQ(d.x[i], m.x) << i;
    EXPECT_EQ(d.y[i], m.y) << i;
    EXPECT_EQ(d.angle[i], m.angle) << i;
    EXPECT_EQ(d.attribute6[i], m.attribute6) << i;
    EXPECT_EQ(d.attribute8[i], m.attribute8) << i;
}

// ------------------------------------------------------------------ layouts

TEST(TemplateLayouts, LegacyDecodesWithItsExtraYBitsAndWritesAsRowLayout) {
    std::size_t consumed = 0;
    const auto d = decode(fx::LegacyTemplate(), &consumed);
    EXPECT_EQ(consumed, 1u); // the legacy reader's result
    EXPECT_EQ(d->quality, 80);
    ASSERT_EQ(d->count, 3);
    expectMinutia(*d, 0, {100, 40, 60, 0, 5});
    // 306 and 406 do not fit in eight bits (256 + 50 and 256 + 150), so these two minutiae need
    // the extra y bits.
    expectMinutia(*d, 1, {200, 306, 180, 0, 7});
    expectMinutia(*d, 2, {50, 406, 120, 0, 0});
    ASSERT_EQ(d->singularCount, 1);
    EXPECT_EQ(d->singularX[0], 150);
    EXPECT_EQ(d->singularY[0], 200);
    EXPECT_EQ(d->singularType[0], 1);
    EXPECT_EQ(d->singularAngle[0], 90);
    EXPECT_EQ(cellsOf(*d), (std::vector<uint8_t>{10, 20, 0xFF, 0xFF}));

    Bytes row(kRowLayoutMax);
    row.resize(WriteRowLayout(1, true, *d, row.data(), row.size()));
    EXPECT_EQ(row, fx::LegacyAsRowLayout());
}

TEST(TemplateLayouts, RowLayoutWithCutRowsDecodes) {
    std::size_t consumed = 0;
    const auto d = decode(fx::RowTemplate(), &consumed);
    // 7 header bytes, one minutia of 5, a row of two cells (2 + 2) and a row of one cell (2 + 1)
    // make 19.
    EXPECT_EQ(consumed, 19u);
    EXPECT_EQ(d->quality, 60);
    ASSERT_EQ(d->count, 1);
    expectMinutia(*d, 0, {300, 301, 33, 4, 9});
    const uint8_t F = 0xFF;
    // Only columns 1 and 2 of the second row and column 0 of the third are stored; cells outside
    // the stored part of a row read as empty, 0xFF.
    EXPECT_EQ(cellsOf(*d), (std::vector<uint8_t>{F, F, F, F, F, 30, 31, F, 45, F, F, F, F, F, F, F}));
}

TEST(TemplateLayouts, CompactTemplatesDecodeAndWriteBackByteForByte) {
    for (const Bytes& t : {fx::Compact40(), fx::Compact1200()}) {
        std::size_t consumed = 0;
        const auto d = decode(t, &consumed);
        EXPECT_EQ(consumed, t.size());
        for (int i = 0; i < d->count; ++i)
            expectMinutia(*d, i, fx::CompactMinutia(i));
        // Writing back gives the same bytes, so neither the fields nor the choice of codes in the
        // direction field may differ.
        EXPECT_EQ(writeCompact(*d, true), t);
    }
    const auto d = decode(fx::Compact1200());
    // 5 + 237 x 5 + one singular point of 4 + a field of 6 makes the 1,200 bytes.
    EXPECT_EQ(d->count, 237);
    EXPECT_EQ(d->quality, 0x37);
    EXPECT_EQ(d->singularAngle[0], 90);
    EXPECT_EQ(cellsOf(*d), (std::vector<uint8_t>{10, 20, 0xFF, 7}));
}

TEST(TemplateLayouts, CompactCountsAboveTheLimitAndShortInputsAreRefused) {
    Bytes t = fx::Compact1200();
    t[2] = 251 & 0xFF; // 251 minutiae: bits 8-9 stay 0
    // The input is made long enough for 251 minutiae, so the refusal comes from the count and not
    // from missing bytes.
    t.resize(5 + 251 * 5 + 4 + 6, 0);
    EXPECT_EQ(TemplateLength(t.data(), t.size()), 0u);
    // The export has no buffer size to go by. It answers 4 and sets the length to 0, so the -1
    // must be overwritten.
    int length = -1;
    EXPECT_EQ(Q_FPTempLength(t.data(), &length), 4);
    EXPECT_EQ(length, 0);

    // Minutiae that do not fit in the bytes given; an unknown magic.
    const Bytes c = fx::Compact40();
    // One byte short is enough: the length is 0 and not that of the part present.
    EXPECT_EQ(TemplateLength(c.data(), c.size() - 1), 0u);
    const Bytes unknown = {0x00, 0xCB, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(TemplateLength(unknown.data(), unknown.size()), 0u);
}

TEST(TemplateLayouts, RowLayoutStopsAt1024BytesInsideARow) {
    auto t = blank();
    t->count = 100;
    for (int i = 0; i < 100; ++i) {
        t->x[i] = i;
        t->y[i] = 2 * i;
        t->attribute6[i] = -1;
    }
    t->singularCount = 3;
    t->gridWidth = t->gridHeight = 63;
    for (int r = 0; r < 63; ++r)
        for (int c = 0; c < 63; ++c)
            t->grid[r][c] = static_cast<uint8_t>((r + c) % 120);
    // Twice the limit, so the writer stops at 1,024 bytes by its own rule and not for lack of
    // room.
    Bytes out(2048);
    const std::size_t n = WriteRowLayout(1, true, *t, out.data(), out.size());
    // 7 + 63 x 5 + 3 x 4 = 334 bytes, then ten whole rows of 65 (to 984),
    // then the eleventh row cut after its first 38 cells.
    ASSERT_EQ(n, 1024u);
    EXPECT_EQ(out[3] | out[4] << 8, 11); // length 1024 modulo 1024, 11 rows
    EXPECT_EQ(out[984], 0);
    // A row starts with its first and last column. The last is set to 37 for the cut row, so it
    // describes the 38 cells really there: 984 + 2 + 38 = 1024.
    EXPECT_EQ(out[985], 37);
    // The middle 63 of 100 minutiae: from index 18 on.
    EXPECT_EQ(out[5], 63 * 4 + 3);
    const auto back = decode(Bytes(out.begin(), out.begin() + 1024));
    // (100 - 63) / 2 = 18 minutiae are left out in front. x was set to the index, so the first is
    // 18 and the last 18 + 62 = 80.
    EXPECT_EQ(back->x[0], 18);
    EXPECT_EQ(back->x[62], 80);
    // Rows from the middle: the eleventh is row 31 - 6 = 25 (h - 1 - 5, as
    // 30, 31, 29, 32, 28, 33, 27, 34, 26, 35, 25).
    EXPECT_EQ(back->grid[25][37], (25 + 37) % 120);
    // The cut leaves columns from 38 on empty, and row 24, next in the order, was never reached.
    EXPECT_EQ(back->grid[25][38], 0xFF);
    EXPECT_EQ(back->grid[24][0], 0xFF);
}

// --------------------------------------------------------- direction field

TEST(DirectionField, RowsEndingEmptyTakeTheShortestEndCode) {
    const uint8_t F = 0xFF;
    struct Case {
        const char* name;
        std::vector<std::vector<uint8_t>> rows;
        Bytes expected;
    } cases[] = {
        {"next row has a direction", {{5, F, F}, {1, 1, 1}}, {2, 1, 5, 0xC0, 1, 0x81}},
        {"two empty rows follow", {{5, F, F}, {F, F, F}, {F, F, F}, {9, F, 9}}, {2, 3, 5, 0xE2, 9, 126, 9}},
        {"nothing follows", {{5, F, F}, {F, F, F}, {F, F, F}}, {2, 2, 5, 0xE0}},
        {"empty first row", {{F, F, F}, {F, 120, 200}}, {2, 1, 0xC0, 126, 120, 127}},
        {"two empty cells inside a row", {{F, F, 3}}, {2, 0, 0xC1, 3}},
    };
    for (const Case& c : cases) {
        auto t = blank();
        t->gridHeight = static_cast<int>(c.rows.size());
        t->gridWidth = static_cast<int>(c.rows[0].size());
        for (std::size_t r = 0; r < c.rows.size(); ++r)
            std::memcpy(t->grid[r], c.rows[r].data(), c.rows[r].size());
        const Bytes field = encodeField(*t);
        EXPECT_EQ(field, c.expected) << c.name;
        auto back = blank();
        // The decoder must use every byte, so the encoder may leave nothing over after the last
        // row.
        EXPECT_EQ(DecodeDirectionField(field.data(), field.size(), *back), field.size()) << c.name;
        EXPECT_EQ(cellsOf(*back), expectedCells(*t)) << c.name;
    }
}

TEST(DirectionField, TenEqualDirectionsAfterTheSameValueAreOneByte) {
    const std::vector<uint8_t> ten(10, 7);
    uint8_t out[16];
    ASSERT_EQ(EncodeRun(7, ten.data(), ten.size(), out, sizeof out), 1u);
    EXPECT_EQ(out[0], 0x89);
    EXPECT_EQ(EncodeRun(7, ten.data(), ten.size(), out, 0), 0u); // no room
}

TEST(DirectionField, MalformedFieldsAreRefused) {
    struct Case {
        const char* name;
        Bytes field;
    } cases[] = {
        {"width above 32", {32, 0, 0xE0}},
        {"run longer than the width", {1, 0, 0x83}},
        {"rows past the height", {1, 1, 0xE2}},
        {"ends before the last row", {1, 1, 5, 6}},
        {"step pairs cut short", {3, 0, 0xA1, 0x88}},
        {"shorter than its sizes", {5}},
    };
    for (const Case& c : cases) {
        auto t = blank();
        EXPECT_EQ(DecodeDirectionField(c.field.data(), c.field.size(), *t), 0u) << c.name;
        // A refused field leaves no grid behind, so a caller can tell by the width.
        EXPECT_EQ(t->gridWidth, 0) << c.name;
    }
    // In a compact template the template then ends at the field's start.
    Bytes t = fx::Compact1200();
    // The field is the last 6 bytes of this template and starts with the width less one. The
    // header, minutiae and singular point before it stay valid and are still decoded.
    t[t.size() - 6] = 40; // width 41
    std::size_t consumed = 0;
    const auto d = decode(t, &consumed);
    EXPECT_EQ(consumed, t.size() - 6);
    EXPECT_EQ(d->gridWidth, 0);
}

TEST(DirectionField, EncodeRunMatchesTheFullSearch) {
    // The fixed seed makes every run use the same values, so the round number is enough to find a
    // failing case again.
    std::mt19937 rng(7);
    const int starts[] = {0, 5, 60, 119, 120, 126, 127};
    for (int round = 0; round < 3000; ++round) {
        const std::size_t n = 1 + rng() % 10;
        // Few distinct values close together, so runs and small steps occur.
        const int base = static_cast<int>(rng() % 120);
        std::vector<int> v(n);
        std::vector<uint8_t> cells(n);
        for (std::size_t i = 0; i < n; ++i) {
            // The offset is 0 to 16 on a random base, modulo 120, so some runs cross from 119 to 0
            // and use the wrapped steps.
            v[i] = (base + static_cast<int>(rng() % 3) * static_cast<int>(rng() % 9) + 115) % 120;
            cells[i] = static_cast<uint8_t>(v[i]);
        }
        // About half the rounds start from a fixed list that includes 120, 126 and 127, after
        // which no repeat or step is allowed. The others start from the first value itself, so
        // that they begin with a repeat.
        const int p = rng() % 2 ? starts[rng() % 7] : v[0];
        uint8_t out[64];
        const std::size_t length = EncodeRun(p, cells.data(), n, out, sizeof out);
        // The bytes are compared, not just the lengths, so ties must be settled the same way too.
        EXPECT_EQ(Bytes(out, out + length), searchRun(p, v)) << "round " << round;
    }
}

TEST(DirectionField, RandomGridsRoundTrip) {
    std::mt19937 rng(11);
    for (int round = 0; round < 10000; ++round) {
        auto t = blank();
        t->gridWidth = 1 + static_cast<int>(rng() % 32);
        t->gridHeight = 1 + static_cast<int>(rng() % 32);
        // Style 0 has no values of 120 and above, style 1 jumps to any direction, and the others
        // walk in small steps with such values mixed in.
        const int style = static_cast<int>(rng() % 4);
        for (int r = 0; r < t->gridHeight; ++r) {
            int v = static_cast<int>(rng() % 120);
            const bool emptyRow = rng() % 5 == 0;
            for (int c = 0; c < t->gridWidth; ++c) {
                const unsigned pick = rng() % 16;
                if (emptyRow || pick < 3)
                    t->grid[r][c] = 0xFF;
                else if (pick == 3 && style != 0)
                    t->grid[r][c] = static_cast<uint8_t>(120 + rng() % 135);
                else {
                    // Adding 0 to 4 and 118 modulo 120 moves the direction by -2 to +2, small
                    // enough for step pairs.
                    v = style == 1 ? static_cast<int>(rng() % 120) : (v + static_cast<int>(rng() % 5) + 118) % 120;
                    t->grid[r][c] = static_cast<uint8_t>(v);
                }
            }
        }
        const Bytes field = encodeField(*t);
        // Coding must not make a grid longer than its two sizes and one byte per cell.
        ASSERT_LE(field.size(), 2u + static_cast<std::size_t>(t->gridWidth * t->gridHeight));
        auto back = blank();
        ASSERT_EQ(DecodeDirectionField(field.data(), field.size(), *back), field.size()) << "round " << round;
        ASSERT_EQ(back->gridWidth, t->gridWidth);
        ASSERT_EQ(cellsOf(*back), expectedCells(*t)) << "round " << round;
    }
}

// ------------------------------------------------------------------ fitting

TEST(TemplateFitting, KeepsTheFieldWhileItFitsThenDropsItThenMinutiae) {
    const Bytes source = fx::Compact1200();
    struct Case {
        std::size_t target;
        std::size_t length;
        bool field;
        int count;
    } cases[] = {
        {5000, 1200, true, 237},
        {1200, 1200, true, 237},
        {1199, 1194, false, 237},
        {1011, 1009, false, 237 - 37}, // (1194 - 1011 + 4) / 5 dropped
        {40, 39, false, 6},
    };
    for (const Case& c : cases) {
        Bytes t = source;
        // The buffer is at least as long as the target, so a target of 5,000 is tried with that
        // much room and still leaves the template unchanged.
        t.resize(std::max(t.size(), c.target));
        EXPECT_EQ(FitTemplateLength(t.data(), source.size(), t.size(), c.target), c.length) << c.target;
        const auto d = decode(t);
        // Bit 7 of byte 3 says whether a direction field follows; it has to be cleared when the
        // field is dropped.
        EXPECT_EQ((t[3] & 0x80) != 0, c.field) << c.target;
        EXPECT_EQ(d->count, c.count) << c.target;
    }
    // Every target gives a template within it, or none.
    for (std::size_t target = 0; target <= 1300; ++target) {
        Bytes t = source;
        const std::size_t n = FitTemplateLength(t.data(), t.size(), t.size(), target);
        // The smallest result is a header, one minutia and the singular point, 5 + 5 + 4 = 14
        // bytes. Below that the result is 0 and not a template without minutiae.
        EXPECT_TRUE(n == 0 ? target < 14 : n <= target) << target;
    }
}

TEST(TemplateFitting, TrimmingDropsTheFarthestAndOfEqualOnesTheLater) {
    // Centre (5, 5): distances 0, 50, 50, 1.
    const int xs[] = {5, 0, 10, 5}, ys[] = {5, 0, 10, 6};
    struct Case {
        int k;
        int result;
        std::vector<int> kept; // x * 100 + y of the minutiae kept, in order
    } cases[] = {
        {0, 4, {505, 0, 1010, 506}},
        {1, 3, {505, 0, 506}},
        {2, 2, {505, 506}},
        {4, 0, {505, 0, 1010, 506}},
    };
    for (const Case& c : cases) {
        auto t = blank();
        t->count = 4;
        for (int i = 0; i < 4; ++i) {
            t->x[i] = xs[i];
            t->y[i] = ys[i];
            // The angle marks the original index, so the check below shows that a minutia's other
            // values move along with its coordinates.
            t->angle[i] = 10 + i;
        }
        EXPECT_EQ(TrimMinutiae(*t, c.k), c.result) << c.k;
        std::vector<int> kept;
        for (int i = 0; i < t->count; ++i) {
            kept.push_back(t->x[i] * 100 + t->y[i]);
            EXPECT_EQ(t->angle[i], 10 + (t->x[i] == 0 ? 1 : t->x[i] == 10 ? 2 : t->y[i] == 6 ? 3 : 0));
        }
        EXPECT_EQ(kept, c.kept) << c.k;
    }
}

// ------------------------------------------------------------------ exports

TEST(TemplateExports, LengthConvertAndConvertNew) {
    int length = -1;
    Bytes legacy = fx::LegacyTemplate();
    EXPECT_EQ(Q_FPTempLength(legacy.data(), &length), 1);
    EXPECT_EQ(length, 1);
    const Bytes unknown(16, 0x11);
    EXPECT_EQ(Q_FPTempLength(unknown.data(), &length), 4);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(Q_FPTempLength(nullptr, &length), 4);

    // The 40-byte template in the row layout is 42 bytes: too short.
    Bytes dst(Q_FP_ROW_TEMPLATE_SIZE);
    length = -1;
    EXPECT_EQ(Q_FPTempConvert(fx::Compact40().data(), dst.data(), &length), 4);
    // When the result is 4 this export leaves the length alone, unlike Q_FPTempLength, which sets
    // it to 0.
    EXPECT_EQ(length, -1);
    EXPECT_EQ(Q_FPTempConvert(legacy.data(), dst.data(), &length), 4); // 33 bytes
    const Bytes big = fx::Compact1200();
    EXPECT_EQ(Q_FPTempConvert(big.data(), dst.data(), &length), 1);
    // The row layout takes at most 63 of the 237 minutiae: 7 + 315 + 4 + 4 + 3 = 333 bytes.
    EXPECT_EQ(length, 7 + 63 * 5 + 4 + 4 + 3); // 63 minutiae, a singular point, rows of 2 and 1 cells
    EXPECT_EQ(dst[0], 0xA0);

    // Q_FPTempConvertNew: fitted when the length passed asks for it.
    auto dst2 = std::make_unique<uint8_t[]>(Q_FP_TEMPLATE_SIZE);
    // The length is read before it is written. 500 drops (1194 - 500 + 4) / 5 = 139 minutiae and
    // gives 499; 1199 costs only the field. 0 and 100 do not ask for fitting, and 2048 is already
    // met, so these three keep the 1,200 bytes.
    for (int wanted : {0, 100, 500, 1199, 2048}) {
        length = wanted;
        ASSERT_EQ(Q_FPTempConvertNew(big.data(), dst2.get(), &length), 1) << wanted;
        EXPECT_EQ(length, wanted == 500 ? 499 : wanted == 1199 ? 1194 : 1200) << wanted;
        EXPECT_EQ(TemplateLength(dst2.get(), static_cast<std::size_t>(length)), static_cast<std::size_t>(length));
    }
    length = 0;
    EXPECT_EQ(Q_FPTempConvertNew(fx::Compact40().data(), dst2.get(), &length), 4);
}

TEST(TemplateExports, TheLongestCompactTemplateConvertsWithinTheCallersBuffer) {
    // 250 minutiae, 7 singular points and a 32 x 32 field of alternating
    // directions: 2,309 bytes with its field.
    auto t = blank();
    t->count = 250;
    t->singularCount = 7;
    t->gridWidth = t->gridHeight = 32;
    for (int r = 0; r < 32; ++r)
        for (int c = 0; c < 32; ++c)
            t->grid[r][c] = static_cast<uint8_t>((r + c) % 2 * 60);
    const Bytes full = writeCompact(*t, true);
    ASSERT_EQ(full.size(), kCompactLayoutMax);
    EXPECT_EQ(TemplateLength(full.data(), full.size()), kCompactLayoutMax);

    auto dst = std::make_unique<uint8_t[]>(Q_FP_TEMPLATE_SIZE);
    int length = 0;
    ASSERT_EQ(Q_FPTempConvertNew(full.data(), dst.get(), &length), 1);
    // The field is left out and all 250 minutiae stay: 5 + 1,250 + 28 = 1,283 bytes, with the
    // field's bit clear.
    EXPECT_EQ(length, 5 + 250 * 5 + 7 * 4);
    EXPECT_EQ(dst[3] & 0x80, 0);

    // Fitting in place within the template's own bytes.
    Bytes inPlace = full;
    EXPECT_EQ(Q_SetFPTempLength(inPlace.data(), 1011), 1);
    EXPECT_LE(TemplateLength(inPlace.data(), 1011), 1011u);
    // The 7 singular points alone take 28 bytes, so no template of 9 bytes is possible.
    EXPECT_EQ(Q_SetFPTempLength(inPlace.data(), 9), 4);
}

// --------------------------------------------------------------- containers

Bytes scrambled(Bytes c) {
    EXPECT_EQ(ScrambleTemplate(c.data(), c.size()), 1);
    return c;
}

TEST(TemplateContainers, ScrambleIsUndoneAndItsModulusIsFixed) {
    const Bytes plain = fx::OneFingerContainer();
    Bytes c = plain;
    ASSERT_EQ(ScrambleTemplate(c.data(), c.size()), 1);
    EXPECT_EQ(c, fx::OneFingerScrambled());
    EXPECT_FALSE(IsPlainContainer(c.data(), c.size()));
    // The length can be read without unscrambling first, as it is the same in both forms.
    EXPECT_EQ(ContainerLength(c.data()), ContainerLength(plain.data()));
    ASSERT_EQ(UnscrambleTemplate(c.data(), c.size()), 1);
    EXPECT_EQ(c, plain);
    EXPECT_EQ(UnscrambleTemplate(c.data(), c.size()), 1); // already plain
    EXPECT_EQ(c, plain);

    // Lengths below the header or above 16384 are left alone.
    for (int length : {16385, 23, 0}) {
        Bytes odd = plain;
        // The buffer is longer than any length tried, so a refusal can only come from the length
        // written in bytes 8 and 9, high byte first.
        odd.resize(16400);
        odd[8] = static_cast<uint8_t>(length >> 8);
        odd[9] = static_cast<uint8_t>(length);
        const Bytes before = odd;
        EXPECT_EQ(ScrambleTemplate(odd.data(), odd.size()), 0) << length;
        // Unscrambling a plain container succeeds at once, so the first byte is changed to get
        // past that test and reach the length check. It is put back before the comparison.
        odd[0] ^= 1; // not plain any more
        EXPECT_EQ(UnscrambleTemplate(odd.data(), odd.size()), 0) << length;
        odd[0] ^= 1;
        EXPECT_EQ(odd, before) << length;
    }
}

// Takes pointers so that the export works on the test's own buffers and the tests can check that
// these are left as they were. The output is cut to the result, with a negative one taken as
// empty; the result itself is returned unchanged.
int merge(std::vector<Bytes*> inputs, Bytes& out) {
    std::vector<unsigned char*> p;
    for (Bytes* b : inputs)
        p.push_back(b->data());
    out.assign(Q_TEMPLATE_CONTAINER_SIZE, 0);
    const int n = Q_MergeTemplate(p.data(), static_cast<int>(p.size()), out.data());
    out.resize(static_cast<std::size_t>(std::max(n, 0)));
    return n;
}

TEST(TemplateContainers, MergeOfOneIsACopyAndThreeSplitBackIntoTheOriginals) {
    Bytes one = fx::OneFingerScrambled(), merged;
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(merge({&one}, merged), 34);
    // The exports print to standard output. It is captured because the exact text is checked, here
    // and for the split below.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Q_MergeTemplate\n");
    EXPECT_EQ(merged, fx::OneFingerScrambled());
    EXPECT_EQ(one, fx::OneFingerScrambled());

    Bytes f0 = scrambled(fx::FingerContainer(0)), f1 = scrambled(fx::FingerContainer(1)),
          f2 = scrambled(fx::FingerContainer(2));
    const std::vector<Bytes> originals = {f0, f1, f2};
    ::testing::internal::CaptureStdout();
    // One 24-byte header is kept and the finger blocks of 10, 12 and 8 bytes follow, so the
    // positions run 34, 46, 54.
    ASSERT_EQ(merge({&f0, &f1, &f2}, merged), 54);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "Q_MergeTemplate\nprocessPos=34\nprocessPos=46\nprocessPos=54\n");
    EXPECT_EQ(merged, scrambled(fx::ThreeFingerContainer()));
    EXPECT_EQ(f0, originals[0]);
    EXPECT_EQ(f2, originals[2]);

    // Each output is longer than the longest finger's container; sizes tells how much of it was
    // written.
    std::vector<Bytes> outs(3, Bytes(64, 0xEE));
    unsigned char* outPointers[] = {outs[0].data(), outs[1].data(), outs[2].data()};
    int count = 0, sizes[3] = {};
    ::testing::internal::CaptureStdout();
    ASSERT_EQ(TESSOR_SPLIT_TEMPLATE(merged.data(), outPointers, &count, sizes), 3);
    const std::string trace = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(count, 3);
    for (int i = 0; i < 3; ++i) {
        // Each split container gets a header of its own again: 24 + 10, 24 + 12 and 24 + 8 give
        // 34, 36 and 32.
        ASSERT_EQ(sizes[i], static_cast<int>(originals[i].size()));
        EXPECT_EQ(Bytes(outs[i].begin(), outs[i].begin() + sizes[i]), originals[i]) << i;
    }
    // The split leaves its input scrambled as it was, so the same container can be used again.
    EXPECT_EQ(merged, scrambled(fx::ThreeFingerContainer()));
    // The trace shows the 24 header bytes and positions, no finger data.
    EXPECT_EQ(trace, "TESSOR_SPLIT_TEMPLATE\n"
                     "[49][43][52][53][32][31][0][0][0][36][3][0][0][0][0][0][c5][0][c5][0][1][2][3][4]\n"
                     "processPos:34,FingerSizes[0]:34\n"
                     "processPos:46,FingerSizes[1]:36\n"
                     "processPos:54,FingerSizes[2]:32\n");

    // A container of one finger goes whole to the first output.
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(Q_SplitTemplate(one.data(), outPointers, &count, sizes), 1);
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(sizes[0], 34);
    EXPECT_EQ(Bytes(outs[0].begin(), outs[0].begin() + 34), fx::OneFingerScrambled());
}

TEST(TemplateContainers, MergeOfAMergeEqualsTheFlatMerge) {
    Bytes f0 = scrambled(fx::FingerContainer(0)), f1 = scrambled(fx::FingerContainer(1)),
          f2 = scrambled(fx::FingerContainer(2));
    Bytes pair, nested, flat;
    ::testing::internal::CaptureStdout();
    ASSERT_GT(merge({&f0, &f1}, pair), 0);
    // The pair counts as two blocks and not as one: 46 bytes with two blocks, then 8 more for the
    // third, the same 54 bytes as the flat merge.
    ASSERT_GT(merge({&pair, &f2}, nested), 0);
    ASSERT_GT(merge({&f0, &f1, &f2}, flat), 0);
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(nested, flat);
}

TEST(TemplateContainers, RefusedMergesAndSplitsLeaveEverythingScrambled) {
    ::testing::internal::CaptureStdout();
    // Different parameter A.
    {
        Bytes other = fx::FingerContainer(1);
        // Byte 20 differs between the two inputs, and that alone is enough to refuse the merge.
        other[20] = 0x09;
        Bytes a = scrambled(fx::FingerContainer(0)), b = scrambled(other), out;
        const Bytes beforeA = a, beforeB = b;
        EXPECT_EQ(merge({&a, &b}, out), 0);
        EXPECT_EQ(a, beforeA);
        EXPECT_EQ(b, beforeB);
    }
    // A merged content beyond 16384 bytes: four blocks of 4095.
    {
        Bytes big = fx::FingerContainer(0);
        big.resize(24 + 4095, 0x5A);
        big[8] = (24 + 4095) >> 8;
        big[9] = (24 + 4095) & 0xFF;
        // The block's own length is in its bytes 3 and 4, high byte first: 0x0F, 0xFF is 4095.
        big[27] = 0x0F;
        big[28] = 0xFF;
        std::vector<Bytes> inputs(4, scrambled(big));
        const Bytes before = inputs[0];
        Bytes out;
        // Four blocks make 16,380 bytes and with the header 16,404, above the limit. Three give
        // 12,309.
        EXPECT_EQ(merge({&inputs[0], &inputs[1], &inputs[2], &inputs[3]}, out), 0);
        for (const Bytes& b : inputs)
            EXPECT_EQ(b, before);
        // Three fit.
        EXPECT_EQ(merge({&inputs[0], &inputs[1], &inputs[2]}, out), 24 + 3 * 4095);
    }
    // Blocks that are short, run past the container or are fewer than it says.
    struct Case {
        const char* name;
        std::function<void(Bytes&)> damage;
    } cases[] = {
        {"block of 3 bytes", [](Bytes& c) { c[24 + 4] = 3; }},
        {"block past the end", [](Bytes& c) { c[24 + 10 + 4] = 40; }},
        {"fewer blocks than announced", [](Bytes& c) { c[10] = 4; }},
        {"no block", [](Bytes& c) { c[10] = 0; }},
    };
    for (const Case& c : cases) {
        Bytes container = fx::ThreeFingerContainer();
        c.damage(container);
        // The damage is done to the plain bytes and scrambled afterwards, so the export finds it
        // only once it has unscrambled the container.
        container = scrambled(container);
        const Bytes before = container;
        // Four outputs, because one of the damaged containers announces four blocks.
        std::vector<Bytes> outs(4, Bytes(64, 0));
        unsigned char* p[] = {outs[0].data(), outs[1].data(), outs[2].data(), outs[3].data()};
        int count = -1, sizes[4] = {};
        EXPECT_EQ(Q_SplitTemplate(container.data(), p, &count, sizes), 0) << c.name;
        EXPECT_EQ(container, before) << c.name;
        // A refused split does not touch the count, so the -1 is still there.
        EXPECT_EQ(count, -1) << c.name;
        Bytes single = scrambled(fx::FingerContainer(1)), out;
        // The merge is checked only for the three cases that still announce at least one block.
        if (std::string(c.name) != "no block") {
            EXPECT_EQ(merge({&single, &container}, out), 0) << c.name;
        }
        // Checked again after the merge, since a refusal halfway through must also put the
        // container back into its scrambled form.
        EXPECT_EQ(container, before) << c.name;
    }
    ::testing::internal::GetCapturedStdout();
}

} // namespace
