// Fuzz target: whatever a terminal sends down a TCP link, read message by
// message. The input's first byte picks the reader's buffer size (and a
// pre-read first); the rest is the byte stream, after which the terminal
// closes its side. No read may write past the buffer or return more than it
// holds, and the stream is read to its end in a bounded number of reads.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "FuzzSockets.h"
#include "common/Embudp.h"

using namespace velora::transport::fuzz;

namespace {

struct Listener {
    int fd = -1;
    uint16_t port = 0;
    Listener() {
        fd = boundSocket(SOCK_STREAM, port);
        if (::listen(fd, 64) != 0)
            std::abort();
    }
};

// Connections the link's reconnects left waiting are closed unread.
void dropWaiting(int listener) {
    while (readable(listener, 0)) {
        const int c = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (c < 0)
            break;
        ::close(c);
    }
}

bool writeAll(int fd, const uint8_t* p, std::size_t n) {
    while (n) {
        const ssize_t w = ::send(fd, p, n, MSG_NOSIGNAL);
        if (w <= 0)
            return false;
        p += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

constexpr int kSizes[] = {1, 8, 64, 4096, 66552, 70000};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static Listener listener;
    if (size == 0)
        return 0;
    const int bufferSize = kSizes[(data[0] & 0x7F) % (sizeof kSizes / sizeof *kSizes)];
    const bool preread = data[0] & 0x80;
    void* link = EMBUDP_INITEX("127.0.0.1", listener.port, 0, nullptr);
    if (!link)
        return 0;
    readable(listener.fd, 1000);
    const int terminal = ::accept4(listener.fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (terminal >= 0) {
        writeAll(terminal, data + 1, size - 1);
        ::shutdown(terminal, SHUT_WR);
        const bool replaced = preread && EMBUDP_PREREAD(link) == -309;
        std::vector<uint8_t> buffer(static_cast<std::size_t>(bufferSize));
        // Each read takes a message, eight bytes of a bad header, or ends on
        // the closed stream (-309, or 0 once no reconnect is possible). All
        // bytes are there before the first read, so no read has to wait.
        const std::size_t most = replaced ? 0 : size / 8 + 4;
        for (std::size_t i = 0; i < most; ++i) {
            const int r = EMBUDP_READ(link, buffer.data(), bufferSize, 1);
            if (r > bufferSize)
                std::abort();
            if (r == -309 || (r < 0 && r != -10040))
                break;
        }
        ::close(terminal);
    }
    EMBUDP_CLOSE(link);
    dropWaiting(listener.fd);
    return 0;
}
