#pragma once
// Reading terminal reply texts: one "name=value" field of a reply whose
// fields are separated by one character, and Base64 (RFC 4648, standard
// alphabet, "=" padding). Every output is bounded by the capacity given.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tarkoem {

// The value of field `name` ("name=" at the reply's start or right after
// `separator`), up to the next `separator` or the end. False when the reply
// is null or the field absent.
bool FindReplyValue(const char* reply, const char* name, char separator, std::string_view& value);
// Copies that value into `out` (at most `capacity` - 1 characters, always
// ended) and returns its length; -1 with `out` empty when the reply is null
// or the field absent.
int FindReplyField(const char* reply, const char* name, char separator, char* out, std::size_t capacity);
// The field's value as a decimal integer when present and not empty, else
// `fallback`.
int FindReplyNumber(const char* reply, const char* name, char separator, int fallback);

// Characters Base64Encode writes for `length` bytes, its ending zero included.
inline constexpr std::size_t Base64EncodedSize(std::size_t length) { return (length + 2) / 3 * 4 + 1; }
// Writes the encoding without line breaks and an ending zero into `out`
// (Base64EncodedSize(length) bytes); the characters written, the zero
// excluded.
int Base64Encode(const void* data, std::size_t length, char* out);
// Decodes `text`, skipping CR, LF and space. Every fourth significant
// character (padding included) completes a group: three bytes, two when the
// group holds one "=", one when it holds two; a trailing incomplete group
// gives nothing. The bytes written, or -1 at the first character outside the
// alphabet or when the bytes would not fit `capacity` (nothing is written
// past it).
int Base64Decode(const char* text, uint8_t* out, std::size_t capacity);

} // namespace tarkoem
