#pragma once
// Shared by the benchmarks that take sizes of their own: takes "--name N"
// out of the arguments (so that the benchmark library never sees it) and
// answers N, at least 1, or the default when the option is absent.
#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace velora::bench {

inline int takeIntOption(int& argc, char** argv, const char* name, int byDefault) {
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], name) != 0) continue;
    const int value = std::max(1, std::atoi(argv[i + 1]));
    for (int j = i; j + 2 <= argc; ++j) argv[j] = argv[j + 2];
    argc -= 2;
    return value;
  }
  return byDefault;
}

}  // namespace velora::bench
