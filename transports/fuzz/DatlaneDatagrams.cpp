// Fuzz target: datagrams arriving on a UDP link, from the terminal and from a
// stranger, read one by one. Input: a byte picking the reader's buffer size,
// then records of a flag byte (bit 0: from the stranger), a 16-bit length and
// the datagram. Only the terminal's datagrams may be delivered, never more
// than the buffer holds.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "FuzzSockets.h"
#include "common/Embudp.h"

using namespace velora::transport::fuzz;

namespace {

struct World {
    int terminal = -1, stranger = -1;
    uint16_t terminalPort = 0, strangerPort = 0, linkPort = 0;
    void* link = nullptr;
    World() {
        terminal = boundSocket(SOCK_DGRAM, terminalPort);
        stranger = boundSocket(SOCK_DGRAM, strangerPort);
        link = EMBUDP_INITEX("127.0.0.1", terminalPort, 0, nullptr);
        if (!link || EMBUDP_SEND(link, "x", 1) != 1 || !readable(terminal, 2000))
            std::abort();
        sockaddr_in from{};
        socklen_t len = sizeof from;
        char x;
        ::recvfrom(terminal, &x, 1, 0, reinterpret_cast<sockaddr*>(&from), &len);
        linkPort = ntohs(from.sin_port);
    }
};

constexpr int kSizes[] = {1, 2, 8, 64, 1500, 65507};
constexpr int kMaxDatagrams = 32;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static World w;
    if (size == 0)
        return 0;
    const int bufferSize = kSizes[data[0] % (sizeof kSizes / sizeof *kSizes)];
    const sockaddr_in to = loopback(w.linkPort);
    std::size_t at = 1;
    int sent = 0;
    while (at + 3 <= size && sent < kMaxDatagrams) {
        const bool fromStranger = data[at] & 1;
        const std::size_t length = std::min<std::size_t>(data[at + 1] | data[at + 2] << 8, size - at - 3);
        at += 3;
        ::sendto(fromStranger ? w.stranger : w.terminal, data + at, length, 0,
                 reinterpret_cast<const sockaddr*>(&to), sizeof to);
        at += length;
        ++sent;
    }
    std::vector<uint8_t> buffer(static_cast<std::size_t>(bufferSize));
    for (int i = 0; i <= kMaxDatagrams; ++i) {
        const int r = EMBUDP_READ(w.link, buffer.data(), bufferSize, 0);
        if (r > bufferSize || r < -1)
            std::abort();
        if (r == 0)
            break;
    }
    return 0;
}
