// Fuzz target: whatever reaches the serial agent's queue, and the adapter
// id it reads from its settings and sysfs. The input is cut into 12-byte
// datagrams (a last shorter piece is a stray one, dropped) that register,
// unregister, look up and send as the agent does with its client table;
// odd threads count as ended. The table never holds more than 255 clients,
// and a look-up never gives an ended client.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "serial/AgentIpc.h"
#include "serwarden/ClientTable.h"
#include "serwarden/DeviceReset.h"

using namespace velora::transport::serial;
using velora::transport::serwarden::ClientTable;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    auto alive = [](uint32_t thread) { return (thread & 1) == 0; };
    ClientTable table(alive);
    for (std::size_t at = 0; at < size; at += kDatagramSize) {
        const std::size_t n = std::min(kDatagramSize, size - at);
        const auto d = decodeDatagram(data + at, n);
        if (!d) {
            if (n == kDatagramSize)
                std::abort();
            continue;
        }
        const auto address = static_cast<uint8_t>(d->lParam & 0xFF);
        switch (d->message % 4) {
        case 0:
            table.add(d->wParam, address);
            break;
        case 1:
            table.remove(d->wParam);
            break;
        case 2:
            if (const auto c = table.findLiveByAddress(address); c && (!alive(c->thread) || c->address != address))
                std::abort();
            break;
        default:
            table.hasThread(d->wParam);
            break;
        }
        if (table.entries().size() > ClientTable::kCapacity)
            std::abort();
    }
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (const auto id = velora::transport::serwarden::parseHardwareId(text); id && text.size() != 17)
        std::abort();
    return 0;
}
