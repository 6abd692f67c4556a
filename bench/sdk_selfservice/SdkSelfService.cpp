// The self-service report through the SDK's engine and page writers.
//
//  - report: 2,000 users on two shifts, a log of 1,000,000 records (40 MB)
//    over 31 days, the engine run for every user and the exception (kind 2)
//    and statistics (kind 3) pages written, beside one sequential read of
//    the log plus writing as many bytes as the work files hold: the ratio
//    shows what the engine costs above the file traffic;
//  - per user: the same report for the first 200 users and for all 2,000;
//    the time a user must not grow with the users in the table (a log scan
//    per user would make it 10 times larger).

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "RecordBytes.h"
#include "SelfService.h"
#include "SelfServiceReport.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Generates a set of binary input files once in a temporary folder, times the report engine on
// them, and sets that against plain reads and writes of similar volume. Inputs owns the folder,
// and the benchmarks reach it through inputs(). They leave their results in the shared figures,
// which main turns into ratios after the runs. BM_Report has to run before BM_Floor, because it
// measures the work files whose size the floor then writes.
constexpr int kUsers = 2000;
constexpr int kRecords = 1000000;
constexpr int kDays = 31;

// Counts in a calendar whose months all have 31 days; day is zero-based. stamp(0, 8, 0) is 8990 *
// 86400 + 28800 = 776764800, and the largest value used here still fits an int.
uint32_t stamp(int day, int hour, int minute) {
    return static_cast<uint32_t>(((24 * 12 + 2) * 31 + day) * 86400 + hour * 3600 + minute * 60);
}

