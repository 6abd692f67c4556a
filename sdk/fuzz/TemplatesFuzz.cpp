// Fuzz target: fingerprint templates and multi-finger containers as
// terminals, files and callers hand them over. Every input sits in a heap
// block of exactly its size, so any read or write past it is seen. What is
// checked besides:
//  - a template that parses converts within its room and reads back to the
//    same minutiae; fitting gives at most the target or nothing;
//  - a direction field that decodes encodes and decodes back to itself
//    (cells of 121-254 as 127);
//  - scrambling a plain container and unscrambling it gives it back;
//  - a split ends with the container scrambled, and hands out the blocks a
//    merge of the pieces cut from the input joined, ordinals back at 0;
//    every input of a merge ends as it came (scrambled).
// The harness keeps each routine's contract: outputs as large as the
// routine says they must be.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "TemplateCodec.h"
#include "TemplateContainer.h"

using namespace tarkoem;

namespace {

void check(bool condition) {
    if (!condition)
        std::abort();
}

using Block = std::unique_ptr<uint8_t[]>;

Block copyOf(const uint8_t* data, std::size_t size) {
    Block b(new uint8_t[size ? size : 1]);
    if (size)
        std::memcpy(b.get(), data, size);
    return b;
}

std::FILE* sink() {
    static std::FILE* f = std::fopen("/dev/null", "w");
    return f;
}

int clampedX(int v) { return std::clamp(v, 0, 511); }

// The minutiae and singular points of `a` as writing them keeps them.
bool sameMinutiae(const MinutiaTemplate& a, const MinutiaTemplate& b) {
    if (a.count != b.count || a.singularCount != b.singularCount || a.quality != b.quality)
        return false;
    for (int i = 0; i < a.count; ++i)
        if (clampedX(a.x[i]) != b.x[i] || clampedX(a.y[i]) != b.y[i] || a.angle[i] != b.angle[i] ||
            a.attribute6[i] != b.attribute6[i] || a.attribute8[i] != b.attribute8[i])
            return false;
    for (int i = 0; i < a.singularCount; ++i)
        if ((a.singularX[i] & 0x7FF) != b.singularX[i] || (a.singularY[i] & 0x1FF) != b.singularY[i] ||
            std::min(a.singularAngle[i], 359) != b.singularAngle[i] || a.singularType[i] != b.singularType[i])
            return false;
    return true;
}

bool sameField(const MinutiaTemplate& a, const MinutiaTemplate& b) {
    if (a.gridWidth != b.gridWidth || a.gridHeight != b.gridHeight)
        return false;
    for (int r = 0; r < a.gridHeight; ++r)
        for (int c = 0; c < a.gridWidth; ++c) {
            const uint8_t v = a.grid[r][c];
            if ((v > 120 && v < 255 ? 127 : v) != b.grid[r][c])
                return false;
        }
    return true;
}

bool fieldWritable(const MinutiaTemplate& t) {
    return t.gridWidth >= 1 && t.gridWidth <= kFieldMaxSide && t.gridHeight >= 1 && t.gridHeight <= kFieldMaxSide;
}

void templates(const uint8_t* data, std::size_t size) {
    static MinutiaTemplate t, back;
    const Block input = copyOf(data, size);
    const std::size_t n = ParseTemplate(input.get(), size, t);
    if (n == 0)
        return;
    check(n <= size);

    const Block out(new uint8_t[kCompactLayoutMax]);
    const std::size_t m = WriteCompactLayout(true, t, out.get(), kCompactLayoutMax);
    check(m > 0);
    check(ParseTemplate(out.get(), m, back) == m);
    check(sameMinutiae(t, back));
    if (fieldWritable(t))
        check(sameField(t, back));

    const Block row(new uint8_t[kRowLayoutMax]);
    const std::size_t r = WriteRowLayout(1, true, t, row.get(), kRowLayoutMax);
    check(r > 0 && r <= kRowLayoutMax);
    check(ParseTemplate(row.get(), r, back) == r);

    const std::size_t target = std::size_t{data[size - 1]} * 10;
    const std::size_t room = std::max(size, target);
    Block fitted(new uint8_t[room]);
    std::memcpy(fitted.get(), data, size);
    const std::size_t f = FitTemplateLength(fitted.get(), size, room, target);
    check(f <= target);
    if (f)
        check(ParseTemplate(fitted.get(), f, back) == f);
}

void field(const uint8_t* data, std::size_t size) {
    static MinutiaTemplate t, back;
    t.clear();
    const Block input = copyOf(data, size);
    const std::size_t n = DecodeDirectionField(input.get(), size, t);
    if (n == 0)
        return;
    check(n <= size);
    const std::size_t room = 2 + static_cast<std::size_t>(t.gridWidth * t.gridHeight);
    const Block out(new uint8_t[room]);
    const std::size_t m = EncodeDirectionField(t, out.get(), room);
    check(m > 0);
    back.clear();
    check(DecodeDirectionField(out.get(), m, back) == m);
    check(sameField(t, back));
}

std::size_t blockLength(const uint8_t* b) { return std::size_t{b[3] & 0x0Fu} << 8 | b[4]; }

// The blocks of an unscrambled container (with its magic when asked), as
// (offset, length), when they are well formed; empty otherwise.
std::vector<std::pair<std::size_t, std::size_t>> blocksOf(const uint8_t* c, std::size_t size, bool magic = true) {
    std::vector<std::pair<std::size_t, std::size_t>> blocks;
    if (size < kContainerHeader || (magic && !IsPlainContainer(c, size)))
        return blocks;
    const std::size_t length = ContainerLength(c);
    if (length < kContainerHeader || length > kContainerLimit || length > size)
        return blocks;
    std::size_t at = kContainerHeader;
    for (int i = 0; i < c[10]; ++i) {
        if (length - at < 5 || blockLength(c + at) < 5 || blockLength(c + at) > length - at)
            return {};
        blocks.emplace_back(at, blockLength(c + at));
        at += blockLength(c + at);
    }
    return blocks;
}

// Splits a scrambled container of `size` bytes; the fingers, unscrambled.
// Checks what a split promises of the container and the outputs.
std::vector<std::vector<uint8_t>> split(const uint8_t* data, std::size_t size) {
    std::vector<std::vector<uint8_t>> fingers;
    const Block c = copyOf(data, size);
    // Outputs as the container's own blocks ask for them.
    const Block plain = copyOf(data, size);
    UnscrambleTemplate(plain.get(), size);
    const auto blocks = blocksOf(plain.get(), size);
    std::vector<Block> outs;
    std::vector<uint8_t*> pointers;
    for (const auto& [at, length] : blocks) {
        const std::size_t room = blocks.size() == 1 ? ContainerLength(plain.get()) : length + kContainerHeader;
        outs.emplace_back(new uint8_t[room]);
        pointers.push_back(outs.back().get());
    }
    pointers.resize(std::max<std::size_t>(pointers.size(), 1), nullptr);
    int count = -1;
    std::vector<int> sizes(pointers.size(), -1);
    const int n = SplitTemplate(c.get(), size, pointers.data(), &count, sizes.data(), "fuzz", sink());
    const bool wasPlain = IsPlainContainer(data, size);
    if (!wasPlain)
        check(std::memcmp(c.get(), data, size) == 0);
    if (n == 0)
        return fingers;
    check(n == static_cast<int>(blocks.size()) && count == n);
    for (int i = 0; i < n; ++i) {
        const auto& [at, length] = blocks[static_cast<std::size_t>(i)];
        const auto s = static_cast<std::size_t>(sizes[static_cast<std::size_t>(i)]);
        std::vector<uint8_t> finger(outs[static_cast<std::size_t>(i)].get(), outs[static_cast<std::size_t>(i)].get() + s);
        check(UnscrambleTemplate(finger.data(), finger.size()) == 1 && IsPlainContainer(finger.data(), s));
        check(ContainerLength(finger.data()) == s && finger[10] == 1);
        if (n > 1) {
            check(s == length + kContainerHeader && finger[26] == 0);
            check(std::memcmp(finger.data() + 27, plain.get() + at + 3, length - 3) == 0);
        }
        fingers.push_back(std::move(finger));
    }
    return fingers;
}

void containers(const uint8_t* data, std::size_t size) {
    // Scramble and unscramble undo each other.
    if (IsPlainContainer(data, size)) {
        const Block c = copyOf(data, size);
        if (ScrambleTemplate(c.get(), size)) {
            check(!IsPlainContainer(c.get(), size));
            check(UnscrambleTemplate(c.get(), size) == 1 && std::memcmp(c.get(), data, size) == 0);
        }
    }
    split(data, size);

    // Up to three pieces, each as long as its own length field says (what
    // is left when that is out of reach).
    std::vector<Block> pieces;
    std::vector<std::size_t> sizes;
    std::vector<std::vector<uint8_t>> before;
    for (std::size_t at = 0; pieces.size() < 3 && size - at >= kContainerHeader;) {
        std::size_t n = ContainerLength(data + at);
        if (n < kContainerHeader || n > size - at)
            n = size - at;
        pieces.push_back(copyOf(data + at, n));
        sizes.push_back(n);
        before.emplace_back(data + at, data + at + n);
        at += n;
    }
    if (pieces.empty())
        return;
    std::vector<uint8_t*> inputs;
    for (const Block& p : pieces)
        inputs.push_back(p.get());
    const Block out(new uint8_t[kContainerLimit]);
    const int merged = MergeTemplates(inputs.data(), sizes.data(), static_cast<int>(inputs.size()), out.get(),
                                      kContainerLimit, "fuzz", sink());
    for (std::size_t i = 0; i < pieces.size(); ++i)
        if (!IsPlainContainer(before[i].data(), sizes[i]))
            check(std::memcmp(pieces[i].get(), before[i].data(), sizes[i]) == 0);
    if (merged == 0 || pieces.size() == 1)
        return;
    check(merged >= static_cast<int>(kContainerHeader) && merged <= static_cast<int>(kContainerLimit));

    // The merge's split gives each input's blocks, in order.
    const auto fingers = split(out.get(), static_cast<std::size_t>(merged));
    std::size_t next = 0;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        std::vector<uint8_t> plain = before[i];
        UnscrambleTemplate(plain.data(), plain.size());
        // The merge asks the magic of its first input only.
        for (const auto& [at, length] : blocksOf(plain.data(), plain.size(), i == 0)) {
            if (fingers.size() == 1)
                return; // one block: split hands the container out whole
            check(next < fingers.size());
            const std::vector<uint8_t>& f = fingers[next++];
            check(f.size() == length + kContainerHeader && std::memcmp(f.data() + 20, plain.data() + 20, 4) == 0);
            check(std::memcmp(f.data() + 24, plain.data() + at, 2) == 0 &&
                  std::memcmp(f.data() + 27, plain.data() + at + 3, length - 3) == 0);
        }
    }
    check(next == fingers.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    templates(data, size);
    field(data, size);
    containers(data, size);
    return 0;
}
