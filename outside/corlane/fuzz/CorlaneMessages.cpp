// Fuzz target: the replies a terminal sends while the protocol layer opens a
// session and runs calls on it (inline replies, announced data pulled piece
// by piece, uploads, in-progress, bad session, bad checksum, echoes, pushes).
// A scripted transport serves the input as replies: records of a mode byte,
// a 16-bit length and that many bytes. Mode 0: a reply to the request just
// sent, its first two bytes the code and the rest its data (bit 2: with a
// stale sequence); 1: the bytes as they are; 2: silence; 3: the connection
// was re-established. Once the script is spent, every request gets 2001, so
// every call ends. The rest of the input after the open picks the calls.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Link.h"
#include "Message.h"
#include "Transport.h"

using namespace velora::corlane;

namespace {

struct Script {
    const uint8_t* p = nullptr;
    std::size_t left = 0;
    std::vector<uint8_t> lastSent;

    uint8_t byte() {
        if (!left)
            return 0;
        --left;
        return *p++;
    }
    std::size_t take(std::size_t n, const uint8_t*& out) {
        n = std::min(n, left);
        out = p;
        p += n;
        left -= n;
        return n;
    }
};
Script g;

// A message answering the last one sent, with the given code and data.
int answer(uint16_t code, const uint8_t* data, std::size_t length, bool stale, uint8_t* buffer, int size) {
    if (g.lastSent.size() < kHeaderSize)
        return 0;
    const Header sent = readHeader(g.lastSent.data());
    const uint16_t session = sent.code == kConnect ? 0x2A2A : sent.session;
    std::vector<uint8_t> m;
    buildMessage(m, code, session, static_cast<uint16_t>(sent.sequence - (stale ? 1 : 0)), data, length);
    if (m.size() > static_cast<std::size_t>(size))
        return -1; // as a datagram longer than the buffer
    std::memcpy(buffer, m.data(), m.size());
    return static_cast<int>(m.size());
}

void* scriptOpen(const char*, int, int, int*) { return &g; }
int scriptClose(void*) { return 1; }
int scriptSend(void*, const void* data, int length) {
    const auto* d = static_cast<const uint8_t*>(data);
    g.lastSent.assign(d, d + length);
    return length;
}
int scriptRead(void*, void* buffer, int size, int) {
    auto* out = static_cast<uint8_t*>(buffer);
    if (g.left < 3)
        return answer(kReplyFailed, nullptr, 0, false, out, size);
    const uint8_t mode = g.byte();
    std::size_t length = g.byte();
    length |= std::size_t{g.byte()} << 8;
    const uint8_t* bytes = nullptr;
    length = g.take(length, bytes);
    switch (mode & 3) {
    case 0: {
        const uint16_t code = length >= 2 ? getLe16(bytes) : kReplyOk;
        const std::size_t skip = std::min<std::size_t>(length, 2);
        return answer(code, bytes + skip, length - skip, mode & 4, out, size);
    }
    case 1: {
        const std::size_t n = std::min<std::size_t>(length, static_cast<std::size_t>(size));
        std::memcpy(out, bytes, n);
        return static_cast<int>(n);
    }
    case 2:
        return 0;
    default:
        return -309;
    }
}
int scriptTerminalRead(void*) { return 1; }
const char* scriptName() { return "fuzz"; }

const TransportApi kScripted{scriptOpen, scriptClose, scriptSend, scriptRead, scriptTerminalRead, scriptName,
                             nullptr, nullptr};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < 2)
        return 0;
    const LinkKind* kind = linkKindNamed(data[0] & 1 ? "TCP" : "UDP");
    // The calls: how many, then per call its kind and sizes.
    const uint8_t calls = data[1];
    g = Script{data + 2, size - 2, {}};
    OpenParameters p;
    p.target = "fuzz";
    int error = 0;
    std::shared_ptr<Link> link = Link::open(Transport::adopt(kScripted, *kind), p, error);
    if (!link)
        return 0;
    for (int i = 0; i < (calls & 7); ++i) {
        const uint8_t what = g.byte();
        const std::size_t room = std::size_t{g.byte()} << (what >> 5);
        std::vector<uint8_t> out(room);
        std::size_t placed = 0;
        if ((what & 3) == 3) {
            std::vector<uint8_t> block(std::size_t{g.byte()} * 37);
            link->upload(block.data(), block.size(), 200);
            continue;
        }
        const uint8_t request[4] = {1, 2, 3, 4};
        const bool cut = what & 4;
        const std::size_t piece = std::size_t{g.byte()} << 4;
        link->call(static_cast<uint16_t>(1100 + (what & 3)), request, sizeof request, out.data(), room, cut, 200,
                   placed, piece);
        if (placed > room)
            std::abort();
    }
    link->disconnect();
    return 0;
}
