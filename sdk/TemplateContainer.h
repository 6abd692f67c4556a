#pragma once
// The multi-finger template container ("ICRS21"), as it is kept and
// exchanged scrambled. A 24-byte header (magic, total length big-endian at
// 8-9, block count at 10, 0xC5 at 16 and 18, parameters A and B at 20-23),
// then the finger blocks: byte 2 a block's ordinal, the low 12 bits of
// bytes 3-4 (big-endian) its length. A single finger's template is a
// container of one block.
//
// Every routine takes the bytes it may touch (`size`); a container whose
// length field is below the header or above 16384 or `size` is refused
// untouched. Trace lines go to `trace` (null: none); they name the call and
// positions and show the 24 header bytes, never finger data.

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace tarkoem {

inline constexpr std::size_t kContainerHeader = 24;
inline constexpr std::size_t kContainerLimit = 16384;
// The scramble's fixed modulus; containers already stored depend on it.
inline constexpr int kScrambleModulus = 13;

// The container's length field (bytes 8-9, the same in both forms).
inline std::size_t ContainerLength(const uint8_t* c) { return std::size_t{c[8]} << 8 | c[9]; }
bool IsPlainContainer(const uint8_t* c, std::size_t size);

// In place; 1, or 0 (nothing changed) for a refused length. Unscramble gives
// 1 at once for a container already plain.
int ScrambleTemplate(uint8_t* c, std::size_t size);
int UnscrambleTemplate(uint8_t* c, std::size_t size);

// Joins the blocks of `count` scrambled containers (each of `sizes[i]`
// bytes; null sizes: 16384 each) into one scrambled container in `out` (`outSize` bytes), numbering
// the blocks from 0. Every input ends scrambled as it came. The container's
// length; for one input a copy of it; 0 when an input is refused, the first
// is no container, the parameters differ, a block's length is below 5 or
// runs past its container, or the result exceeds 16384 bytes or 255 blocks.
int MergeTemplates(uint8_t* const* inputs, const std::size_t* sizes, int count, uint8_t* out,
                   std::size_t outSize, const char* name, std::FILE* trace);

// Takes a scrambled container apart: outs[i] receives finger i as a
// container of one block (ordinal 0), scrambled, sizes[i] its length; each
// out must hold its block plus 24 bytes (the whole container when it has
// one block). The number of fingers (also in `count`); 0 when the container
// is refused, holds no block, or its blocks are short, run past it or are
// fewer than it says; the container ends scrambled.
int SplitTemplate(uint8_t* container, std::size_t size, uint8_t* const* outs, int* count, int* sizes,
                  const char* name, std::FILE* trace);

} // namespace tarkoem
