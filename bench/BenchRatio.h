#pragma once
// Shared by the benchmarks: runs them with a reporter that, besides the usual
// table, prints the ratio of a floor benchmark's time to a measured one's.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

namespace velora::bench {

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) seconds_[run.benchmark_name()] = run.GetAdjustedRealTime() / 1e3;  // ms → s
    ConsoleReporter::ReportRuns(runs);
  }
  // Prints "measured: x s, floor: y s, floor/measured: r".
  void printRatio(const std::string& measured, const std::string& floor) const {
    const auto m = find(measured), f = find(floor);
    if (m <= 0 || f <= 0) return;
    std::printf("%s: %.4f s   %s: %.4f s   ratio (floor / measured): %.2f\n", measured.c_str(), m, floor.c_str(), f,
                f / m);
  }

 private:
  double find(const std::string& prefix) const {
    for (const auto& [name, seconds] : seconds_)
      if (name.rfind(prefix, 0) == 0) return seconds;
    return -1;
  }
  std::map<std::string, double> seconds_;
};

}  // namespace velora::bench
