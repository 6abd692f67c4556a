#pragma once
// Fingerprint minutiae templates as bytes: the three stored layouts (legacy,
// row, compact) read into one decoded form and written out again in the row
// or the compact layout, optionally shrunk to a length by dropping the
// direction field and then minutiae. Pure functions over caller buffers: no
// state, no locks, no terminal.
//
// Every reader takes the bytes it may read; none reads past them, whatever
// the template claims. Every writer takes the room it may fill and writes
// nothing past it (0 when the result would not fit).
//
// Layouts (multi-byte fields little-endian):
//  - legacy, magic 0x432A: written by older terminals, read only;
//  - row, magic 0xCA00-0xCAFF with low seven bits at most 0x20 (written
//    0xCAA0): at most 63 minutiae, 3 singular points and the direction field
//    as stored rows, never longer than 1024 bytes;
//  - compact, magic 0xCAA1-0xCABF (written 0xCAA1): up to 250 minutiae read,
//    7 singular points, the direction field run-length coded.

#include <cstddef>
#include <cstdint>

namespace tarkoem {

inline constexpr int kMaxMinutiae = 512;
inline constexpr int kMaxSingularPoints = 64;
inline constexpr int kGridCells = 128;   // rows and columns of the decoded field
inline constexpr int kFieldMaxSide = 32; // compact direction fields: 1-32 a side
inline constexpr uint8_t kNoDirection = 0xFF;

inline constexpr std::size_t kRowLayoutMax = 1024;
inline constexpr int kCompactMinutiaeLimit = 250; // more is refused on reading
// The longest compact template a reader's result can write back: 250
// minutiae, 7 singular points, a 32 x 32 field coded a byte a cell.
inline constexpr std::size_t kCompactLayoutMax = 5 + 250 * 5 + 7 * 4 + 2 + 32 * 32;

// A decoded template. Clear() before each read: zeros, every cell 0xFF.
struct MinutiaTemplate {
    int quality;
    int count; // minutiae
    int x[kMaxMinutiae], y[kMaxMinutiae];
    int angle[kMaxMinutiae]; // steps of 1.5 degrees
    int attribute6[kMaxMinutiae]; // stored minus one
    int attribute8[kMaxMinutiae];
    int singularCount;
    int singularX[kMaxSingularPoints], singularY[kMaxSingularPoints];
    int singularAngle[kMaxSingularPoints];
    int singularType[kMaxSingularPoints]; // stored minus one
    int gridWidth, gridHeight; // 0: no direction field
    uint8_t grid[kGridCells][kGridCells]; // 0-119 a direction, 0xFF none

    void clear();
};

// Reads a template of any known layout from `length` bytes. The bytes it
// occupies (the legacy reader gives 1), or 0 for an unknown layout, more
// than 250 compact minutiae, or minutiae and singular points that do not fit
// in `length`. Stored rows that do not fit, or name cells outside the grid,
// end the rows there; a malformed compact direction field ends the template
// at the field's start, and the template has no field.
std::size_t ParseTemplate(const uint8_t* t, std::size_t length, MinutiaTemplate& out);
std::size_t ReadLegacyLayout(const uint8_t* t, std::size_t length, MinutiaTemplate& out);
std::size_t ReadRowLayout(const uint8_t* t, std::size_t length, MinutiaTemplate& out);
std::size_t ReadCompactLayout(const uint8_t* t, std::size_t length, MinutiaTemplate& out);

// Whether the first two bytes are the magic of one of the layouts.
bool KnownLayout(const uint8_t* t);

// For templates given by a pointer alone: the most bytes a template of the
// layout its magic names can occupy, from the counts in its own header (the
// caller's buffer must hold them). 2 for an unknown magic.
std::size_t TemplateExtent(const uint8_t* t);

// ParseTemplate into a scratch: the bytes the template occupies, 0 unreadable.
std::size_t TemplateLength(const uint8_t* t, std::size_t length);

// The compact direction field: width - 1, height - 1, then codes row by
// row. Decoding sets the field of `out` and gives the bytes the field takes;
// 0 when it is malformed (a side above 32, a run longer than the width,
// rows past the height, more code bytes than cells, or the bytes end
// first), `out` then without field. Encoding needs sides of 1-32; it gives
// the bytes written, 0 without room.
std::size_t DecodeDirectionField(const uint8_t* in, std::size_t length, MinutiaTemplate& out);
std::size_t EncodeDirectionField(const MinutiaTemplate& t, uint8_t* out, std::size_t room);

// The shortest codes for `n` directions (each 0-119) that follow the value
// `previous`; among codings of equal length the one found first in the
// order: runs of the previous value, pairs of small steps, a literal. The
// bytes written, 0 without room.
std::size_t EncodeRun(int previous, const uint8_t* values, std::size_t n, uint8_t* out, std::size_t room);

// Writers: the bytes written, 0 without room.
std::size_t WriteCompactLayout(bool withField, const MinutiaTemplate& t, uint8_t* out, std::size_t room);
std::size_t WriteRowLayout(int kind, bool withRows, const MinutiaTemplate& t, uint8_t* out, std::size_t room);

// Read, then write compact with the direction field / row layout with rows
// (kind 1). The length written, 0 when the source is unreadable or the
// result does not fit.
std::size_t ConvertTemplate(const uint8_t* src, std::size_t srcLength, uint8_t* dst, std::size_t room);
std::size_t ConvertToRowLayout(const uint8_t* src, std::size_t srcLength, uint8_t* dst, std::size_t room);

// Rewrites the template of `length` bytes in `t` (which holds `room` bytes)
// in the compact layout, at most `target` bytes: with its direction field
// when that fits, else without it, else with the minutiae farthest from the
// centre dropped. The new length, or 0 (nothing written) when the template
// is unreadable or cannot be brought within the target and the room.
std::size_t FitTemplateLength(uint8_t* t, std::size_t length, std::size_t room, std::size_t target);

// Drops the k minutiae farthest from the template's centre by k passes of
// adjacent exchanges; the others keep their order. The new count; the
// count unchanged for k of 0 or less; 0 (nothing changed) when k reaches it.
int TrimMinutiae(MinutiaTemplate& t, int k);

} // namespace tarkoem
