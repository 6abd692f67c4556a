#pragma once
// Shared pieces of the protocol library's tests: a simulated terminal with a
// link open to it, test data, and small helpers.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "Corlane.h"
#include "SimTerminal.h"

namespace corlane_test {

using velora::simterminal::Bytes;
namespace sim = velora::simterminal;
using Clock = std::chrono::steady_clock;

inline int64_t msSince(Clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
}

// Deterministic bytes that differ at every position of a piece.
inline Bytes testBlob(std::size_t n, uint32_t seed = 1) {
    Bytes b(n);
    uint32_t x = seed * 2654435761u + 1;
    for (auto& byte : b) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        byte = static_cast<uint8_t>(x);
    }
    return b;
}

inline const char* transportFor(sim::Carrier c) {
    return c == sim::Carrier::Udp ? "Datlane.dll" : "Netlane.dll";
}

struct LinkHandle {
    void* h = nullptr;
    LinkHandle() = default;
    explicit LinkHandle(void* handle) : h(handle) {}
    LinkHandle(const LinkHandle&) = delete;
    ~LinkHandle() {
        if (h)
            CorlaneClose(h);
    }
};

// A terminal and one link to it over the given carrier.
struct Terminal {
    std::unique_ptr<sim::Terminal> sim;
    LinkHandle link;

    explicit Terminal(sim::Carrier carrier, sim::Options options = {}, int key = 0) {
        sim = std::make_unique<sim::Terminal>(options);
        link.h = CorlaneOpen(transportFor(carrier), sim->address().c_str(), sim->port(), 0, key, 0, 0, 0);
    }

    // Option read through command 11: the value, or the reply code as text.
    std::string option(const std::string& name, int* result = nullptr) {
        std::vector<uint8_t> buf(256);
        std::copy(name.begin(), name.end(), buf.begin());
        uint32_t command = 11;
        const int r = CorlaneExchange(link.h, &command, buf.data(), 200,
                                      static_cast<int>(name.size() + 1), 2000);
        if (result)
            *result = r;
        if (command != 2000)
            return "#" + std::to_string(command);
        return std::string(reinterpret_cast<char*>(buf.data()) + name.size() + 1);
    }
};

} // namespace corlane_test
