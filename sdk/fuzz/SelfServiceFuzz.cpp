// Fuzz target: the self-service report's saved tables as files hold them.
// The input is cut into the rules record and the log, user, department and
// shift files (each after a 16-bit length); the engine runs for a few users
// and every page is written. What is checked besides: the work files hold
// whole records, and every page ends with its closing lines.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "SelfService.h"
#include "SelfServiceReport.h"

using namespace tarkoem;

namespace {

void check(bool condition) {
    if (!condition)
        std::abort();
}

void write(const std::string& path, const uint8_t* data, std::size_t n) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    check(f != nullptr);
    if (n)
        check(std::fwrite(data, 1, n, f) == n);
    std::fclose(f);
}

// A folder of this process, removed when it ends (its name in a plain
// array, which outlives every exit handler).
char g_folder[] = "/tmp/selfservice-fuzz-XXXXXX";

std::string folder() {
    static const bool made = [] {
        check(mkdtemp(g_folder) != nullptr);
        std::atexit([] { std::filesystem::remove_all(g_folder); });
        return true;
    }();
    (void)made;
    return std::string(g_folder) + "/";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string dir = folder();
    const char* names[] = {"rules", "log", "users", "departments", "shifts"};
    std::size_t at = 0;
    for (const char* name : names) {
        std::size_t n = 0;
        if (at + 2 <= size) {
            n = static_cast<std::size_t>(data[at] | data[at + 1] << 8);
            at += 2;
        }
        if (n > size - at)
            n = size - at;
        write(dir + name, data + at, n);
        at += n;
    }
    const ReportPaths paths{dir + "log", dir + "users", dir + "departments", dir + "shifts", dir + "rules", dir};
    {
        ReportRun run(paths, nullptr);
        check(run.ready());
        const uint32_t start = 776995200u; // 2024-03-04 in device time
        for (uint32_t user : {0u, 1u, 2u, 7u})
            run.ComputeUserAttendance(user, start, start + 3 * 86400 - 1);
        check(run.flush());
        for (int kind = 1; kind <= 3; ++kind) {
            check(WriteReportPage(run, kind, dir + "page.html", "Caja", start, start + 3 * 86400 - 1));
            const std::vector<uint8_t> page = ReadWholeFile(dir + "page.html");
            const std::string tail = "</html>\r\n";
            check(page.size() >= tail.size() &&
                  std::string(page.end() - static_cast<long>(tail.size()), page.end()) == tail);
        }
    }
    check(ReadWholeFile(dir + "AttAbnormite.dat").size() % kDayResultSize == 0);
    check(ReadWholeFile(dir + "AttDay.dat").size() % kUserTotalsSize == 0);
    check(ReadWholeFile(dir + "RecAbnormite.dat").size() % kVerdictSize == 0);
    return 0;
}
