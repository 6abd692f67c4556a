#pragma once
// Little-endian fields and fixed-width texts inside terminal records. Every
// record codec of the library is built from these, over a pointer whose
// length the caller has already checked.

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace tarkoem {

inline uint16_t GetLe16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline uint32_t GetLe32(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
inline void PutLe16(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline void PutLe32(uint8_t* p, uint32_t v) {
    PutLe16(p, v);
    PutLe16(p + 2, v >> 16);
}

// A text into a field of `width` bytes: cut to the field, the rest zeros (a
// text that fills the field has no end byte). Null writes zeros.
inline void PutFieldText(uint8_t* field, std::size_t width, const char* text) {
    const std::size_t n = text ? strnlen(text, width) : 0;
    if (n)
        std::memcpy(field, text, n);
    std::memset(field + n, 0, width - n);
}

// A field's text up to its end byte or the field's end, at most `room` - 1
// characters, always ended. Nothing for a null out or no room.
inline void GetFieldText(const uint8_t* field, std::size_t width, char* out, std::size_t room) {
    if (!out || room == 0)
        return;
    std::size_t n = strnlen(reinterpret_cast<const char*>(field), width);
    if (n > room - 1)
        n = room - 1;
    std::memcpy(out, field, n);
    out[n] = '\0';
}

} // namespace tarkoem
