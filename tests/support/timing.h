#pragma once
// Timing helpers that the benchmarks share.

#include <algorithm>
#include <chrono>
#include <vector>

namespace ulvo_test {

// The fastest of `runs` runs of `body`, in milliseconds: the figure least disturbed by other load.
template <class F>
double best_ms(int runs, F&& body) {
  double best = 1e300;
  for (int i = 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    body();
    best = std::min(best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

// Milliseconds from `start` until now.
inline double ms_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

inline double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace ulvo_test
