// The string table against std::unordered_map<std::string, int>: add N
// "key=value" items, then find each key. Run at several sizes: the time per
// item shows whether growing the pool (which moves every item pointer) slows
// adding down. And the byte buffer against std::vector<char>: 64 MiB appended
// in 100-byte pieces from 16 KiB, with the reallocations each made.
//
// Prints the ratio floor / measured for both at 100,000 items.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "BenchRatio.h"
#include "ByteBuffer.h"
#include "StringTable.h"

namespace {

using namespace tarkoem;

constexpr std::size_t kAppendTotal = 64u << 20;
// 100 does not divide 64 MiB evenly: the loops make 671,089 appends and end at 67,108,900 bytes,
// 36 past the total.
constexpr std::size_t kAppendPiece = 100;
constexpr std::size_t kAppendStart = 16u << 10;

// Fills keys and the returned items in the same order, so keys[i] is the part of item i before the
// equals sign.
std::vector<std::string> items(int n, std::vector<std::string>& keys) {
    std::vector<std::string> all;
    all.reserve(static_cast<std::size_t>(n));
    keys.clear();
    for (int i = 0; i < n; ++i) {
        // 1000003 is prime, so the keys stay distinct for any n up to it while their numbers jump
        // about: i = 126 gives Key997794 and i = 127 gives Key5710. The product is an int; at
        // 200,000 items it peaks at 1,583,792,081, but an i above 271,181 would overflow.
        keys.push_back("Key" + std::to_string(i * 7919 % 1000003));
        all.push_back(keys.back() + "=Value" + std::to_string(i));
    }
    return all;
}

// The items are built before the loop. Each pass starts from a new table, so its growth, the
// lookups and the release are all timed.
void BM_StringTable(benchmark::State& state) {
    std::vector<std::string> keys;
    const auto all = items(static_cast<int>(state.range(0)), keys);
    for (auto _ : state) {
        StringTable* t = StringTableCreate(nullptr);
        for (const auto& item : all)
            StringTableAdd(t, item.c_str());
        long found = 0;
        for (const auto& key : keys)
            found += StringTableFindKey(t, key.c_str()) >= 0;
        if (found != static_cast<long>(keys.size()))
            state.SkipWithError("a key was not found");
        StringTableFree(t);
    }
    // The rate is items per second over all passes, and kInvert turns it into seconds per item. A
    // pass of 10 ms over 100,000 items shows as 100n, covering one add and one find.
    state.counters["ns/item"] = benchmark::Counter(static_cast<double>(all.size()),
                                                   benchmark::Counter::kIsIterationInvariantRate |
                                                       benchmark::Counter::kInvert);
}

void BM_UnorderedMap(benchmark::State& state) {
    std::vector<std::string> keys;
    const auto all = items(static_cast<int>(state.range(0)), keys);
    for (auto _ : state) {
        // No reserve, so the map also pays for growing from empty. It gets the bare keys, while
        // the string table is handed the joined text.
        std::unordered_map<std::string, int> map;
        int i = 0;
        for (const auto& key : keys)
            map.emplace(key, i++);
        long found = 0;
        for (const auto& key : keys)
            found += map.find(key) != map.end();
        if (found != static_cast<long>(keys.size()))
            state.SkipWithError("a key was not found");
    }
    state.counters["ns/item"] = benchmark::Counter(static_cast<double>(all.size()),
                                                   benchmark::Counter::kIsIterationInvariantRate |
                                                       benchmark::Counter::kInvert);
}

void BM_ByteBufferAppendGrow(benchmark::State& state) {
    const std::vector<uint8_t> piece(kAppendPiece, 0x5A);
    double reallocations = 0;
    for (auto _ : state) {
        ByteBuffer* b = ByteBufferCreate(kAppendStart);
        // Reset on each pass, so the counter reports the reallocations of one pass and not their
        // sum.
        reallocations = 0;
        for (std::size_t done = 0; done < kAppendTotal; done += kAppendPiece) {
            // Read before the append, since a changed capacity afterwards is what counts as a
            // reallocation.
            const std::size_t capacity = b->capacity;
            if (ByteBufferAppendGrow(b, piece.data(), piece.size()) != piece.size()) {
                state.SkipWithError("append failed");
                // Leaves only the append loop, so the buffer is still freed below.
                break;
            }
            reallocations += b->capacity != capacity;
        }
        ByteBufferFree(b);
    }
    state.counters["reallocations"] = reallocations;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kAppendTotal));
}

void BM_VectorAppend(benchmark::State& state) {
    const std::vector<uint8_t> piece(kAppendPiece, 0x5A);
    double reallocations = 0;
    for (auto _ : state) {
        std::vector<char> v;
        // The same starting capacity as the byte buffer. It holds 163 whole pieces, so the 164th
        // forces the first growth.
        v.reserve(kAppendStart);
        reallocations = 0;
        for (std::size_t done = 0; done < kAppendTotal; done += kAppendPiece) {
            const std::size_t capacity = v.capacity();
            v.insert(v.end(), piece.begin(), piece.end());
            reallocations += v.capacity() != capacity;
        }
        benchmark::DoNotOptimize(v.data());
    }
    state.counters["reallocations"] = reallocations;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kAppendTotal));
}

// The sizes double, so a steady time per item means that growth costs stay proportional. The
// 100000 size must remain, because main looks up its result by name.
BENCHMARK(BM_StringTable)->Arg(25000)->Arg(50000)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnorderedMap)->Arg(25000)->Arg(50000)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ByteBufferAppendGrow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VectorAppend)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    velora::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The ratios come after the run because the reporter has no times before it.
    reporter.printRatio("BM_StringTable/100000", "BM_UnorderedMap/100000");
    reporter.printRatio("BM_ByteBufferAppendGrow", "BM_VectorAppend");
    benchmark::Shutdown();
    return 0;
}
