/*
 * Converts containers between plain and scrambled form in place, and joins or splits them by
 * copying whole blocks behind fresh headers. Merging and splitting unscramble the caller's own
 * buffers, work on the plain bytes, and from then on scramble them again on success and failure
 * alike, so those buffers must be writable and unused by other threads meanwhile. Outputs are
 * written only after the checks have passed. No state is kept between calls.
 */
#include "TemplateContainer.h"

#include <cstring>

namespace tarkoem {

namespace {

// The key is the plain header's own bytes 8-17, length and block count among them, so a header
// must be complete before it is scrambled.
constexpr std::size_t kKeyAt = 8, kKeySize = 10;
constexpr std::size_t kMinBlock = 5;
constexpr int kMaxBlocks = 255;
constexpr uint8_t kMagic[] = {'I', 'C', 'R', 'S', '2', '1'};

// The size test comes first because the length field itself sits at bytes 8-9.
bool lengthAccepted(const uint8_t* c, std::size_t size) {
    if (size < kContainerHeader)
        return false;
    const std::size_t length = ContainerLength(c);
    return length >= kContainerHeader && length <= kContainerLimit && length <= size;
}

// Mask for key byte i, made from the plain key byte before it. With previous 200 and i 3, t is
// 203, 203 % 13 is 8 and the mask is 211; a t of 255 gives 263, which wraps to 7. It need not be
// reversible, since both directions XOR with the same mask.
uint8_t keyMix(uint8_t previous, int i) {
    const int t = previous ^ i;
    return static_cast<uint8_t>((t + t % kScrambleModulus) % 256);
}

void xorBody(uint8_t* c, std::size_t length, const uint8_t* key) {
    for (std::size_t i = 0; i < length; ++i)
        c[i] ^= key[i % kKeySize];
}

// The high four bits of byte 3 are masked off: 0x12 and 0x34 give 0x234, or 564. No block can
// exceed 4095 bytes.
std::size_t blockLength(const uint8_t* block) { return std::size_t{block[3] & 0x0Fu} << 8 | block[4]; }

// Whether `blocks` blocks from the header on lie within the container's
// length, each at least 5 bytes; `end` gets where the last one ends.
bool blocksWithin(const uint8_t* c, std::size_t length, int blocks, std::size_t& end) {
    std::size_t at = kContainerHeader;
    for (int i = 0; i < blocks; ++i) {
        // The unsigned subtraction cannot wrap: callers have had length accepted as at least the
        // header, and at never passes it.
        if (length - at < kMinBlock)
            return false;
        const std::size_t n = blockLength(c + at);
        if (n < kMinBlock || n > length - at)
            return false;
        at += n;
    }
    end = at;
    return true;
}

// The parameters must lie outside c, because the header is cleared before they are copied.
void writeHeader(uint8_t* c, std::size_t length, int blocks, const uint8_t* parameters) {
    std::memset(c, 0, kContainerHeader);
    std::memcpy(c, kMagic, sizeof kMagic);
    c[8] = static_cast<uint8_t>(length >> 8);
    c[9] = static_cast<uint8_t>(length);
    c[10] = static_cast<uint8_t>(blocks);
    c[16] = c[18] = 0xC5;
    std::memcpy(c + 20, parameters, 4);
}

void traceLine(std::FILE* trace, const char* format, auto... values) {
    if (trace)
        std::fprintf(trace, format, values...);
}

} // namespace

// Scrambling XORs the first two bytes with the length bytes, which are never both zero in an
// accepted length, so a scrambled container does not pass as plain.
bool IsPlainContainer(const uint8_t* c, std::size_t size) { return size >= 4 && std::memcmp(c, kMagic, 4) == 0; }

int ScrambleTemplate(uint8_t* c, std::size_t size) {
    if (!c || !lengthAccepted(c, size))
        return 0;
    uint8_t key[kKeySize];
    std::memcpy(key, c + kKeyAt, kKeySize);
    xorBody(c, ContainerLength(c), key);
    uint8_t* stored = c + kKeyAt;
    // The length bytes stay clear because unscrambling needs them before anything else; the other
    // eight are masked.
    stored[0] = key[0];
    stored[1] = key[1];
    for (int i = 2; i < static_cast<int>(kKeySize); ++i)
        stored[i] = key[i] ^ keyMix(key[i - 1], i);
    return 1;
}

int UnscrambleTemplate(uint8_t* c, std::size_t size) {
    if (!c)
        return 0;
    if (IsPlainContainer(c, size))
        return 1;
    if (!lengthAccepted(c, size))
        return 0;
    uint8_t key[kKeySize];
    std::memcpy(key, c + kKeyAt, kKeySize);
    // Must run upwards: each mask needs key[i - 1] already restored.
    for (int i = 2; i < static_cast<int>(kKeySize); ++i)
        key[i] ^= keyMix(key[i - 1], i);
    xorBody(c, ContainerLength(c), key);
    std::memcpy(c + kKeyAt, key, kKeySize);
    return 1;
}

int MergeTemplates(uint8_t* const* inputs, const std::size_t* sizes, int count, uint8_t* out,
                   std::size_t outSize, const char* name, std::FILE* trace) {
    if (!inputs || !out || count <= 0)
        return 0;
    const auto sizeOf = [sizes](int i) { return sizes ? sizes[i] : kContainerLimit; };
    for (int i = 0; i < count; ++i)
        if (!inputs[i])
            return 0;
    traceLine(trace, "%s\n", name);
    for (int i = 0; i < count; ++i)
        UnscrambleTemplate(inputs[i], sizeOf(i));
    // Every input goes back to the form it came in; one given twice is
    // scrambled once.
    const auto rescramble = [&] {
        // A second scramble would draw its key from scrambled bytes, and one unscramble would no
        // longer undo it.
        for (int i = 0; i < count; ++i) {
            bool seen = false;
            for (int j = 0; j < i && !seen; ++j)
                seen = inputs[j] == inputs[i];
            if (!seen)
                ScrambleTemplate(inputs[i], sizeOf(i));
        }
    };
    const auto fail = [&] {
        rescramble();
        return 0;
    };

    const uint8_t* first = inputs[0];
    if (!IsPlainContainer(first, sizeOf(0)) || !lengthAccepted(first, sizeOf(0)))
        return fail();
    if (count == 1) {
        const std::size_t length = ContainerLength(first);
        if (length > outSize)
            return fail();
        // Scrambling before the copy puts the output in stored form too; the blocks are not walked
        // here.
        rescramble();
        std::memcpy(out, first, length);
        return static_cast<int>(length);
    }

    // Blocks collect here behind room for the header, which needs the final length and count.
    // Blocks of 100 and 200 bytes move end from 24 to 124 to 324.
    uint8_t work[kContainerLimit];
    std::size_t end = kContainerHeader;
    int blocks = 0;
    for (int i = 0; i < count; ++i) {
        const uint8_t* t = inputs[i];
        std::size_t last = 0;
        if (!lengthAccepted(t, sizeOf(i)) || std::memcmp(t + 20, first + 20, 4) != 0 ||
            !blocksWithin(t, ContainerLength(t), t[10], last))
            return fail();
        for (std::size_t at = kContainerHeader; at < last;) {
            const std::size_t n = blockLength(t + at);
            // The header holds the block count in one byte, hence the stop at 255.
            if (n > kContainerLimit - end || blocks == kMaxBlocks)
                return fail();
            std::memcpy(work + end, t + at, n);
            work[end + 2] = static_cast<uint8_t>(blocks++);
            end += n;
            at += n;
            traceLine(trace, "processPos=%d\n", static_cast<int>(end));
        }
    }
    if (end > outSize)
        return fail();
    writeHeader(work, end, blocks, first + 20);
    std::memcpy(out, work, end);
    ScrambleTemplate(out, end);
    rescramble();
    return static_cast<int>(end);
}

int SplitTemplate(uint8_t* container, std::size_t size, uint8_t* const* outs, int* count, int* sizes,
                  const char* name, std::FILE* trace) {
    traceLine(trace, "%s\n", name);
    if (!container || !outs)
        return 0;
    UnscrambleTemplate(container, size);
    if (!IsPlainContainer(container, size) || !lengthAccepted(container, size)) {
        // Puts back bytes that did not decode to the magic; with a refused length neither call
        // changes anything.
        ScrambleTemplate(container, size);
        return 0;
    }
    const auto fail = [&] {
        ScrambleTemplate(container, size);
        return 0;
    };
    for (std::size_t i = 0; i < kContainerHeader; ++i)
        traceLine(trace, "[%x]", container[i]);
    if (trace)
        std::fputc('\n', trace);

    const std::size_t length = ContainerLength(container);
    const int fingers = container[10];
    std::size_t last = 0;
    if (fingers == 0)
        return fail();
    if (fingers == 1) {
        if (!outs[0])
            return fail();
        ScrambleTemplate(container, size);
        std::memcpy(outs[0], container, length);
        if (sizes)
            sizes[0] = static_cast<int>(length);
        if (count)
            *count = 1;
        return 1;
    }
    // Blocks and output pointers are all checked before the first write, so a refusal leaves no
    // output partly filled.
    if (!blocksWithin(container, length, fingers, last))
        return fail();
    for (int i = 0; i < fingers; ++i)
        if (!outs[i])
            return fail();

    std::size_t at = kContainerHeader;
    for (int i = 0; i < fingers; ++i) {
        const std::size_t n = blockLength(container + at);
        uint8_t* out = outs[i];
        writeHeader(out, n + kContainerHeader, 1, container + 20);
        std::memcpy(out + kContainerHeader, container + at, n);
        out[kContainerHeader + 2] = 0;
        // At most 4095 + 24 bytes, so this length is never refused.
        ScrambleTemplate(out, n + kContainerHeader);
        if (sizes)
            sizes[i] = static_cast<int>(n + kContainerHeader);
        at += n;
        traceLine(trace, "processPos:%d,FingerSizes[%d]:%d\n", static_cast<int>(at), i,
                  static_cast<int>(n + kContainerHeader));
    }
    ScrambleTemplate(container, size);
    if (count)
        *count = fingers;
    return fingers;
}

} // namespace tarkoem