double secondsSince(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

struct Inputs {
    fs::path dir;
    tarkoem::ReportPaths paths;
    Inputs() {
        dir = fs::temp_directory_path() / ("sdk-selfservice-bench-" + std::to_string(getpid()));
        fs::create_directories(dir / "work");
        auto file = [&](const char* n) { return (dir / n).string(); };
        // The work folder keeps its trailing slash because BM_Report appends file names directly
        // to it.
        paths = {file("log"), file("users"), file("departments"), file("shifts"), file("rules"),
                 (dir / "work").string() + "/"};
        std::vector<uint8_t> log(static_cast<std::size_t>(kRecords) * 40, 0);
        // Each user punches in the morning and at noon, at noon and in the evening, day after day.
        const int perUser = kRecords / kUsers;
        for (int i = 0; i < kRecords; ++i) {
            uint8_t* r = log.data() + static_cast<std::size_t>(i) * 40;
            // Users take turns, so one user's 500 records lie 2,000 apart over the whole log, and
            // k counts them from 0 to 499.
            const int user = i % kUsers + 1, k = i / kUsers;
            // Integer division spreads the 500 punches over days 0 to 30: k = 16 gives 496 / 500 =
            // day 0, k = 17 gives 527 / 500 = day 1. With about 16 punches a day the four hours
            // repeat, so a user's records are not in time order within a day.
            const int day = k * kDays / perUser, slot = k % 4;
            static const int hours[4] = {8, 12, 13, 18};
            tarkoem::PutLe16(r, static_cast<uint32_t>(user));
            // Minutes stay within 0 to 19. User 1 has 08:07 at k = 0 and 12:08 at k = 1.
            tarkoem::PutLe32(r + 27, stamp(day, hours[slot], (user * 7 + k) % 20));
            // 0 for the punches at 8 and 13, 1 for those at 12 and 18.
            r[31] = static_cast<uint8_t>(slot % 2);
        }
        write(paths.log, log);
        std::vector<uint8_t> users(static_cast<std::size_t>(kUsers) * 72, 0);
        for (int u = 0; u < kUsers; ++u) {
            uint8_t* r = users.data() + static_cast<std::size_t>(u) * 72;
            tarkoem::PutLe16(r, static_cast<uint32_t>(u + 1));
            std::snprintf(reinterpret_cast<char*>(r + 11), 24, "User %d", u + 1);
            // Gives 0 to 15, the same numbers the 16 department records carry in their first byte.
            r[39] = static_cast<uint8_t>(u % 16);
            // 1 and 2 are the numbers that shift() writes into the two shift records.
            tarkoem::PutLe16(r + 40, 1);
            tarkoem::PutLe16(r + 42, 2);
            std::snprintf(reinterpret_cast<char*>(r + 48), 24, "%d", u + 1);
        }
        write(paths.users, users);
        std::vector<uint8_t> departments(16 * 36, 0), shifts(2 * 20, 0), rules(136, 0);
        for (int d = 0; d < 16; ++d) {
            departments[static_cast<std::size_t>(d) * 36] = static_cast<uint8_t>(d);
            std::snprintf(reinterpret_cast<char*>(departments.data() + d * 36 + 4), 32, "Dept %d", d);
        }
        // The hour goes into the high byte of a little-endian word: 8 << 8 is stored as 00 08. The
        // name is copied without a terminator; the zeroed buffer supplies it, as "Afternoon" ends
        // at byte 10 and the hours begin at byte 12.
        auto shift = [&](int i, int sh, int eh) {
            uint8_t* r = shifts.data() + i * 20;
            tarkoem::PutLe16(r, static_cast<uint32_t>(i + 1));
            std::memcpy(r + 2, i ? "Afternoon" : "Morning", i ? 9 : 7);
            tarkoem::PutLe16(r + 12, static_cast<uint32_t>(sh << 8));
            tarkoem::PutLe16(r + 16, static_cast<uint32_t>(eh << 8));
        };
        shift(0, 8, 12);
        shift(1, 13, 18);
        write(paths.departments, departments);
        write(paths.shifts, shifts);
        tarkoem::PutLe32(rules.data() + 96, 240);
        tarkoem::PutLe32(rules.data() + 60, 5);
        tarkoem::PutLe32(rules.data() + 124, 1);
        write(paths.rules, rules);
    }
    // Also removes the pages, work files and floor.dat, since they are all written under dir.
    ~Inputs() { fs::remove_all(dir); }
    static void write(const std::string& path, const std::vector<uint8_t>& bytes) {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
};

// Built on the first call and destroyed at program exit, so all benchmarks share one set of files.
Inputs& inputs() {
    static Inputs in;
    return in;
}

// Times are in seconds, and zero means not measured. perUser[0] holds the 200-user run, perUser[1]
// the run with kUsers.
struct Figures {
    double report = 0, floor = 0;
    double perUser[2] = {0, 0};
    std::size_t workBytes = 0;
} figures;

// The report for the first `users` users; the seconds it took, and in
// `engine` those of the engine's users alone.
double report(int users, double* engine = nullptr) {
    // Fetched before the clock starts, so generating the files on the first call does not count in
    // the returned time.
    Inputs& in = inputs();
    const auto t0 = Clock::now();
    {
        // The inner block ends the run's lifetime before the final clock reading, so its
        // destructor is timed too.
        tarkoem::ReportRun run(in.paths, nullptr);
        const uint32_t start = stamp(0, 0, 0), end = stamp(kDays - 1, 23, 59);
        const auto t1 = Clock::now();
        for (int u = 1; u <= users; ++u)
            run.ComputeUserAttendance(static_cast<uint32_t>(u), start, end);
        if (engine)
            *engine = secondsSince(t1);
        // Comes after the engine's time is taken, so the per-user figure excludes the flush and
        // both pages.
        run.flush();
        tarkoem::WriteReportPage(run, 2, (in.dir / "exceptions.html").string(), "", start, end);
        tarkoem::WriteReportPage(run, 3, (in.dir / "statistics.html").string(), "", start, end);
    }
    return secondsSince(t0);
}

void BM_Report(benchmark::State& state) {
    for (auto _ : state)
        figures.report = report(kUsers);
    // Sizes are summed from zero after the report has returned and its run is destroyed.
    figures.workBytes = 0;
    for (const char* name : {"RecAbnormite.dat", "AttAbnormite.dat", "AttDay.dat"})
        figures.workBytes += fs::file_size(inputs().paths.workFolder + name);
}

// Without an earlier BM_Report, workBytes is 0 and only the log read is timed.
void BM_Floor(benchmark::State& state) {
    Inputs& in = inputs();
    std::vector<char> chunk(1 << 16, 'x');
    for (auto _ : state) {
        const auto t0 = Clock::now();
        std::FILE* f = std::fopen(in.paths.log.c_str(), "rb");
        std::size_t n = 0, sum = 0;
        // Touching one byte per chunk, with sum passed to DoNotOptimize, keeps the data in use at
        // almost no cost.
        while ((n = std::fread(chunk.data(), 1, chunk.size(), f)) > 0)
            sum += static_cast<unsigned char>(chunk[n - 1]);
        std::fclose(f);
        std::FILE* out = std::fopen((in.dir / "floor.dat").string().c_str(), "wb");
        for (std::size_t left = figures.workBytes; left > 0;) {
            // The last step is cut to what is left, so exactly workBytes bytes are written.
            const std::size_t step = std::min(left, chunk.size());
            std::fwrite(chunk.data(), 1, step, out);
            left -= step;
        }
        std::fclose(out);
        figures.floor = secondsSince(t0);
        benchmark::DoNotOptimize(sum);
    }
}

void BM_PerUser(benchmark::State& state) {
    const int users = static_cast<int>(state.range(0));
    double seconds = 0;
    for (auto _ : state)
        report(users, &seconds);
    figures.perUser[users == kUsers ? 1 : 0] = seconds / users;
    state.counters["ms_per_user"] = seconds * 1e3 / users;
}

} // namespace

BENCHMARK(BM_Report)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Floor)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PerUser)->Arg(200)->Arg(kUsers)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // A benchmark filter can leave figures at zero; each line is printed only when both its values
    // exist, which also avoids dividing by zero.
    if (figures.report > 0 && figures.floor > 0)
        std::printf("report of %d users over %d records: %.3f s; reading the log and writing %zu work-file bytes: "
                    "%.3f s (ratio %.1f)\n",
                    kUsers, kRecords, figures.report, figures.workBytes, figures.floor, figures.report / figures.floor);
    if (figures.perUser[0] > 0 && figures.perUser[1] > 0)
        std::printf("per user: %.3f ms with 200 users, %.3f ms with %d (ratio %.2f)\n", figures.perUser[0] * 1e3,
                    figures.perUser[1] * 1e3, kUsers, figures.perUser[1] / figures.perUser[0]);
    return 0;
}
