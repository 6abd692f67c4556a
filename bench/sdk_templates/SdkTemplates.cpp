// Fingerprint templates through the SDK.
//
//  - conversion: ConvertTemplate on 10,000 compact templates of 250
//    minutiae with a full 32 x 32 direction field of hard patterns (small
//    steps alternating in sign, equal runs broken early, scattered empty
//    cells), beside ParseTemplate alone on the same inputs: the ratio must
//    stay small (the run coder is a search over its candidates);
//  - lookups: Q_ReadTempData of users x 2 fingers from a simulated terminal
//    (127.0.0.1, TCP), then Q_QueryUserTempEx for every user and finger,
//    beside a memcpy of the same template bytes; the time per lookup beside
//    the copy's must not grow from 5,000 to 50,000 users (ratio about 1).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "SimTerminal.h"
#include "TemplateCodec.h"
#include "tarkoemsdk.h"

namespace sim = velora::simterminal;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kTemplates = 10000;
constexpr std::size_t kTemplateBytes = 500;

double secondsSince(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// Compact templates with every part at its largest.
std::vector<std::vector<uint8_t>> hardTemplates() {
    std::mt19937 rng(5);
    auto t = std::make_unique<tarkoem::MinutiaTemplate>();
    std::vector<std::vector<uint8_t>> out;
    for (int n = 0; n < kTemplates; ++n) {
        t->clear();
        t->quality = 60;
        t->count = 250;
        for (int i = 0; i < 250; ++i) {
            t->x[i] = static_cast<int>(rng() % 512);
            t->y[i] = static_cast<int>(rng() % 512);
            t->angle[i] = static_cast<int>(rng() % 240);
            t->attribute6[i] = static_cast<int>(rng() % 63) - 1;
            t->attribute8[i] = static_cast<int>(rng() % 256);
        }
        t->singularCount = 7;
        t->gridWidth = t->gridHeight = 32;
        for (int r = 0; r < 32; ++r) {
            int v = static_cast<int>(rng() % 120);
            for (int c = 0; c < 32; ++c) {
                const unsigned pick = rng() % 20;
                if (pick == 0) {
                    t->grid[r][c] = 0xFF;
                    continue;
                }
                if (pick > 4) // else the value repeats
                    v = (v + (c % 2 ? 1 : -1) * static_cast<int>(1 + rng() % 7) + 120) % 120;
                t->grid[r][c] = static_cast<uint8_t>(v);
            }
        }
        std::vector<uint8_t> bytes(tarkoem::kCompactLayoutMax);
        bytes.resize(tarkoem::WriteCompactLayout(true, *t, bytes.data(), bytes.size()));
        out.push_back(std::move(bytes));
    }
    return out;
}

struct Figures {
    double convert = 0, parse = 0;
    double lookupNs[2] = {0, 0}, copyNs[2] = {0, 0};
    int users[2] = {0, 0};
} figures;

const std::vector<std::vector<uint8_t>>& inputs() {
    static const auto all = hardTemplates();
    return all;
}

void BM_ParseTemplate(benchmark::State& state) {
    auto t = std::make_unique<tarkoem::MinutiaTemplate>();
    const auto& all = inputs();
    double seconds = 0;
    for (auto _ : state) {
        std::size_t sum = 0;
        const auto t0 = Clock::now();
        for (const auto& in : all)
            sum += tarkoem::ParseTemplate(in.data(), in.size(), *t);
        seconds = secondsSince(t0);
        benchmark::DoNotOptimize(sum);
    }
    figures.parse = seconds;
    state.counters["us_per_template"] = seconds * 1e6 / kTemplates;
}

void BM_ConvertTemplate(benchmark::State& state) {
    std::vector<uint8_t> out(tarkoem::kCompactLayoutMax);
    const auto& all = inputs();
    double seconds = 0;
    for (auto _ : state) {
        std::size_t sum = 0;
        const auto t0 = Clock::now();
        for (const auto& in : all)
            sum += tarkoem::ConvertTemplate(in.data(), in.size(), out.data(), out.size());
        seconds = secondsSince(t0);
        benchmark::DoNotOptimize(sum);
    }
    figures.convert = seconds;
    state.counters["us_per_template"] = seconds * 1e6 / kTemplates;
}

// A terminal with `users` users of two fingers each, and a connection.
struct Terminal {
    sim::Terminal terminal;
    void* h = nullptr;
    std::vector<std::vector<uint8_t>> copies; // the same bytes, for the floor

    static sim::Options options() {
        sim::Options o;
        o.profile = sim::Profile::blackAndWhite();
        o.udp = false;
        return o;
    }
    explicit Terminal(int users) : terminal(options()) {
        terminal.withState([&](sim::TerminalState& s) {
            for (int u = 1; u <= users; ++u)
                for (uint8_t f = 0; f < 2; ++f) {
                    s.records.templates[{static_cast<uint16_t>(u), f}] = {1, sim::makeTemplate(static_cast<uint16_t>(u), f, kTemplateBytes)};
                    copies.push_back(s.records.templates[{static_cast<uint16_t>(u), f}].data);
                }
            return 0;
        });
        h = Q_Connect_NETEX(terminal.address().c_str(), terminal.port(), 0, 0, 0);
        if (!h || Q_ReadTempData(h) != 1)
            throw std::runtime_error("cannot read the simulated terminal's templates");
    }
    ~Terminal() {
        if (h)
            Q_Close(h);
    }
};

void BM_Lookups(benchmark::State& state) {
    const int users = static_cast<int>(state.range(0));
    const int slot = users >= 50000 ? 1 : 0;
    Terminal t(users);
    std::vector<std::string> names;
    for (int u = 1; u <= users; ++u)
        names.push_back(std::to_string(u));
    std::vector<uint8_t> buffer(70000);
    double lookup = 0, copy = 0;
    for (auto _ : state) {
        int flag = 0, length = 0;
        long found = 0;
        const auto t0 = Clock::now();
        for (int u = 0; u < users; ++u)
            for (int f = 0; f < 2; ++f)
                found += Q_QueryUserTempEx(t.h, names[static_cast<std::size_t>(u)].c_str(), f, &flag, buffer.data(), &length);
        lookup = secondsSince(t0);
        if (found != 2L * users)
            state.SkipWithError("templates missing");
        const auto t1 = Clock::now();
        for (const auto& c : t.copies) {
            std::memcpy(buffer.data(), c.data(), c.size());
            benchmark::ClobberMemory();
        }
        copy = secondsSince(t1);
    }
    figures.users[slot] = users;
    figures.lookupNs[slot] = lookup * 1e9 / (2.0 * users);
    figures.copyNs[slot] = copy * 1e9 / (2.0 * users);
    state.counters["ns_per_lookup"] = figures.lookupNs[slot];
    state.counters["ns_per_copy"] = figures.copyNs[slot];
}

} // namespace

