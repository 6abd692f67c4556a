// Fuzz target: terminal reply texts and Base64 fields. The input's first
// byte is the separator, its second the length of the field name; the rest
// is the reply text.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "ReplyText.h"

using namespace tarkoem;

// Cuts the input into separator, field name and reply. The name length is clamped to what follows
// the two leading bytes: with 10 bytes of input and a second byte of 200, the name takes 8 and the
// reply is empty.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < 2)
        return 0;
    const char separator = static_cast<char>(data[0]);
    const std::size_t nameLength = std::min<std::size_t>(data[1], size - 2);
    const std::string name(reinterpret_cast<const char*>(data + 2), nameLength);
    const std::string reply(reinterpret_cast<const char*>(data + 2 + nameLength), size - 2 - nameLength);

    std::string_view value;
    // A found value has to be a view into the reply itself, so both of its ends are held against
    // the reply's own storage.
    if (FindReplyValue(reply.c_str(), name.c_str(), separator, value) &&
        (value.data() < reply.c_str() || value.data() + value.size() > reply.c_str() + reply.size()))
        std::abort();
    // Capacity 1 is the tightest case, with room for the terminator alone.
    for (std::size_t capacity : {std::size_t{1}, std::size_t{8}, std::size_t{64}}) {
        std::vector<char> out(capacity);
        const int n = FindReplyField(reply.c_str(), name.c_str(), separator, out.data(), capacity);
        if (n >= 0 && std::strlen(out.data()) >= capacity)
            std::abort();
    }
    FindReplyNumber(reply.c_str(), name.c_str(), separator, -1);

    std::vector<uint8_t> decoded(reply.size());
    const int n = Base64Decode(reply.c_str(), decoded.data(), decoded.size());
    if (n > static_cast<int>(decoded.size()))
        std::abort();
    // The round trip compares bytes, not texts: what decoded once must survive encoding and a
    // second decoding into a buffer of exactly n bytes.
    if (n > 0) {
        std::vector<char> encoded(Base64EncodedSize(static_cast<std::size_t>(n)));
        Base64Encode(decoded.data(), static_cast<std::size_t>(n), encoded.data());
        std::vector<uint8_t> again(static_cast<std::size_t>(n));
        if (Base64Decode(encoded.data(), again.data(), again.size()) != n || again != std::vector<uint8_t>(decoded.begin(), decoded.begin() + n))
            std::abort();
    }
    return 0;
}
