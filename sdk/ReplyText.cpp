/*
 * Reads name=value fields out of terminal reply texts and converts Base64 in both directions.
 * FindReplyValue does the search and returns a view into the reply, which therefore has to outlive
 * the view; FindReplyField and FindReplyNumber build on it and add the copying and the number
 * conversion. The Base64 pair is independent of the search and works on caller buffers.
 */
#include "ReplyText.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

namespace tarkoem {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The 6-bit value of a Base64 character; -1 outside the alphabet.
int sextet(char c) {
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

} // namespace

bool FindReplyValue(const char* reply, const char* name, char separator, std::string_view& value) {
    if (!reply || !name)
        return false;
    const std::string field = std::string(name) + "=";
    const char* at = nullptr;
    if (std::strncmp(reply, field.c_str(), field.size()) == 0) {
        at = reply + field.size();
    } else {
        if (separator == '\0') // a text ends at its first zero: no field follows it
            return false;
        // The separator in front keeps a name from matching the tail of a longer one: searching ID
        // with a comma skips UserID=5.
        const std::string inner = separator + field;
        const char* found = std::strstr(reply, inner.c_str());
        if (!found)
            return false;
        at = found + inner.size();
    }
    // For a '\0' separator strchr finds the text's own end, so the value runs to the end of the
    // reply.
    const char* end = std::strchr(at, separator);
    value = std::string_view(at, end ? static_cast<std::size_t>(end - at) : std::strlen(at));
    return true;
}

int FindReplyField(const char* reply, const char* name, char separator, char* out, std::size_t capacity) {
    std::string_view value;
    const bool found = FindReplyValue(reply, name, separator, value);
    // The search has already run, but an output without room returns -1 whatever it found.
    if (!out || capacity == 0)
        return -1;
    if (!found) {
        out[0] = '\0';
        return -1;
    }
    const std::size_t n = std::min(value.size(), capacity - 1);
    std::memcpy(out, value.data(), n);
    out[n] = '\0';
    return static_cast<int>(n);
}

int FindReplyNumber(const char* reply, const char* name, char separator, int fallback) {
    std::string_view value;
    if (!FindReplyValue(reply, name, separator, value) || value.empty())
        return fallback;
    // As a C string conversion would: leading blanks and sign, then digits.
    const std::string text(value);
    return static_cast<int>(std::strtol(text.c_str(), nullptr, 10));
}

int Base64Encode(const void* data, std::size_t length, char* out) {
    if (!out)
        return -1;
    const auto* in = static_cast<const uint8_t*>(data);
    std::size_t o = 0;
    for (std::size_t i = 0; i < length; i += 3) {
        // The last group may hold one or two bytes, and "=" fills the missing characters: the
        // bytes 4D 61 become "TWE=".
        const std::size_t n = std::min<std::size_t>(3, length - i);
        const uint32_t group = (uint32_t{in[i]} << 16) | (n > 1 ? uint32_t{in[i + 1]} << 8 : 0) |
                               (n > 2 ? uint32_t{in[i + 2]} : 0);
        out[o++] = kAlphabet[(group >> 18) & 63];
        out[o++] = kAlphabet[(group >> 12) & 63];
        out[o++] = n > 1 ? kAlphabet[(group >> 6) & 63] : '=';
        out[o++] = n > 2 ? kAlphabet[group & 63] : '=';
    }
    out[o] = '\0';
    return static_cast<int>(o);
}

int Base64Decode(const char* text, uint8_t* out, std::size_t capacity) {
    if (!text)
        return -1;
    std::size_t written = 0;
    uint32_t group = 0;
    int count = 0, padding = 0;
    for (const char* p = text; *p; ++p) {
        const char c = *p;
        if (c == '\r' || c == '\n' || c == ' ')
            continue;
        int v = 0;
        if (c == '=') {
            ++padding;
        } else if ((v = sextet(c)) < 0) {
            return -1;
        }
        // A "=" adds six zero bits, so a padded group still lines up at 24 bits: "TWE=" has one
        // padding and yields the top two bytes, 4D 61.
        group = (group << 6) | static_cast<uint32_t>(v);
        if (++count < 4)
            continue;
        const std::size_t n = padding >= 3 ? 0 : static_cast<std::size_t>(3 - padding);
        // The group is checked whole before a byte of it is written. written never exceeds
        // capacity, so the subtraction cannot wrap.
        if (n > capacity - written || (n && !out))
            return -1;
        for (std::size_t k = 0; k < n; ++k)
            out[written++] = static_cast<uint8_t>(group >> (16 - 8 * k));
        group = 0;
        count = padding = 0;
    }
    return static_cast<int>(written);
}

} // namespace tarkoem