BENCHMARK(BM_ParseTemplate)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertTemplate)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lookups)->Arg(5000)->Arg(50000)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (figures.convert > 0 && figures.parse > 0)
        std::printf("ConvertTemplate %.1f us, ParseTemplate alone %.1f us a template (ratio %.2f)\n",
                    figures.convert * 1e6 / kTemplates, figures.parse * 1e6 / kTemplates, figures.convert / figures.parse);
    for (int i = 0; i < 2; ++i)
        if (figures.users[i])
            std::printf("Q_QueryUserTempEx, %d users: %.0f ns a lookup, memcpy of the template %.0f ns (ratio %.2f)\n",
                        figures.users[i], figures.lookupNs[i], figures.copyNs[i], figures.lookupNs[i] / figures.copyNs[i]);
    // The templates of 50,000 users outgrow the caches, the copy's as much
    // as the lookups': growth beyond the copy's is the lookups' own.
    if (figures.lookupNs[0] > 0 && figures.lookupNs[1] > 0)
        std::printf("per lookup, 50,000 users versus 5,000: ratio %.2f (the copy's %.2f; beside it %.2f)\n",
                    figures.lookupNs[1] / figures.lookupNs[0], figures.copyNs[1] / figures.copyNs[0],
                    (figures.lookupNs[1] / figures.copyNs[1]) / (figures.lookupNs[0] / figures.copyNs[0]));
    return 0;
}
